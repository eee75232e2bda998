// Stages played to their end on the real play screen in virtual time with scripted shots, up to
// the result screen, with the world ranking on the real reference server over loopback: a
// cleared stage (stars, best, lives, the next stage opened, the player's rank read back), a
// failed one, a result left before its rank arrives, and the tutorial, which ends on the title.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "Classes/account/GameUser.h"
#include "Classes/play/ScreenExits.h"
#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyUserDefault.h"
#include "engine/io/HttpClient.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "tests/flows/FlowHelpers.h"
#include "tests/flows/ServerPlayers.h"
#include "tests/flows/result/ResultFlowFixture.h"
#include "tests/server/ServerProcess.h"

namespace {

class ResultPlayFlowTest : public resultflow::ResultFlowTest {
  protected:
    void SetUp() override {
        ResultFlowTest::SetUp();
        mDir = makeTempDir("dp-result-flow");
        ASSERT_FALSE(mDir.empty());
        std::string error;
        ASSERT_TRUE(mServer.start(DP_SERVER_BINARY, mDir + "/run",
                                  {"--content", DP_SERVER_CONTENT, "--verify-workers", "1"}, error))
            << error;
        GameSettings::set("ranking.baseUrl", mServer.baseUrl());
    }
    void TearDown() override {
        waitReal([] { return engine::HttpClient::getInstance().pendingCount() == 0; });
        engine::HttpClient::destroyInstance();
        GameSettings::clear();
        mServer.stop();
        std::filesystem::remove_all(mDir);
        ResultFlowTest::TearDown();
    }

    static bool waitReal(const std::function<bool()>& done, double realSeconds = 30) {
        return flowtest::waitReal(done, realSeconds);
    }

    // A player registered on the server; the game's user becomes it, with `lives` lives.
    void newPlayer(const std::string& nickname, int lives) {
        GameUser::getInstance()->userId = flowtest::registerOnServer(mServer, nickname);
        ASSERT_FALSE(GameUser::getInstance()->userId.empty());
        GameUser::getInstance()->life = lives;
    }

    // Plays time attack `stage` to its end: with `fill` the column 0 is filled until the game is
    // lost, else a few good shots and points up to `topUpTo`, then the time runs out. Returns
    // the result screen once it is on stage.
    PlayResultScene* playToResult(int stage, bool fill, int topUpTo) {
        PlayScene* scene = openPlay(0, stage);
        EXPECT_NE(scene, nullptr);
        if (!scene) return nullptr;
        EXPECT_TRUE(waitUntilPlaying());
        DropPiece::GameLogic* rules = logic();
        for (int i = 0; i < (fill ? 200 : 6) && rules->isPlaying; ++i) {
            const int col = fill ? 0 : bestColumn();
            if (col < 0) break;
            shootColumn(col);
        }
        if (topUpTo > rules->scorePoint) {
            rules->addScorePoint(topUpTo - rules->scorePoint, "drop_num_score_%d");
        }
        EXPECT_TRUE(advanceUntil([rules] { return !rules->isPlaying; }, 70.0f));
        // The banner, the records, and two seconds later the result screen.
        EXPECT_TRUE(advanceUntil([] { return top<PlayResultScene>() != nullptr; }, 6.0f));
        return top<PlayResultScene>();
    }

    static bool shows(engine::Sprite* sprite, const std::string& frame) {
        return sprite && sprite->getSpriteFrame() ==
                             engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    }

    ServerProcess mServer;
    std::string mDir;
};

TEST_F(ResultPlayFlowTest, AClearedStageShowsStarsBestLivesTheOpenedStageAndTheRank) {
    newPlayer("clearer", 4);
    PlayResultScene* result = playToResult(0, false, 12000);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->cleared);
    EXPECT_EQ(result->stars, 2);  // stars at 0 and 10000
    EXPECT_GE(result->score, 12000);
    EXPECT_TRUE(result->nextStageOpened);
    EXPECT_TRUE(shows(result->getHeading(), "txt_result_clear_en"));
    EXPECT_TRUE(result->getNextButtonParent()->isVisible());
    EXPECT_TRUE(shows(result->getUnlockTitle(), "txt_timeattack_stage02_en"));
    EXPECT_TRUE(result->getNewMark1st()->isVisible());
    EXPECT_EQ(MyHelpers::getHighScore("DropPiece_0_0"), result->score);
    EXPECT_GT(result->lifeReward, 0);
    EXPECT_EQ(GameUser::getInstance()->life, 4 + result->lifeReward);
    EXPECT_FALSE(result->getWorldRankingLogo()->isVisible()) << "until the server answers";

    // The score goes to the stage's board with the game's replay; the first player is first.
    ASSERT_TRUE(waitReal([result] { return result->getWorldRankingLogo()->isVisible(); }))
        << mServer.log();
    EXPECT_EQ(result->getWorldRankingRank()->getString(), "1");
    EXPECT_TRUE(result->getWorldRankingRank()->isVisible());
    EXPECT_FALSE(result->getWorldRankingUnit()->isVisible()) << "the unit is for Japanese only";
    EXPECT_NE(mServer.log().find("fields=reg,access_key,score,replay "), std::string::npos)
        << mServer.log();

    ASSERT_TRUE(result->getNextButton()->isVisible());
    advance(0.5f);
    tap(result->getNextButton());
    EXPECT_EQ(exits, (std::vector<std::string>{"prePlay 0 1"}));
}

TEST_F(ResultPlayFlowTest, AFailedStageOffersRetryButNoNext) {
    newPlayer("faller", 4);
    PlayResultScene* result = playToResult(0, true, 0);
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->cleared);
    EXPECT_FALSE(result->nextStageOpened);
    EXPECT_EQ(result->lifeReward, 0);
    EXPECT_TRUE(shows(result->getHeading(), "txt_result_failed_en"));
    EXPECT_FALSE(result->getNextButton()->isVisible());
    EXPECT_FALSE(result->getNextButtonParent()->isVisible());
    EXPECT_EQ(result->getLifeLabel()->getString(), "-1");
    EXPECT_EQ(GameUser::getInstance()->life, 4);
    ASSERT_NE(result->getRetryButton(), nullptr);
    advance(0.5f);
    tap(result->getRetryButton());
    EXPECT_EQ(exits, (std::vector<std::string>{"prePlay 0 0"}));
}

TEST_F(ResultPlayFlowTest, ARankArrivingAfterTheScreenWasLeftChangesNothing) {
    newPlayer("leaver", 4);
    // The reply is held until the screen has gone, however fast the server is.
    engine::HttpClient::getInstance().useInternalQueue();
    engine::RefPtr<PlayResultScene> result(showResult(fields(0, 5000, true, 1, 1, false)));
    ASSERT_TRUE(result);
    MyHelpers::replaceScene(engine::Scene::create());
    frame();
    EXPECT_EQ(PlayResultScene::getCurrentScene(), nullptr);
    size_t delivered = 0;
    ASSERT_TRUE(waitReal([&] {
        delivered += engine::HttpClient::getInstance().dispatchResponses();
        return delivered > 0;
    }));
    frame();
    EXPECT_FALSE(result->getWorldRankingLogo()->isVisible());
    EXPECT_FALSE(result->getWorldRankingRank()->isVisible());
}

TEST_F(ResultPlayFlowTest, TheTutorialEndsOnTheTitleScreen) {
    ScreenExits::resetHooks();  // the real title screen this time
    PlayScene* scene = openPlay(-1, 0);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(waitUntilPlaying());
    for (int move = 0; move < 80 && logic()->isPlaying; ++move) {
        const int col = bestColumn();
        if (col >= 0) shootColumn(col);
    }
    ASSERT_TRUE(advanceUntil([] { return !logic() || !logic()->isPlaying; }, 70.0f));
    EXPECT_TRUE(advanceUntil([] { return top<AppliTopScene>() != nullptr; }, 5.0f));
    EXPECT_EQ(top<PlayResultScene>(), nullptr);
    EXPECT_FALSE(MyUserDefault::getInstance()->hasKey("DropPiece_-1_0.1"));
}

}  // namespace
