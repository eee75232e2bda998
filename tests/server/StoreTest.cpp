// The server's store on both backends, SQLite and a real PostgreSQL server started for the test:
// players, game data, boards with verified entries first, and (on PostgreSQL) two stores, as two
// server processes would, registering at once on one database and still ranking as a serial
// computation does.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "server/Store.h"
#include "tests/server/PostgresInstance.h"
#include "tests/server/ServerProcess.h"

namespace {

class StoreTest : public ::testing::TestWithParam<std::string> {
  protected:
    static void TearDownTestSuite() {
        sPostgres.reset();
        if (!sDir.empty()) std::filesystem::remove_all(sDir);
        sDir.clear();
    }

    void SetUp() override {
        if (sDir.empty()) sDir = makeTempDir("dp-store");
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        if (GetParam() == "sqlite") {
            mAddress = sDir + "/" + name + ".sqlite";
            return;
        }
        std::string error;
        if (!sPostgres) {
            sPostgres = std::make_unique<PostgresInstance>();
            ASSERT_TRUE(sPostgres->start("dp-store-pg", error)) << error;
        }
        std::string database = "t";
        database += std::to_string(++sDatabases);
        ASSERT_TRUE(sPostgres->createDatabase(database, error)) << error;
        mAddress = sPostgres->url(database);
    }

    std::unique_ptr<Store> open() {
        auto store = std::make_unique<Store>();
        std::string error;
        EXPECT_TRUE(store->open(mAddress, error)) << error;
        return store;
    }

    static std::string sDir;
    static std::unique_ptr<PostgresInstance> sPostgres;
    static int sDatabases;
    std::string mAddress;
};

std::string StoreTest::sDir;
std::unique_ptr<PostgresInstance> StoreTest::sPostgres;
int StoreTest::sDatabases = 0;

using R = Store::Result;

TEST_P(StoreTest, KeepsPlayersAndTheirGameDataPerKey) {
    auto store = open();
    EXPECT_EQ(store->createUser("aa01", "ねこ"), R::OK);
    EXPECT_EQ(store->createUser("aa01", "twice"), R::FAILED);
    std::string nickname;
    EXPECT_EQ(store->findUser("aa01", &nickname), R::OK);
    EXPECT_EQ(nickname, "ねこ");
    EXPECT_EQ(store->findUser("bb02"), R::NOT_FOUND);

    std::string data;
    EXPECT_EQ(store->loadGameData("aa01", 1, data), R::NOT_FOUND);
    EXPECT_EQ(store->storeGameData("aa01", 1, "8_-2_0_1,", "1.0"), R::OK);
    EXPECT_EQ(store->storeGameData("aa01", 1, "8_-3_0_2,", "1.1"), R::OK);
    EXPECT_EQ(store->storeGameData("aa01", 2, "other", "1.1"), R::OK);
    EXPECT_EQ(store->loadGameData("aa01", 1, data), R::OK);
    EXPECT_EQ(data, "8_-3_0_2,");
    // Data of an unknown player is refused by the reference to the players.
    EXPECT_EQ(store->storeGameData("zz99", 1, "x", "1.0"), R::FAILED);

    // What one store wrote, a store opened afresh reads.
    store.reset();
    auto again = open();
    EXPECT_EQ(again->loadGameData("aa01", 2, data), R::OK);
    EXPECT_EQ(data, "other");
}

TEST_P(StoreTest, BoardsRankVerifiedEntriesFirstThenBestWithTiesSharingARank) {
    auto store = open();
    for (const char* id : {"u1", "u2", "u3", "u4", "u5"}) {
        ASSERT_EQ(store->createUser(id, std::string("n") + id), R::OK);
    }
    Store::Board board;
    struct Step {
        const char* user;
        int64_t score;
        bool verified;
        int64_t kept;  // the player's entry afterwards
        bool keptVerified;
    };
    const Step steps[] = {
        {"u1", 500, false, 500, false},
        {"u1", 400, false, 500, false},  // a lower score keeps the best
        {"u2", 300, true, 300, true},
        {"u2", 900, false, 300, true},  // an unverified score never replaces a verified one
        {"u1", 200, true, 200, true},   // a verified one replaces any unverified one
        {"u3", 300, true, 300, true},   // ties u2, reached later
        {"u4", 1000, false, 1000, false},
        {"u5", 700, true, 700, true},
    };
    for (const Step& s : steps) {
        ASSERT_EQ(store->submitScore(311, s.user, s.score, 10, board, s.verified), R::OK);
        ASSERT_TRUE(board.mine.has_value()) << s.user;
        EXPECT_EQ(board.mine->score, s.kept) << s.user << " " << s.score;
        EXPECT_EQ(board.mine->verified, s.keptVerified) << s.user << " " << s.score;
    }

    ASSERT_EQ(store->readBoard(311, "u4", 10, board), R::OK);
    struct Row {
        const char* user;
        int64_t score;
        int rank;
    };
    const Row all[] = {
        {"u5", 700, 1}, {"u2", 300, 2}, {"u3", 300, 2}, {"u1", 200, 4}, {"u4", 1000, 5}};
    ASSERT_EQ(board.leaders.size(), std::size(all));
    for (size_t i = 0; i < std::size(all); ++i) {
        EXPECT_EQ(board.leaders[i].userId, all[i].user) << i;
        EXPECT_EQ(board.leaders[i].score, all[i].score) << i;
        EXPECT_EQ(board.leaders[i].ranking, all[i].rank) << i;
        EXPECT_EQ(board.leaders[i].nickname, std::string("n") + all[i].user);
    }
    ASSERT_TRUE(board.mine.has_value());
    EXPECT_EQ(board.mine->ranking, 5);

    // Only verified: the unverified entry is left out, the own entry too when it is one.
    ASSERT_EQ(store->readBoard(311, "u4", 10, board, true), R::OK);
    EXPECT_FALSE(board.mine.has_value());
    ASSERT_EQ(board.leaders.size(), 4u);
    EXPECT_EQ(board.leaders[3].userId, "u1");
    // Two leaders asked for; other boards stay empty; no own entry without a user.
    ASSERT_EQ(store->readBoard(311, "", 2, board), R::OK);
    EXPECT_EQ(board.leaders.size(), 2u);
    EXPECT_FALSE(board.mine.has_value());
    ASSERT_EQ(store->readBoard(312, "u1", 5, board), R::OK);
    EXPECT_TRUE(board.leaders.empty());
    EXPECT_FALSE(board.mine.has_value());

    // A new store on the same data (a restarted server) reads the board back the same, the own
    // rank counted past the leaders shown.
    store.reset();
    auto again = open();
    ASSERT_EQ(again->readBoard(311, "u1", 2, board), R::OK);
    ASSERT_EQ(board.leaders.size(), 2u);
    EXPECT_EQ(board.leaders[0].userId, "u5");
    EXPECT_EQ(board.leaders[1].ranking, 2);
    ASSERT_TRUE(board.mine.has_value());
    EXPECT_EQ(board.mine->ranking, 4);
    EXPECT_EQ(board.mine->nickname, "nu1");
    // The first call of a new store on a board may be a write: it counts once.
    again.reset();
    auto third = open();
    ASSERT_EQ(third->submitScore(311, "u3", 800, 10, board, true), R::OK);
    ASSERT_TRUE(board.mine.has_value());
    EXPECT_EQ(board.mine->ranking, 1);
    ASSERT_EQ(board.leaders.size(), 5u);
    EXPECT_EQ(board.leaders[0].userId, "u3");
    EXPECT_EQ(board.leaders[1].userId, "u5");
}

TEST_P(StoreTest, ConcurrentRegistrationsFromTwoStoresRankAsASerialComputation) {
    // Two stores on one database stand for two server processes; SQLite files serve one.
    bool shared = GetParam() == "postgres";
    auto first = open();
    auto second = shared ? open() : nullptr;
    Store* stores[2] = {first.get(), shared ? second.get() : first.get()};
    constexpr int THREADS = 8;
    constexpr int PLAYERS = 6;  // per thread
    constexpr int ROUNDS = 40;
    for (int t = 0; t < THREADS; ++t) {
        for (int p = 0; p < PLAYERS; ++p) {
            std::string user = "t";
            user += std::to_string(t);
            user += 'p';
            user += std::to_string(p);
            ASSERT_EQ(stores[t % 2]->createUser(user, "x"), R::OK);
        }
    }
    std::vector<std::map<std::string, int64_t>> best(THREADS);
    std::vector<int> errors(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t) + 7);
            for (int r = 0; r < ROUNDS; ++r) {
                std::string user = "t";
                user += std::to_string(t);
                user += 'p';
                user += std::to_string(random() % PLAYERS);
                int64_t score = random() % 50;  // many ties
                Store::Board board;
                if (stores[(t + r) % 2]->submitScore(321, user, score, 5, board) != R::OK) {
                    ++errors[static_cast<size_t>(t)];
                    continue;
                }
                int64_t& kept = best[static_cast<size_t>(t)][user];
                kept = std::max(kept, score);
                if (!board.mine || board.mine->score != kept) ++errors[static_cast<size_t>(t)];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < THREADS; ++t) EXPECT_EQ(errors[static_cast<size_t>(t)], 0) << t;

    std::vector<int64_t> scores;
    for (const auto& players : best) {
        for (const auto& [user, score] : players) scores.push_back(score);
    }
    std::sort(scores.rbegin(), scores.rend());
    Store::Board board;
    ASSERT_EQ(stores[1]->readBoard(321, "", 100, board), R::OK);
    ASSERT_EQ(board.leaders.size(), scores.size());
    for (size_t i = 0; i < scores.size(); ++i) {
        int64_t ahead =
            std::count_if(scores.begin(), scores.end(), [&](int64_t s) { return s > scores[i]; });
        EXPECT_EQ(board.leaders[i].score, scores[i]) << i;
        EXPECT_EQ(board.leaders[i].ranking, ahead + 1) << i;
    }
    for (const auto& players : best) {
        for (const auto& [user, score] : players) {
            ASSERT_EQ(stores[0]->readBoard(321, user, 1, board), R::OK);
            ASSERT_TRUE(board.mine.has_value());
            int64_t ahead = std::count_if(scores.begin(), scores.end(),
                                          [score = score](int64_t s) { return s > score; });
            EXPECT_EQ(board.mine->ranking, ahead + 1) << user;
        }
    }
}

TEST_P(StoreTest, AnUnreachableOrDamagedStoreIsAClearErrorAtOpen) {
    Store store;
    std::string error;
    std::string address;
    if (GetParam() == "sqlite") {
        address = sDir + "/damaged.sqlite";
        std::FILE* f = std::fopen(address.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("this is not a database file, and it is long enough to be read as one", f);
        std::fclose(f);
    } else {
        address = mAddress.substr(0, mAddress.find('?')) + "_missing" +
                  mAddress.substr(mAddress.find('?'));
    }
    EXPECT_FALSE(store.open(address, error));
    EXPECT_NE(error.find(Store::describe(address)), std::string::npos) << error;
    EXPECT_EQ(store.findUser("x"), R::FAILED);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST(SqliteStoreFile, AFileFromBeforeVerifiedScoresKeepsItsEntriesAsUnverified) {
    std::string dir = makeTempDir("dp-store-old");
    std::string path = dir + "/old.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE users (user_id TEXT PRIMARY KEY, nickname TEXT NOT NULL, "
                           "created_at INTEGER NOT NULL);"
                           "CREATE TABLE scores (board INTEGER NOT NULL, user_id TEXT NOT NULL, "
                           "score INTEGER NOT NULL, seq INTEGER NOT NULL, "
                           "PRIMARY KEY (board, user_id));"
                           "CREATE INDEX scores_by_rank ON scores (board, score DESC, seq);"
                           "INSERT INTO users VALUES ('old', 'before', 0);"
                           "INSERT INTO scores VALUES (311, 'old', 1234, 9);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Store store;
    std::string error;
    ASSERT_TRUE(store.open(path, error)) << error;
    Store::Board board;
    ASSERT_EQ(store.readBoard(311, "old", 5, board), R::OK);
    ASSERT_TRUE(board.mine.has_value());
    EXPECT_EQ(board.mine->score, 1234);
    EXPECT_FALSE(board.mine->verified);
    EXPECT_EQ(store.createUser("new", "after"), R::OK);
    ASSERT_EQ(store.submitScore(311, "new", 1234, 5, board), R::OK);
    // Reached later than the old entry's sequence number: placed after it, same rank.
    ASSERT_EQ(board.leaders.size(), 2u);
    EXPECT_EQ(board.leaders[0].userId, "old");
    EXPECT_EQ(board.leaders[1].ranking, 1);
    store.close();
    std::filesystem::remove_all(dir);
}

TEST(StoreAddress, PostgresAddressesAreToldApartAndTheirPasswordsHidden) {
    EXPECT_TRUE(Store::isPostgresAddress("postgresql://db.internal/game"));
    EXPECT_TRUE(Store::isPostgresAddress("postgres://db/game"));
    EXPECT_FALSE(Store::isPostgresAddress("droppiece-server.sqlite"));
    EXPECT_FALSE(Store::isPostgresAddress("/var/lib/game/postgresql://x"));
    EXPECT_EQ(Store::describe("postgresql://game:s3cret@db/game"), "postgresql://game:***@db/game");
    EXPECT_EQ(Store::describe("postgresql://game@db/game"), "postgresql://game@db/game");
}

}  // namespace
