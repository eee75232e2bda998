// Random piece types.
#include "Classes/puzzle/rules/TypeBag.h"

#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/base/Random.h"

namespace DropPiece::Rules {

// Draws shooter types from a bag that refills only when empty, so a new numType has no effect
// until then, and board types independently on each call.
int TypeBag::draw(int numType) {
    if (mTypes.empty()) {
        if (numType < 1) {
            engine::logError("TypeBag: %d piece types; drawing type 0", numType);
            return 0;
        }
        mTypes.reserve(static_cast<size_t>(numType * COPIES_PER_TYPE));
        for (int type = 0; type < numType; ++type) {
            mTypes.insert(mTypes.end(), COPIES_PER_TYPE, type);
        }
    }
    // With 4 types a full bag holds 40 entries; a random value of 57 gives index 17, which is type
    // 1.
    const size_t index = static_cast<size_t>(engine::nextRandom()) % mTypes.size();
    const int type = mTypes[index];
    mTypes.erase(mTypes.begin() + static_cast<std::ptrdiff_t>(index));
    return type;
}

int randomBoardType(int numType) {
    if (numType < 1) return 0;
    return static_cast<int>(engine::nextRandom() % numType);
}

}  // namespace DropPiece::Rules
