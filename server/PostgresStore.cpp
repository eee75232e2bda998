// PostgreSQL backend of the reference server's store.
#include "server/PostgresStore.h"

#include <ctime>
#include <pqxx/pqxx>

namespace {

// The advisory lock makes server processes that start together create the schema one after
// another, because IF NOT EXISTS alone can still collide between sessions. It is held until the
// transaction ends. The index follows the order of the leaders' query: verified entries first,
// then higher scores, then the lower seq.
const char* POSTGRES_SCHEMA = R"sql(
SELECT pg_advisory_xact_lock(72530001);
CREATE TABLE IF NOT EXISTS users (
    user_id TEXT PRIMARY KEY,
    nickname TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS game_data (
    user_id TEXT NOT NULL REFERENCES users(user_id),
    game_key INTEGER NOT NULL,
    data TEXT NOT NULL,
    app_version TEXT NOT NULL,
    updated_at BIGINT NOT NULL,
    PRIMARY KEY (user_id, game_key)
);
CREATE TABLE IF NOT EXISTS scores (
    board INTEGER NOT NULL,
    user_id TEXT NOT NULL REFERENCES users(user_id),
    score BIGINT NOT NULL,
    verified INTEGER NOT NULL DEFAULT 0,
    seq BIGINT NOT NULL,
    PRIMARY KEY (board, user_id)
);
CREATE SEQUENCE IF NOT EXISTS score_seq;
CREATE INDEX IF NOT EXISTS scores_by_standing ON scores (board, verified DESC, score DESC, seq);
)sql";

struct Prepared {
    const char* name;
    const char* sql;
};

// The "submit" upsert replaces an entry when the new one is verified and the old is not, or when
// both have the same standing and the new score is strictly higher. Over a stored unverified 500,
// a verified 300 wins; an unverified 900 sent afterwards changes nothing. A refused or equal score
// keeps the old seq, so the earlier of two equal scores stays ahead. Refused submissions may still
// use up sequence numbers, so seq gives an order, not a count.
const Prepared STATEMENTS[] = {
    {"insert_user", "INSERT INTO users (user_id, nickname, created_at) VALUES ($1, $2, $3)"},
    {"find_user", "SELECT nickname FROM users WHERE user_id = $1"},
    {"load_data", "SELECT data FROM game_data WHERE user_id = $1 AND game_key = $2"},
    {"store_data",
     "INSERT INTO game_data (user_id, game_key, data, app_version, updated_at) "
     "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (user_id, game_key) DO UPDATE SET "
     "data = EXCLUDED.data, app_version = EXCLUDED.app_version, updated_at = EXCLUDED.updated_at"},
    {"submit",
     "INSERT INTO scores (board, user_id, score, verified, seq) "
     "VALUES ($1, $2, $3, $4, nextval('score_seq')) "
     "ON CONFLICT (board, user_id) DO UPDATE SET score = EXCLUDED.score, "
     "verified = EXCLUDED.verified, seq = EXCLUDED.seq "
     "WHERE EXCLUDED.verified > scores.verified OR "
     "(EXCLUDED.verified = scores.verified AND EXCLUDED.score > scores.score)"},
    // The own entry with the count of entries ahead of it (part 0), then the leaders (part 1).
    {"board",
     "SELECT * FROM ("
     " SELECT 0 AS part, s.user_id, s.score, s.verified, u.nickname, s.seq,"
     "  (SELECT COUNT(*) FROM scores t WHERE t.board = $1 AND (t.verified > s.verified OR"
     "   (t.verified = s.verified AND t.score > s.score))) AS ahead"
     " FROM scores s JOIN users u ON u.user_id = s.user_id"
     " WHERE s.board = $1 AND s.user_id = $2 AND s.verified >= $4"
     " UNION ALL (SELECT 1, s.user_id, s.score, s.verified, u.nickname, s.seq, 0"
     "  FROM scores s JOIN users u ON u.user_id = s.user_id"
     "  WHERE s.board = $1 AND s.verified >= $4"
     "  ORDER BY s.verified DESC, s.score DESC, s.seq ASC LIMIT $3)"
     ") x ORDER BY part, verified DESC, score DESC, seq ASC"},
};

}  // namespace

struct PostgresStore::Connection {
    explicit Connection(const std::string& address) : c(address) {}
    pqxx::connection c;
};

// A connection lent to one call; a broken one is dropped instead of going back to the pool.
class PostgresStore::Lease {
  public:
    // Takes the most recently returned connection, or opens a new one when none is idle. The lock
    // is released before connecting, so a slow connect does not hold up other calls. Nothing here
    // caps the number of connections: it follows how many calls run at once. If connecting fails,
    // the reason is recorded and the lease tests false.
    explicit Lease(PostgresStore& store) : mStore(store) {
        {
            std::lock_guard<std::mutex> lock(store.mPoolMutex);
            if (!store.mIdle.empty()) {
                mConnection = std::move(store.mIdle.back());
                store.mIdle.pop_back();
            }
        }
        if (!mConnection) {
            std::string error;
            mConnection = store.connect(error);
            if (!mConnection) store.fail(error);
        }
    }
    // A connection goes back only while it is still open; otherwise the unique_ptr frees it, and a
    // later call that finds the pool empty opens a fresh one.
    ~Lease() {
        if (!mConnection || !mConnection->c.is_open()) return;
        std::lock_guard<std::mutex> lock(mStore.mPoolMutex);
        mStore.mIdle.push_back(std::move(mConnection));
    }
    pqxx::connection& operator*() const { return mConnection->c; }
    explicit operator bool() const { return mConnection != nullptr; }
    void drop() { mConnection.reset(); }

  private:
    PostgresStore& mStore;
    std::unique_ptr<Connection> mConnection;
};

PostgresStore::PostgresStore() = default;
PostgresStore::~PostgresStore() = default;

std::unique_ptr<PostgresStore::Connection> PostgresStore::connect(std::string& error) {
    try {
        auto c = std::make_unique<Connection>(mAddress);
        // Prepared statements belong to a single database session, so each new connection needs
        // its own set.
        for (const Prepared& p : STATEMENTS) c->c.prepare(p.name, p.sql);
        return c;
    } catch (const std::exception& e) {
        error = Store::describe(mAddress) + ": " + e.what();
        return nullptr;
    }
}

bool PostgresStore::open(const std::string& address, std::string& error) {
    mAddress = address;
    auto c = connect(error);
    if (!c) return false;
    try {
        pqxx::work schema(c->c);
        schema.exec(POSTGRES_SCHEMA);
        schema.commit();
    } catch (const std::exception& e) {
        error = Store::describe(address) + ": " + e.what();
        return false;
    }
    // The pool is touched here without its lock, so open() must have returned before other threads
    // use the store.
    mIdle.push_back(std::move(c));
    return true;
}

std::string PostgresStore::lastError() const {
    std::lock_guard<std::mutex> lock(mErrorMutex);
    return mLastError;
}

// One message is shared by all calls, so a later failure overwrites an earlier one. Returning
// FAILED lets callers record and return in one step.
Store::Result PostgresStore::fail(const std::string& what) {
    std::lock_guard<std::mutex> lock(mErrorMutex);
    mLastError = what;
    return Store::Result::FAILED;
}

// The shared path of the store's operations: borrow a connection, run the body, and turn
// exceptions into FAILED with `what` in front of the message. The lease is declared outside the
// try block, so it outlives the transaction and is still there for the handlers.
template <typename Body>
Store::Result PostgresStore::call(const char* what, Body body) {
    Lease lease(*this);
    if (!lease) return Store::Result::FAILED;
    try {
        // A nontransaction commits each statement by itself, which suffices because each body runs
        // a single statement. A body with several would not be atomic.
        pqxx::nontransaction tx(*lease);
        return body(tx);
    } catch (const pqxx::broken_connection& e) {
        lease.drop();
        return fail(std::string(what) + ": " + e.what());
    } catch (const std::exception& e) {
        return fail(std::string(what) + ": " + e.what());
    }
}

Store::Result PostgresStore::createUser(const std::string& userId, const std::string& nickname) {
    return call("create user", [&](pqxx::nontransaction& tx) {
        // An id that is already taken violates the primary key; the exception makes call() return
        // FAILED, and the existing user is left as it was.
        tx.exec_prepared("insert_user", userId, nickname, static_cast<int64_t>(std::time(nullptr)));
        return Store::Result::OK;
    });
}

Store::Result PostgresStore::findUser(const std::string& userId, std::string* nickname) {
    return call("find user", [&](pqxx::nontransaction& tx) {
        pqxx::result r = tx.exec_prepared("find_user", userId);
        if (r.empty()) return Store::Result::NOT_FOUND;
        // A caller that only asks whether the user exists may pass null.
        if (nickname) *nickname = r[0][0].as<std::string>();
        return Store::Result::OK;
    });
}

Store::Result PostgresStore::loadGameData(const std::string& userId, int gameKey,
                                          std::string& data) {
    return call("load game data", [&](pqxx::nontransaction& tx) {
        pqxx::result r = tx.exec_prepared("load_data", userId, gameKey);
        if (r.empty()) return Store::Result::NOT_FOUND;
        data = r[0][0].as<std::string>();
        return Store::Result::OK;
    });
}

Store::Result PostgresStore::storeGameData(const std::string& userId, int gameKey,
                                           const std::string& data, const std::string& appVersion) {
    return call("store game data", [&](pqxx::nontransaction& tx) {
        // A second store under the same key overwrites the first. An unknown user violates the
        // foreign key, so the result is FAILED, not NOT_FOUND.
        tx.exec_prepared("store_data", userId, gameKey, data, appVersion,
                         static_cast<int64_t>(std::time(nullptr)));
        return Store::Result::OK;
    });
}

Store::Result PostgresStore::submitScore(int board, const std::string& userId, int64_t score,
                                         bool verified) {
    return call("submit score", [&](pqxx::nontransaction& tx) {
        // A score that does not beat the stored one updates no row and still gives OK, so OK does
        // not mean that the board changed.
        tx.exec_prepared("submit", board, userId, score, verified ? 1 : 0);
        return Store::Result::OK;
    });
}

Store::Result PostgresStore::readBoard(int board, const std::string& userId, int leaders,
                                       bool onlyVerified, Store::Board& out) {
    return call("read board", [&](pqxx::nontransaction& tx) {
        // The last parameter is the lowest verified value admitted: 0 takes every entry, 1 the
        // verified ones. The user's own entry comes as part 0 even when it is also among the
        // leaders. With no such entry, out.mine is left untouched; leaders are appended without
        // emptying the list first.
        pqxx::result r = tx.exec_prepared("board", board, userId, leaders, onlyVerified ? 1 : 0);
        for (const pqxx::row& row : r) {
            Store::Entry entry;
            entry.userId = row[1].as<std::string>();
            entry.score = row[2].as<int64_t>();
            entry.verified = row[3].as<int>() != 0;
            entry.nickname = row[4].as<std::string>();
            if (row[0].as<int>() == 0) {
                // With two entries ahead the ranking is 3. The count ignores seq, so entries with
                // equal score and standing share a ranking.
                entry.ranking = static_cast<int>(row[6].as<int64_t>()) + 1;
                out.mine = std::move(entry);
            } else {
                out.leaders.push_back(std::move(entry));
            }
        }
        // The loop sets no ranking on the leaders; it hands them over in the query's order.
        Store::rankLeaders(out.leaders);
        return Store::Result::OK;
    });
}
