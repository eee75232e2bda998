// Verified scores against the real server and its verifier processes: a replay recorded by the
// simulator's bot gives a verified entry; the same replay with the score raised by one, a move
// changed, another seed, cut short, oversized, garbage or sent to another stage's board gives an
// unverified entry, or a refusal where the board says so; a replay that would run for ever is
// stopped by the time limit and the next check still works.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "Classes/account/MyHttpHelpers.h"
#include "Classes/play/Replay.h"
#include "Classes/play/ReplayCodec.h"
#include "tests/server/ServerProcess.h"
#include "tools/sim/SimGame.h"

namespace {

using nlohmann::json;
constexpr int TIMEATTACK_1 = 311;

// One time-attack game of stage 1 played by the bot, recorded.
const Replay& genuineReplay() {
    static const Replay replay = [] {
        HeadlessGame environment(SimGame::environmentConfig());
        SimGame::Setup setup;
        setup.gameIndex = 0;
        setup.stageIndex = 0;
        setup.seed = 42;
        setup.record = true;
        SimGame::Result result = SimGame::play(environment, setup);
        return result.replay.value_or(Replay{});
    }();
    return replay;
}

struct Reply {
    int status = 0;
    json doc;
    int ret() const { return doc.is_object() ? doc.value("ret", -1) : -1; }
    bool verified() const { return doc["myBest"]["ranks"].value("verified", false); }
};

class VerifiedScoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const Replay& replay = genuineReplay();
        ASSERT_TRUE(replay.outcome.has_value());
        ASSERT_FALSE(replay.outcome->reason.empty());
        mScore = replay.outcome->score;
        mDir = makeTempDir("dp-server-verify");
    }
    void TearDown() override {
        mServer.stop();
        std::filesystem::remove_all(mDir);
    }

    void start(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--content", DP_SERVER_CONTENT, "--verify-workers", "2"};
        all.insert(all.end(), args.begin(), args.end());
        std::string error;
        ASSERT_TRUE(mServer.start(DP_SERVER_BINARY, mDir + "/run", all, error)) << error;
    }

    Reply post(const std::string& path, const MyHttpHelpers::Params& params) {
        httplib::Client client("127.0.0.1", mServer.port());
        client.set_read_timeout(60);
        auto res = client.Post(path.c_str(), MyHttpHelpers::createPostBody(params),
                               "application/x-www-form-urlencoded");
        Reply reply;
        if (!res) return reply;
        reply.status = res->status;
        reply.doc = json::parse(res->body, nullptr, false);
        return reply;
    }

    std::string newPlayer() {
        Reply reply =
            post("/rest/wapi/ranking/@regist_user/", {{"app_id", "43"}, {"nickname", "v"}});
        return reply.doc.value("userId", "");
    }

    static std::string boardPath(const std::string& user, int board) {
        return "/ranking/en/" + user + "/" + std::to_string(board) + "/5/leader_board_f/";
    }

    // Registers `score` for a new player, with the replay field when `field` is not null.
    Reply registerScore(int board, int score, const std::string* field,
                        std::string* user = nullptr) {
        std::string id = newPlayer();
        if (user) *user = id;
        MyHttpHelpers::Params params = {
            {"reg", "1"}, {"access_key", "a3c5d1e0b9f27d6c"}, {"score", std::to_string(score)}};
        if (field) params.push_back({ReplayCodec::FIELD, *field});
        return post(boardPath(id, board), params);
    }

    struct BadCase {
        std::string name;
        int board;
        int score;
        std::string field;
    };

    std::vector<BadCase> badCases() const {
        Replay moved = genuineReplay();
        // Move one tap of the middle of the game two columns over.
        size_t down = moved.touches.size() / 2;
        while (down < moved.touches.size() && moved.touches[down].phase != Replay::Phase::DOWN) {
            ++down;
        }
        for (size_t i = down; i < moved.touches.size() && i < down + 3; ++i) {
            float x = moved.touches[i].point.x;
            moved.touches[i].point.x = x < 160 ? x + 80 : x - 80;
        }
        Replay reseeded = genuineReplay();
        reseeded.seed += 1;
        const std::string genuine = ReplayCodec::encode(genuineReplay());
        return {
            {"score raised by one", TIMEATTACK_1, mScore + 1, genuine},
            {"a move changed", TIMEATTACK_1, mScore, ReplayCodec::encode(moved)},
            {"another seed", TIMEATTACK_1, mScore, ReplayCodec::encode(reseeded)},
            {"truncated", TIMEATTACK_1, mScore, genuine.substr(0, genuine.size() / 2)},
            {"oversized", TIMEATTACK_1, mScore, std::string(ReplayCodec::MAX_FIELD + 4, 'A')},
            {"garbage", TIMEATTACK_1, mScore, "this is not a replay at all!"},
            {"base64 of garbage", TIMEATTACK_1, mScore, "R2FyYmFnZSBieXRlcyBoZXJlLi4u"},
            {"another stage's board", TIMEATTACK_1 + 1, mScore, genuine},
        };
    }

    ServerProcess mServer;
    std::string mDir;
    int mScore = 0;
};

TEST_F(VerifiedScoreTest, AGenuineReplayIsVerifiedAndEveryAlteredOneIsKeptUnverified) {
    // Generous limits: debug and sanitizer builds play slowly.
    // One verifier, so the second genuine check runs where the other games were played.
    start({"--verify-time-limit", "20000", "--verify-workers", "1"});
    const std::string field = ReplayCodec::encode(genuineReplay());
    ASSERT_FALSE(field.empty());
    Reply genuine = registerScore(TIMEATTACK_1, mScore, &field);
    ASSERT_EQ(genuine.ret(), 0) << genuine.doc.dump();
    EXPECT_TRUE(genuine.verified()) << mServer.log();
    EXPECT_EQ(genuine.doc["myBest"]["ranks"]["score"], std::to_string(mScore));

    for (const BadCase& c : badCases()) {
        Reply reply = registerScore(c.board, c.score, &c.field);
        ASSERT_EQ(reply.ret(), 0) << c.name << ": " << reply.doc.dump();
        EXPECT_FALSE(reply.verified()) << c.name;
        EXPECT_EQ(reply.doc["myBest"]["ranks"]["score"], std::to_string(c.score)) << c.name;
    }
    // The verifiers have played other games by now; what those left behind changes nothing.
    Reply again = registerScore(TIMEATTACK_1, mScore, &field);
    ASSERT_EQ(again.ret(), 0);
    EXPECT_TRUE(again.verified()) << mServer.log();
    // An older client sends no replay: accepted, unverified.
    Reply old = registerScore(TIMEATTACK_1, 5, nullptr);
    ASSERT_EQ(old.ret(), 0);
    EXPECT_FALSE(old.verified());

    // The verified entry leads the board although unverified ones scored more.
    std::string reader = newPlayer();
    Reply board = post(boardPath(reader, TIMEATTACK_1), {{"dummy", "2"}});
    ASSERT_EQ(board.ret(), 0);
    ASSERT_FALSE(board.doc["rankings"].empty());
    EXPECT_TRUE(board.doc["rankings"][0]["ranks"].value("verified", false));
    EXPECT_EQ(board.doc["rankings"][0]["ranks"]["score"], std::to_string(mScore));
    // Each for its own reason: four were played and gave something else, four never played.
    auto count = [log = mServer.log()](const std::string& what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(": verified ("), 2u) << mServer.log();
    EXPECT_EQ(count(": mismatch ("), 4u) << mServer.log();
    EXPECT_EQ(count(": bad replay ("), 4u) << mServer.log();
}

TEST_F(VerifiedScoreTest, ABoardThatRefusesFailedReplaysAndListsOnlyVerifiedEntries) {
    std::string rules = mDir + "/boards.json";
    std::filesystem::create_directories(mDir);
    std::ofstream(rules) << R"({"boards": {"311": {"failedReplay": "refuse", "onlyVerified": true},
                                            "312": {"failedReplay": "refuse"}}})";
    start({"--boards", rules, "--verify-time-limit", "20000"});
    for (const BadCase& c : badCases()) {
        std::string user;
        Reply reply = registerScore(c.board, c.score, &c.field, &user);
        EXPECT_EQ(reply.ret(), 15) << c.name << ": " << reply.doc.dump();
        Reply after = post(boardPath(user, c.board), {{"dummy", "2"}});
        EXPECT_FALSE(after.doc.contains("myBest")) << c.name << ": stored anyway";
    }
    const std::string field = ReplayCodec::encode(genuineReplay());
    std::string player;
    Reply genuine = registerScore(TIMEATTACK_1, mScore, &field, &player);
    ASSERT_EQ(genuine.ret(), 0);
    EXPECT_TRUE(genuine.verified());
    // Without a replay the score is accepted, but this board lists verified entries only.
    Reply old = registerScore(TIMEATTACK_1, mScore + 1000, nullptr);
    EXPECT_EQ(old.ret(), 0);
    EXPECT_FALSE(old.doc.contains("myBest"));
    ASSERT_EQ(old.doc["rankings"].size(), 1u);
    EXPECT_EQ(old.doc["rankings"][0]["ranks"]["score"], std::to_string(mScore));
}

TEST_F(VerifiedScoreTest, AReplayThatWouldRunForEverIsStoppedByTheTimeLimit) {
    start({"--verify-time-limit", "15000", "--verify-workers", "1"});
    // A relax stage ends only by shots; a touch a year of frames away keeps it waiting.
    Replay endless;
    endless.seed = 7;
    endless.gameIndex = 2;
    endless.stageIndex = 0;
    endless.touches.push_back(
        {int64_t{60} * 60 * 60 * 24 * 365, Replay::Phase::DOWN, 0, {160, 300}});
    endless.touches.push_back({int64_t{60} * 60 * 60 * 24 * 365, Replay::Phase::UP, 0, {160, 300}});
    const std::string forever = ReplayCodec::encode(endless);
    ASSERT_FALSE(forever.empty());
    Reply stopped = registerScore(321, 0, &forever);
    ASSERT_EQ(stopped.ret(), 0) << stopped.doc.dump();
    EXPECT_FALSE(stopped.verified());
    EXPECT_NE(mServer.log().find("timed out"), std::string::npos) << mServer.log();
    // The one verifier was replaced: the next check is done in full.
    const std::string field = ReplayCodec::encode(genuineReplay());
    Reply genuine = registerScore(TIMEATTACK_1, mScore, &field);
    ASSERT_EQ(genuine.ret(), 0);
    EXPECT_TRUE(genuine.verified()) << mServer.log();
}

}  // namespace

namespace {

TEST(BoardRulesFile, AFileThatDoesNotReadStopsTheStartNamingTheFileAndThePlace) {
    std::string dir = makeTempDir("dp-server-rules");
    struct Case {
        const char* text;
        const char* place;
    };
    const Case cases[] = {
        {"not json", "not a JSON object"},
        {R"({"boards": {"311": {"failedReplay": "drop"}}})", "boards.311.failedReplay"},
        {R"({"boards": {"three": {}}})", "boards.three: not a board number"},
        {R"({"default": {"onlyVerified": "yes"}})", "default.onlyVerified"},
        {R"({"colour": {}})", "colour: expected"},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/boards.json";
        std::ofstream(path) << c.text;
        ServerProcess server;
        std::string error;
        EXPECT_FALSE(server.start(DP_SERVER_BINARY, dir + "/run",
                                  {"--content", DP_SERVER_CONTENT, "--boards", path}, error))
            << c.text;
        EXPECT_NE(error.find(path + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.place), std::string::npos) << error;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
