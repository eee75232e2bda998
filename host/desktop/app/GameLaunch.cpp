// Choosing and building the desktop game's first screen, and recording or replaying its game.
#include "host/desktop/app/GameLaunch.h"

#include <ctime>
#include <utility>

#include "Classes/play/PlayResultScene.h"
#include "Classes/play/PlayScene.h"
#include "Classes/puzzle/rules/StageCatalog.h"
#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/ErrorScene.h"
#include "Classes/shell/LoadingScene.h"
#include "Classes/shell/LocalizedString.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/PopupMenu.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Scene.h"
#include "host/desktop/app/RendererCheckScene.h"

// Turns the command-line options into the first scene: the renderer check, a widget shown over a
// screen, a replay, a recorded game or the plain play screen. loadReplay() has to run before
// createFirstScene(), which plays a replay only if one was loaded. The chosen mode and stage
// travel through PlayScene's static fields, set by selectStage() before a game scene is built. The
// player and recorder are members whose callbacks capture this object, so it must outlive the game
// they follow. A recording is written when its game ends, or else by the destructor.
GameLaunch::GameLaunch(LaunchOptions options) : mOptions(std::move(options)) {}

GameLaunch::~GameLaunch() {
    // mRecordingSaved is set from the result of the write, so a recording that failed to be
    // written at the game's end is tried once more here.
    if (mRecorder && !mRecordingSaved) {
        mRecorder->stop();
        engine::logInfo("GameLaunch: the recorded game did not end; its %zu touches are kept",
                        mRecorder->getReplay().touches.size());
        saveRecording(mRecorder->getReplay());
    }
}

bool GameLaunch::loadReplay() {
    // No replay asked for counts as success; false means only that the named file could not be
    // loaded.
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
    // Recording and replaying must begin from a new game, so a saved one is dropped even if it is
    // of the same stage.
    const bool fresh = !options.recordPath.empty() || !options.replayPath.empty();
    // Without a stage named on the command line the saved game stays, whatever stage it belongs
    // to.
    if (!fresh && !options.stageChosen) return;
    const std::string path = PlayScene::getSaveGamePath();
    const engine::ValueMap saved = engine::FileUtils::getInstance()->getValueMapFromFile(path);
    const engine::Value& savedIndex = MyHelpers::getValue(saved, PlayScene::KEY_GAME_INDEX);
    const engine::Value& savedStage = MyHelpers::getValue(saved, PlayScene::KEY_STAGE_INDEX);
    // A file without the mode restores into the mode chosen now.
    const int mode = savedIndex.isNull() ? options.gameIndex : savedIndex.asInt();
    const int stage = savedStage.asInt();
    // With mode 0, stage index 4 chosen, a save of mode 0, index 4 is kept, while one of index 3
    // is removed and logged as stage 4, since the log counts stages from 1.
    if (!fresh && mode == options.gameIndex && stage == options.stageIndex) return;
    engine::logInfo("GameLaunch: the saved game of mode %d stage %d in \"%s\" is abandoned for %s",
                    mode, stage + 1, path.c_str(),
                    fresh ? "a fresh game" : "the stage chosen on the command line");
    PlayScene::removeSaveGame();
}

engine::Scene* GameLaunch::createFirstScene() {
    // Returning before selectStage() leaves the saved game untouched by the renderer check.
    if (mOptions.checkScene) return RendererCheckScene::createScene();
    selectStage(mOptions);
    // The order of these tests is the precedence: a widget wins over a replay, and a replay over a
    // recording.
    if (!mOptions.showWidget.empty()) return createWidgetScene();
    if (mReplay) {
        mPlayer = std::make_unique<Replay::Player>();
        mPlayer->setOnFinished([this](const Replay::Outcome& outcome) {
            engine::logInfo("GameLaunch: replay \"%s\" ended \"%s\": score %d, stars %d",
                            mOptions.replayPath.c_str(), outcome.reason.c_str(), outcome.score,
                            outcome.stars);
            // A recording whose game never ended has no outcome, so there is nothing to compare
            // with.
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
        // Set before the game starts, so that the end of the game finds the callback in place.
        mRecorder->setOnFinished(
            [this](const Replay& replay) { mRecordingSaved = saveRecording(replay); });
        return mRecorder->startGame(mOptions.gameIndex, mOptions.stageIndex,
                                    static_cast<long>(std::time(nullptr)));
    }
    return PlayScene::createScene();
}

// Picks the screen that belongs under the widget: the title, the result, or the play screen for
// the remaining names. An unknown name simply shows the play screen, as no branch of the delayed
// action matches it.
engine::Scene* GameLaunch::createWidgetScene() {
    if (mOptions.showWidget == "title" || mOptions.showWidget == "share" ||
        mOptions.showWidget == "settings" || mOptions.showWidget == "help" ||
        mOptions.showWidget == "info") {
        return createTitleWidgetScene();
    }
    if (mOptions.showWidget == "result" || mOptions.showWidget == "result-failed") {
        return createResultWidgetScene(mOptions.showWidget == "result");
    }
    // A fresh tutorial under the widget, the same picture on every run.
    PlayScene::removeSaveGame();
    engine::Scene* scene = PlayScene::createScene();
    if (!scene) return nullptr;
    // The delayed action runs after this function has returned, so it captures its own copy of the
    // name.
    const std::string widget = mOptions.showWidget;
    // Once the screen runs (entering the stage resumes every node, undoing a freeze).
    scene->runAction(engine::Sequence::create(
        engine::DelayTime::create(WIDGET_DELAY), engine::CallFunc::create([widget] {
            // The running scene is looked up when the delay ends, not captured, and its last child
            // is taken as the topmost screen; an empty scene shows no widget.
            engine::Scene* running = engine::Director::getInstance()->getRunningScene();
            engine::Node* screen =
                running && running->getChildrenCount() ? running->getChildren().back() : nullptr;
            if (!screen) return;
            if (widget == "error") {
                ErrorScene* popup = ErrorScene::createLayer();
                // The popup is attached to the screen before onLoad() is called on it.
                MyHelpers::addPopupLayer(screen, popup);
                popup->onLoad();
            } else if (widget == "menu") {
                PopupMenu* menu = PopupMenu::createPopup();
                menu->setItems({localizedString("Leaderboards"), localizedString("Achievements"),
                                localizedString("キャンセル")});
                menu->setChecked(0, true);
                menu->show(screen, [](int index) {
                    engine::logInfo("GameLaunch: menu row %d chosen", index);
                });
            } else if (widget == "toast") {
                MyHelpers::toast(screen, localizedString("ニックネームを入力してください。"), 3600);
            } else if (widget == "loading") {
                LoadingScene::createLayer()->startAnimation(screen);
            } else if (widget == "pause") {
                // Pausing goes through the play screen's own back key handler rather than a popup
                // built here, and is skipped if there is no current play screen.
                if (PlayScene* play = PlayScene::getCurrentScene()) play->onBackKey();
            }
        })));
    return scene;
}

engine::Scene* GameLaunch::createTitleWidgetScene() {
    // The title screen as a returning player sees it (no nickname popup), with its share menu,
    // its settings popup, or the help or info screen open as the buttons open them.
    AppliTopScene::hooks().newUserFlow = [](AppliTopScene*) {
        engine::logInfo("GameLaunch: the title is shown without the new player's nickname popup");
    };
    // Created only after the hook above is replaced, so the title finds the replacement from the
    // start.
    engine::Scene* scene = AppliTopScene::createScene();
    if (!scene) return nullptr;
    const std::string widget = mOptions.showWidget;
    scene->runAction(engine::Sequence::create(
        engine::DelayTime::create(WIDGET_DELAY), engine::CallFunc::create([widget] {
            engine::Scene* running = engine::Director::getInstance()->getRunningScene();
            // The cast gives null if another kind of screen is on top by then, and the widget is
            // left out.
            auto* top = running && running->getChildrenCount()
                            ? dynamic_cast<AppliTopScene*>(running->getChildren().back())
                            : nullptr;
            if (!top) return;
            if (widget == "share") {
                top->onClickSNS();
            } else if (widget == "settings") {
                top->onClickSetting();
            } else if (widget == "help") {
                top->onClickHelp();
            } else if (widget == "info") {
                top->onClickInfo();
            }
        })));
    return scene;
}

engine::Scene* GameLaunch::createResultWidgetScene(bool cleared) {
    // The result of a game of the chosen stage: cleared with two stars, a new best and the next
    // stage opened, or failed without a star. Its score is entered into the stage's table as a
    // real result's is.
    const int gameIndex = PlayScene::gameIndex < 0 ? 0 : PlayScene::gameIndex;
    // Tests PlayScene::gameIndex before the next line overwrites it: a negative mode resets the
    // stage too, so mode -1 with stage 7 becomes mode 0, stage 0.
    const int stageIndex = PlayScene::gameIndex < 0 ? 0 : PlayScene::stageIndex;
    PlayScene::gameIndex = gameIndex;
    PlayScene::stageIndex = stageIndex;
    PlayResultScene* screen = PlayResultScene::createScene(true);
    if (!screen) return nullptr;
    GameRecords::ResultFields fields;
    fields.gameId = Constant::GAME_ID_DROPPIECE;
    fields.gameIndex = gameIndex;
    fields.stageIndex = stageIndex;
    fields.highScoreKey = DropPiece::GameConst::getHighScoreKey(gameIndex, stageIndex);
    // Stage indices count from 0, so in a mode of 30 stages index 29 is the last.
    fields.isLastStage = stageIndex + 1 == DropPiece::GameConst::getStageCount(gameIndex);
    fields.cleared = cleared;
    fields.score = cleared ? 12340 : 4320;
    fields.lines = cleared ? 18 : 7;
    fields.stars = cleared ? 2 : 0;
    fields.lifeReward = cleared ? 2 : 0;
    // The last stage has no successor to open, even when it is cleared.
    fields.nextStageOpened = cleared && !fields.isLastStage;
    // The fields go in before onLoad(), so the result is already there when the screen loads.
    screen->setFields(fields);
    screen->onLoad();
    // createScene() hands back the result screen itself here, while the caller needs the scene
    // that holds it.
    return screen->getScene();
}

// Shared by the recorder's callback and the destructor; the callback keeps the returned value so
// that the destructor knows whether a write is still due.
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
