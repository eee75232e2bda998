// The server's store on both backends, SQLite and a real PostgreSQL server started for the test:
// players, game data, boards with verified entries first, and (on PostgreSQL) two stores, as two
// server processes would, registering at once on one database and still ranking as a serial
// computation does. On SQLite, registrations written together in one transaction rank as those
// written one by one, and a batch that fails loses nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "server/SqliteStore.h"
#include "server/Store.h"
#include "tests/server/PostgresInstance.h"
#include "tests/server/ServerProcess.h"

namespace {

// Runs each test once per backend, with the parameter naming the backend. The directory and the
// PostgreSQL server are shared by the tests of the suite, while each test gets a database of its
// own through mAddress, so no test sees another's players or boards.
class StoreTest : public ::testing::TestWithParam<std::string> {
  protected:
    static void TearDownTestSuite() {
        // The server is stopped before the directory goes. Clearing sDir makes SetUp create a new
        // directory if the suite runs again in the same process, as under gtest's repeat option.
        sPostgres.reset();
        if (!sDir.empty()) std::filesystem::remove_all(sDir);
        sDir.clear();
    }

    void SetUp() override {
        if (sDir.empty()) sDir = makeTempDir("dp-store");
        // The name of a parameterised test contains a slash, as in "SomeTest/sqlite", which would
        // point into a subdirectory that does not exist. Replaced, it gives the file
        // "SomeTest_sqlite.sqlite".
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        if (GetParam() == "sqlite") {
            mAddress = sDir + "/" + name + ".sqlite";
            return;
        }
        std::string error;
        // Started by the first PostgreSQL test that runs and kept for the later ones, so a run
        // limited to SQLite does not need a PostgreSQL server.
        if (!sPostgres) {
            sPostgres = std::make_unique<PostgresInstance>();
            ASSERT_TRUE(sPostgres->start("dp-store-pg", error)) << error;
        }
        std::string database = "t";
        // The counter only grows, so the databases are t1, t2 and so on, and no name is used twice
        // on the shared server.
        database += std::to_string(++sDatabases);
        ASSERT_TRUE(sPostgres->createDatabase(database, error)) << error;
        mAddress = sPostgres->url(database);
    }

    // Each call makes a separate store on the same database, which is how the tests imitate a
    // restarted server or a second one. A failed open is recorded as a test failure, but the store
    // is still returned.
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
    // The identifier is unique: a second creation is refused and, as the lookup below shows,
    // leaves the first nickname in place.
    EXPECT_EQ(store->createUser("aa01", "twice"), R::FAILED);
    std::string nickname;
    EXPECT_EQ(store->findUser("aa01", &nickname), R::OK);
    EXPECT_EQ(nickname, "ねこ");
    EXPECT_EQ(store->findUser("bb02"), R::NOT_FOUND);

    std::string data;
    EXPECT_EQ(store->loadGameData("aa01", 1, data), R::NOT_FOUND);
    // The second write to key 1 replaces the first, and key 2 is kept apart from it.
    EXPECT_EQ(store->storeGameData("aa01", 1, "8_-2_0_1,", "1.0"), R::OK);
    EXPECT_EQ(store->storeGameData("aa01", 1, "8_-3_0_2,", "1.1"), R::OK);
    EXPECT_EQ(store->storeGameData("aa01", 2, "other", "1.1"), R::OK);
    EXPECT_EQ(store->loadGameData("aa01", 1, data), R::OK);
    EXPECT_EQ(data, "8_-3_0_2,");
    // Data of an unknown player is refused by the reference to the players.
    EXPECT_EQ(store->storeGameData("zz99", 1, "x", "1.0"), R::FAILED);

    // What one store wrote, a store opened afresh reads.
    store.reset();
    // The first store is already destroyed, so this answer can come only from what was written to
    // the database.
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
    // Each step is one registration and the entry the player must hold after it. Taking u1 through
    // them: 500 unverified stays when 400 comes, then a verified 200 replaces it although it is
    // lower, because being verified counts before the score.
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
    // A rank is one more than the number of entries strictly ahead. u2 and u3 both have only u5
    // ahead and share rank 2, u1 has three ahead and gets 4. u4 comes last despite its 1000, since
    // that score is unverified.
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
    // The previous read left u4's entry in this same board object, so this also shows that a read
    // clears the own entry when there is none to report.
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
    // Only u5 and u2 are listed, so u1's rank of 4 cannot be taken from the leaders returned and
    // has to be worked out from the whole board.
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
    // u3 rises from 300 to 800 and passes u5 with 700, while u4's unverified 1000 still does not
    // count against it. Five leaders, not six, show that the entry was replaced and not added a
    // second time.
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
    // On SQLite both slots hold the same store, so the indexing below works unchanged for either
    // backend.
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
    // Each thread writes only its own map and its own error counter, so neither needs a lock.
    // Player names contain the thread number, so no two threads register for the same player and
    // each can predict its players' best scores exactly.
    std::vector<std::map<std::string, int64_t>> best(THREADS);
    std::vector<int> errors(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            // The seed depends only on the thread number, so the same registrations are made in
            // each run and only their interleaving differs.
            std::mt19937 random(static_cast<unsigned>(t) + 7);
            for (int r = 0; r < ROUNDS; ++r) {
                std::string user = "t";
                user += std::to_string(t);
                user += 'p';
                user += std::to_string(random() % PLAYERS);
                int64_t score = random() % 50;  // many ties
                Store::Board board;
                // The store alternates from round to round, so with two stores a player's next
                // registration often goes through the one that did not write the last. That store
                // must still find the earlier best score in the database.
                if (stores[(t + r) % 2]->submitScore(321, user, score, 5, board) != R::OK) {
                    ++errors[static_cast<size_t>(t)];
                    continue;
                }
                // A new map entry starts at 0, which is correct here because scores run from 0 to
                // 49.
                int64_t& kept = best[static_cast<size_t>(t)][user];
                kept = std::max(kept, score);
                // The reply must already show the player's best including this call, whatever the
                // other threads are doing on the same board.
                if (!board.mine || board.mine->score != kept) ++errors[static_cast<size_t>(t)];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < THREADS; ++t) EXPECT_EQ(errors[static_cast<size_t>(t)], 0) << t;

    // Only players who were drawn at least once are in the maps, and only they can be on the
    // board, so the sizes must agree.
    std::vector<int64_t> scores;
    for (const auto& players : best) {
        for (const auto& [user, score] : players) scores.push_back(score);
    }
    // Sorting through reverse iterators puts the highest score first.
    std::sort(scores.rbegin(), scores.rend());
    Store::Board board;
    // At most 48 players can have an entry, so a limit of 100 returns the whole board.
    ASSERT_EQ(stores[1]->readBoard(321, "", 100, board), R::OK);
    ASSERT_EQ(board.leaders.size(), scores.size());
    for (size_t i = 0; i < scores.size(); ++i) {
        // Counts the scores strictly above this one: 49, 49, 47 must get the ranks 1, 1, 3.
        int64_t ahead =
            std::count_if(scores.begin(), scores.end(), [&](int64_t s) { return s > scores[i]; });
        EXPECT_EQ(board.leaders[i].score, scores[i]) << i;
        EXPECT_EQ(board.leaders[i].ranking, ahead + 1) << i;
    }
    for (const auto& players : best) {
        for (const auto& [user, score] : players) {
            // With one leader asked for, nearly all of these ranks lie beyond the list. They are
            // read through the first store, after the full board came from the second, so both
            // must agree with the same computation.
            ASSERT_EQ(stores[0]->readBoard(321, user, 1, board), R::OK);
            ASSERT_TRUE(board.mine.has_value());
            // The value is copied into a capture of its own because C++17 does not allow a lambda
            // to capture a structured binding directly.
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
        // Puts the suffix at the end of the database name, before the parameters: ".../t5?x"
        // becomes ".../t5_missing?x". The server is therefore reachable and only the database is
        // absent. The address must contain a question mark, or the second substr throws.
        address = mAddress.substr(0, mAddress.find('?')) + "_missing" +
                  mAddress.substr(mAddress.find('?'));
    }
    EXPECT_FALSE(store.open(address, error));
    // The error must name the address in the form describe gives, which hides a password.
    EXPECT_NE(error.find(Store::describe(address)), std::string::npos) << error;
    // After a failed open the store must still answer calls, with FAILED.
    EXPECT_EQ(store.findUser("x"), R::FAILED);
}

// The generator makes the parameter itself the suffix of the test name, so the backend can be seen
// and filtered in the test list.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST(SqliteStoreFile, AFileFromBeforeVerifiedScoresKeepsItsEntriesAsUnverified) {
    std::string dir = makeTempDir("dp-store-old");
    std::string path = dir + "/old.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Builds the older layout by hand: scores has no column for verified, and the entry carries
    // sequence number 9. Opening the store has to bring this table up to date without losing the
    // row.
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
    // Closed before the store opens the same file, so the two connections do not overlap.
    sqlite3_close(db);
    Store store;
    std::string error;
    ASSERT_TRUE(store.open(path, error)) << error;
    Store::Board board;
    ASSERT_EQ(store.readBoard(311, "old", 5, board), R::OK);
    ASSERT_TRUE(board.mine.has_value());
    EXPECT_EQ(board.mine->score, 1234);
    EXPECT_FALSE(board.mine->verified);
    // The old users table must accept new rows as well, and the next registration needs this
    // player to exist.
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
    // The scheme counts only at the very start; further along it is just part of a file path.
    EXPECT_FALSE(Store::isPostgresAddress("/var/lib/game/postgresql://x"));
    EXPECT_EQ(Store::describe("postgresql://game:s3cret@db/game"), "postgresql://game:***@db/game");
    // Without a password there is nothing to hide, and the user name stays readable.
    EXPECT_EQ(Store::describe("postgresql://game@db/game"), "postgresql://game@db/game");
}

}  // namespace

// Registrations from many threads at once, with some for players the file does not know, which
// fail; on the SQLite store, whose writer takes the registrations waiting for it together.
class SqliteBatches : public ::testing::Test {
  protected:
    static constexpr int THREADS = 16;
    static constexpr int ROUNDS = 150;
    static constexpr int PLAYERS = 4;  // per thread
    static constexpr int BOARDS = 3;

    void SetUp() override {
        mDir = makeTempDir("dp-store-batch");
        mPath = mDir + "/batch.sqlite";
    }
    void TearDown() override { std::filesystem::remove_all(mDir); }

    // The letter between the two numbers keeps names distinct: thread 1 with player 12 gives
    // t1p12, thread 11 with player 2 gives t11p2.
    static std::string player(int thread, int p) {
        std::string user = "t";
        user += std::to_string(thread);
        user += 'p';
        user += std::to_string(p);
        return user;
    }

    // The start value of -1 lies below every score drawn, so a first unverified registration of 0
    // still counts as an improvement.
    struct Best {
        bool verified = false;
        int64_t score = -1;
    };
    // Each (board, player)'s best as the calls' results give it, and the calls answered wrongly.
    struct Outcome {
        std::map<std::pair<int, std::string>, Best> best;
        int wrong = 0;
    };

    // Every `unknownEvery`th call of a thread (0: none) is for a player that does not exist.
    Outcome registerAtOnce(SqliteStore& store, int unknownEvery) {
        // All players are created before any thread starts, so a registration can fail for want of
        // a player only where the test intends it.
        for (int t = 0; t < THREADS; ++t) {
            for (int p = 0; p < PLAYERS; ++p) {
                // Appended, not "n" + string: GCC 12 at -O3 reports a false
                // -Wstringop-overflow on the sum (GCC bug 105329).
                std::string nickname = "n";
                nickname += player(t, p);
                EXPECT_EQ(store.createUser(player(t, p), nickname), R::OK);
            }
        }
        // Sized in advance, so the reference each thread takes to its own element stays valid and
        // no lock is needed.
        std::vector<Outcome> outcomes(THREADS);
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t) {
            threads.emplace_back([&, t] {
                Outcome& mine = outcomes[static_cast<size_t>(t)];
                std::mt19937 random(static_cast<unsigned>(t) * 31 + 5);
                for (int r = 0; r < ROUNDS; ++r) {
                    int board = 400 + static_cast<int>(random() % BOARDS);
                    // With 5, the rounds 4, 9, 14 up to 149 are for an unknown player: 30 calls
                    // per thread, 480 in all. With 0 the first operand is false, which also avoids
                    // a division by zero.
                    bool unknown = unknownEvery && r % unknownEvery == unknownEvery - 1;
                    std::string user = unknown ? "ghost" + std::to_string(t)
                                               : player(t, static_cast<int>(random() % PLAYERS));
                    int64_t score = random() % 40;  // many ties
                    bool verified = random() % 4 == 0;
                    R result = store.submitScore(board, user, score, verified);
                    // The failure is the right answer here, and the call must leave no trace in
                    // the expected boards.
                    if (unknown) {
                        mine.wrong += result != R::FAILED;
                        continue;
                    }
                    if (result != R::OK) {
                        ++mine.wrong;
                        continue;
                    }
                    Best& kept = mine.best[{board, user}];
                    // Compares verified first and the score second. An unverified 39 gives way to
                    // a verified 5, and after that an unverified 30 changes nothing.
                    if (verified > kept.verified ||
                        (verified == kept.verified && score > kept.score)) {
                        kept = Best{verified, score};
                    }
                    // The reply's own entry shows at least this registration's effect.
                    Store::Board now;
                    // Asks for no leaders, only the own entry. Equality can be demanded because no
                    // other thread registers for this player.
                    if (store.readBoard(board, user, 0, false, now) != R::OK || !now.mine ||
                        now.mine->verified != kept.verified || now.mine->score != kept.score) {
                        ++mine.wrong;
                    }
                }
            });
        }
        for (auto& thread : threads) thread.join();
        Outcome all;
        for (Outcome& o : outcomes) {
            all.wrong += o.wrong;
            // merge leaves behind keys that are already present, but there are none: the player
            // names contain the thread number, so the maps have no key in common.
            all.best.merge(o.best);
        }
        return all;
    }

    // Every board holds exactly the best entries, ranked as a serial computation ranks them, and
    // the file read anew gives the same boards in the same order.
    void expectSerialBoards(SqliteStore& store, const Outcome& outcome) {
        for (int board = 400; board < 400 + BOARDS; ++board) {
            std::vector<Best> expected;
            for (const auto& [key, best] : outcome.best) {
                if (key.first == board) expected.push_back(best);
            }
            Store::Board held;
            ASSERT_EQ(store.readBoard(board, "", 1000, false, held), R::OK);
            // Equal sizes, together with each leader being found in the expected map below, rule
            // out missing entries as well as extra ones.
            ASSERT_EQ(held.leaders.size(), expected.size()) << board;
            for (const Store::Entry& entry : held.leaders) {
                auto found = outcome.best.find({board, entry.userId});
                ASSERT_NE(found, outcome.best.end()) << entry.userId;
                EXPECT_EQ(entry.verified, found->second.verified) << entry.userId;
                EXPECT_EQ(entry.score, found->second.score) << entry.userId;
                EXPECT_EQ(entry.nickname, "n" + entry.userId);
                // Recomputes the rank from the expected entries alone, using the same order as
                // registerAtOnce: verified before unverified, then the higher score.
                auto ahead = std::count_if(expected.begin(), expected.end(), [&](const Best& b) {
                    return b.verified > entry.verified ||
                           (b.verified == entry.verified && b.score > entry.score);
                });
                EXPECT_EQ(entry.ranking, ahead + 1) << entry.userId;
            }
            // Opened on the same file while the first store is still in use, so its boards are
            // built from what is on disk and not from anything the first one holds in memory.
            SqliteStore again;
            std::string error;
            ASSERT_TRUE(again.open(mPath, error)) << error;
            Store::Board reread;
            ASSERT_EQ(again.readBoard(board, "", 1000, false, reread), R::OK);
            ASSERT_EQ(reread.leaders.size(), held.leaders.size());
            for (size_t i = 0; i < held.leaders.size(); ++i) {
                // Ranks alone would not reveal a changed order among ties, so the players are
                // compared position by position too.
                EXPECT_EQ(reread.leaders[i].userId, held.leaders[i].userId) << board << " " << i;
                EXPECT_EQ(reread.leaders[i].ranking, held.leaders[i].ranking);
            }
        }
    }

    std::string mDir;
    std::string mPath;
};

TEST_F(SqliteBatches, RegistrationsWrittenTogetherRankAsWrittenOneByOne) {
    SqliteStore store;
    std::string error;
    ASSERT_TRUE(store.open(mPath, error)) << error;
    Outcome outcome = registerAtOnce(store, 0);
    EXPECT_EQ(outcome.wrong, 0);
    // Otherwise nothing was written together and this shows nothing.
    EXPECT_GT(store.largestBatch(), 1);
    expectSerialBoards(store, outcome);
}

TEST_F(SqliteBatches, AFailingBatchIsWrittenAgainOneByOneLosingNothing) {
    SqliteStore store;
    std::string error;
    ASSERT_TRUE(store.open(mPath, error)) << error;
    ::testing::internal::CaptureStderr();
    // Capturing starts before the threads do, because the message looked for below is written
    // while they register. Every fifth call is for an unknown player, which makes a joint write
    // containing it fail.
    Outcome outcome = registerAtOnce(store, 5);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(outcome.wrong, 0);
    // Without this message no joint write failed, and the test would pass without having exercised
    // the fallback.
    EXPECT_NE(log.find("written one by one after submit scores together"), std::string::npos)
        << "no batch failed";
    // Valid registrations that shared a batch with a failing one must all be on the boards, each
    // counted as if written alone.
    expectSerialBoards(store, outcome);
}
