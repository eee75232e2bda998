// The result screen over its real layout: what it shows and stores for the edge cases of a
// result (no score, the last stage, a first and a second clear, the life rewards, a lower
// score), the review requests over the cleared games, the share text with a broken table
// entry, its buttons and its back key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/account/GameUser.h"
#include "Classes/play/PlayResultScene.h"
#include "Classes/shell/LocalizedString.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyUserDefault.h"
#include "Classes/shell/StringTable.h"
#include "bridge/MyOSService.h"
#include "engine/media/SpriteFrameCache.h"
#include "tests/flows/result/ResultFlowFixture.h"

namespace {

using resultflow::ResultFlowTest;

bool shows(engine::Sprite* sprite, const std::string& frame) {
    return sprite && sprite->getSpriteFrame() &&
           sprite->getSpriteFrame() ==
               engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
}

// The value the visible digit sprites of `parent` show, read back through their frames.
int digitsValue(engine::Node* parent, const std::string& format) {
    if (!parent) return -1;
    int value = 0;
    bool any = false;
    for (engine::Node* child : parent->getChildren()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(child);
        if (!sprite || !sprite->isVisible()) continue;
        for (int d = 0; d <= 9; ++d) {
            if (shows(sprite, MyHelpers::formatString(format.c_str(), d))) {
                value = value * 10 + d;
                any = true;
                break;
            }
        }
    }
    return any ? value : -1;
}

struct LoadCase {
    const char* name;
    int stageIndex;
    int score;
    bool cleared;
    int stars;
    int lifeReward;
    bool nextStageOpened;
    std::vector<int> storedBefore;
    // Expected.
    bool newMark;
    bool nextButton;
    bool nextParent;
    const char* lifeText;  // "" when heart and label are hidden
    int starsShown;
    int best;  // shown by the best-score digits
    std::vector<int> storedAfter;
};

class ResultLoadTest : public ResultFlowTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ResultLoadTest, ShowsAndStoresWhatTheResultMeans) {
    const LoadCase& c = GetParam();
    GameUser::getInstance()->life = 2;
    const std::string key = fields(c.stageIndex, 1, false, 0, 0, false).highScoreKey;
    for (int score : c.storedBefore) MyHelpers::addHighScore(key, score);

    PlayResultScene* screen = showResult(
        fields(c.stageIndex, c.score, c.cleared, c.stars, c.lifeReward, c.nextStageOpened));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(PlayResultScene::getCurrentScene(), screen);
    advance(2);

    EXPECT_EQ(screen->getNewMark1st()->isVisible(), c.newMark);
    EXPECT_EQ(screen->getNextButton()->isVisible(), c.nextButton);
    EXPECT_EQ(screen->getNextButtonParent()->isVisible(), c.nextParent);
    if (c.nextParent) {
        EXPECT_TRUE(
            shows(screen->getUnlockTitle(),
                  MyHelpers::formatString("txt_timeattack_stage%02d_en", c.stageIndex + 2)));
    }
    EXPECT_TRUE(shows(screen->getTitle(),
                      MyHelpers::formatString("txt_timeattack_stage%02d_en", c.stageIndex + 1)));
    const bool lifeShown = std::string(c.lifeText) != "";
    EXPECT_EQ(screen->getHeart()->isVisible(), lifeShown);
    EXPECT_EQ(screen->getLifeLabel()->isVisible(), lifeShown);
    if (lifeShown) {
        EXPECT_EQ(screen->getLifeLabel()->getString(), c.lifeText);
    }
    // One life was spent to play; the reward comes back whatever is shown.
    EXPECT_EQ(GameUser::getInstance()->life, 2 + c.lifeReward);

    ASSERT_EQ(screen->getShownStars().size(), static_cast<size_t>(c.starsShown));
    for (engine::Sprite* star : screen->getShownStars()) EXPECT_FLOAT_EQ(star->getScale(), 1.0f);

    EXPECT_EQ(digitsValue(screen->getScoreParent(), "num_score_big_%d"), c.score);
    EXPECT_EQ(digitsValue(screen->getLinesParent(), "drop_num_lv_%d"), 12);
    EXPECT_EQ(digitsValue(screen->getBestScoreParent(), "drop_num_lv_%d"), c.best);
    EXPECT_EQ(MyHelpers::getHighScores(key), c.storedAfter);
    EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey(key + ".l"), c.newMark ? 12 : 0);
    // A score of 0 is not registered, and only boards of real stages get the interstitial.
    EXPECT_EQ(callsOf("AdServiceHelpers.showInterstitial").size(), 1u);
    EXPECT_TRUE(errors().empty()) << errors().front();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultLoadTest,
    ::testing::Values(
        // No score: no entry, no mark, no stars (whatever the rules counted), the stored best.
        LoadCase{
            "NoScore", 0, 0, false, 2, 0, false, {500}, false, false, false, "-1", 0, 500, {500}},
        LoadCase{
            "NoScoreNoBest", 0, 0, false, 0, 0, false, {}, false, false, false, "-1", 0, 0, {}},
        // The first clear of stage number 2 shows stage 3 opened.
        LoadCase{"FirstClearOpensNext",
                 1,
                 1200,
                 true,
                 2,
                 2,
                 true,
                 {},
                 true,
                 true,
                 true,
                 "+1",
                 2,
                 1200,
                 {1200}},
        // A second clear: the next button, but nothing newly opened.
        LoadCase{"SecondClear",
                 1,
                 1000,
                 true,
                 1,
                 1,
                 false,
                 {1200},
                 false,
                 true,
                 false,
                 "",
                 1,
                 1200,
                 {1200, 1000}},
        // The last stage of the mode has no next.
        LoadCase{
            "LastStage", 4, 3000, true, 3, 3, false, {}, true, false, false, "+2", 3, 3000, {3000}},
        // A failed game with a score: entered, no reward, a life lost.
        LoadCase{"Failed",
                 2,
                 800,
                 false,
                 1,
                 0,
                 false,
                 {1200, 1000, 900},
                 false,
                 false,
                 false,
                 "-1",
                 1,
                 1200,
                 {1200, 1000, 900}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultFlowTest, ReviewIsAskedAtTheThirdAndTwentiethClearUntilAccepted) {
    auto clearOnce = [this] {
        showResult(fields(0, 100, true, 1, 1, false));
        advance(0.5f);
    };
    for (int n = 1; n <= 3; ++n) clearOnce();
    EXPECT_EQ(callsOf("MyHelpers.showReviewAlert").size(), 1u);
    // Declined: asked again at the twentieth, and failed games do not count.
    MyOSService::onReviewAnswer(false);
    showResult(fields(0, 100, false, 0, 0, false));
    for (int n = 4; n <= 20; ++n) clearOnce();
    EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey("app.allClearCount"), 20);
    EXPECT_EQ(callsOf("MyHelpers.showReviewAlert").size(), 2u);
    MyOSService::onReviewAnswer(true);
    EXPECT_TRUE(MyUserDefault::getInstance()->getBoolForKey("review.shown"));
    // Accepted: never again, even at a count of the list.
    MyUserDefault::getInstance()->setIntegerForKey("app.allClearCount", 2);
    clearOnce();
    EXPECT_EQ(callsOf("MyHelpers.showReviewAlert").size(), 2u);
}

TEST_F(ResultFlowTest, ButtonsLeadOnAndTheBackKeyGoesToTheList) {
    PlayResultScene* screen = showResult(fields(1, 1500, true, 2, 2, true));
    ASSERT_NE(screen, nullptr);
    screen->onClickRetry();
    screen->onClickList();
    screen->onClickHome();
    screen->onClickNext();
    screen->onClickWorldRanking();
    screen->onClickShare(2);
    pressBack();
    EXPECT_EQ(exits,
              (std::vector<std::string>{"prePlay 0 1", "list 0", "top", "prePlay 0 2", "list 0"}));
    EXPECT_EQ(PlayScene::stageIndex, 2) << "next moved the selector";
    EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey("dropPiece.stageIndex"), 2);
    EXPECT_EQ(callsOf("OSServiceHelpers.startLeaderBoardActivity"),
              (std::vector<std::string>{"OSServiceHelpers.startLeaderBoardActivity 312"}));
    EXPECT_EQ(callsOf("SNSHelpers.postSNS"),
              (std::vector<std::string>{"SNSHelpers.postSNS 2|I scored 1500 points in Drop "
                                        "Piece! Can you beat me? Meow!"}));
}

TEST_F(ResultFlowTest, NextOnTheLastStageShowsTheListInsteadOfAStageThatIsNotThere) {
    PlayResultScene* screen = showResult(fields(4, 1500, true, 2, 2, false));
    ASSERT_NE(screen, nullptr);
    clearErrors();
    screen->onClickNext();
    EXPECT_EQ(exits, (std::vector<std::string>{"list 0"}));
    EXPECT_EQ(PlayScene::stageIndex, 4);
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(ResultFlowTest, BothLayoutsBuildAScreenWithEveryMember) {
    for (bool clearedLayout : {true, false}) {
        PlayResultScene* screen = PlayResultScene::createScene(clearedLayout);
        ASSERT_NE(screen, nullptr) << clearedLayout;
        ASSERT_NE(screen->getScene(), nullptr);
        EXPECT_EQ(screen->getScene()->getChildren().back(), screen);
#define PLAY_RESULT_EXPECT_BOUND(Kind, name, Suffix) \
    EXPECT_NE(screen->get##Suffix(), nullptr) << #name << " in layout " << clearedLayout;
        PLAY_RESULT_MEMBERS(PLAY_RESULT_EXPECT_BOUND)
#undef PLAY_RESULT_EXPECT_BOUND
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(ResultFlowTest, TheShareTextFillsOnlyItsNumber) {
    PlayResultScene* screen = showResult(fields(0, 4321, true, 1, 1, false));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->createSnsText(),
              "I scored 4321 points in Drop Piece! Can you beat me? Meow!");
    // A translation with a stray conversion is not handed to a formatter: the post gets the
    // title screen's text and the fault is logged with the key.
    const std::string table = std::string("\"") + PlayResultScene::SHARE_TEXT_KEY +
                              "\" = \"%s scored %d %n\";\n\"SNS Initial Text TOP\" = \"Play!\";\n";
    LocalizedStrings::reset();
    const_cast<StringTable&>(LocalizedStrings::table()).addFromText(table, "test table");
    clearErrors();
    EXPECT_EQ(screen->createSnsText(), "Play!");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors().front().find(PlayResultScene::SHARE_TEXT_KEY), std::string::npos);
    LocalizedStrings::reset();
}

}  // namespace
