// Shared set-up of the tests that read the built art: the resource root of the build, the
// manifest of the sources, and captured error lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "tools/artc/ArtManifest.h"

namespace arttest {

struct Resolution {
    const char* folder;
    float scale;
};
inline const Resolution RESOLUTIONS[] = {{"resources-iphone", 1.f}, {"resources-iphonehd", 2.f}};
inline const char* const SHEETS[] = {"playScene.plist", "playScene2.plist", "02_Common.plist",
                                     "Splash.plist"};

inline std::string sourceDir() {
    const char* dir = std::getenv("DP_SOURCE_DIR");
    return dir ? dir : DP_SOURCE_FALLBACK;
}

// Points FileUtils at the built resources as the game does for one resolution, with fresh caches.
class BuiltArtTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mPreviousSink = engine::setLogSink([this](engine::LogLevel level, const std::string& text) {
            if (level == engine::LogLevel::ERROR) mErrors.push_back(text);
        });
        ASSERT_TRUE(mManifest.load(sourceDir() + "/resources/art/manifest.json"))
            << mManifest.error();
    }
    void TearDown() override {
        // Frames and textures are handed out autoreleased: drain the pool so nothing outlives
        // the caches.
        engine::AutoreleasePool::getInstance().clear();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::Director::getInstance()->setContentScaleFactor(1.f);
        engine::FileUtils::getInstance()->setSearchResolutionsOrder({});
        engine::FileUtils::getInstance()->setSearchPaths({});
        engine::setLogSink(mPreviousSink);
    }
    void useResolution(const Resolution& res) {
        engine::AutoreleasePool::getInstance().clear();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setResourceRoot(DP_ART_RESOURCE_ROOT);
        files->setSearchPaths({"Published-iOS"});
        files->setSearchResolutionsOrder({res.folder});
        engine::Director::getInstance()->setContentScaleFactor(res.scale);
    }

    artc::ArtManifest mManifest;
    std::vector<std::string> mErrors;
    engine::LogSink mPreviousSink;
};

}  // namespace arttest
