// The play screen as a host: touches before and after the start, pause and the back key, the
// saved game on disk, the ads' wall, and the stage bookkeeping of the menus.
#include <filesystem>
#include <fstream>

#include "Classes/shell/MyUserDefault.h"
#include "engine/core/EventDispatcher.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Scene.h"
#include "tests/flows/PlayFlowFixture.h"

namespace {

using flowtest::events;
using flowtest::PlayFlowTest;

// Before play the scene notes a touch down itself, but drops the move and the up. The point
// therefore stays at (100, 200) and the touch stays open, even though the finger has been lifted.
TEST_F(PlayFlowTest, TouchDownBeforeTheStartIsForwardedButMovesAndUpsWaitForPlay) {
    PlayScene* scene = openPlay(0, 0);
    ASSERT_NE(scene, nullptr);
    ASSERT_FALSE(logic()->isPlaying);
    EXPECT_EQ(scene->getTouchPoint(), engine::Vec2(-1, -1));

    events()->touchDown(0, {100, 200});
    EXPECT_EQ(scene->getTouchPoint(), engine::Vec2(100, 200));
    EXPECT_TRUE(scene->isTouching());
    events()->touchMove(0, {120, 220});
    EXPECT_EQ(scene->getTouchPoint(), engine::Vec2(100, 200)) << "moves wait for play";
    events()->touchUp(0, {120, 220});
    EXPECT_TRUE(scene->isTouching()) << "the up was not handled either";
}

TEST_F(PlayFlowTest, TheBombGaugeShowsOnlyInStagesThatHaveOne) {
    // The tutorial has no bomb gauge; time attack's first stage has one.
    openPlay(-1, 0);
    // The gauge is bound in both modes and only its visibility differs. play() is asked again
    // after each openPlay because that call puts up a new scene.
    ASSERT_NE(play()->getBombGauge(), nullptr);
    EXPECT_FALSE(play()->getBombGauge()->isVisible());
    openPlay(0, 0);
    ASSERT_NE(play()->getBombGauge(), nullptr);
    EXPECT_TRUE(play()->getBombGauge()->isVisible());
}

// A touch that starts at exactly (0, 0) is a special case: the next move is handled as a new touch
// down at its own point, so it shoots at once without waiting for the up.
TEST_F(PlayFlowTest, AMoveFromTheOriginReachesTheRulesAsATouchDown) {
    openPlay(0, 0);
    ASSERT_TRUE(waitUntilPlaying());
    int pieces = logic()->getPlayAreaPieceCount();
    events()->touchDown(0, {0, 0});  // below the well: the item bar, no shot
    EXPECT_EQ(logic()->getFlyingPiece(), nullptr);
    events()->touchMove(0, cellPoint(5, 6));
    EXPECT_NE(logic()->getFlyingPiece(), nullptr) << "the move was a tap on column 6";
    EXPECT_EQ(play()->getTouchPoint(), cellPoint(5, 6));
    events()->touchUp(0, cellPoint(5, 6));
    ASSERT_TRUE(waitUntilIdle());
    // The shot adds one piece, and whatever it erases moves from the well's count to the erase
    // count, so the sum does not depend on where it lands. With 24 pieces and an erase of three,
    // 22 + 3 is still 25. The check is "at least" so that further pieces entering the well do not
    // break it.
    EXPECT_GE(logic()->getPlayAreaPieceCount() + logic()->getAllEraseCount(), pieces + 1);
}

TEST_F(PlayFlowTest, PauseButtonAndBackKeyOpenAndCloseThePause) {
    PlayScene* scene = openPlay(0, 0);
    ASSERT_TRUE(waitUntilPlaying());
    pressBack();
    EXPECT_TRUE(scene->isPaused());
    ASSERT_NE(scene->getPauseLayer(), nullptr);
    EXPECT_EQ(scene->getChildren().back(), scene->getPauseLayer());
    // The scene is frozen as a whole while the pause layer keeps running; were the layer frozen
    // too, it could not take the back key that closes it.
    EXPECT_TRUE(scene->getScene()->isPaused());
    EXPECT_FALSE(scene->getPauseLayer()->isPaused()) << "the pause layer itself works";

    engine::Node* pauseLayer = scene->getPauseLayer();
    scene->onClickPause(nullptr, 32);  // pause again while open: nothing
    EXPECT_EQ(scene->getPauseLayer(), pauseLayer);

    pressBack();  // the pause layer takes it and continues on the next step
    frame();
    EXPECT_FALSE(scene->isPaused());
    EXPECT_EQ(scene->getPauseLayer(), nullptr);
    EXPECT_FALSE(scene->getScene()->isPaused());
    EXPECT_FALSE(effectsPlayed().empty());

    pressBack();
    EXPECT_TRUE(scene->isPaused()) << "the back key opens the pause again";
}

TEST_F(PlayFlowTest, ReenteringWithThePauseOpenKeepsTheGameFrozen) {
    PlayScene* scene = openPlay(0, 0);
    ASSERT_TRUE(waitUntilPlaying());
    pressBack();
    ASSERT_TRUE(scene->isPaused());
    int remain = logic()->getRemainSec();

    // The pushed scene takes the play scene off the stage and the pop brings it back. That return
    // must not set the layout or the clock going while the pause is open.
    director()->pushScene(engine::Scene::create());  // a screen opened from the pause layer
    advance(0.5f);
    director()->popScene();
    advance(5.0f);
    EXPECT_TRUE(scene->isPaused());
    EXPECT_FALSE(scene->getPauseLayer()->isPaused());
    EXPECT_TRUE(scene->getScene()->getChildren().at(0)->isPaused()) << "the layout stays frozen";
    EXPECT_EQ(logic()->getRemainSec(), remain);

    pressBack();
    // The remaining time is read in whole seconds, so two seconds are run to be sure that the
    // number drops, even though the pause closes one step late.
    advance(2.0f);
    EXPECT_LT(logic()->getRemainSec(), remain) << "closing the pause lets the clock run again";
}

TEST_F(PlayFlowTest, AWallAdPausesWithoutThePauseLayer) {
    PlayScene* scene = openPlay(0, 0);
    ASSERT_TRUE(waitUntilPlaying());
    int remain = logic()->getRemainSec();
    scene->onViewWallPresented();
    // isPaused() tells of the player's pause only. The wall stops the clock without it, which is
    // why the remaining time is compared as well.
    EXPECT_FALSE(scene->isPaused());
    advance(5.0f);
    EXPECT_EQ(logic()->getRemainSec(), remain);
    scene->onViewWallDismissed();
    advance(2.0f);
    EXPECT_LT(logic()->getRemainSec(), remain);
}

TEST_F(PlayFlowTest, BackgroundingWritesNoFileWhenTheRulesSaveNothing) {
    PlayScene* scene = openPlay(0, 0);
    // Before the start: an existing file is left alone.
    writeSaveGame({{"common.gameId", engine::Value(8)}});
    // Saving before play has started must neither overwrite nor delete the file, since it may
    // still hold an earlier game.
    scene->onPauseScene();
    scene->saveGame();
    EXPECT_TRUE(PlayScene::isSaveGame());
    PlayScene::removeSaveGame();
    PlayScene::removeSaveGame();  // a missing file is not an error
    EXPECT_TRUE(errors().empty());

    // This undoes the onPauseScene() above, so that the start can go on and play begins. The file
    // was removed before, so the last check sees only what saveGame() does during play.
    scene->onResumeScene();
    ASSERT_TRUE(waitUntilPlaying());
    scene->onPauseScene();
    scene->saveGame();
    EXPECT_FALSE(PlayScene::isSaveGame());
}

TEST_F(PlayFlowTest, TheStartDeletesTheSavedGameAgain) {
    PlayScene* scene = openPlay(0, 0);
    // The file is written after the scene is opened, because opening deals with a saved game
    // itself; only then does the check show the deletion made by the start.
    writeSaveGame({{"common.gameId", engine::Value(8)}});
    advance(0.1f);
    EXPECT_FALSE(PlayScene::isSaveGame());
    // Ending the game with no file left must be harmless and must not create one.
    scene->endGame();
    EXPECT_FALSE(PlayScene::isSaveGame());
}

TEST_F(PlayFlowTest, ABadSavedGameIsDeletedAndPlayStartsFresh) {
    struct Case {
        const char* what;
        std::string content;  // written as the file's text; empty means a map with id 7
    };
    const Case cases[] = {{"unreadable", "this is not a property list"}, {"another game", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.content.empty()) {
            writeSaveGame(
                {{"common.gameId", engine::Value(7)}, {"common.curStageIndex", engine::Value(3)}});
        } else {
            // The stream is a temporary, so it is closed at the end of this statement and the text
            // is on disk before the scene is opened.
            std::ofstream(PlayScene::getSaveGamePath()) << c.content;
        }
        // Errors left from setting up or from the round before would otherwise satisfy the check
        // that this file was logged.
        clearErrors();
        PlayScene* scene = openPlay(0, 1);
        ASSERT_NE(scene, nullptr);
        EXPECT_FALSE(PlayScene::isSaveGame());
        EXPECT_FALSE(errors().empty()) << "the discarded file is logged";
        // Nothing of the rejected file may leak into the selectors: the id stays 8, not 7, and the
        // stage is the requested 1, not the file's 3.
        EXPECT_EQ(PlayScene::gameId, 8);
        EXPECT_EQ(PlayScene::stageIndex, 1);
        ASSERT_NE(logic(), nullptr);
        EXPECT_TRUE(scene->getRestoreGame().empty());
        EXPECT_TRUE(waitUntilPlaying());
    }
}

TEST_F(PlayFlowTest, ASavedGameRestoresIntoItsOwnModeAndStage) {
    // At launch the selectors still say "tutorial"; the file knows better.
    PlayScene::gameIndex = -1;
    PlayScene::stageIndex = -1;
    // Two lines fill only the two bottom rows of the well, rows 9 and 10.
    openRestored(
        savedGame(2, 3, {"0101", "1010"}, 1, 0, 4, {{"common.scorePoint", engine::Value(1234)}}));
    EXPECT_EQ(PlayScene::gameIndex, 2);
    EXPECT_EQ(PlayScene::stageIndex, 3);
    ASSERT_NE(logic(), nullptr);
    // The rules keep their own mode and stage, so these are checked apart from the scene's static
    // selectors.
    EXPECT_EQ(logic()->getGameIndex(), 2);
    EXPECT_EQ(logic()->getStageIndex(), 3);
    EXPECT_EQ(logic()->scorePoint, 1234);
    EXPECT_FALSE(PlayScene::isSaveGame()) << "building the screen deletes the file";
    EXPECT_FALSE(play()->getRestoreGame().empty());
    advance(0.1f);
    EXPECT_TRUE(play()->getRestoreGame().empty()) << "emptied once the game has started";
    EXPECT_TRUE(logic()->isPlaying) << "a restored game skips the start sequence";
}

TEST_F(PlayFlowTest, StageBookkeepingForTheMenus) {
    EXPECT_EQ(PlayScene::getStages(8, 0).size(), 5u);
    EXPECT_EQ(PlayScene::getStages(8, -1).size(), 1u);
    EXPECT_TRUE(PlayScene::getStages(3, 0).empty());

    // curStage() works from the static selectors alone, with no scene open. An id without stages
    // gives an empty stage instead of failing.
    PlayScene::gameId = 7;
    EXPECT_TRUE(PlayScene::curStage().isEmpty);
    PlayScene::gameId = 8;
    PlayScene::gameIndex = 1;
    PlayScene::stageIndex = 0;
    EXPECT_EQ(PlayScene::curStage().stageIndex, 0);
    // nextStage() does more than look ahead: it moves the static stageIndex from 0 to 1 and stores
    // the new index in the user defaults, where the last check finds it.
    GameLogicBase::StageInfo next = PlayScene::nextStage();
    EXPECT_EQ(PlayScene::stageIndex, 1);
    EXPECT_EQ(next.stageIndex, 1);
    EXPECT_EQ(next.gameIndex, 1);
    EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey("dropPiece.stageIndex"), 1);
}

TEST_F(PlayFlowTest, TheCurrentSceneIsClearedWhenTheScreenGoes) {
    PlayScene* first = openPlay(0, 0);
    ASSERT_EQ(PlayScene::getCurrentScene(), first);
    director()->replaceScene(engine::Scene::create());
    // Some frames are run so that the director can finish the change of scenes. From here on
    // `first` may be gone, so only the static pointer is looked at.
    advance(0.1f);
    EXPECT_EQ(PlayScene::getCurrentScene(), nullptr);
}

}  // namespace
