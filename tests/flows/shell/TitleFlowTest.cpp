// The title screen as a player meets it: the first start, a saved game resumed, the daily
// present at launch only, a mode chosen while the buttons bounce, the sound toggle, the share
// menu and the back key, and the settings popup, all with taps in virtual time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/account/GameUser.h"
#include "Classes/account/NicknameScene.h"
#include "Classes/headless/HeadlessGame.h"
#include "Classes/play/PlayScene.h"
#include "Classes/play/SelectStageScene.h"
#include "Classes/shell/AdprofitAlert.h"
#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/MyHelpersScene.h"
#include "Classes/shell/MyUserDefault.h"
#include "Classes/shell/PopupMenu.h"
#include "Classes/shell/SettingScene.h"
#include "Classes/shell/SplashScene.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/io/FileUtils.h"
#include "engine/media/RecordingAudioEngine.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Scale9Sprite.h"

namespace {

// Runs each test once per design height given as the parameter, 568 and then 480, in a headless
// game of its own. Nothing waits in real time: a test taps, then steps the clock with frame() or
// advance(), and what a tap started is seen only after enough virtual seconds.
class TitleFlowTest : public ::testing::TestWithParam<float> {
  protected:
    void SetUp() override {
        HeadlessGame::Config config = HeadlessGame::playConfig(GetParam(), "title_flow");
        // The language is fixed because tests compare visible texts such as "Quit" and
        // "Leaderboards".
        config.language = "en";
        mGame = std::make_unique<HeadlessGame>(config);
        // The user is a process-wide singleton, so one left by an earlier test would bring its
        // user id along and hide the first-start path.
        GameUser::destroyInstance();
        AppliTopScene::resetHooks();
        AppliTopScene::Hooks& hooks = AppliTopScene::hooks();
        // hooks() gives a reference, so these assignments replace the live hooks. With the
        // recorders in place no real nickname or present popup covers the buttons that the tests
        // tap. Both lambdas hold `this`, so they must not outlive the fixture.
        hooks.newUserFlow = [this](AppliTopScene*) { ++newUserFlows; };
        hooks.dailyPresent = [this](AppliTopScene*, bool launch) { presents.push_back(launch); };
    }
    void TearDown() override {
        // The hooks go first because they point into this fixture; the game goes last, after the
        // user that lived inside it.
        AppliTopScene::resetHooks();
        GameUser::destroyInstance();
        mGame.reset();
    }

    static engine::Director* director() { return engine::Director::getInstance(); }
    static void frame() { engine::HeadlessEngine::frame(); }
    static void advance(double seconds) { engine::HeadlessEngine::advance(seconds); }
    // The recorder belongs to the game, so the pointer is good only between SetUp and TearDown.
    engine::RecordingAudioEngine* audio() { return mGame->engine().audio(); }

    // The title screen on the stage, as the splash (launch) or a later screen opens it.
    AppliTopScene* openTitle() {
        engine::Scene* scene = AppliTopScene::createScene();
        if (!scene) return nullptr;
        // The first scene of a game has to be started and a later one takes the place of the
        // running one. The new scene is on stage only after the next frame, hence the frame()
        // before title() looks for it.
        if (director()->getRunningScene()) {
            MyHelpers::replaceScene(scene);
        } else {
            director()->runWithScene(scene);
        }
        frame();
        return title();
    }
    static AppliTopScene* title() {
        engine::Scene* scene = director()->getRunningScene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        // The last child is the topmost layer. The cast gives null when another kind of layer is
        // there, which tests also use to prove that the title screen has gone.
        return dynamic_cast<AppliTopScene*>(scene->getChildren().back());
    }
    // A tap in the middle of `node`, as the mouse gives it.
    static void tap(engine::Node* node) {
        // A failed ASSERT leaves only this helper: the calling test is marked as failed but goes
        // on, so callers check pointers they use again.
        ASSERT_NE(node, nullptr);
        // The content size is in the node's own space, so the centre is computed there and then
        // converted: a node of 100 by 40 gives (50, 20), which the positions and scales of its
        // parents turn into a stage point. The dispatcher gets just that point, so whatever lies
        // on top there may take the tap instead of `node`.
        const engine::Size size = node->getContentSize();
        director()->getEventDispatcher()->tap(
            node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
    }
    static void pressBack() {
        director()->getEventDispatcher()->keyReleased(engine::EventKeyboard::KeyCode::KEY_BACK);
    }
    // The first button below `root` whose tap runs `selectorLabel`'s handler: found by the
    // picture it shows, which is how a player finds it too.
    static engine::Node* buttonShowing(engine::Node* root, const std::string& frameName) {
        // Pictures are matched by identity: the button must hold the very frame object that the
        // cache returns for the name.
        engine::SpriteFrame* wanted =
            engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
        // An unknown name ends the search here; otherwise a null `wanted` would match the first
        // button whose background has no frame.
        if (!root || !wanted) return nullptr;
        if (auto* button = dynamic_cast<engine::ControlButton*>(root)) {
            engine::Scale9Sprite* back =
                button->getBackgroundSpriteForState(engine::Control::State::NORMAL);
            if (back && back->getSpriteFrame() == wanted) return button;
        }
        // Depth first, in child order, with the node itself before its children. Visibility is not
        // looked at, so when a picture may occur twice the caller should pass a narrower `root`.
        for (engine::Node* child : root->getChildren()) {
            if (engine::Node* found = buttonShowing(child, frameName)) return found;
        }
        return nullptr;
    }
    static engine::Node* titleButton(const std::string& frameName) {
        return buttonShowing(director()->getRunningScene(), frameName);
    }
    static std::string normalFrame(engine::ControlButton* button) {
        // The bracketed results are no frame names, so a failed comparison tells a missing button
        // from one showing another picture.
        if (!button) return "(no button)";
        engine::Scale9Sprite* back =
            button->getBackgroundSpriteForState(engine::Control::State::NORMAL);
        engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
        for (const char* name : {"icon_sound_on", "icon_sound_off"}) {
            if (back && back->getSpriteFrame() == frames->getSpriteFrameByName(name)) return name;
        }
        return "(other)";
    }
    template <class T>
    static T* childOf(engine::Node* parent) {
        if (!parent) return nullptr;
        // Looks at direct children only and returns the first T, not one nested deeper. The
        // pointer is borrowed from the parent.
        for (engine::Node* child : parent->getChildren()) {
            if (auto* found = dynamic_cast<T*>(child)) return found;
        }
        return nullptr;
    }

    std::unique_ptr<HeadlessGame> mGame;
    int newUserFlows = 0;
    // One entry per call of the present hook, holding its launch flag; comparing the whole vector
    // checks the number of calls as well as the flags.
    std::vector<bool> presents;
};

TEST_P(TitleFlowTest, FirstStartAsksForANicknameAtTheNextFrameAndThePresentAtLaunchOnly) {
    // The launch: the splash opens the title screen, which is the launch one.
    director()->runWithScene(SplashScene::createScene());
    frame();
    // The extra 0.05 s carries the clock past the timeout, yet stays below the 0.1 s the present
    // waits after the title opens. The next advance then crosses that delay too.
    advance(SplashScene::TIMEOUT + 0.05);
    AppliTopScene* top = title();
    ASSERT_NE(top, nullptr) << "the splash did not open the title screen";
    EXPECT_TRUE(top->isLaunch());
    EXPECT_EQ(newUserFlows, 1) << "no user id: the nickname popup is asked for";
    EXPECT_TRUE(presents.empty()) << "the present waits 0.1 s";
    advance(AppliTopScene::DAILY_PRESENT_DELAY + 0.02);
    EXPECT_EQ(presents, std::vector<bool>{true});

    // A title screen reached later (after a game, say) is not the launch one.
    presents.clear();
    // Both records start again from nothing, so the checks below count the second title screen
    // alone.
    newUserFlows = 0;
    AppliTopScene* later = openTitle();
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(later->isLaunch());
    advance(0.15);
    EXPECT_EQ(presents, std::vector<bool>{false});
    EXPECT_EQ(newUserFlows, 1) << "still no user id";
    // The streamed front() is evaluated only when the check fails, which is when the list has an
    // entry, so it never reads an empty list.
    EXPECT_TRUE(mGame->errors().empty()) << mGame->errors().front();
}

TEST_P(TitleFlowTest, FirstStartQueuesTheNicknamePopupAtTheNextFrame) {
    AppliTopScene::resetHooks();  // the real nickname popup
    // The reset dropped this recorder too. It is set again so that the real present cannot add a
    // second popup to the queue, which must hold exactly one.
    AppliTopScene::hooks().dailyPresent = [this](AppliTopScene*, bool launch) {
        presents.push_back(launch);
    };
    engine::Scene* scene = AppliTopScene::createScene();
    ASSERT_NE(scene, nullptr);
    director()->runWithScene(scene);
    EXPECT_TRUE(MyHelpers::mPopups.empty());
    frame();
    frame();
    ASSERT_EQ(MyHelpers::mPopups.size(), 1u);
    EXPECT_NE(dynamic_cast<NicknameScene*>(MyHelpers::mPopups.front().popup.get()), nullptr);
    EXPECT_EQ(MyHelpers::mPopups.front().parent.get(), title());
}

TEST_P(TitleFlowTest, ARegisteredPlayerWithASavedGameGetsThePlayScreenPushed) {
    // A game left in the background: the play screen's own keys of the saved game.
    engine::ValueMap saved;
    saved[PlayScene::KEY_GAME_ID] = engine::Value(Constant::GAME_ID_DROPPIECE);
    saved[PlayScene::KEY_GAME_INDEX] = engine::Value(1);
    saved[PlayScene::KEY_STAGE_INDEX] = engine::Value(2);
    saved[PlayScene::KEY_SCORE_POINT] = engine::Value(120);
    ASSERT_TRUE(
        engine::FileUtils::getInstance()->writeValueMapToFile(saved, PlayScene::getSaveGamePath()));
    // Checks that the hand-written file counts as a saved game; otherwise a missing push below
    // would say nothing about the title screen.
    ASSERT_TRUE(PlayScene::isSaveGame());
    // These statics outlive a test. Zero differs from the saved 1 and 2, so the later checks can
    // pass only if the values were restored.
    PlayScene::gameIndex = 0;
    PlayScene::stageIndex = 0;

    // Set before the title screen is created, so that it meets a known player and does not ask for
    // a nickname.
    GameUser::getInstance()->userId = "1234";
    engine::Scene* scene = AppliTopScene::createScene();
    ASSERT_NE(scene, nullptr);
    MyHelpers::replaceScene(scene);
    frame();  // the replacement
    EXPECT_EQ(director()->getRunningScene(), scene) << "not pushed before the next frame";
    advance(0.05);
    // Two scenes on the stack mean a push, with the title kept underneath; a replacement would
    // leave one.
    EXPECT_EQ(director()->getSceneStackSize(), 2u) << "the play screen goes over the title";
    ASSERT_NE(PlayScene::getCurrentScene(), nullptr);
    EXPECT_EQ(PlayScene::gameIndex, 1) << "the saved game's mode is restored";
    EXPECT_EQ(PlayScene::stageIndex, 2);
    EXPECT_EQ(newUserFlows, 0);
}

TEST_P(TitleFlowTest, ModeThreeTappedWhileTheButtonsBounce) {
    GameUser::getInstance()->userId = "1234";
    AppliTopScene* top = openTitle();
    ASSERT_NE(top, nullptr);
    // Held, so that they may be looked at after the title screen is replaced.
    engine::RefPtr<engine::Node> b1(top->getStageButton(1));
    engine::RefPtr<engine::Node> b2(top->getStageButton(2));
    engine::RefPtr<engine::Node> b3(top->getStageButton(3));
    ASSERT_TRUE(b1 && b2 && b3);
    // The resting heights are the baseline of all checks below, so they are read before the clock
    // is advanced into the jumps.
    const float y1 = b1->getPositionY(), y2 = b2->getPositionY(), y3 = b3->getPositionY();
    EXPECT_EQ(top->getBasePosition(), b3->getPosition());
    // The cascade: button 1 alone, then 1 and 2, then all three; at 1.8 s all are mid-jump.
    advance(0.2);
    EXPECT_GT(b1->getPositionY(), y1) << "button 1 jumps first";
    EXPECT_EQ(b2->getPositionY(), y2);
    advance(1.6);
    EXPECT_GT(b3->getPositionY(), y3) << "in the third step all three jump";
    // In the pause after the third jump every button is back on its place.
    advance(0.3);
    // At 2.1 s in total the buttons rest again. This is an ASSERT because the slide distances
    // below are measured from the resting heights.
    ASSERT_NEAR(b3->getPositionY(), y3, 0.01f);
    tap(b3.get());
    EXPECT_TRUE(top->isStageChosen());
    tap(b1.get());  // a second mode is not taken
    advance(0.3);
    EXPECT_LT(b3->getPositionX(), 160.0f) << "the tapped button flies off to the left";
    advance(0.25);
    // One slot is the gap between buttons 1 and 2, cut to a whole number: heights of 300.5 and 230
    // give 70.5, so 70. The expected positions must use the same cut, or they would miss the 0.01
    // tolerance.
    const int d = static_cast<int>(y1 - y2);
    EXPECT_NEAR(b1->getPositionY(), y1 - d, 0.01f) << "button 1 slides down one slot";
    EXPECT_NEAR(b2->getPositionY(), y2 - d, 0.01f) << "button 2 slides down one slot";
    advance(0.25);
    // Buttons count from 1 and modes from 0, so button 3 stores 2. It also shows that the later
    // tap on button 1 did not win.
    EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey(AppliTopScene::KEY_LAST_GAME_INDEX),
              2);
    auto* list = childOf<SelectStageScene>(director()->getRunningScene());
    ASSERT_NE(list, nullptr) << "the stage list of the mode is opened";
    ASSERT_FALSE(list->getStages().empty());
    EXPECT_EQ(list->getStages().front().gameIndex, 2) << "mode index 2 (relax)";
    EXPECT_EQ(title(), nullptr) << "the title screen was replaced";
}

TEST_P(TitleFlowTest, SoundButtonWithBothSoundsOffTurnsBothOn) {
    GameOptions* options = GameOptions::getInstance();
    // The options are set and saved before the title opens, since its sound button takes its
    // picture from them.
    options->soundEnabled = false;
    options->bgmEnabled = false;
    options->volume = 0;
    options->save();
    GameUser::getInstance()->userId = "1234";
    AppliTopScene* top = openTitle();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(normalFrame(top->getSoundButton()), "icon_sound_off");
    // Forgets what opening the title recorded, so the single effect expected below can only come
    // from the tap.
    audio()->clearCalls();
    tap(top->getSoundButton());
    EXPECT_TRUE(options->soundEnabled);
    EXPECT_TRUE(options->bgmEnabled);
    // The volume was 0, so switching both on without raising it would leave the game silent.
    EXPECT_FLOAT_EQ(options->volume, 0.5f);
    EXPECT_TRUE(MyUserDefault::getInstance()->getBoolForKey(GameOptions::KEY_SOUND_ENABLED));
    EXPECT_TRUE(MyUserDefault::getInstance()->getBoolForKey(GameOptions::KEY_BGM_ENABLED));
    const std::vector<std::string> effects = audio()->getPlayedEffects();
    ASSERT_EQ(effects.size(), 1u);
    // The recorded value is a path, so it is searched for the constant instead of compared whole.
    EXPECT_NE(effects[0].find(Constant::SE::OK_S), std::string::npos) << effects[0];
    EXPECT_NE(audio()->getMusicPath().find(Constant::BGM::TOP), std::string::npos);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(normalFrame(top->getSoundButton()), "icon_sound_on");

    // Not debounced: at once a second tap turns both off and the music stops.
    tap(top->getSoundButton());
    EXPECT_FALSE(options->soundEnabled);
    EXPECT_FALSE(options->bgmEnabled);
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(normalFrame(top->getSoundButton()), "icon_sound_off");
}

TEST_P(TitleFlowTest, BackKeyClosesTheShareMenuFirstThenAsksToQuit) {
    GameUser::getInstance()->userId = "1234";
    AppliTopScene* top = openTitle();
    ASSERT_NE(top, nullptr);
    // Lets the tap guard run out; a tap that comes too soon after the last one would be ignored.
    // The other 0.6 s waits in this test serve the same purpose.
    advance(0.6);
    tap(titleButton("icon_share"));
    ASSERT_TRUE(top->isSubMenuOpen());
    // The title underneath is frozen: its sound button, outside the menu, does nothing.
    const bool soundOn = GameOptions::getInstance()->soundEnabled;
    // The tap lands on the button's real place, so the unchanged option shows that the open menu
    // keeps input from the title.
    tap(top->getSoundButton());
    EXPECT_EQ(GameOptions::getInstance()->soundEnabled, soundOn);
    EXPECT_TRUE(top->isSubMenuOpen()) << "a tap outside the menu's buttons keeps it";

    pressBack();
    EXPECT_FALSE(top->isSubMenuOpen());
    EXPECT_EQ(childOf<AdprofitAlert>(top), nullptr) << "the first back key only closes the menu";
    advance(0.6);  // the back key is guarded like a tap
    pressBack();
    AdprofitAlert* alert = childOf<AdprofitAlert>(top);
    ASSERT_NE(alert, nullptr) << "the second back key asks to quit";
    EXPECT_EQ(alert->getYesButton()->getTitleForState(engine::Control::State::NORMAL), "Quit");
    EXPECT_EQ(alert->getNoButton()->getTitleForState(engine::Control::State::NORMAL), "Cancel");
    advance(0.3);
    tap(alert->getNoButton());
    advance(0.3);
    EXPECT_EQ(childOf<AdprofitAlert>(top), nullptr);
    EXPECT_EQ(title(), top) << "cancel stays on the title";
    // The menu opens again and its close button closes it.
    advance(0.6);
    tap(titleButton("icon_share"));
    ASSERT_TRUE(top->isSubMenuOpen());
    tap(buttonShowing(top, "icon_close"));
    EXPECT_FALSE(top->isSubMenuOpen());
    advance(0.6);
    // Choosing a mode is the proof that the freeze was lifted, not just that the menu has
    // disappeared.
    tap(top->getStageButton(1));
    EXPECT_TRUE(top->isStageChosen()) << "the title runs again after the menu";
}

TEST_P(TitleFlowTest, SettingsSwitchesAreSavedAtOnceAndTheSoundButtonFollows) {
    GameUser::getInstance()->userId = "1234";
    AppliTopScene* top = openTitle();
    ASSERT_NE(top, nullptr);
    advance(0.6);
    tap(titleButton("icon_setting"));
    ASSERT_FALSE(MyHelpers::mPopups.empty());
    // The popup is found through the queue, whose front entry is the one on show; the cast fails
    // if another popup came first.
    auto* settings = dynamic_cast<SettingScene*>(MyHelpers::mPopups.front().popup.get());
    ASSERT_NE(settings, nullptr);
    advance(0.4);
    // A fresh install: sound, music and notifications on, the aiming guide off.
    EXPECT_TRUE(settings->getSoundButton()->isSelected());
    EXPECT_TRUE(settings->getBgmButton()->isSelected());
    EXPECT_TRUE(settings->getNotificationButton()->isSelected());
    EXPECT_FALSE(settings->getGhostButton()->isSelected());

    tap(settings->getGhostButton());
    EXPECT_TRUE(settings->getGhostButton()->isSelected());
    EXPECT_TRUE(MyUserDefault::getInstance()->getBoolForKey(GameOptions::KEY_GHOST));

    ASSERT_TRUE(audio()->isBackgroundMusicPlaying()) << "the title music plays";
    tap(settings->getBgmButton());
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying()) << "music off stops it at once";
    // The default of true matters: a key that was never written would read as true, so false
    // proves that the switch was stored.
    EXPECT_FALSE(MyUserDefault::getInstance()->getBoolForKey(GameOptions::KEY_BGM_ENABLED, true));
    tap(settings->getSoundButton());
    EXPECT_FALSE(settings->getSoundButton()->isSelected());
    EXPECT_FALSE(GameOptions::getInstance()->soundEnabled);
    tap(settings->getNotificationButton());
    EXPECT_FALSE(GameOptions::getInstance()->notificationEnabled);

    // Sound and music are both off by now, yet the title's button keeps its old picture until the
    // popup closes.
    EXPECT_EQ(normalFrame(top->getSoundButton()), "icon_sound_on") << "refreshed on close only";
    // The search starts at the popup, so a close button elsewhere in the scene cannot be picked.
    tap(buttonShowing(settings, "icon_close"));
    advance(0.6);
    EXPECT_TRUE(MyHelpers::mPopups.empty());
    EXPECT_EQ(normalFrame(top->getSoundButton()), "icon_sound_off");
}

TEST_P(TitleFlowTest, RankingsButtonOffersLeaderboardsAndAchievements) {
    GameUser::getInstance()->userId = "1234";
    AppliTopScene* top = openTitle();
    ASSERT_NE(top, nullptr);
    advance(0.6);
    tap(titleButton(Constant::OS_RANKING_BUTTON_FILE));
    PopupMenu* menu = childOf<PopupMenu>(top);
    ASSERT_NE(menu, nullptr);
    // Vector equality checks the order of the entries as well as their texts.
    EXPECT_EQ(menu->getItems(), (std::vector<std::string>{"Leaderboards", "Achievements"}));
}

// The name function turns 568 into "Tall" and 480 into "Short", split at 500. Test names must be
// unique within the suite, so a third height would need a name of its own.
INSTANTIATE_TEST_SUITE_P(Designs, TitleFlowTest, ::testing::Values(568.0f, 480.0f),
                         [](const auto& info) {
                             return info.param > 500 ? std::string("Tall") : std::string("Short");
                         });

}  // namespace
