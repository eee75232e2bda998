// The pause layer over a real play screen in virtual time: the mission and best score, continue,
// a new try and the way back to the list through the lost-life question (cancel resumes), the
// tutorial without the question, the back key, help and the one sound switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Classes/account/LostLifeScene.h"
#include "Classes/play/PauseScene.h"
#include "Classes/play/PrePlayScene.h"
#include "Classes/play/ScreenExits.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/HelpScene.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Label.h"
#include "tests/flows/FlowHelpers.h"
#include "tests/flows/result/ResultFlowFixture.h"

namespace {

// Drives the pause layer with taps and the back key and checks what becomes of the game under it.
// A test opens a stage and pauses it with openPause, presses buttons by caption with tapButton,
// and settles the lost-life popup with answer. Leaving the game normally opens no screen: the base
// fixture's hooks write each exit as a line in exits, which the tests compare. Whether the game
// really stands still or runs is read from its remaining seconds before and after virtual time
// passes.
class PauseFlowTest : public resultflow::ResultFlowTest {
  protected:
    // Plays (mode, stage) until the rules run, then pauses with the back key.
    PauseScene* openPause(int gameIndex, int stageIndex) {
        PlayScene* scene = openPlay(gameIndex, stageIndex);
        // EXPECT is used because ASSERT cannot leave a function that returns a value; the callers
        // check the returned layer for null instead.
        EXPECT_NE(scene, nullptr);
        EXPECT_TRUE(waitUntilPlaying());
        pressBack();
        // The key press is handled on a later step, so a frame has to run before the layer is
        // looked up.
        frame();
        return pause();
    }
    // Looks the layer up afresh on each call, so after a resume it gives null, not a stale
    // pointer.
    static PauseScene* pause() {
        return play() ? dynamic_cast<PauseScene*>(play()->getPauseLayer()) : nullptr;
    }
    // The lost-life popup on screen, or null.
    static LostLifeScene* question() {
        // Looks only at the front popup; a popup of another type there gives null through the
        // cast.
        if (MyHelpers::mPopups.empty()) return nullptr;
        return dynamic_cast<LostLifeScene*>(MyHelpers::mPopups.front().popup.get());
    }
    // Taps a button of the pause layer by its caption, then lets the tap guard pass.
    void tapButton(const std::string& text) {
        engine::ControlButton* button = flowtest::buttonWithText(pause(), text);
        // An ASSERT in a helper leaves only the helper; the calling test goes on with its next
        // line.
        ASSERT_NE(button, nullptr) << "no \"" << text << "\" button";
        tap(button);
        advance(0.2f);
    }
    void answer(bool ok) {
        LostLifeScene* popup = question();
        ASSERT_NE(popup, nullptr);
        tap(popup->member(ok ? "okButton" : "cancelButton"));
        // The callers check the result right after this, so the popup's closing and what follows
        // from it have to happen within this time.
        advance(0.6f);
    }
};

TEST_F(PauseFlowTest, ShowsTheMissionAndTheBestScoreAlignedRight) {
    // The scores are written before the pause opens. The higher one has five digits and the other
    // three, so the count of shown digits below also tells which of them was taken as the best.
    MyHelpers::addHighScore("DropPiece_0_1", 900);
    MyHelpers::addHighScore("DropPiece_0_1", 15230);
    PauseScene* layer = openPause(0, 1);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->highScoreKey, "DropPiece_0_1");
    EXPECT_EQ(layer->getDetailLabel()->getString(), PlayScene::curStage().description);
    EXPECT_FALSE(layer->getDetailLabel()->getString().empty());
    ASSERT_TRUE(layer->getBestScoreTitle()->isVisible());
    ASSERT_TRUE(layer->getBestScoreParent()->isVisible());
    // Ten places, five shown, ending at the parent's origin.
    const auto& digits = layer->getBestScoreDigits();
    ASSERT_EQ(digits.size(), 10u);
    int shown = 0;
    // Starts far to the left of any digit, so the first visible one replaces it.
    float right = -1000;
    for (engine::Sprite* d : digits) {
        if (!d->isVisible()) continue;
        ++shown;
        // The right edge is the centre plus half the width: a digit 20 wide at x = -10 ends at 0.
        right = std::max(right, d->getPositionX() + d->getBoundingBox().size.width / 2);
    }
    EXPECT_EQ(shown, 5);
    EXPECT_NEAR(right, 0, 0.5f);
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(PauseFlowTest, AStageNeverPlayedHidesTheBestScore) {
    PauseScene* layer = openPause(0, 0);
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->getBestScoreTitle()->isVisible());
    EXPECT_FALSE(layer->getBestScoreParent()->isVisible());
}

TEST_F(PauseFlowTest, ContinueAndTheBackKeyResumeTheGameOnce) {
    ASSERT_NE(openPause(0, 0), nullptr);
    const int remain = logic()->getRemainSec();
    // Three seconds would show on a running clock.
    advance(3);
    EXPECT_EQ(logic()->getRemainSec(), remain) << "paused";
    tapButton("Continue");
    EXPECT_FALSE(play()->isPaused());
    EXPECT_EQ(play()->getPauseLayer(), nullptr);
    // The remaining time is compared in whole seconds, so the wait is longer than one of them to
    // be sure of a drop.
    advance(2);
    EXPECT_LT(logic()->getRemainSec(), remain);

    // The back key on the layer continues on the next step, and only once.
    pressBack();
    frame();
    ASSERT_NE(pause(), nullptr);
    pressBack();
    EXPECT_TRUE(play()->isPaused()) << "not at once";
    frame();
    EXPECT_FALSE(play()->isPaused());
    // One more frame shows that the key press that closed the layer does not also reach the play
    // screen and pause it again.
    frame();
    EXPECT_FALSE(play()->isPaused()) << "closed once, not opened again";
}

TEST_F(PauseFlowTest, CancellingTheQuestionResumesAndOKOpensANewTry) {
    ASSERT_NE(openPause(0, 2), nullptr);
    tapButton("Try again");
    ASSERT_NE(question(), nullptr) << "a new try costs a life: asked first";
    answer(false);
    EXPECT_FALSE(play()->isPaused());
    EXPECT_EQ(play()->getPauseLayer(), nullptr);
    const int remain = logic()->getRemainSec();
    advance(2);
    EXPECT_LT(logic()->getRemainSec(), remain) << "the game runs again";
    EXPECT_TRUE(exits.empty());

    // The resumed game is paused a second time, to take the other answer on the same play screen.
    pressBack();
    frame();
    // A game saved while the application was in the background must not come back.
    writeSaveGame(savedGame(0, 2, {"1122...."}, 0, 1));
    tapButton("Try again");
    answer(true);
    // The list is compared whole, so it also proves that the cancelled try left no exit behind.
    EXPECT_EQ(exits, (std::vector<std::string>{"prePlay 0 2"}));
    EXPECT_FALSE(PlayScene::isSaveGame());
}

TEST_F(PauseFlowTest, TheBackKeyOnTheQuestionCancelsIt) {
    ASSERT_NE(openPause(0, 0), nullptr);
    tapButton("Stage list");
    ASSERT_NE(question(), nullptr);
    // The popup has to take the key before the pause layer does. Both must then be gone: a closed
    // question over a layer still open would leave the game standing.
    pressBack();
    advance(0.6f);
    EXPECT_EQ(question(), nullptr);
    EXPECT_FALSE(play()->isPaused()) << "cancelled: the game goes on, not half paused";
    EXPECT_EQ(play()->getPauseLayer(), nullptr);
    EXPECT_TRUE(exits.empty());
    const int remain = logic()->getRemainSec();
    advance(2);
    EXPECT_LT(logic()->getRemainSec(), remain);
}

TEST_F(PauseFlowTest, ANewTryOpensTheRealPrePlayScreenOfTheStage) {
    // Drops the fixture's recording hooks, so the exit opens the real screen in place of adding a
    // line to exits.
    ScreenExits::resetHooks();
    ASSERT_NE(openPause(0, 1), nullptr);
    tapButton("Try again");
    answer(true);
    // Gives the change of scene time to finish before the new screen is looked up.
    advance(1.0f);
    PrePlayScene* prePlay = PrePlayScene::getCurrent();
    ASSERT_NE(prePlay, nullptr);
    EXPECT_EQ(top<PrePlayScene>(), prePlay);
    EXPECT_EQ(prePlay->getStage().gameIndex, 0);
    EXPECT_EQ(prePlay->getStage().stageIndex, 1);
    EXPECT_EQ(play(), nullptr) << "the abandoned play screen is gone";
}

TEST_F(PauseFlowTest, BackToTheListAsksThenAbandonsTheGame) {
    ASSERT_NE(openPause(1, 0), nullptr);
    // Put there after the pause opened, so that its absence below shows that leaving the game
    // deleted it.
    writeSaveGame(savedGame(1, 0, {"1122...."}, 0, 1));
    tapButton("Stage list");
    answer(true);
    EXPECT_EQ(exits, (std::vector<std::string>{"list 1"}));
    EXPECT_FALSE(PlayScene::isSaveGame());
}

TEST_F(PauseFlowTest, TheTutorialLeavesWithoutTheQuestion) {
    // Game index -1 is the tutorial.
    ASSERT_NE(openPause(-1, 0), nullptr);
    tapButton("Try again");
    EXPECT_EQ(question(), nullptr);
    // The hook only records the exit, so the same pause layer is still open and can take the
    // second button too.
    advance(0.6f);
    tapButton("Stage list");
    EXPECT_EQ(question(), nullptr);
    // From the tutorial the list button leads to the top screen, not to a stage list.
    EXPECT_EQ(exits, (std::vector<std::string>{"prePlay -1 0", "top"}));
}

TEST_F(PauseFlowTest, HelpIsPushedOverThePausedGameAndComesBackToIt) {
    PauseScene* layer = openPause(0, 0);
    ASSERT_NE(layer, nullptr);
    // Remembered before help covers it, to prove later that the very same scene comes back and not
    // a new one.
    engine::Scene* game = director()->getRunningScene();
    const int remain = logic()->getRemainSec();
    layer->onClickHelp();
    advance(0.5f);
    ASSERT_NE(top<HelpScene>(), nullptr);
    pressBack();  // the help screen's back key pops it
    // Long enough for the help screen to go, and for a clock that had wrongly started again to
    // show it.
    advance(3);
    ASSERT_EQ(director()->getRunningScene(), game);
    EXPECT_EQ(pause(), layer);
    EXPECT_FALSE(layer->isPaused()) << "the pause layer works";
    EXPECT_EQ(logic()->getRemainSec(), remain) << "the game stays paused";
}

// The two switches before the click and the values expected after it.
struct SoundCase {
    bool sound, music;
    bool soundAfter, musicAfter;
};

class PauseSoundTest : public PauseFlowTest, public ::testing::WithParamInterface<SoundCase> {};

// One click moves both switches together: if either was on, both go off; only from both off do
// they go on. Sound off with music on, for example, ends with both off.
TEST_P(PauseSoundTest, OneSwitchForEffectsAndMusic) {
    const SoundCase& c = GetParam();
    GameOptions* options = GameOptions::getInstance();
    PauseScene* layer = openPause(0, 0);
    ASSERT_NE(layer, nullptr);
    // Set after the layer opened, so the click is judged by the values of this moment.
    options->soundEnabled = c.sound;
    options->bgmEnabled = c.music;
    options->volume = 0;
    // Music that plays while the game is paused (the pause itself stops the game's).
    engine::AudioEngine::getInstance()->playBackgroundMusic("android/sound/bgm_02.ogg", true);
    layer->onClickSound();
    EXPECT_EQ(options->soundEnabled, c.soundAfter);
    EXPECT_EQ(options->bgmEnabled, c.musicAfter);
    // Effects turned on at volume 0 would stay silent.
    EXPECT_FLOAT_EQ(options->volume, c.soundAfter ? 0.5f : 0.0f);
    // Reads the stored options back over those in memory, so the two checks below pass only if the
    // click saved them.
    options->load();
    EXPECT_EQ(options->soundEnabled, c.soundAfter) << "saved";
    EXPECT_EQ(options->bgmEnabled, c.musicAfter) << "saved";
    if (!c.musicAfter) {
        EXPECT_FALSE(engine::AudioEngine::getInstance()->isBackgroundMusicPlaying())
            << "turning music off stops it";
    }
    // This local name hides the fixture's frame() for the rest of the test, which is why time is
    // moved with advance below.
    const char* frame = c.soundAfter ? "icon_sound_on" : "icon_sound_off";
    engine::Scale9Sprite* normal =
        layer->getSoundButton()->getBackgroundSpriteForState(engine::Control::State::NORMAL);
    ASSERT_NE(normal, nullptr);
    // Compares pointers: the button has to show the very frame object that the cache holds under
    // this name.
    EXPECT_EQ(normal->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame));
    // Turned on, the music comes back with the game.
    if (c.musicAfter) {
        layer->onClickContinue();
        advance(0.1f);
        EXPECT_TRUE(engine::AudioEngine::getInstance()->isBackgroundMusicPlaying());
    }
    // The options live in a singleton and in storage, both of which outlast this test, so the
    // defaults are put back and saved for the tests that follow.
    options->soundEnabled = options->bgmEnabled = true;
    options->volume = GameOptions::DEFAULT_VOLUME;
    options->save();
}

// All four combinations of the two switches.
INSTANTIATE_TEST_SUITE_P(Switches, PauseSoundTest,
                         ::testing::Values(SoundCase{true, true, false, false},
                                           SoundCase{true, false, false, false},
                                           SoundCase{false, true, false, false},
                                           SoundCase{false, false, true, true}));

}  // namespace
