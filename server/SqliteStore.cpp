// SQLite backend of the reference server's store.
#include "server/SqliteStore.h"

#include <sqlite3.h>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <thread>

namespace {

// Waits on a lock another connection of this process holds (the writer's, during a checkpoint's
// restart of the log) in short steps for up to five seconds. SQLite's own timeout handler sleeps a
// millisecond and more per try, which shows as latency under load where the lock is held for
// microseconds.
int shortWaits(void*, int attempt) {
    constexpr int LIMIT_US = 5'000'000;
    int step = std::min(50 * (attempt + 1), 1000);
    // The sum of the steps so far, in microseconds, bounds the wait.
    long waited = attempt < 20 ? 25L * attempt * (attempt + 1) : 10'500L + 1000L * (attempt - 20);
    if (waited >= LIMIT_US) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(step));
    return 1;
}

const char* BOARD_SCHEMA = R"sql(
PRAGMA journal_mode=WAL;
CREATE TABLE IF NOT EXISTS users (
    user_id TEXT PRIMARY KEY,
    nickname TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS game_data (
    user_id TEXT NOT NULL REFERENCES users(user_id),
    game_key INTEGER NOT NULL,
    data TEXT NOT NULL,
    app_version TEXT NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, game_key)
);
CREATE TABLE IF NOT EXISTS scores (
    board INTEGER NOT NULL,
    user_id TEXT NOT NULL REFERENCES users(user_id),
    score INTEGER NOT NULL,
    seq INTEGER NOT NULL,
    PRIMARY KEY (board, user_id)
);
)sql";

// Files from before verified scores get the column; every entry in them is unverified.
const char* ADD_VERIFIED = "ALTER TABLE scores ADD COLUMN verified INTEGER NOT NULL DEFAULT 0";
const char* INDEXES = R"sql(
DROP INDEX IF EXISTS scores_by_rank;
CREATE INDEX IF NOT EXISTS scores_by_standing ON scores (board, verified DESC, score DESC, seq);
)sql";

enum Query {
    INSERT_USER,
    FIND_USER,
    LOAD_DATA,
    STORE_DATA,
    SUBMIT,
    BOARD_ENTRIES,
    ENTRY,
    BEGIN,
    COMMIT,
    ROLLBACK,
    QUERY_COUNT
};

const char* const SQL[QUERY_COUNT] = {
    "INSERT INTO users (user_id, nickname, created_at) VALUES (?1, ?2, ?3)",
    "SELECT nickname FROM users WHERE user_id = ?1",
    "SELECT data FROM game_data WHERE user_id = ?1 AND game_key = ?2",
    "INSERT INTO game_data (user_id, game_key, data, app_version, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (user_id, game_key) DO UPDATE SET "
    "data = excluded.data, app_version = excluded.app_version, updated_at = excluded.updated_at",
    "INSERT INTO scores (board, user_id, score, verified, seq) VALUES (?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT (board, user_id) DO UPDATE SET score = excluded.score, "
    "verified = excluded.verified, seq = excluded.seq "
    "WHERE excluded.verified > scores.verified OR "
    "(excluded.verified = scores.verified AND excluded.score > scores.score)",
    // Every entry of a board, for its standings in memory.
    "SELECT s.user_id, s.score, s.verified, s.seq, u.nickname FROM scores s"
    " JOIN users u ON u.user_id = s.user_id WHERE s.board = ?1",
    // One entry as it stands after a write.
    "SELECT s.score, s.verified, s.seq, u.nickname FROM scores s"
    " JOIN users u ON u.user_id = s.user_id WHERE s.board = ?1 AND s.user_id = ?2",
    // Several registrations at once: the write lock taken at the start, so the commit never
    // waits for it.
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
};

// Binds and steps one prepared statement, and resets it whatever way the caller leaves.
struct Statement {
    sqlite3_stmt* s;
    explicit Statement(sqlite3_stmt* statement) : s(statement) {}
    ~Statement() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    void text(int index, const std::string& value) {
        sqlite3_bind_text(s, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    void integer(int index, int64_t value) { sqlite3_bind_int64(s, index, value); }
    int step() { return sqlite3_step(s); }
    int64_t integerAt(int index) const { return sqlite3_column_int64(s, index); }
    std::string textAt(int index) const {
        const unsigned char* p = sqlite3_column_text(s, index);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<size_t>(sqlite3_column_bytes(s, index)))
                 : std::string();
    }
};

}  // namespace

struct SqliteStore::Standings {
    // Board order: verified entries first, then the higher score, then the entry reached first.
    struct Key {
        int verified = 0;
        int64_t score = 0;
        int64_t seq = 0;
    };
    struct KeyOrder {
        bool operator()(const Key& a, const Key& b) const {
            if (a.verified != b.verified) return a.verified > b.verified;
            if (a.score != b.score) return a.score > b.score;
            return a.seq < b.seq;
        }
    };
    struct Holder {
        std::string userId;
        std::string nickname;
    };
    // An ordered tree that also counts the keys before any key, in logarithmic time.
    using Order = __gnu_pbds::tree<Key, Holder, KeyOrder, __gnu_pbds::rb_tree_tag,
                                   __gnu_pbds::tree_order_statistics_node_update>;

    std::shared_mutex mutex;
    bool loaded = false;
    Order order;
    std::unordered_map<std::string, Key> byUser;

    void put(const std::string& userId, const std::string& nickname, Key key) {
        auto found = byUser.find(userId);
        if (found != byUser.end()) {
            order.erase(found->second);
            found->second = key;
        } else {
            byUser.emplace(userId, key);
        }
        order.insert({key, Holder{userId, nickname}});
    }

    static Store::Entry entry(const Key& key, const Holder& holder) {
        Store::Entry e;
        e.userId = holder.userId;
        e.nickname = holder.nickname;
        e.score = key.score;
        e.verified = key.verified != 0;
        return e;
    }
};

struct SqliteStore::Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* statements[QUERY_COUNT] = {};

    ~Connection() {
        for (sqlite3_stmt* s : statements) sqlite3_finalize(s);
        if (db) sqlite3_close(db);
    }
    sqlite3_stmt* operator[](Query q) const { return statements[q]; }
};

class SqliteStore::Lease {
  public:
    explicit Lease(SqliteStore& store) : mStore(store) {
        {
            std::lock_guard<std::mutex> lock(store.mPoolMutex);
            if (!store.mIdleReaders.empty()) {
                mConnection = std::move(store.mIdleReaders.back());
                store.mIdleReaders.pop_back();
            }
        }
        if (!mConnection) {
            std::string error;
            mConnection = store.connect(error);
            if (!mConnection) {
                std::lock_guard<std::mutex> lock(store.mErrorMutex);
                store.mLastError = error;
            }
        }
    }
    ~Lease() {
        if (!mConnection) return;
        std::lock_guard<std::mutex> lock(mStore.mPoolMutex);
        mStore.mIdleReaders.push_back(std::move(mConnection));
    }
    Connection* operator->() const { return mConnection.get(); }
    Connection& operator*() const { return *mConnection; }
    explicit operator bool() const { return mConnection != nullptr; }

  private:
    SqliteStore& mStore;
    std::unique_ptr<Connection> mConnection;
};

SqliteStore::SqliteStore() = default;
SqliteStore::~SqliteStore() {
    {
        std::lock_guard<std::mutex> lock(mCheckpointMutex);
        mClosing = true;
    }
    mCheckpointWake.notify_all();
    if (mCheckpointer.joinable()) mCheckpointer.join();
}

void SqliteStore::checkpoints() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(mPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, 1000);
    std::unique_lock<std::mutex> lock(mCheckpointMutex);
    while (!mClosing) {
        mCheckpointWake.wait_for(lock, std::chrono::milliseconds(20));
        lock.unlock();
        int frames = 0;
        int copied = 0;
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
        // Readers that never pause would keep the log growing, and every page lookup walks it:
        // past a thousand frames, wait for a gap between reads so the next write starts it anew.
        if (frames > 1000) {
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
        }
        lock.lock();
    }
    lock.unlock();
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_close(db);
}

std::unique_ptr<SqliteStore::Connection> SqliteStore::connect(std::string& error) {
    auto c = std::make_unique<Connection>();
    if (sqlite3_open_v2(mPath.c_str(), &c->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        error = mPath + ": " + (c->db ? sqlite3_errmsg(c->db) : "cannot open");
        return nullptr;
    }
    sqlite3_busy_handler(c->db, shortWaits, nullptr);
    // Commits reach the WAL without a sync each; a power cut may lose the last ones, never the
    // file.
    // Pages are read through a mapping rather than copied in; the WAL is folded into the file by
    // a background checkpoint, never by a request.
    sqlite3_exec(c->db,
                 "PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; PRAGMA mmap_size=268435456;"
                 " PRAGMA wal_autocheckpoint=0;",
                 nullptr, nullptr, nullptr);
    for (int q = 0; q < QUERY_COUNT; ++q) {
        if (sqlite3_prepare_v3(c->db, SQL[q], -1, SQLITE_PREPARE_PERSISTENT, &c->statements[q],
                               nullptr) != SQLITE_OK) {
            error = mPath + ": " + sqlite3_errmsg(c->db);
            return nullptr;
        }
    }
    return c;
}

bool SqliteStore::open(const std::string& path, std::string& error) {
    mPath = path;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        error = path + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 5000);
    char* message = nullptr;
    bool ok = sqlite3_exec(db, BOARD_SCHEMA, nullptr, nullptr, &message) == SQLITE_OK;
    if (ok) {
        sqlite3_stmt* probe = nullptr;
        bool hasVerified = sqlite3_prepare_v2(db, "SELECT verified FROM scores LIMIT 0", -1, &probe,
                                              nullptr) == SQLITE_OK;
        sqlite3_finalize(probe);
        ok = (hasVerified ||
              sqlite3_exec(db, ADD_VERIFIED, nullptr, nullptr, &message) == SQLITE_OK) &&
             sqlite3_exec(db, INDEXES, nullptr, nullptr, &message) == SQLITE_OK;
    }
    sqlite3_stmt* maxSeq = nullptr;
    if (ok &&
        sqlite3_prepare_v2(db, "SELECT COALESCE(MAX(seq), 0) FROM scores", -1, &maxSeq, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(maxSeq) == SQLITE_ROW) {
        mSequence = sqlite3_column_int64(maxSeq, 0);
    } else if (ok) {
        ok = false;
    }
    sqlite3_finalize(maxSeq);
    if (!ok) error = path + ": " + (message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    sqlite3_close(db);
    if (!ok) return false;
    mWriter = connect(error);
    if (!mWriter) return false;
    mCheckpointer = std::thread([this] { checkpoints(); });
    return true;
}

std::string SqliteStore::lastError() const {
    std::lock_guard<std::mutex> lock(mErrorMutex);
    return mLastError;
}

Store::Result SqliteStore::fail(Connection& c, const char* what) {
    std::lock_guard<std::mutex> lock(mErrorMutex);
    mLastError = std::string(what) + ": " + sqlite3_errmsg(c.db);
    return Store::Result::FAILED;
}

Store::Result SqliteStore::createUser(const std::string& userId, const std::string& nickname) {
    std::lock_guard<std::mutex> lock(mWriteMutex);
    Statement s((*mWriter)[INSERT_USER]);
    s.text(1, userId);
    s.text(2, nickname);
    s.integer(3, static_cast<int64_t>(std::time(nullptr)));
    return s.step() == SQLITE_DONE ? Store::Result::OK : fail(*mWriter, "create user");
}

Store::Result SqliteStore::findUser(const std::string& userId, std::string* nickname) {
    Lease c(*this);
    if (!c) return Store::Result::FAILED;
    Statement s((*c)[FIND_USER]);
    s.text(1, userId);
    int rc = s.step();
    if (rc == SQLITE_ROW) {
        if (nickname) *nickname = s.textAt(0);
        return Store::Result::OK;
    }
    return rc == SQLITE_DONE ? Store::Result::NOT_FOUND : fail(*c, "find user");
}

Store::Result SqliteStore::loadGameData(const std::string& userId, int gameKey, std::string& data) {
    Lease c(*this);
    if (!c) return Store::Result::FAILED;
    Statement s((*c)[LOAD_DATA]);
    s.text(1, userId);
    s.integer(2, gameKey);
    int rc = s.step();
    if (rc == SQLITE_ROW) {
        data = s.textAt(0);
        return Store::Result::OK;
    }
    return rc == SQLITE_DONE ? Store::Result::NOT_FOUND : fail(*c, "load game data");
}

Store::Result SqliteStore::storeGameData(const std::string& userId, int gameKey,
                                         const std::string& data, const std::string& appVersion) {
    std::lock_guard<std::mutex> lock(mWriteMutex);
    Statement s((*mWriter)[STORE_DATA]);
    s.text(1, userId);
    s.integer(2, gameKey);
    s.text(3, data);
    s.text(4, appVersion);
    s.integer(5, static_cast<int64_t>(std::time(nullptr)));
    return s.step() == SQLITE_DONE ? Store::Result::OK : fail(*mWriter, "store game data");
}

struct SqliteStore::Pending {
    int board;
    const std::string& userId;
    int64_t score;
    bool verified;
    Store::Result result = Store::Result::FAILED;
    bool written = false;
};

Store::Result SqliteStore::submitScore(int board, const std::string& userId, int64_t score,
                                       bool verified) {
    Pending mine{board, userId, score, verified};
    std::unique_lock<std::mutex> lock(mQueueMutex);
    mQueue.push_back(&mine);
    while (!mine.written) {
        if (mWriting) {
            mQueueWritten.wait(lock);
            continue;
        }
        // Nobody is writing: this thread writes every registration waiting, its own among them.
        mWriting = true;
        std::vector<Pending*> batch;
        batch.swap(mQueue);
        lock.unlock();
        writeBatch(batch);
        lock.lock();
        for (Pending* p : batch) p->written = true;
        mWriting = false;
        mQueueWritten.notify_all();
    }
    return mine.result;
}

void SqliteStore::writeBatch(const std::vector<Pending*>& batch) {
    std::lock_guard<std::mutex> lock(mWriteMutex);
    if (batch.size() > 1) {
        if (writeTogether(batch)) return;
        std::fprintf(stderr, "store: %zu scores written one by one after %s\n", batch.size(),
                     lastError().c_str());
    }
    for (Pending* p : batch) p->result = submitLocked(p->board, p->userId, p->score, p->verified);
}

bool SqliteStore::writeTogether(const std::vector<Pending*>& batch) {
    // Every board read before the batch's writes, so a board first used now counts none of them
    // twice.
    for (Pending* p : batch) {
        if (!standingsLocked(p->board)) return false;
    }
    struct Written {
        Standings* standing;
        const std::string* userId;
        std::string nickname;
        Standings::Key key;
    };
    std::vector<Written> written;
    written.reserve(batch.size());
    int64_t sequence = mSequence;
    auto undo = [&] {
        fail(*mWriter, "submit scores together");
        if (!sqlite3_get_autocommit(mWriter->db)) Statement((*mWriter)[ROLLBACK]).step();
        return false;
    };
    if (Statement((*mWriter)[BEGIN]).step() != SQLITE_DONE) return undo();
    for (Pending* p : batch) {
        {
            Statement s((*mWriter)[SUBMIT]);
            s.integer(1, p->board);
            s.text(2, p->userId);
            s.integer(3, p->score);
            s.integer(4, p->verified ? 1 : 0);
            s.integer(5, sequence + 1);
            if (s.step() != SQLITE_DONE) return undo();
        }
        if (sqlite3_changes(mWriter->db) == 0) continue;
        ++sequence;
        Statement now((*mWriter)[ENTRY]);
        now.integer(1, p->board);
        now.text(2, p->userId);
        if (now.step() != SQLITE_ROW) return undo();
        written.push_back(Written{standingsLocked(p->board), &p->userId, now.textAt(3),
                                  Standings::Key{static_cast<int>(now.integerAt(1)),
                                                 now.integerAt(0), now.integerAt(2)}});
    }
    if (Statement((*mWriter)[COMMIT]).step() != SQLITE_DONE) return undo();
    mSequence = sequence;
    // In the order written, so a player written twice keeps the later entry.
    for (Written& w : written) {
        std::unique_lock<std::shared_mutex> write(w.standing->mutex);
        w.standing->put(*w.userId, w.nickname, w.key);
    }
    for (Pending* p : batch) p->result = Store::Result::OK;
    int size = static_cast<int>(batch.size());
    int largest = mLargestBatch.load(std::memory_order_relaxed);
    while (size > largest &&
           !mLargestBatch.compare_exchange_weak(largest, size, std::memory_order_relaxed)) {
    }
    return true;
}

Store::Result SqliteStore::submitLocked(int board, const std::string& userId, int64_t score,
                                        bool verified) {
    // Read before the write, so a board first used now does not count this score twice.
    Standings* standing = standingsLocked(board);
    if (!standing) return Store::Result::FAILED;
    Statement s((*mWriter)[SUBMIT]);
    s.integer(1, board);
    s.text(2, userId);
    s.integer(3, score);
    s.integer(4, verified ? 1 : 0);
    s.integer(5, mSequence + 1);
    if (s.step() != SQLITE_DONE) return fail(*mWriter, "submit score");
    if (sqlite3_changes(mWriter->db) == 0) return Store::Result::OK;
    ++mSequence;
    // The entry as the file now holds it, nickname included.
    Statement now((*mWriter)[ENTRY]);
    now.integer(1, board);
    now.text(2, userId);
    if (now.step() != SQLITE_ROW) {
        // Written but not readable back: the standings are read again when next needed.
        std::unique_lock<std::shared_mutex> write(standing->mutex);
        standing->loaded = false;
        standing->order.clear();
        standing->byUser.clear();
        return fail(*mWriter, "submit score");
    }
    Standings::Key key{static_cast<int>(now.integerAt(1)), now.integerAt(0), now.integerAt(2)};
    std::string nickname = now.textAt(3);
    std::unique_lock<std::shared_mutex> write(standing->mutex);
    standing->put(userId, nickname, key);
    return Store::Result::OK;
}

SqliteStore::Standings* SqliteStore::standings(int board) {
    Standings* standing = nullptr;
    {
        std::lock_guard<std::mutex> lock(mBoardsMutex);
        auto found = mBoards.find(board);
        if (found != mBoards.end()) standing = found->second.get();
    }
    if (standing) {
        std::shared_lock<std::shared_mutex> read(standing->mutex);
        if (standing->loaded) return standing;
    }
    std::lock_guard<std::mutex> lock(mWriteMutex);
    return standingsLocked(board);
}

SqliteStore::Standings* SqliteStore::standingsLocked(int board) {
    Standings* standing;
    {
        std::lock_guard<std::mutex> lock(mBoardsMutex);
        std::unique_ptr<Standings>& slot = mBoards[board];
        if (!slot) slot = std::make_unique<Standings>();
        standing = slot.get();
    }
    // Only this thread, holding the writer's lock, changes it.
    if (standing->loaded) return standing;
    Statement rows((*mWriter)[BOARD_ENTRIES]);
    rows.integer(1, board);
    Standings loaded;
    int rc;
    while ((rc = rows.step()) == SQLITE_ROW) {
        loaded.put(rows.textAt(0), rows.textAt(4),
                   Standings::Key{static_cast<int>(rows.integerAt(2)), rows.integerAt(1),
                                  rows.integerAt(3)});
    }
    if (rc != SQLITE_DONE) {
        fail(*mWriter, "read board");
        return nullptr;
    }
    std::unique_lock<std::shared_mutex> write(standing->mutex);
    standing->order.swap(loaded.order);
    standing->byUser.swap(loaded.byUser);
    standing->loaded = true;
    return standing;
}

Store::Result SqliteStore::readBoard(int board, const std::string& userId, int leaders,
                                     bool onlyVerified, Store::Board& out) {
    Standings* standing = standings(board);
    if (!standing) return Store::Result::FAILED;
    std::shared_lock<std::shared_mutex> read(standing->mutex);
    // Dropped after a fault in the meantime.
    if (!standing->loaded) return Store::Result::FAILED;
    const int floor = onlyVerified ? 1 : 0;
    auto mine = userId.empty() ? standing->byUser.end() : standing->byUser.find(userId);
    if (mine != standing->byUser.end() && mine->second.verified >= floor) {
        const Standings::Key& key = mine->second;
        auto it = standing->order.find(key);
        if (it != standing->order.end()) {
            out.mine = Standings::entry(key, it->second);
            // Ahead: every entry before the first one equal to it.
            out.mine->ranking = static_cast<int>(standing->order.order_of_key(
                                    Standings::Key{key.verified, key.score, INT64_MIN})) +
                                1;
        }
    }
    for (auto it = standing->order.begin();
         it != standing->order.end() && static_cast<int>(out.leaders.size()) < leaders; ++it) {
        if (it->first.verified < floor) break;
        out.leaders.push_back(Standings::entry(it->first, it->second));
    }
    Store::rankLeaders(out.leaders);
    return Store::Result::OK;
}
