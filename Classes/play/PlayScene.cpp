// The play screen: layout binding, input forwarding, pause and resume, ads, the game in progress
// on disk and the stage bookkeeping of the menus.
#include "Classes/play/PlayScene.h"

#include <cmath>
#include <string_view>
#include <unordered_map>

#include "Classes/play/GameRecords.h"
#include "Classes/play/PauseScene.h"
#include "Classes/play/PlayResultScene.h"
#include "Classes/play/ScreenExits.h"
#include "Classes/puzzle/GameLogic.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyUserDefault.h"
#include "Classes/shell/Sound.h"
#include "bridge/GoogleAnalyticsService.h"
#include "bridge/MyOSService.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouchAllAtOnce.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Scene.h"

// Hosts one puzzle game on screen: it builds the layer and layout, passes input to the rules
// object and reacts to what the rules report back. createScene seeds the random numbers, reads a
// saved game if there is one, binds the layout, and creates the rules in onNodeLoaded; a short
// delayed action then starts play. The static selectors gameId, gameIndex and stageIndex choose
// the stage and are shared with the menu and result screens. When a game ends, the rules call back
// to delete the save file, write the records and replace the scene with the result screen.
thread_local int PlayScene::gameId = 0;
thread_local int PlayScene::gameIndex = -1;
thread_local int PlayScene::stageIndex = -1;
// A plain pointer that owns nothing: init sets it and the destructor clears it, but only if no
// newer play screen has taken it over. Like the selectors above it is thread_local, so another
// thread would see its own null pointer and default values, not the game's.
thread_local PlayScene* PlayScene::sCurrentScene = nullptr;
thread_local std::optional<long> PlayScene::nextSeed;
thread_local std::optional<Replay> PlayScene::sLastFinishedReplay;

namespace {
// The button event code of a touch that ends inside the button.
constexpr int CONTROL_EVENT_TOUCH_UP_INSIDE = 32;
}  // namespace

// --- Building --------------------------------------------------------------------------------

const std::optional<Replay>& PlayScene::lastFinishedReplay() {
    return sLastFinishedReplay;
}

engine::Scene* PlayScene::createScene() {
    // Seeded here, before anything of the game draws a number, so that the seed and the touches
    // give this game again.
    const long seed = nextSeed ? *nextSeed : engine::nextRandom();
    // A preset seed serves one game only. With nextSeed at 42 this game is seeded with 42, and the
    // next call finds nextSeed empty and draws its own.
    nextSeed.reset();
    engine::seedRandom(seed);
    sLastFinishedReplay.reset();
    PlayScene* layer = PlayScene::create();
    if (!layer) return nullptr;
    // Must come before onNodeLoaded, because a successful restore changes the selectors from which
    // the rules object is built.
    if (isSaveGame()) layer->restoreSaveGame();

    engine::Scene* scene = engine::Scene::create();
    // The layer is handed over as the owner of the layout, so onAssignMember and onResolveSelector
    // serve the nodes being read. The m_ members are therefore bound before onNodeLoaded uses
    // them.
    engine::Node* root = MyHelpers::createNodeWithLayout(LAYOUT_NAME, layer);
    if (root) {
        MyHelpers::localizeStringAndFont(root);
        scene->addChild(root);
    } else {
        engine::logError("PlayScene: layout \"%s\" could not be read; the screen has no board",
                         LAYOUT_NAME);
    }
    scene->addChild(layer);
    // Read before onNodeLoaded, since the rules get the restored map by non-const reference and
    // may change it while they set up. A save file that was rejected leaves the map empty, so that
    // game counts as new and is recorded.
    const bool restored = !layer->mRestoreGame.empty();
    layer->onNodeLoaded(root);
    // A game restored from disk began before this screen: its touches alone do not give it.
    if (!restored) {
        layer->mRecorder = std::make_unique<Replay::Recorder>();
        // The callback writes only to a static and captures nothing, so the finished replay
        // outlives both the recorder and this screen.
        layer->mRecorder->setOnFinished([](const Replay& replay) { sLastFinishedReplay = replay; });
        layer->mRecorder->attach(gameIndex, stageIndex, seed);
    }
    return scene;
}

PlayScene* PlayScene::create() {
    auto* layer = new PlayScene();
    layer->mTouchPoint = engine::Vec2(-1, -1);
    layer->mTouching = false;
    // On success the layer is autoreleased, so a caller must add it to a parent to keep it. On
    // failure it is released at once, and the destructor copes with the members that were never
    // filled.
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

PlayScene* PlayScene::getCurrentScene() {
    return sCurrentScene;
}

bool PlayScene::init() {
    if (!MyBaseScene::init()) return false;
    // Set only after the base class has succeeded, so a layer that fails there never becomes the
    // current scene.
    sCurrentScene = this;
    return true;
}

PlayScene::~PlayScene() {
    // The game may have ended in the frame the screen went.
    if (mRecorder && sCurrentScene == this) mRecorder->finish();
    mRecorder.reset();
    if (mAdListenerAdded) AdService::removeAdEventListener(this);
    removeAd();
    // The repeat timer calls onRepeatTimer on this layer, and the rules hold a pointer to this
    // layer as their host. The timer is stopped while both still exist, and only then is the
    // reference to the rules dropped.
    if (mGameLogic) mGameLogic->stopRepeatTimer();
    mGameLogic.reset();
    if (sCurrentScene == this) sCurrentScene = nullptr;
}

void PlayScene::restoreSaveGame() {
    const std::string path = getSaveGamePath();
    engine::ValueMap map = engine::FileUtils::getInstance()->getValueMapFromFile(path);
    // Deleted as soon as it has been read, before any check, so a damaged or foreign file cannot
    // be met again by the next play screen. From here on the game exists only in the map until
    // saveGame writes it again.
    removeSaveGame();
    const engine::Value& savedId = MyHelpers::getValue(map, KEY_GAME_ID);
    if (map.empty()) {
        engine::logError("PlayScene: saved game \"%s\" could not be read; deleted, starting fresh",
                         path.c_str());
        return;
    }
    if (savedId.asInt() != Constant::GAME_ID_DROPPIECE) {
        engine::logError(
            "PlayScene: saved game \"%s\" has \"%s\" %d, not %d; deleted, starting "
            "fresh",
            path.c_str(), KEY_GAME_ID, savedId.asInt(), Constant::GAME_ID_DROPPIECE);
        return;
    }
    const int savedStage = MyHelpers::getValue(map, KEY_STAGE_INDEX).asInt();
    // Files written before the mode was kept restore into the mode currently chosen.
    const engine::Value& savedIndex = MyHelpers::getValue(map, KEY_GAME_INDEX);
    const int savedMode = savedIndex.isNull() ? gameIndex : savedIndex.asInt();
    const size_t stageCount = getStages(savedId.asInt(), savedMode).size();
    // The negative test comes first because -1 cast to size_t would be a huge number. With 20
    // stages, 0 to 19 pass and 20 is rejected; a mode without stages gives a count of 0 and
    // rejects every index.
    if (savedStage < 0 || static_cast<size_t>(savedStage) >= stageCount) {
        engine::logError(
            "PlayScene: saved game \"%s\" names mode %d stage %d, which does not exist; "
            "deleted, starting fresh",
            path.c_str(), savedMode, savedStage);
        return;
    }
    // The selectors change only after all the checks have passed. Each early return above leaves
    // the stage the player chose as it was, and that stage starts as a new game.
    gameId = savedId.asInt();
    stageIndex = savedStage;
    gameIndex = savedMode;
    mRestoreGame = std::move(map);
    engine::logInfo("PlayScene: restoring the saved game of mode %d stage %d", gameIndex,
                    stageIndex);
}

// --- Layout owner ----------------------------------------------------------------------------

bool PlayScene::onAssignMember(engine::Ref*, const std::string& memberName, engine::Node* node) {
// Expands to one comparison per layout member. A node of the wrong kind is logged and the member
// becomes null, yet the name still counts as handled; only a name outside the list returns false.
// Code that uses a member must therefore expect null.
#define PLAY_SCENE_BIND(Kind, name, Suffix)                                                   \
    if (memberName == #name) {                                                                \
        auto* typed = dynamic_cast<Kind*>(node);                                              \
        if (!typed) {                                                                         \
            engine::logError("assertion failed: layout \"%s\" member \"%s\" is not a " #Kind, \
                             LAYOUT_NAME, #name);                                             \
        }                                                                                     \
        m_##name = typed;                                                                     \
        return true;                                                                          \
    }
    PLAY_SCENE_MEMBERS(PLAY_SCENE_BIND)
#undef PLAY_SCENE_BIND
    return false;
}

// Gives each button name a handler that calls back into this layer, and an empty handler for an
// unknown name. The handlers hold a bare pointer to the layer, so they must not be called after it
// is gone; both normally live in the same scene.
engine::LayoutHandler PlayScene::onResolveSelector(const std::string& selectorName) {
    if (selectorName == "onClickPause") {
        return [this](engine::Ref* sender) { onClickPause(sender, CONTROL_EVENT_TOUCH_UP_INSIDE); };
    }
    if (selectorName == "onClickDebug") return [this](engine::Ref* s) { onClickDebug(s); };
    if (selectorName == "onClickUndo") return [this](engine::Ref* s) { onClickUndo(s); };
    if (selectorName == "onClickHint") return [this](engine::Ref* s) { onClickHint(s); };
    if (selectorName == "onClickMenu") return [this](engine::Ref* s) { onClickMenu(s); };
    if (selectorName == "onClickButton1") return [this](engine::Ref* s) { onClickButton1(s); };
    return {};
}

void PlayScene::onNodeLoaded(engine::Node* root) {
    auto* listener = engine::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [this](const std::vector<engine::Touch*>& touches,
                                      engine::Event* event) { onTouchesBegan(touches, event); };
    listener->onTouchesMoved = [this](const std::vector<engine::Touch*>& touches,
                                      engine::Event* event) { onTouchesMoved(touches, event); };
    listener->onTouchesEnded = [this](const std::vector<engine::Touch*>& touches,
                                      engine::Event* event) { onTouchesEnded(touches, event); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);

    AdService::addAdEventListener(this);
    mAdListenerAdded = true;

    // Without its layout the rules would have no well to draw into.
    if (gameId == Constant::GAME_ID_DROPPIECE && root) {
        // The rules are told the mode and stage here, once. A later change of the static selectors
        // does not reach this object through its constructor arguments, while curStage and
        // saveGame read the selectors afresh.
        mGameLogic = engine::RefPtr<GameLogicBase>::adopt(
            new DropPiece::GameLogic(this, gameIndex, stageIndex));
    }
    if (mGameLogic) {
        if (!mRestoreGame.empty()) {
            // Far above any real score and far below the int range points are added in.
            constexpr int MAX_SAVED_SCORE = 100000000;
            const int saved = MyHelpers::getValue(mRestoreGame, KEY_SCORE_POINT).asInt();
            // Both limits are inclusive: 0 and 100000000 are kept, while -1 and 100000001 are
            // logged and become 0. The rest of the saved game is still restored.
            if (saved < 0 || saved > MAX_SAVED_SCORE) {
                engine::logError("PlayScene: saved game \"%s\" has \"%s\" %d; read as 0",
                                 SAVE_GAME_FILE, KEY_SCORE_POINT, saved);
            }
            mGameLogic->scorePoint = saved < 0 || saved > MAX_SAVED_SCORE ? 0 : saved;
        }
        // Runs after the saved score has been put in, so it works with the restored points rather
        // than with the initial value.
        mGameLogic->updateScorePoint();
        mGameLogic->setup();
    }

    // Play starts a moment later, by which time createScene has attached the recorder. The
    // restored map is cleared only after start, so the rules can still read it there. The action
    // runs on this layer, which is why the callback can use it directly.
    runAction(engine::Sequence::create(engine::DelayTime::create(START_DELAY),
                                       engine::CallFunc::create([this] {
                                           if (mGameLogic) mGameLogic->start();
                                           startAd();
                                           if (!mRestoreGame.empty()) mRestoreGame.clear();
                                           removeSaveGame();
                                       })));
    GoogleAnalyticsService::sendScreenName(GoogleAnalyticsService::SCREEN_NAME_PLAY);
}

engine::Node* PlayScene::getMember(const std::string& name) const {
    // The rules ask for members every tick: one hashed look-up, not a comparison with each name.
    using Getter = engine::Node* (*)(const PlayScene&);
    // Built once and shared by all play screens: the getters capture nothing and receive the
    // screen as an argument. The string_view keys point at string literals, so they stay valid. An
    // unknown name and a member that is not bound both give null.
    static const std::unordered_map<std::string_view, Getter> getters = {
#define PLAY_SCENE_FIND(Kind, member, Suffix) \
    {#member, [](const PlayScene& scene) -> engine::Node* { return scene.m_##member.get(); }},
        PLAY_SCENE_MEMBERS(PLAY_SCENE_FIND)
#undef PLAY_SCENE_FIND
    };
    auto it = getters.find(std::string_view(name));
    return it == getters.end() ? nullptr : it->second(*this);
}

void PlayScene::clearMember(const std::string& name) {
// Drops only this screen's reference and does not take the node out of its parent. Afterwards
// getMember and the typed getter return null for that name.
#define PLAY_SCENE_CLEAR(Kind, member, Suffix) \
    if (name == #member) {                     \
        m_##member.reset();                    \
        return;                                \
    }
    PLAY_SCENE_MEMBERS(PLAY_SCENE_CLEAR)
#undef PLAY_SCENE_CLEAR
}

// --- Input -----------------------------------------------------------------------------------

void PlayScene::onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event*) {
    if (touches.empty()) return;
    mTouchPoint = touches.front()->getLocation();
    // Unlike moves and releases, a press is passed on even when the game is not playing. A finger
    // put down before the start is thus already tracked, and its moves count once play begins.
    if (mGameLogic) mGameLogic->onTouchDown(mTouchPoint);
    mTouching = true;
}

void PlayScene::onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event*) {
    if (!mGameLogic || !mGameLogic->isPlaying || !mTouching || touches.empty()) return;
    engine::Vec2 location = touches.front()->getLocation();
    // A stored point of exactly (0, 0) is taken as no position yet. A move to (120, 300) then goes
    // to the rules as a press at that point instead of as a move.
    if (mTouchPoint.x == 0 && mTouchPoint.y == 0) {
        mTouchPoint = location;
        mGameLogic->onTouchDown(mTouchPoint);
    } else {
        // The stored point is updated after the call, so while the rules handle the move
        // getTouchPoint still gives the previous position.
        mGameLogic->onTouchMove(location);
        mTouchPoint = location;
    }
}

void PlayScene::onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event*) {
    if (!mGameLogic || !mGameLogic->isPlaying || !mTouching || touches.empty()) return;
    mTouching = false;
    mGameLogic->onTouchUp(touches.front()->getLocation());
}

void PlayScene::onRepeatTimer(float dt) {
    if (mGameLogic) mGameLogic->onRepeatTimer(dt);
}

void PlayScene::onClickDebug(engine::Ref*) {
    if (mGameLogic) mGameLogic->onDebug();
}
void PlayScene::onClickUndo(engine::Ref*) {
    if (mGameLogic) mGameLogic->onUndo();
}
void PlayScene::onClickHint(engine::Ref*) {
    if (mGameLogic) mGameLogic->onHint();
}
void PlayScene::onClickMenu(engine::Ref*) {
    if (mGameLogic) mGameLogic->onMenu();
}
void PlayScene::onClickButton1(engine::Ref*) {
    if (mGameLogic) mGameLogic->onButton1();
}

// --- Pause and resume ------------------------------------------------------------------------

void PlayScene::pauseGame() {
    onPauseScene();
    // The parent is the scene, which also holds the layout as a sibling of this layer; pausing
    // this layer alone would miss the layout's nodes. The layer itself is used only when it has no
    // parent. The rules are paused first, and resumeGame goes the other way round, nodes first and
    // then rules.
    MyHelpers::pauseAll(getParent() ? getParent() : this);
}

void PlayScene::onPauseScene() {
    if (mGameLogic) mGameLogic->pause();
    removeAd();
}

void PlayScene::resumeGame() {
    MyHelpers::resumeAll(getParent() ? getParent() : this);
    onResumeScene();
}

void PlayScene::onResumeScene() {
    // While the pause layer is open the rules stay paused, whoever asks. Callers that mean to go
    // on must therefore clear mPaused before calling resumeGame, as closePause does.
    if (mPaused) return;
    if (mGameLogic) mGameLogic->resume();
    startAd();
}

void PlayScene::onClickPause(engine::Ref*, int) {
    if (mPaused) return;
    pauseGame();
    mPaused = true;
    PauseScene* pause = PauseScene::createLayer();
    if (pause == nullptr) {
        engine::logError("PlayScene: the pause layer could not be built; the game goes on");
        // Cleared first, since onResumeScene returns early while mPaused is set and the rules
        // would stay paused with no pause layer to close.
        mPaused = false;
        resumeGame();
        return;
    }
    // Without a layout there is no rules object, so the key then comes from the stage's own data.
    pause->highScoreKey = mGameLogic ? mGameLogic->getHighScoreKey() : curStage().highScoreKey;
    if (engine::Label* detail = pause->getDetailLabel()) detail->setString(curStage().description);
    mPauseLayer = pause;
    // Added after pauseGame has run, so that the pause does not freeze the very layer whose
    // buttons must work.
    addChild(pause);
    pause->onLoad();
}

void PlayScene::closePause() {
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    mPaused = false;
    resumeGame();
    if (mPauseLayer) {
        mPauseLayer->removeFromParentAndCleanup(true);
        mPauseLayer.reset();
    }
}

void PlayScene::onBackKey() {
    if (mPaused) {
        closePause();
    } else {
        onClickPause(nullptr, CONTROL_EVENT_TOUCH_UP_INSIDE);
    }
}

bool PlayScene::didActive() {
    return MyOSService::isGameViewActive() && !mPaused;
}

void PlayScene::onGameOver() {
    removeAd();
    // The game the file belongs to is over: it must not come back in the next play screen.
    removeSaveGame();
}

void PlayScene::onRecordGameResult(const GameResult& result) {
    PlayHost::onRecordGameResult(result);
    // Best scores, clears, stars, the next stage, OS leaderboards and achievements.
    const GameRecords::Recording recording = GameRecords::recordGame(result);
    // The tutorial records nothing and has no result: back to the title.
    if (!recording.recorded) ScreenExits::top();
}

void PlayScene::onShowGameResult(const GameResult& result) {
    PlayHost::onShowGameResult(result);
    const GameRecords::ResultFields fields = GameRecords::resultStep(result);
    PlayResultScene* screen = PlayResultScene::createScene(true);
    engine::Scene* scene = screen ? screen->getScene() : nullptr;
    if (scene == nullptr) {
        // The records are written; the player goes on from the list.
        engine::logError("PlayScene: the result screen could not be built; the list is shown");
        // The result screen normally enters the score into the stage's table, so when it cannot be
        // built this has to be done here or the score would be missing from that table.
        GameRecords::enterHighScore(fields);
        ScreenExits::stageList(gameId, result.gameIndex);
        return;
    }
    // The fields must be set before onLoad, which fills the screen from them, and both must be
    // done before the scene is shown.
    screen->setFields(fields);
    screen->onLoad();
    MyHelpers::replaceScene(scene);
}

void PlayScene::setStartDelay(bool delay) {
    // The rules take the hold as they start. A playback builds its screen without one, so the
    // replay of this game counts from the end of the hold.
    if (mStartDelay && !delay && mRecorder) {
        mRecorder->holdStart(
            std::lround(PlayHost::START_DELAY_SECONDS * Replay::FRAMES_PER_SECOND));
    }
    mStartDelay = delay;
}

// --- Entering and leaving --------------------------------------------------------------------

void PlayScene::onEnter() {
    MyBaseScene::onEnter();
    if (mPaused) {
        // Back from a screen pushed over the pause layer: the game stays frozen, the pause
        // layer works.
        pauseGame();
        if (mPauseLayer) MyHelpers::resumeAll(mPauseLayer.get());
    }
}

void PlayScene::onExit() {
    MyBaseScene::onExit();
    Sound::getInstance()->stopBGM();
    removeAd();
}

// --- Advertising -----------------------------------------------------------------------------

void PlayScene::createAd() {
    showSharedBanner(m_adParent.get());
}

void PlayScene::removeAd() {
    AdService::removeAd(mAdhandle);
    // Pausing, game over, leaving and the destructor all come through here, often one after
    // another. Resetting the handle keeps a later call from passing on one that was already
    // removed.
    mAdhandle = AdService::NULL_HANDLE;
}

void PlayScene::onViewWallPresented() {
    pauseGame();
}
void PlayScene::onViewWallDismissed() {
    resumeGame();
}

// --- The game in progress --------------------------------------------------------------------

std::string PlayScene::getSaveGamePath() {
    // No writable folder (logged by FileUtils): no saved game, and writes to "" fail.
    const std::string dir = engine::FileUtils::getInstance()->getWritablePath();
    return dir.empty() ? std::string() : dir + SAVE_GAME_FILE;
}

bool PlayScene::isSaveGame() {
    return engine::FileUtils::getInstance()->isFileExist(getSaveGamePath());
}

void PlayScene::removeSaveGame() {
    if (isSaveGame()) engine::FileUtils::getInstance()->removeFile(getSaveGamePath());
}

void PlayScene::saveGame() {
    // Writes nothing before play has started or after it has ended, so a finished game cannot
    // leave a file that would bring it back.
    if (!mGameLogic || !mGameLogic->isPlaying) return;
    engine::ValueMap map;
    mGameLogic->save(map);
    // An empty map means the rules had nothing to store. The test must stay ahead of the lines
    // below, which would make the map non-empty and produce a file without any game state.
    if (map.empty()) return;
    map[KEY_GAME_ID] = engine::Value(gameId);
    map[KEY_GAME_INDEX] = engine::Value(gameIndex);
    map[KEY_STAGE_INDEX] = engine::Value(stageIndex);
    map[KEY_SCORE_POINT] = engine::Value(mGameLogic->scorePoint);
    bool written = engine::FileUtils::getInstance()->writeValueMapToFile(map, getSaveGamePath());
    engine::logInfo("save game %d", written ? 1 : 0);
}

void PlayScene::endGame() {
    removeSaveGame();
}

// --- Stage bookkeeping -----------------------------------------------------------------------

std::vector<GameLogicBase::StageInfo> PlayScene::getStages(int id, int index) {
    // An unknown game gives an empty list, which restoreSaveGame treats as having no valid stage.
    if (id != Constant::GAME_ID_DROPPIECE) return {};
    return DropPiece::GameLogic::getStageInfos(index);
}

GameLogicBase::StageInfo PlayScene::curStage() {
    if (gameId != Constant::GAME_ID_DROPPIECE) return {};
    return DropPiece::GameLogic::getStageInfo(gameIndex, stageIndex, -1);
}

GameLogicBase::StageInfo PlayScene::nextStage() {
    if (gameId != Constant::GAME_ID_DROPPIECE) return {};
    // This moves the shared selector and stores it, so it is more than a query: from stage 3, one
    // call gives stage 4 and a second gives 5. Call it once per advance, and only when a next
    // stage exists; curStage reads without changing anything.
    ++stageIndex;
    MyUserDefault::getInstance()->setIntegerForKey("dropPiece.stageIndex", stageIndex);
    return DropPiece::GameLogic::getStageInfo(gameIndex, stageIndex, -1);
}
