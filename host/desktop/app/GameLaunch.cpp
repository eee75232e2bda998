// Choosing and building the desktop game's first screen, and recording or replaying its game.
#include "host/desktop/app/GameLaunch.h"

#include <ctime>
#include <utility>

#include "Classes/play/PlayScene.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Scene.h"
#include "host/desktop/app/RendererCheckScene.h"

GameLaunch::GameLaunch(LaunchOptions options) : mOptions(std::move(options)) {}

GameLaunch::~GameLaunch() {
    if (mRecorder && !mRecordingSaved) {
        mRecorder->stop();
        engine::logInfo("GameLaunch: the recorded game did not end; its %zu touches are kept",
                        mRecorder->getReplay().touches.size());
        saveRecording(mRecorder->getReplay());
    }
}

bool GameLaunch::loadReplay() {
    if (mOptions.replayPath.empty()) return true;
    mReplay = Replay::load(mOptions.replayPath);
    if (!mReplay) {
        engine::logError("GameLaunch: replay \"%s\" cannot be played", mOptions.replayPath.c_str());
        return false;
    }
    return true;
}

void GameLaunch::selectStage(const LaunchOptions& options) {
    PlayScene::gameId = Constant::GAME_ID_DROPPIECE;
    PlayScene::gameIndex = options.gameIndex;
    PlayScene::stageIndex = options.stageIndex;
    if (!PlayScene::isSaveGame()) return;
    const bool fresh = !options.recordPath.empty() || !options.replayPath.empty();
    if (!fresh && !options.stageChosen) return;
    const std::string path = PlayScene::getSaveGamePath();
    const engine::ValueMap saved = engine::FileUtils::getInstance()->getValueMapFromFile(path);
    const engine::Value& savedIndex = MyHelpers::getValue(saved, PlayScene::KEY_GAME_INDEX);
    const engine::Value& savedStage = MyHelpers::getValue(saved, PlayScene::KEY_STAGE_INDEX);
    // A file without the mode restores into the mode chosen now.
    const int mode = savedIndex.isNull() ? options.gameIndex : savedIndex.asInt();
    const int stage = savedStage.asInt();
    if (!fresh && mode == options.gameIndex && stage == options.stageIndex) return;
    engine::logInfo("GameLaunch: the saved game of mode %d stage %d in \"%s\" is abandoned for %s",
                    mode, stage + 1, path.c_str(),
                    fresh ? "a fresh game" : "the stage chosen on the command line");
    PlayScene::removeSaveGame();
}

engine::Scene* GameLaunch::createFirstScene() {
    if (mOptions.checkScene) return RendererCheckScene::createScene();
    selectStage(mOptions);
    if (mReplay) {
        mPlayer = std::make_unique<Replay::Player>();
        mPlayer->setOnFinished([this](const Replay::Outcome& outcome) {
            engine::logInfo("GameLaunch: replay \"%s\" ended \"%s\": score %d, stars %d",
                            mOptions.replayPath.c_str(), outcome.reason.c_str(), outcome.score,
                            outcome.stars);
            if (!mReplay->outcome) return;
            const auto diffs = Replay::compareOutcomes(*mReplay->outcome, outcome);
            if (diffs.empty()) {
                engine::logInfo("GameLaunch: the replay ended as it was recorded");
            }
            for (const std::string& diff : diffs) {
                engine::logError("GameLaunch: replay \"%s\" differs from its recording: %s",
                                 mOptions.replayPath.c_str(), diff.c_str());
            }
        });
        return mPlayer->startGame(*mReplay);
    }
    if (!mOptions.recordPath.empty()) {
        mRecorder = std::make_unique<Replay::Recorder>();
        mRecorder->setOnFinished(
            [this](const Replay& replay) { mRecordingSaved = saveRecording(replay); });
        return mRecorder->startGame(mOptions.gameIndex, mOptions.stageIndex,
                                    static_cast<long>(std::time(nullptr)));
    }
    return PlayScene::createScene();
}

bool GameLaunch::saveRecording(const Replay& replay) {
    if (!replay.save(mOptions.recordPath)) {
        engine::logError("GameLaunch: the recording could not be written to \"%s\"",
                         mOptions.recordPath.c_str());
        return false;
    }
    engine::logInfo("GameLaunch: %zu touches recorded to \"%s\"%s", replay.touches.size(),
                    mOptions.recordPath.c_str(), replay.outcome ? "" : " (game not ended)");
    return true;
}
