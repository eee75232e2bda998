// Replays: whatever is read writes back, and the written file reads again to the same text.
#include "Classes/play/Replay.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    std::optional<Replay> replay = Replay::fromJson(fuzz::bytesOf(data, size), "fuzz.replay");
    if (!replay) {
        FUZZ_CHECK(fuzz::takeErrorCount() > 0, "refused without an error");
        return 0;
    }
    const std::string written = replay->toJson();
    std::optional<Replay> again = Replay::fromJson(written, "rewritten.replay");
    FUZZ_CHECK(again.has_value(), written);
    FUZZ_CHECK(again->toJson() == written, written);
    fuzz::takeErrorCount();
    return 0;
}
