// Sprite sheets: any sheet is read or refused, and every frame read is usable.
#include <filesystem>

#include "engine/base/Ref.h"
#include "engine/io/PropertyList.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/scene/SpriteFrame.h"
#include "fuzz/FuzzSupport.h"

// Loads arbitrary bytes as a sprite sheet through the frame cache, then parses the same bytes
// separately to learn which frame names to ask the cache for. A refusal must come with an error,
// and a frame that is found must have a texture. Both caches are dropped at the end, so the next
// input starts without these frames.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    // A static initialiser runs once, so the picture is copied for the first input only and stays
    // in the scratch directory.
    static const bool texture = [] {
        std::filesystem::copy_file(DP_SOURCE_DIR "/tests/unit/engine_ui/fixtures/panel.png",
                                   fuzz::scratchDir() + "sheet.png",
                                   std::filesystem::copy_options::overwrite_existing);
        return true;
    }();
    (void)texture;
    fuzz::writeScratch("fuzz_sheet.plist", fuzz::bytesOf(data, size));
    auto* cache = engine::SpriteFrameCache::getInstance();
    bool ok = cache->addSpriteFramesWithFile("fuzz_sheet.plist");
    FUZZ_CHECK(ok || fuzz::takeErrorCount() > 0, "refused without an error");
    const engine::ValueMap sheet =
        engine::PropertyList::parseMap(fuzz::bytesOf(data, size), "fuzz_sheet.plist");
    auto frames = sheet.find("frames");
    if (ok && frames != sheet.end() && frames->second.getType() == engine::Value::Type::MAP) {
        for (const auto& [name, value] : frames->second.asValueMap()) {
            engine::SpriteFrame* frame = cache->getSpriteFrameByName(name);
            // A name in the sheet need not have become a frame, so a missing one is skipped.
            if (!frame) continue;
            FUZZ_CHECK(frame->getTexture() != nullptr, name);
            frame->getRectInPixels();
            frame->getOriginalSize();
        }
    }
    cache->removeSpriteFrames();
    engine::SpriteFrameCache::destroyInstance();
    engine::TextureCache::destroyInstance();
    engine::AutoreleasePool::getInstance().clear();
    fuzz::takeErrorCount();
    return 0;
}
