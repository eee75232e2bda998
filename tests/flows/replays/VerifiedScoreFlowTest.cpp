// A played game's score registered with the replay the play screen recorded, against the real
// server and its verifier: the board reads the entry back as verified; the same score sent
// without the replay is kept unverified. The games are played by the simulator's bot in virtual
// time; a second game in the same store (its first game's records and stars written) must verify
// as well, since the server plays every replay from an empty store.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "Classes/account/GameUser.h"
#include "Classes/account/MyHttpHelpers.h"
#include "Classes/headless/HeadlessGame.h"
#include "Classes/play/PlayScene.h"
#include "Classes/play/ReplayCodec.h"
#include "Classes/shell/GameSettings.h"
#include "engine/core/Director.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Json.h"
#include "tests/flows/FlowHelpers.h"
#include "tests/server/ServerProcess.h"
#include "tools/sim/SimGame.h"

namespace {

// Time attack, stage 1.
constexpr int TIMEATTACK_1 = 311;

class VerifiedScoreFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mDir = makeTempDir("dp-verified-flow");
        ASSERT_FALSE(mDir.empty());
        std::string error;
        // A time limit that a sanitizer build on a busy two-core machine keeps to: this test is
        // about the verdict, not the verifier's speed.
        ASSERT_TRUE(mServer.start(DP_SERVER_BINARY, mDir + "/run",
                                  {"--content", DP_SERVER_CONTENT, "--verify-workers", "1",
                                   "--verify-time-limit", "30000"},
                                  error))
            << error;
        GameSettings::clear();
        GameSettings::set("ranking.baseUrl", mServer.baseUrl());
        GameUser::destroyInstance();
    }
    void TearDown() override {
        waitUntil([] { return engine::HttpClient::getInstance().pendingCount() == 0; });
        engine::HttpClient::destroyInstance();
        GameUser::destroyInstance();
        GameSettings::clear();
        mServer.stop();
        std::filesystem::remove_all(mDir);
    }

    // Frames of virtual time until `done` holds; false after `realSeconds` of waiting.
    static bool waitUntil(const std::function<bool()>& done, double realSeconds = 60) {
        return flowtest::waitReal(done, realSeconds);
    }

    // A new player registered on the server directly; the game's user becomes it.
    void newPlayer(const std::string& nickname) {
        httplib::Client client("127.0.0.1", mServer.port());
        auto res =
            client.Post("/rest/wapi/ranking/@regist_user/",
                        MyHttpHelpers::createPostBody({{"app_id", "43"}, {"nickname", nickname}}),
                        "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        const auto doc = nlohmann::json::parse(res->body, nullptr, false);
        ASSERT_TRUE(doc.is_object()) << res->body;
        GameUser::getInstance()->userId = doc.value("userId", "");
        ASSERT_FALSE(GameUser::getInstance()->userId.empty());
    }

    // Whether the board's reply lists the player's best entry as verified; nullopt when the
    // registration failed.
    std::optional<bool> registerScore(int score, const std::string& field) {
        bool done = false;
        std::optional<bool> verified;
        GameUser::getInstance()->registRanking(
            TIMEATTACK_1, score, field, [&](bool ok, engine::Json* root) {
                done = true;
                if (!ok || !root) return;
                const engine::Json* best = root->getItem("myBest");
                const engine::Json* ranks = best ? best->getItem("ranks") : nullptr;
                if (!ranks) return;
                if (ranks->getItem("verified")) verified = ranks->getBool("verified");
            });
        EXPECT_TRUE(waitUntil([&] { return done; })) << mServer.log();
        return verified;
    }

    // Plays a time-attack stage-1 game with the bot; its score, and the replay the play screen
    // recorded (checked to be that game's).
    std::pair<int, Replay> playGame(HeadlessGame& environment, long seed) {
        SimGame::Setup setup;
        setup.gameIndex = 0;
        setup.stageIndex = 0;
        setup.seed = seed;
        const SimGame::Result result = SimGame::play(environment, setup);
        EXPECT_TRUE(result.outcome.reason == "complete" || result.outcome.reason == "failed")
            << result.outcome.reason;
        const std::optional<Replay>& replay = PlayScene::lastFinishedReplay();
        EXPECT_TRUE(replay.has_value());
        if (!replay) return {result.outcome.score, Replay{}};
        EXPECT_TRUE(replay->outcome.has_value());
        EXPECT_EQ(replay->gameIndex, 0);
        EXPECT_EQ(replay->stageIndex, 0);
        EXPECT_FALSE(replay->touches.empty());
        if (replay->outcome) {
            EXPECT_EQ(replay->outcome->score, result.outcome.score);
        }
        return {result.outcome.score, *replay};
    }

    ServerProcess mServer;
    std::string mDir;
};

TEST_F(VerifiedScoreFlowTest, AGamesReplayMakesItsScoreVerifiedAndWithoutOneItIsNot) {
    HeadlessGame environment(SimGame::environmentConfig());
    for (long seed : {42L, 7L}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto [score, replay] = playGame(environment, seed);
        ASSERT_GT(score, 0);
        const std::string field = ReplayCodec::encode(replay);
        ASSERT_FALSE(field.empty());

        newPlayer("verified" + std::to_string(seed));
        EXPECT_EQ(registerScore(score, field), std::optional<bool>(true)) << mServer.log();

        newPlayer("unverified" + std::to_string(seed));
        EXPECT_EQ(registerScore(score, ""), std::optional<bool>(false)) << mServer.log();
    }
    // The replay travelled in its own field, and only when there was one.
    const std::string log = mServer.log();
    EXPECT_NE(log.find("fields=reg,access_key,score,replay "), std::string::npos) << log;
    EXPECT_NE(log.find("fields=reg,access_key,score "), std::string::npos) << log;
}

}  // namespace
