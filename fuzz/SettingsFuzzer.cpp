// The settings file: read or refused; a refused file keeps what was loaded before.
#include "Classes/shell/GameSettings.h"
#include "fuzz/FuzzSupport.h"

// Loads arbitrary bytes as settings on top of one known value, then checks that a refusal leaves
// that value alone and reports an error. Clearing first keeps settings of one input out of the
// next. The closing lookups, one with an empty key, only have to return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    GameSettings::clear();
    GameSettings::set("wapi.baseUrl", "http://127.0.0.1:8380");
    const bool ok = GameSettings::loadFromText(fuzz::bytesOf(data, size), "settings.json");
    if (!ok) {
        FUZZ_CHECK(GameSettings::get("wapi.baseUrl", "") == "http://127.0.0.1:8380",
                   "a refused file changed the settings");
        FUZZ_CHECK(fuzz::takeErrorCount() > 0, "refused without an error");
    }
    for (const char* key : {"wapi.baseUrl", "ranking.baseUrl", "http.maxReplyBytes", ""}) {
        GameSettings::get(key, "fallback");
    }
    fuzz::takeErrorCount();
    return 0;
}
