// The pre-play screen: the picture address a board reply may lead to, the star rating, what a
// stage record fills in, the board replies of every shape, and the play button's guards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/account/NoLifeScene.h"
#include "Classes/play/PlayScene.h"
#include "Classes/play/PrePlayScene.h"
#include "Classes/puzzle/GameLogic.h"
#include "Classes/shell/ErrorScene.h"
#include "Classes/shell/MyHelpersHighScore.h"
#include "Classes/shell/MyUserDefault.h"
#include "engine/io/Json.h"
#include "engine/ui/ClippingNode.h"
#include "engine/ui/Label.h"
#include "tests/unit/stage/StageScreenTestSupport.h"

namespace {

using stagetest::StageScreenTest;

// Drives the pre-play screen through its public calls and reads back what it shows. Two table
// tests check static helpers without any screen; the others open one with open() and hand it stage
// records, board replies, taps and elapsed time. Much of the state is shared by the whole process:
// GameUser holds the lives, MyUserDefault the stored numbers, MyHelpers::mPopups the open popups.
// Tests therefore set the user and the stored scores before the screen opens, then let time pass
// before the first tap. Each screen test runs once per design height.
TEST(PrePlayPictureUrlTest, OnlyAPlainPathOnTheBoardsOwnServerIsFetched) {
    struct Case {
        const char* base;
        const char* path;
        const char* expected;  // "" when refused
    };
    const Case cases[] = {
        {"https://rank.example.jp", "/user_img/ab12.png",
         "https://rank.example.jp/user_img/ab12.png?dummy=7"},
        {"https://rank.example.jp/", "/user_img/ab12.png",
         "https://rank.example.jp/user_img/ab12.png?dummy=7"},
        {"http://127.0.0.1:8380", "/user_img/ab12.png",
         "http://127.0.0.1:8380/user_img/ab12.png?dummy=7"},
        // Bytes a path cannot carry are encoded, "%" too, so nothing is decoded into a way up.
        {"https://r.example", "/名.png", "https://r.example/%E5%90%8D.png?dummy=7"},
        {"https://r.example", "/a%2e%2e/b.png", "https://r.example/a%252e%252e/b.png?dummy=7"},
        // Another host, in every spelling.
        {"https://r.example", "//evil.example/p.png", ""},
        {"https://r.example", "/\\evil.example/p.png", ""},
        {"https://r.example", "https://evil.example/p.png", ""},
        {"https://r.example", "@evil.example/p.png", ""},
        {"https://r.example", "user_img/p.png", ""},
        // A way out of the server's folder, a query or fragment of its own, spaces and controls.
        {"https://r.example", "/user_img/../../secret", ""},
        {"https://r.example", "/./p.png", ""},
        {"https://r.example", "/p.png?x=1", ""},
        {"https://r.example", "/p.png#top", ""},
        {"https://r.example", "/p q.png", ""},
        {"https://r.example", "/p\n.png", ""},
        {"https://r.example", "/", ""},
        {"https://r.example", "", ""},
        // The base itself: https, or http to this machine only.
        {"http://rank.example.jp", "/user_img/ab12.png", ""},
        {"ftp://127.0.0.1", "/user_img/ab12.png", ""},
        {"", "/user_img/ab12.png", ""},
    };
    for (const Case& c : cases) {
        // The 7 passed here is what comes back as "?dummy=7" on an accepted address. A refusal is
        // an empty string, so one comparison covers both outcomes.
        EXPECT_EQ(PrePlayScene::pictureUrl(c.base, c.path, 7), c.expected)
            << "base \"" << c.base << "\" path \"" << c.path << "\"";
    }
}

TEST(PrePlayStarRatingTest, TheLargestStarWhoseScoreIsReached) {
    const std::vector<int> stars = {100, 200, 300};
    // The rating is the number of thresholds reached, and a score equal to a threshold reaches it:
    // 199 passes only 100 and rates 1, 200 rates 2. Below the first threshold, negative scores
    // included, it is 0.
    const std::pair<int, int> cases[] = {{-1, 0},  {0, 0},   {99, 0},  {100, 1},
                                         {199, 1}, {200, 2}, {300, 3}, {99999, 3}};
    for (auto [best, rating] : cases) {
        EXPECT_EQ(PrePlayScene::starRating(stars, best), rating) << "best " << best;
        // The stage list has a rating function of its own. Running both over one table keeps the
        // two screens from showing different stars for the same score.
        EXPECT_EQ(SelectStageScene::starRating(stars, best), rating) << "best " << best;
    }
    // With no thresholds there is nothing to reach, however high the score.
    EXPECT_EQ(PrePlayScene::starRating({}, 500), 0);
}

// Fixture for the tests that need a live screen. Its helpers report a failure but cannot end the
// test that called them, which is why callers assert on the pointers they get back.
class PrePlaySceneTest : public StageScreenTest {
  protected:
    // Fills the screen with the stage record first and shows its scene afterwards. The pointer
    // returned holds no reference of its own, so a test that still needs the screen after another
    // one has replaced it must take a RefPtr.
    PrePlayScene* open(const GameLogicBase::StageInfo& stage) {
        PrePlayScene* screen = PrePlayScene::createScene();
        EXPECT_NE(screen, nullptr);
        if (!screen) return nullptr;
        screen->onLoad(stage);
        show(screen->getScene());
        return screen;
    }
    // Both indices count from 0: stage(1, 2) is the one titled txt_endless_stage03_en.
    static GameLogicBase::StageInfo stage(int gameIndex, int stageIndex) {
        return DropPiece::GameLogic::getStageInfo(gameIndex, stageIndex, -1);
    }
    // The caller owns the document and passes onRanking() a plain pointer, so it has to keep the
    // result until that call returns. Text that does not parse fails the test and gives null.
    static std::unique_ptr<engine::Json> reply(const std::string& text) {
        auto doc = engine::Json::parse(text, "reply");
        EXPECT_NE(doc, nullptr) << text;
        return doc;
    }
    static std::string labelText(engine::Node* entry, int tag) {
        // A null entry, a missing child and a child that is no label all end in "(no label)", so a
        // comparison fails with readable text instead of a crash.
        auto* label = entry ? dynamic_cast<engine::Label*>(entry->getChildByTag(tag)) : nullptr;
        return label ? label->getString() : "(no label)";
    }
    // The entry's picture, wherever the mask put it.
    static engine::Node* pictureOf(engine::Node* entry) {
        for (engine::Node* child : entry->getChildren()) {
            if (auto* clip = dynamic_cast<engine::ClippingNode*>(child)) {
                // The first mask found decides. If it holds no picture the result is null, and the
                // entry's own children are not tried.
                return clip->getChildByTag(PrePlayScene::TAG_PICTURE);
            }
        }
        return entry->getChildByTag(PrePlayScene::TAG_PICTURE);
    }
    // Counts the requests of the one shared client, not those of a single screen, so a request
    // left waiting by an earlier screen would count too.
    static size_t pending() { return engine::HttpClient::getInstance().pendingCount(); }
};

TEST_P(PrePlaySceneTest, AStageRecordFillsTitleMissionStarsBestAndLines) {
    const GameLogicBase::StageInfo info = stage(1, 2);
    // The test reads starScores[1] below, so it must stop here if the stage has fewer than two
    // thresholds.
    ASSERT_GE(info.starScores.size(), 2u);
    // A best exactly at the second star's score counts for it.
    MyHelpers::addHighScore(info.highScoreKey, info.starScores[1]);
    // The line count is stored under the high score's key with ".l" added. It goes in before
    // open(), like the score.
    MyUserDefault::getInstance()->setIntegerForKey(info.highScoreKey + ".l", 37);
    // The keys are static and belong to one mode at a time. Mode 1 is chosen so that the stage
    // number checked below goes to the key ending in ".1".
    SelectStageScene::setKeysForMode(1);
    PrePlayScene* screen = open(info);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(PrePlayScene::getCurrent(), screen);
    EXPECT_TRUE(shows(screen->getMember("title"), "txt_endless_stage03_en"));
    auto* guide = dynamic_cast<engine::Label*>(screen->getMember("guideText"));
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->getString(), info.description);
    EXPECT_TRUE(shows(screen->getMember("star1"), "star_on"));
    EXPECT_TRUE(shows(screen->getMember("star2"), "star_on"));
    EXPECT_TRUE(shows(screen->getMember("star3"), "star_off"));
    EXPECT_EQ(shownNumber(screen->getMember("scoreParent")), info.starScores[1]);
    EXPECT_EQ(shownNumber(screen->getMember("linesParent")), 37);
    // This number counts from 1: stage index 2 is stored as 3.
    EXPECT_EQ(MyUserDefault::getInstance()->getIntegerForKey("PebbleRun.LastDStageNo.1"), 3);
    EXPECT_FALSE(screen->getMember("ranking")->isVisible()) << "hidden until the board answers";
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(mGame->errors().empty()) << mGame->errors().front();
}

TEST_P(PrePlaySceneTest, AFreshStageShowsNoStarsAndZeros) {
    PrePlayScene* screen = open(stage(0, 0));
    ASSERT_NE(screen, nullptr);
    for (const char* star : {"star1", "star2", "star3"}) {
        EXPECT_TRUE(shows(screen->getMember(star), "star_off")) << star;
    }
    // With no score stored, the number fields show a 0 rather than staying blank.
    EXPECT_EQ(shownNumber(screen->getMember("scoreParent")), 0);
    EXPECT_EQ(shownNumber(screen->getMember("linesParent")), 0);
}

TEST_P(PrePlaySceneTest, TheTutorialHidesTheTitleAsksForNoBoardAndPlaysWithoutALife) {
    GameUser::getInstance()->userId = "1234";
    // No life at all is what stops play on an ordinary stage, as a later test shows, so getting
    // through here proves that the tutorial skips the check.
    GameUser::getInstance()->life = 0;
    engine::Scene* scene = PrePlayScene::createTutorialScene();
    ASSERT_NE(scene, nullptr);
    show(scene);
    // createTutorialScene() returns the scene and not the screen inside it, so the screen is
    // looked up once the scene is on show.
    PrePlayScene* screen = PrePlayScene::getCurrent();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getStage().gameIndex, -1);
    EXPECT_FALSE(screen->getMember("title")->isVisible());
    EXPECT_EQ(pending(), 0u) << "the tutorial has no board";
    // Each test that clicks play lets 0.6 seconds pass on the screen before its first click.
    advance(0.6);
    screen->onClickPlay();
    EXPECT_TRUE(MyHelpers::mPopups.empty()) << "no life is needed for the tutorial";
    // Still 0: the tutorial neither asks for a life nor takes one, which would have left -1.
    EXPECT_EQ(GameUser::getInstance()->life, 0);
    advance(0.6);
    EXPECT_NE(PlayScene::getCurrentScene(), nullptr);
    EXPECT_EQ(PlayScene::gameIndex, -1);
}

TEST_P(PrePlaySceneTest, BoardRepliesOfEveryShape) {
    struct Case {
        const char* name;
        const char* reply;
        bool rankingShown;
        // Shown entries: mine, first, second, third.
        bool shown[4];
        // The three texts are compared only when their entry is shown; for a hidden entry the
        // value given here has no effect.
        const char* myRank;
        const char* myScore;
        const char* secondScore;
    };
    // A rank may be text or a number, and "7x" is read as 7; a rank of 0 or none shows "---", as
    // does an empty or missing score. Places are kept: when rankings[0] has no ranks, rankings[1]
    // still fills the second entry and does not move up. The fourth entry of the full board has no
    // place on the screen and is ignored.
    const Case cases[] = {
        {"full board",
         R"({"myBest":{"ranks":{"user_nickname":"me","score":"800","ranking":"2",
               "image_url":"/common/img/common/user_default.png"}},
             "rankings":[{"ranks":{"user_nickname":"a","score":"900","ranking":1}},
                         {"ranks":{"user_nickname":"me","score":"800","ranking":2}},
                         {"ranks":{"user_nickname":"c","score":"700","ranking":3}},
                         {"ranks":{"user_nickname":"d","score":"600","ranking":4}}]})",
         true,
         {true, true, true, true},
         "2",
         "800",
         "800"},
        {"no myBest: the area shows, no entry",
         R"({"rankings":[{"ranks":{"score":"1"}}]})",
         true,
         {false, false, false, false},
         "---",
         "",
         ""},
        {"an empty score and no rank",
         R"({"myBest":{"ranks":{"user_nickname":"me","score":""}},"rankings":[]})",
         true,
         {true, false, false, false},
         "---",
         "---",
         ""},
        {"rank 0 and a missing score",
         R"({"myBest":{"ranks":{"ranking":0}},"rankings":[{"ranks":{}},{"ranks":{"score":"5"}}]})",
         true,
         {true, true, true, false},
         "---",
         "---",
         "5"},
        {"entries without ranks stay hidden",
         R"({"myBest":{"x":1},"rankings":[{"x":1},{"ranks":{"score":"5"}},"text"]})",
         true,
         {false, false, true, false},
         "---",
         "",
         "5"},
        {"rankings is not a list",
         R"({"myBest":{"ranks":{"ranking":"7x"}},"rankings":{"a":1}})",
         true,
         {true, false, false, false},
         "7",
         "---",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen for each case, so an entry shown by the case before cannot count for this
        // one.
        PrePlayScene* screen = open(stage(0, 1));
        ASSERT_NE(screen, nullptr);
        auto doc = reply(c.reply);
        ASSERT_NE(doc, nullptr);
        screen->onRanking(true, doc.get());
        EXPECT_EQ(screen->getMember("ranking")->isVisible(), c.rankingShown);
        // Same order as Case::shown, since one index serves both.
        const char* names[] = {"rankingMyScore", "rankingFirst", "rankingSecond", "rankingThird"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(screen->getMember(names[i])->isVisible(), c.shown[i]) << names[i];
        }
        // The player's own rank is a member of the screen, while the scores are children of their
        // entry, found by tag 3.
        auto* rank = dynamic_cast<engine::Label*>(screen->getMember("rankingMyScoreRankLabel"));
        ASSERT_NE(rank, nullptr);
        if (c.shown[0]) {
            EXPECT_EQ(rank->getString(), c.myRank);
            EXPECT_EQ(labelText(screen->getMember("rankingMyScore"), 3), c.myScore);
        }
        if (c.shown[2]) {
            EXPECT_EQ(labelText(screen->getMember("rankingSecond"), 3), c.secondScore);
        }
        EXPECT_EQ(pending(), 0u) << "default or no pictures: nothing is fetched";
    }
}

TEST_P(PrePlaySceneTest, AFailedOrLateReplyTouchesNothing) {
    PrePlayScene* first = open(stage(0, 1));
    ASSERT_NE(first, nullptr);
    auto doc = reply(R"({"myBest":{"ranks":{"score":"1","ranking":1}}})");
    // The document is good but the request is marked as failed, then the reverse. Either alone
    // must keep the ranking area hidden.
    first->onRanking(false, doc.get());
    first->onRanking(true, nullptr);
    EXPECT_FALSE(first->getMember("ranking")->isVisible());
    // The player has gone on to another pre-play screen: the first one's reply comes late.
    engine::RefPtr<PrePlayScene> keep(first);
    // keep holds a reference to the first screen. Without it, showing the second could destroy the
    // first, and the late call below would use a dead pointer.
    PrePlayScene* second = open(stage(0, 2));
    ASSERT_NE(second, nullptr);
    advance(0.1);
    first->onRanking(true, doc.get());
    // The document has a myBest with ranks, which shows this entry on a current screen, so finding
    // it hidden means that the late reply was dropped.
    EXPECT_FALSE(first->getMember("rankingMyScore")->isVisible());
}

TEST_P(PrePlaySceneTest, PicturesAreMaskedAndOnlyPlainPathsAreFetched) {
    PrePlayScene* screen = open(stage(0, 1));
    ASSERT_NE(screen, nullptr);
    // One picture of each kind: the default one, one on another host, and a plain path.
    auto doc = reply(R"({"myBest":{"ranks":{"score":"1","ranking":1,
                            "image_url":"/common/img/common/user_default.png"}},
                        "rankings":[{"ranks":{"score":"1","image_url":"//evil.example/a.png"}},
                                    {"ranks":{"score":"1","image_url":"/user_img/ab12.png"}}]})");
    screen->onRanking(true, doc.get());
    for (const char* name : {"rankingMyScore", "rankingFirst", "rankingSecond"}) {
        engine::Node* entry = screen->getMember(name);
        engine::Node* picture = pictureOf(entry);
        ASSERT_NE(picture, nullptr) << name;
        // pictureOf() also finds a picture that sits directly in the entry, so only the type of
        // its parent proves the mask.
        EXPECT_NE(dynamic_cast<engine::ClippingNode*>(picture->getParent()), nullptr)
            << name << ": the picture sits in its mask";
        EXPECT_EQ(entry->getChildByTag(PrePlayScene::TAG_FRAME)->getLocalZOrder(), 1) << name;
    }
    // The default picture needs no request and the refused address makes none, which leaves 1 of
    // the 3.
    EXPECT_EQ(pending(), 1u) << "only the plain path is fetched";
    bool logged = false;
    // Any line will do as long as it carries the entry's member name in quotes; the rest of the
    // wording is left open.
    for (const std::string& line : mGame->errors()) {
        logged = logged || line.find("\"rankingFirst\"") != std::string::npos;
    }
    EXPECT_TRUE(logged) << "the refused picture is logged with its entry";
}

TEST_P(PrePlaySceneTest, WithNoLifeThePopupOpensAndPlayStaysUsable) {
    GameUser* user = GameUser::getInstance();
    user->userId = "1234";
    user->life = 0;
    PrePlayScene* screen = open(stage(0, 0));
    ASSERT_NE(screen, nullptr);
    advance(0.6);
    screen->onClickPlay();
    // Must stop here on any other count, because front() is read next.
    ASSERT_EQ(MyHelpers::mPopups.size(), 1u);
    EXPECT_NE(dynamic_cast<NoLifeScene*>(MyHelpers::mPopups.front().popup.get()), nullptr);
    // A refused tap must not leave the screen marked as started, or the button would stay dead
    // once the popup is closed.
    EXPECT_FALSE(screen->isPlayStarted());
    EXPECT_EQ(user->life, 0);
    // The back key closes the popup first, and leaves the screen on show.
    screen->onBackKey();
    // Time for the popup to close; it is not expected to be gone at once.
    advance(0.3);
    EXPECT_TRUE(MyHelpers::mPopups.empty());
    EXPECT_EQ(PrePlayScene::getCurrent(), screen);
}

TEST_P(PrePlaySceneTest, TwoQuickTapsSpendOneLife) {
    GameUser* user = GameUser::getInstance();
    user->userId = "1234";
    // Counted from the first tap, the second comes at 0.6 s and the third at 0.9 s, by which time
    // the life has been taken. Three taps that each spent a life would leave 1 instead of 3.
    user->life = 4;
    PrePlayScene* screen = open(stage(0, 0));
    ASSERT_NE(screen, nullptr);
    advance(0.6);
    screen->onClickPlay();
    EXPECT_TRUE(user->lifeSpending) << "the panel shows one life less while the heart flies";
    advance(0.6);
    screen->onClickPlay();  // the heart is still on its way
    advance(0.3);
    screen->onClickPlay();
    EXPECT_EQ(user->life, 3);
    EXPECT_FALSE(user->lifeSpending);
    advance(0.7);
    EXPECT_NE(PlayScene::getCurrentScene(), nullptr);
    // The indices are static members of PlayScene and tell which stage was started.
    EXPECT_EQ(PlayScene::gameIndex, 0);
    EXPECT_EQ(PlayScene::stageIndex, 0);
}

TEST_P(PrePlaySceneTest, AFailedSpendShowsTheErrorAndLetsPlayBeTriedAgain) {
    GameUser* user = GameUser::getInstance();
    user->userId = "1234";
    // Exactly one life, enough for the tap to be accepted; the spend itself comes later and looks
    // at the lives again.
    user->life = 1;
    PrePlayScene* screen = open(stage(0, 0));
    ASSERT_NE(screen, nullptr);
    advance(0.6);
    screen->onClickPlay();
    // The last life goes elsewhere while the heart flies: the life system refuses the spend.
    user->life = 0;
    // Long enough for the heart to land and the spend to be refused.
    advance(1.0);
    // Both flags must be taken back: the first so that play can be tapped again, the second so
    // that the panel stops showing one life less.
    EXPECT_FALSE(screen->isPlayStarted());
    EXPECT_FALSE(user->lifeSpending);
    ASSERT_EQ(MyHelpers::mPopups.size(), 1u);
    EXPECT_NE(dynamic_cast<ErrorScene*>(MyHelpers::mPopups.front().popup.get()), nullptr);
    EXPECT_EQ(PrePlayScene::getCurrent(), screen) << "still on the pre-play screen";
}

// The heights become the test name endings "tall" and "short". Names within a suite must differ,
// so a second height above 500 would need a new rule here.
INSTANTIATE_TEST_SUITE_P(Designs, PrePlaySceneTest, ::testing::Values(568.0f, 480.0f),
                         [](const auto& info) { return info.param > 500 ? "tall" : "short"; });

}  // namespace
