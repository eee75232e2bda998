// Property lists (sprite sheets, particle files, saved games): whatever is read writes back, and
// the written text reads again to the same text; the geometry strings of sheets likewise.
#include "engine/io/PropertyList.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string text = fuzz::bytesOf(data, size);
    using engine::PropertyList;

    engine::ValueMap map = PropertyList::parseMap(text, "fuzz.plist");
    if (!map.empty()) {
        const std::string written = PropertyList::writeMap(map);
        engine::ValueMap again = PropertyList::parseMap(written, "rewritten.plist");
        FUZZ_CHECK(!again.empty(), written);
        FUZZ_CHECK(PropertyList::writeMap(again) == written, written);
    }
    engine::ValueVector vector = PropertyList::parseVector(text, "fuzz.plist");
    if (!vector.empty()) {
        const std::string written = PropertyList::writeVector(vector);
        engine::ValueVector again = PropertyList::parseVector(written, "rewritten.plist");
        FUZZ_CHECK(!again.empty(), written);
        FUZZ_CHECK(PropertyList::writeVector(again) == written, written);
    }
    // "{{x,y},{w,h}}" and friends: what reads formats back and reads the same.
    if (size < 256) {
        engine::Rect rect = PropertyList::parseRect(text);
        const std::string formatted = PropertyList::formatRect(rect);
        FUZZ_CHECK(PropertyList::formatRect(PropertyList::parseRect(formatted)) == formatted,
                   formatted);
        engine::Vec2 point = PropertyList::parseVec2(text);
        const std::string p = PropertyList::formatVec2(point);
        FUZZ_CHECK(PropertyList::formatVec2(PropertyList::parseVec2(p)) == p, p);
    }
    fuzz::takeErrorCount();
    return 0;
}
