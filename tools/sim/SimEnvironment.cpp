// Headless engine set-up for simulated games.
#include "tools/sim/SimEnvironment.h"

#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "Classes/play/PlayScene.h"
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

bool hasPublishedFolder(const fs::path& root) {
    std::error_code ec;
    return fs::exists(root / "Published-iOS" / "PlayDropPiece.json", ec);
}

void collectPictureNames(const nlohmann::json& node, std::set<std::string>& names) {
    if (node.is_object()) {
        for (const char* field : {"frame", "background", "normal"}) {
            auto it = node.find(field);
            if (it != node.end() && it->is_string()) names.insert(it->get<std::string>());
        }
        for (const auto& [key, value] : node.items()) collectPictureNames(value, names);
    } else if (node.is_array()) {
        for (const auto& value : node) collectPictureNames(value, names);
    }
}

// Every atlas frame a game of this puzzle asks for: the layout's pictures, the pieces, the
// digits, the banners and the rest the rules name.
std::set<std::string> framesTheGameUses() {
    std::set<std::string> names;
    auto* files = engine::FileUtils::getInstance();
    const std::string layout = files->getStringFromFile(
        files->fullPathForFilename(std::string(PlayScene::LAYOUT_NAME) + ".json"));
    collectPictureNames(nlohmann::json::parse(layout, nullptr, false), names);

    const int savedGroup = Piece::pieceGroupNo;
    Piece::pieceGroupNo = 20;
    for (int type = -21; type < 12; ++type) names.insert(Piece::getTypeFileName(type, false));
    Piece::pieceGroupNo = savedGroup;
    for (int digit = 0; digit < 10; ++digit) {
        for (const char* format : {"drop_num_score_%d", "drop_num_lv_%d", "num_score_big_%d"}) {
            names.insert(MyHelpers::formatString(format, digit));
        }
    }
    for (const char* lang : {"ja", "en"}) {
        for (const char* prefix : {"telop_start_", "telop_complete_", "telop_failed_",
                                   "telopmini_clearbonus_", "block20_mew_text_"}) {
            names.insert(std::string(prefix) + lang);
        }
    }
    for (const char* name : {"block20_sleeping", "block20_mew_mouse", "star_on",
                             "drop_icon_mode_endless", "drop_icon_mode_relax", "drop_bg_item",
                             "drop_icon_item_number", "bg_common01_wall_block", "tutorial_point"}) {
        names.insert(name);
    }
    return names;
}

}  // namespace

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
    mPreviousSink = engine::setLogSink([this](engine::LogLevel level, const std::string& text) {
        if (level != engine::LogLevel::ERROR) return;
        // Long runs repeat the same few lines; keep a bounded sample.
        if (mErrors.size() < 1000) mErrors.push_back(text);
        if (mConfig.echoErrors) std::fprintf(stderr, "%s\n", text.c_str());
    });

    auto* files = engine::FileUtils::getInstance();
    files->setResourceRoot(mResourceRoot);
    files->setSearchPaths({"Published-iOS"});
    files->setSearchResolutionsOrder({"resources-iphone"});
    mWritableDir = fs::temp_directory_path() / ("droppiece-sim-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(mWritableDir, ec);
    fs::create_directories(mWritableDir, ec);
    files->setWritablePath(mWritableDir.string() + "/");
    engine::KeyValueStore::getInstance()->open((mWritableDir / "store.sqlite").string());
    GameOptions::getInstance()->load();

    auto* director = engine::Director::getInstance();
    director->reset();
    director->setDesignResolutionSize(320, config.designHeight, engine::ResolutionPolicy::SHOW_ALL);
    director->setDrawingEnabled(false);
    if (auto* null = dynamic_cast<engine::NullRenderer*>(director->getRenderer())) {
        null->setRecordQuads(false);
    }
    engine::AudioEngine::setInstance(std::make_unique<engine::RecordingAudioEngine>());
    loadFrames();
}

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

void SimEnvironment::resetForGame() {
    MyHelpers::cancelPopupLayer();
    auto* director = engine::Director::getInstance();
    director->reset();
    director->setDesignResolutionSize(320, mConfig.designHeight,
                                      engine::ResolutionPolicy::SHOW_ALL);
    director->setDrawingEnabled(false);
    engine::AutoreleasePool::getInstance().clear();
    if (auto* audio =
            dynamic_cast<engine::RecordingAudioEngine*>(engine::AudioEngine::getInstance())) {
        audio->clearCalls();
    }
}

void SimEnvironment::loadFrames() {
    auto* cache = engine::SpriteFrameCache::getInstance();
    auto* files = engine::FileUtils::getInstance();
    for (const char* sheet : {"02_Common.plist", "playScene.plist", "playScene2.plist"}) {
        if (!files->fullPathForFilename(sheet).empty()) cache->addSpriteFramesWithFile(sheet);
    }
    engine::RefPtr<engine::Texture2D> blank = engine::Texture2D::create(32, 32);
    for (const std::string& name : framesTheGameUses()) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) continue;
        if (engine::SpriteFrame* frame = cache->getSpriteFrameByName(name)) {
            mFrames.emplace_back(frame);
            continue;
        }
        engine::RefPtr<engine::SpriteFrame> frame = engine::SpriteFrame::create(blank.get());
        cache->addSpriteFrame(frame.get(), name);
        mFrames.push_back(frame);
        ++mStandIns;
    }
}
