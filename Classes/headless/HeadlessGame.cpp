// The game without a window.
#include "Classes/headless/HeadlessGame.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "Classes/play/PlayScene.h"
#include "Classes/play/PlayScenePictures.h"
#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/MyHelpersScene.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/media/RecordingAudioEngine.h"

namespace fs = std::filesystem;

namespace {

// Brings the game up on a headless engine, finds its resources, and plays recorded games through
// the real play screen. The constructor starts the engine first and then sets the game's own
// state; the destructor takes that state down while the engine still stands. playBack resets
// before and after each run, so one object can play many replays in turn. A resource root counts
// only if it holds the play screen's layout, and the lookup reports errors as a plain false
// instead of throwing.
bool hasPublishedFolder(const fs::path& root) {
    std::error_code ec;
    return fs::exists(root / "Published-iOS" / "PlayDropPiece.json", ec);
}

}  // namespace

std::string HeadlessGame::findResourceRoot() {
    // A variable that names a folder without the layout is passed over, so the search goes on to
    // the next candidate.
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
    // The last resort is returned unchecked, so a caller can receive a folder that does not exist.
    return "resources";
}

// Seed and language stay unset here; a caller that needs repeatable random numbers sets the seed
// on the returned config.
HeadlessGame::Config HeadlessGame::playConfig(float designHeight, const std::string& prefix) {
    Config config;
    config.engine.designWidth = 320;
    config.engine.designHeight = designHeight;
    config.engine.resourceRoot = findResourceRoot();
    config.engine.searchPaths = {"Published-iOS"};
    config.engine.resolutionOrder = {"resources-iphone"};
    config.engine.writablePrefix = prefix;
    config.engine.store = true;
    config.engine.recordingAudio = true;
    config.playPictures = true;
    return config;
}

// mEngine is declared before the other members, so it is already up when the body loads options
// and frames.
HeadlessGame::HeadlessGame(const Config& config) : mEngine(config.engine), mConfig(config) {
    if (config.seed) engine::seedRandom(*config.seed);
    if (!config.language.empty()) DeviceLanguage::force(config.language);
    resetGameState();
    if (config.engine.store) GameOptions::getInstance()->load();
    if (config.playPictures) mStandIns = PlayScenePictures::loadFrames(mFrames);
}

HeadlessGame::~HeadlessGame() {
    MyHelpers::cancelPopupLayer();
    engine::Director::getInstance()->reset();
    // Emptied after the director's reset, so objects still waiting in the pool are released before
    // the engine goes.
    engine::AutoreleasePool::getInstance().clear();
    mFrames.clear();
    if (!mConfig.language.empty()) DeviceLanguage::force("");
    // The engine member goes next: caches, audio, store, log sink and clock.
}

void HeadlessGame::resetGameState() {
    MyHelpers::cancelPopupLayer();
    // These selectors are static and outlive this object; without the reset a new game would start
    // with the previous one's mode and stage.
    PlayScene::gameId = 0;
    PlayScene::gameIndex = -1;
    PlayScene::stageIndex = -1;
}

void HeadlessGame::resetForGame() {
    MyHelpers::cancelPopupLayer();
    mEngine.resetDirector();
    mEngine.resetClock();
    if (engine::RecordingAudioEngine* audio = mEngine.audio()) audio->clearCalls();
}

std::optional<Replay::Outcome> HeadlessGame::playBack(
    const Replay& replay, const std::function<bool(int64_t frames)>& afterFrame) {
    constexpr float FRAME = 1.0f / 60;
    engine::Director* director = engine::Director::getInstance();
    resetForGame();
    Replay::Player player;
    engine::Scene* scene = player.startGame(replay);
    if (!scene) {
        // startGame may have left something behind before failing, so the state is reset on this
        // path too.
        resetForGame();
        return std::nullopt;
    }
    director->runWithScene(scene);
    int64_t last = replay.touches.empty() ? 0 : replay.touches.back().frame;
    if (replay.outcome) last = std::max(last, replay.outcome->frames);
    // 120 seconds at 60 frames each are 7200 frames: with the last touch at frame 900 and a
    // recorded end at 1000, playback stops at frame 8200 at the latest.
    const int64_t limit = last + 120 * 60;
    while (!player.isFinished() && player.framesSinceStart() < limit) {
        director->advance(FRAME);
        if (afterFrame && !afterFrame(player.framesSinceStart())) break;
    }
    std::optional<Replay::Outcome> outcome = player.getOutcome();
    // Reached when the limit or afterFrame ended the loop. The outcome has to be captured before
    // stop and the reset tear the game down.
    if (!outcome) outcome = Replay::captureOutcome(player.framesSinceStart());
    player.stop();
    resetForGame();
    return outcome;
}
