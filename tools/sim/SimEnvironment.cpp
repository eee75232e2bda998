// Headless engine set-up for simulated games.
#include "tools/sim/SimEnvironment.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "Classes/play/PlayScene.h"
#include "Classes/play/PlayScenePictures.h"
#include "Classes/puzzle/Piece.h"
#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyHelpersScene.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/KeyValueStore.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/RecordingAudioEngine.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Texture2D.h"

namespace fs = std::filesystem;

namespace {

// With the error code overload, a path that can't be examined counts as absent instead of
// throwing.
bool hasPublishedFolder(const fs::path& root) {
    std::error_code ec;
    return fs::exists(root / "Published-iOS" / "PlayDropPiece.json", ec);
}

}  // namespace

// Each candidate must hold the published play screen, so a variable that points to a wrong folder
// falls through to the next one. The last resort is a relative path, returned without a check.
std::string SimEnvironment::findResourceRoot() {
    if (const char* dir = std::getenv("DP_RESOURCE_DIR"); dir && hasPublishedFolder(dir)) {
        return dir;
    }
#ifdef DP_BUILD_RESOURCES
    if (hasPublishedFolder(DP_BUILD_RESOURCES)) return DP_BUILD_RESOURCES;
#endif
    if (const char* source = std::getenv("DP_SOURCE_DIR")) {
        if (hasPublishedFolder(fs::path(source) / "resources")) {
            return (fs::path(source) / "resources").string();
        }
    }
#ifdef DP_SOURCE_RESOURCES
    if (hasPublishedFolder(DP_SOURCE_RESOURCES)) return DP_SOURCE_RESOURCES;
#endif
    return "resources";
}

SimEnvironment::SimEnvironment(const Config& config) : mConfig(config) {
    mResourceRoot = config.resourceRoot.empty() ? findResourceRoot() : config.resourceRoot;
    engine::Clock::setCurrent(&mClock);
    // One language for every run: banners and titles are then the same whatever the locale.
    DeviceLanguage::force("en");
    // The sink captures `this`, so the destructor must put the previous one back before the object
    // is gone.
    mPreviousSink = engine::setLogSink([this](engine::LogLevel level, const std::string& text) {
        // Levels other than ERROR are dropped. The cap limits only the stored lines: echoing goes
        // on after 1000, and clearErrors() makes room again.
        if (level != engine::LogLevel::ERROR) return;
        // Long runs repeat the same few lines; keep a bounded sample.
        if (mErrors.size() < 1000) mErrors.push_back(text);
        if (mConfig.echoErrors) std::fprintf(stderr, "%s\n", text.c_str());
    });

    auto* files = engine::FileUtils::getInstance();
    files->setResourceRoot(mResourceRoot);
    files->setSearchPaths({"Published-iOS"});
    files->setSearchResolutionsOrder({"resources-iphone"});
    // The process id keeps simulators running side by side out of each other's folders. Anything
    // left there by an earlier process with the same id is deleted first, so each run starts with
    // an empty store.
    mWritableDir = fs::temp_directory_path() / ("droppiece-sim-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(mWritableDir, ec);
    fs::create_directories(mWritableDir, ec);
    files->setWritablePath(mWritableDir.string() + "/");
    engine::KeyValueStore::getInstance()->open((mWritableDir / "store.sqlite").string());
    // Loaded only once the writable path is set and the store is open.
    GameOptions::getInstance()->load();

    auto* director = engine::Director::getInstance();
    director->reset();
    director->setDesignResolutionSize(320, config.designHeight, engine::ResolutionPolicy::SHOW_ALL);
    director->setDrawingEnabled(false);
    // With any other renderer the cast gives null and this setting is skipped.
    if (auto* null = dynamic_cast<engine::NullRenderer*>(director->getRenderer())) {
        null->setRecordQuads(false);
    }
    engine::AudioEngine::setInstance(std::make_unique<engine::RecordingAudioEngine>());
    // Comes last, when the resource root and search paths that picture lookups depend on are in
    // place.
    loadFrames();
}

// Scenes go first, then the held frames, then the caches they came from. The store is closed
// before its folder is deleted, and the log sink stays until late, so errors logged during most of
// the teardown are still caught.
SimEnvironment::~SimEnvironment() {
    MyHelpers::cancelPopupLayer();
    auto* director = engine::Director::getInstance();
    director->reset();
    director->setDrawingEnabled(true);
    engine::AutoreleasePool::getInstance().clear();
    mFrames.clear();
    engine::SpriteFrameCache::destroyInstance();
    engine::TextureCache::destroyInstance();
    engine::AudioEngine::setInstance(nullptr);
    engine::KeyValueStore::getInstance()->close();
    engine::setLogSink(mPreviousSink);
    engine::Clock::setCurrent(nullptr);
    std::error_code ec;
    fs::remove_all(mWritableDir, ec);
}

// The clock, the store, the collected errors and the loaded frames carry over to the next game. A
// caller who wants errors per game must call clearErrors() as well.
void SimEnvironment::resetForGame() {
    MyHelpers::cancelPopupLayer();
    auto* director = engine::Director::getInstance();
    director->reset();
    // The constructor's screen settings are applied again after the reset, so every game starts
    // with the same size and without drawing.
    director->setDesignResolutionSize(320, mConfig.designHeight,
                                      engine::ResolutionPolicy::SHOW_ALL);
    director->setDrawingEnabled(false);
    engine::AutoreleasePool::getInstance().clear();
    if (auto* audio =
            dynamic_cast<engine::RecordingAudioEngine*>(engine::AudioEngine::getInstance())) {
        audio->clearCalls();
    }
}

void SimEnvironment::loadFrames() { mStandIns += PlayScenePictures::loadFrames(mFrames); }
