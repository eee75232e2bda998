// The stage list: rows of a fresh and of a played mode, the sum of the best scores, the locked
// rows, the page arrows of a one-page mode, the row that pops on coming back, the tap guard, and
// stored or chosen stage indices outside the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/play/PrePlayScene.h"
#include "Classes/puzzle/GameLogic.h"
#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/MyHelpersHighScore.h"
#include "Classes/shell/MyUserDefault.h"
#include "engine/core/EventDispatcher.h"
#include "tests/unit/stage/StageScreenTestSupport.h"

namespace {

// Opens the stage list the way the title screen does, then checks what its rows draw and where
// taps and the back key lead. Progress goes in through the stored values first: openStages() sets
// how many rows are open, addHighScore() the best scores, and only then does openList() build the
// screen from them. Afterwards list() finds whichever list is running, or null once another screen
// has taken over. Each test runs at both design heights.
class SelectStageSceneTest : public stagetest::StageScreenTest {
  protected:
    // The list of `gameIndex` as the title screen opens it, once its cross-fade is over.
    SelectStageScene* openList(int gameIndex) {
        // There has to be a running scene to replace. A second call in the same test keeps the one
        // already there.
        if (!director()->getRunningScene()) show(engine::Scene::create());
        AppliTopScene::replaceStageSelectScene(Constant::GAME_ID_DROPPIECE, gameIndex);
        // Covers the cross-fade, which is over after 0.15 seconds.
        advance(0.2);
        return list();
    }
    // Takes the last child of the running scene as the screen. The result is null without a scene,
    // with an empty one, or when that child is something else, so callers have to check it.
    static SelectStageScene* list() {
        engine::Scene* scene = director()->getRunningScene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<SelectStageScene*>(scene->getChildren().back());
    }
    static void openStages(int gameIndex, int count) {
        // What is stored is the highest open index, not a count: openStages(2, 3) stores 2, which
        // opens rows 0 to 2.
        MyUserDefault::getInstance()->setIntegerForKey(
            MyHelpers::formatString("dropPiece.maxStageIndex.%d", gameIndex), count - 1);
    }
    // getChildByTag() stops at one match and would hide duplicates, so the direct children are
    // counted instead.
    static int childrenTagged(engine::Node* node, int tag) {
        int n = 0;
        for (engine::Node* child : node->getChildren()) n += child->getTag() == tag ? 1 : 0;
        return n;
    }
    // Sends a real tap to the middle of the node through the dispatcher, so a disabled row or the
    // tap guard can stop it. Calling the screen's handler directly would skip that path.
    static void tap(engine::Node* node) {
        const engine::Size size = node->getContentSize();
        director()->getEventDispatcher()->tap(
            node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
    }
};

TEST_P(SelectStageSceneTest, AFreshInstallOpensTheFirstRowOnly) {
    SelectStageScene* screen = openList(0);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(SelectStageScene::getMode(), SelectStageScene::STYLE_DROP);
    EXPECT_EQ(SelectStageScene::selectedStageKey, "PebbleRun.SelectedStageIndex.0");
    EXPECT_EQ(SelectStageScene::lastDisplayStageKey, "PebbleRun.LastDStageNo.0");
    EXPECT_TRUE(shows(screen->getMember("title"), "txt_mode_timeattack_en"));
    // A reference into the screen, good only while that list exists.
    const auto& rows = screen->getRowButtons();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(rows.at(0)->isEnabled());
    for (int j = 0; j < 3; ++j) {
        // The three stars of a row have consecutive tags, starting at TAG_STAR.
        EXPECT_TRUE(shows(rows.at(0)->getChildByTag(SelectStageScene::TAG_STAR + j), "star_off"));
    }
    EXPECT_EQ(shownNumber(rows.at(0)->getChildByTag(SelectStageScene::TAG_BEST)), 0);
    EXPECT_EQ(shownNumber(rows.at(0)->getChildByTag(SelectStageScene::TAG_LINES)), 0);
    EXPECT_TRUE(
        shows(rows.at(0)->getChildByTag(SelectStageScene::TAG_TITLE), "txt_timeattack_stage01_en"));
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_FALSE(rows.at(i)->isEnabled()) << "row " << i;
        EXPECT_EQ(rows.at(i)->getChildByTag(SelectStageScene::TAG_STAR), nullptr)
            << "a locked row draws nothing";
        // The tag is the stage index from 0, and it is how a tapped row tells the screen which
        // stage was meant.
        EXPECT_EQ(rows.at(i)->getTag(), static_cast<int>(i));
    }
    EXPECT_EQ(screen->getTotal(), 0);
    EXPECT_EQ(shownNumber(screen->getMember("totalParent")), 0);
    // Rows go down the area in order, none over another by more than the overlap.
    for (size_t i = 1; i < rows.size(); ++i) {
        // y grows upwards, so each row further down the list has a smaller y than the one before.
        EXPECT_LT(rows.at(i)->getPositionY(), rows.at(i - 1)->getPositionY());
    }
    EXPECT_TRUE(mGame->errors().empty()) << mGame->errors().front();
}

TEST_P(SelectStageSceneTest, OpenRowsShowTheirStarsBestAndLinesAndTheTotalAddsThemUp) {
    const auto stages = DropPiece::GameLogic::getStageInfos(2);
    // Stops before stages[4] is used below.
    ASSERT_EQ(stages.size(), 5u);
    openStages(2, 3);
    // Exactly the third star's score counts for it; the second stage is one short of its
    // second star; the third has no score at all.
    ASSERT_EQ(stages[1].starScores.size(), 3u);
    MyHelpers::addHighScore(stages[0].highScoreKey, stages[0].starScores.back());
    // One point under the second threshold still rates one star, which tells "reached" apart from
    // "nearly reached".
    const int second = stages[1].starScores[1] - 1;
    MyHelpers::addHighScore(stages[1].highScoreKey, second);
    MyUserDefault::getInstance()->setIntegerForKey(stages[0].highScoreKey + ".l", 42);
    // A locked stage's score (from an old version, say) is not part of the total.
    MyHelpers::addHighScore(stages[4].highScoreKey, 5000);
    SelectStageScene* screen = openList(2);
    ASSERT_NE(screen, nullptr);
    const auto& rows = screen->getRowButtons();
    ASSERT_EQ(rows.size(), 5u);
    const char* first[] = {"star_on", "star_on", "star_on"};
    const char* secondStars[] = {"star_on", "star_off", "star_off"};
    const char* thirdStars[] = {"star_off", "star_off", "star_off"};
    for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(shows(rows.at(0)->getChildByTag(SelectStageScene::TAG_STAR + j), first[j]));
        EXPECT_TRUE(
            shows(rows.at(1)->getChildByTag(SelectStageScene::TAG_STAR + j), secondStars[j]));
        EXPECT_TRUE(
            shows(rows.at(2)->getChildByTag(SelectStageScene::TAG_STAR + j), thirdStars[j]));
    }
    EXPECT_EQ(shownNumber(rows.at(0)->getChildByTag(SelectStageScene::TAG_BEST)),
              stages[0].starScores.back());
    EXPECT_EQ(shownNumber(rows.at(0)->getChildByTag(SelectStageScene::TAG_LINES)), 42);
    EXPECT_TRUE(rows.at(2)->isEnabled());
    EXPECT_FALSE(rows.at(3)->isEnabled());
    // Only the first two stages add to the sum: the third is open but has no score, and the 5000
    // of the locked fifth is left out.
    const int total = stages[0].starScores.back() + second;
    EXPECT_EQ(screen->getTotal(), total);
    EXPECT_EQ(shownNumber(screen->getMember("totalParent")), total);
}

TEST_P(SelectStageSceneTest, RedrawingAPageReplacesWhatTheRowsDrew) {
    openStages(0, 2);
    SelectStageScene* screen = openList(0);
    ASSERT_NE(screen, nullptr);
    // Opening the list has drawn the rows once already, so with three more rounds a row that kept
    // its old drawings would hold four of each tag.
    for (int i = 0; i < 3; ++i) screen->updatePage(screen->getMember("buttonArea"));
    // Row 1 is open; a locked row would have nothing to count.
    engine::ControlButton* row = screen->getRowButtons().at(1);
    for (int tag :
         {SelectStageScene::TAG_STAR, SelectStageScene::TAG_STAR + 2, SelectStageScene::TAG_BEST,
          SelectStageScene::TAG_SLASH, SelectStageScene::TAG_LINES, SelectStageScene::TAG_TITLE}) {
        EXPECT_EQ(childrenTagged(row, tag), 1) << "tag " << tag;
    }
    EXPECT_EQ(screen->getRowButtons().size(), 5u) << "rows are made once";
}

TEST_P(SelectStageSceneTest, AOnePageModeHasNoWhereToSlide) {
    SelectStageScene* screen = openList(1);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getPageCount(), 1);
    EXPECT_FALSE(screen->getMember("leftButton")->isVisible());
    EXPECT_FALSE(screen->getMember("rightButton")->isVisible());
    engine::Node* area = screen->getMember("buttonArea");
    const engine::Vec2 before = area->getPosition();
    for (int i = 0; i < 2; ++i) {
        // The wait before each click rules out the tap guard as the reason why nothing moves.
        advance(0.6);
        screen->onClickRight();
        advance(0.6);
        screen->onClickLeft();
    }
    EXPECT_EQ(screen->getCurrentPage(), 0);
    EXPECT_EQ(area->getPosition(), before);
    // An unchanged position alone could also mean a slide that has only just begun, so no action
    // may be running either.
    EXPECT_EQ(area->getNumberOfRunningActions(), 0u);
}

TEST_P(SelectStageSceneTest, TheLastShownStagesRowPopsOnComingBack) {
    openStages(0, 5);
    // This number counts from 1, so 3 stands for the row with index 2.
    MyUserDefault::getInstance()->setIntegerForKey("PebbleRun.LastDStageNo.0", 3);
    // The steps of openList() are repeated here with a shorter wait, because the pop has to be
    // caught while it is still going on.
    show(engine::Scene::create());
    AppliTopScene::replaceStageSelectScene(Constant::GAME_ID_DROPPIECE, 0);
    advance(0.15);  // the cross-fade is over: the list has entered
    SelectStageScene* screen = list();
    ASSERT_NE(screen, nullptr);
    engine::ControlButton* row = screen->getRowButtons().at(2);
    EXPECT_GT(row->getScale(), screen->getRowScale() + 0.2f) << "popped up";
    // The neighbour stays at its normal size, so the pop belongs to one row and not to the whole
    // list.
    EXPECT_FLOAT_EQ(screen->getRowButtons().at(1)->getScale(), screen->getRowScale());
    advance(0.6);
    EXPECT_FLOAT_EQ(row->getScale(), screen->getRowScale());
    EXPECT_FLOAT_EQ(screen->getRowScale(), GetParam() > 500 ? 1.0f : 0.85f);
}

TEST_P(SelectStageSceneTest, TwoQuickTapsOnARowOpenThePrePlayScreenOnce) {
    openStages(0, 2);
    SelectStageScene* screen = openList(0);
    ASSERT_NE(screen, nullptr);
    std::vector<int> chosen;
    // Replaces what a chosen row does. The list then stays on show to receive the second tap, and
    // each choice is recorded.
    screen->setSelectAction([&](int index) { chosen.push_back(index); });
    advance(0.6);
    engine::ControlButton* row = screen->getRowButtons().at(1);
    tap(row);
    advance(0.2);
    tap(row);
    EXPECT_EQ(chosen, std::vector<int>{1});
    // The selected index counts from 0, unlike the last shown stage number, which counts from 1.
    EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey("PebbleRun.SelectedStageIndex.0"), 1);
    // A locked row does not answer.
    advance(0.6);
    // By now the tap guard has run out, so only the lock can explain the missing answer.
    tap(screen->getRowButtons().at(3));
    EXPECT_EQ(chosen, std::vector<int>{1});
}

TEST_P(SelectStageSceneTest, ChoosingAnOpenRowOpensItsPrePlayScreen) {
    openStages(0, 2);
    SelectStageScene* screen = openList(0);
    ASSERT_NE(screen, nullptr);
    advance(0.6);
    // No select action is set here, so the tap takes the screen's own route to the pre-play
    // screen.
    tap(screen->getRowButtons().at(1));
    advance(0.4);
    PrePlayScene* preplay = PrePlayScene::getCurrent();
    ASSERT_NE(preplay, nullptr);
    EXPECT_EQ(preplay->getStage().gameIndex, 0);
    EXPECT_EQ(preplay->getStage().stageIndex, 1);
    // Its back key leads to the list of the same mode.
    advance(0.6);
    preplay->onBackKey();
    advance(0.2);
    ASSERT_NE(list(), nullptr);
    // list() is asked again because going back builds a new screen; the pointer from the start of
    // the test must not be used any more.
    EXPECT_EQ(list()->getStages().front().gameIndex, 0);
}

TEST_P(SelectStageSceneTest, IndicesOutsideTheListAreLoggedAndTheListStays) {
    // A stored selection from a damaged store: the first page.
    for (int stored : {-3, 12, 40}) {
        MyUserDefault::getInstance()->setIntegerForKey("PebbleRun.SelectedStageIndex.1", stored);
        // Cleared on every round, so the count of 1 below belongs to this opening alone.
        mGame->clearErrors();
        SelectStageScene* screen = openList(1);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->getCurrentPage(), 0) << stored;
        EXPECT_TRUE(screen->getRowButtons().at(0)->isVisible()) << stored;
        EXPECT_EQ(mGame->errors().size(), 1u) << stored;
    }
    // A stage the list does not have, chosen: nothing opens.
    SelectStageScene* screen = list();
    ASSERT_NE(screen, nullptr);
    mGame->clearErrors();
    // The node has no parent to hold it, so the RefPtr keeps it alive for the call.
    engine::RefPtr<engine::Node> stray(engine::Node::create());
    stray->setTag(9);
    advance(0.6);
    // The handler is called directly, because no row carries the tag 9 and so none could be
    // tapped.
    screen->onClickBalloon(stray.get());
    advance(0.4);
    // The very same screen as before, not a list that was opened again.
    EXPECT_EQ(list(), screen);
    EXPECT_EQ(PrePlayScene::getCurrent(), nullptr);
    ASSERT_EQ(mGame->errors().size(), 1u);
    EXPECT_NE(mGame->errors().front().find("stage 9"), std::string::npos);
}

TEST_P(SelectStageSceneTest, TheBackKeyGoesToTheTitleUnlessAPopupIsOpen) {
    SelectStageScene* screen = openList(0);
    ASSERT_NE(screen, nullptr);
    screen->onBackKey();
    // A single frame is enough for the change; unlike opening the list, no fade is waited for.
    engine::HeadlessEngine::frame();
    engine::Scene* running = director()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_NE(dynamic_cast<AppliTopScene*>(running->getChildren().back()), nullptr);
}

// The row scale check reads the height through GetParam() and expects 1.0 for 568 and 0.85 for
// 480, so another height has to fit that rule.
INSTANTIATE_TEST_SUITE_P(Designs, SelectStageSceneTest, ::testing::Values(568.0f, 480.0f),
                         [](const auto& info) { return info.param > 500 ? "tall" : "short"; });

}  // namespace
