// Owned items in their text form ("game_type_extra_count," as the server and the store keep
// them): any text reads to items, and the items written back read again the same.
#include "Classes/account/GameUser.h"
#include "fuzz/FuzzSupport.h"

namespace {
bool sameItems(const GameUser::ItemMap& a, const GameUser::ItemMap& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || i->second.gameId != j->second.gameId ||
            i->second.type != j->second.type || i->second.extra != j->second.extra ||
            i->second.count != j->second.count) {
            return false;
        }
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    GameUser::ItemMap items = GameUser::stringToItems(fuzz::bytesOf(data, size));
    GameUser* user = GameUser::getInstance();
    user->ownItems = items;
    const std::string written = user->itemsToString();
    FUZZ_CHECK(sameItems(GameUser::stringToItems(written), items), written);
    user->ownItems.clear();
    return 0;
}
