// SQLite storage of the reference server.
#include "server/Store.h"

#include <sqlite3.h>

#include <ctime>

namespace {
// Resets a statement whatever way the caller leaves.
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
    std::string column(int index) const {
        const unsigned char* p = sqlite3_column_text(s, index);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<size_t>(sqlite3_column_bytes(s, index)))
                 : std::string();
    }
};

const char* SCHEMA = R"sql(
PRAGMA journal_mode=WAL;
PRAGMA synchronous=NORMAL;
PRAGMA foreign_keys=ON;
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
CREATE INDEX IF NOT EXISTS scores_by_rank ON scores (board, score DESC, seq);
)sql";
}  // namespace

Store::~Store() {
    close();
}

Store::Result Store::fail(const char* what) {
    mLastError = std::string(what) + ": " + (mDb ? sqlite3_errmsg(mDb) : "no database");
    return Result::FAILED;
}

sqlite3_stmt* Store::prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(mDb, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK) {
        return nullptr;
    }
    mStatements.push_back(statement);
    return statement;
}

bool Store::open(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (sqlite3_open_v2(path.c_str(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        error = path + ": " + (mDb ? sqlite3_errmsg(mDb) : "cannot open");
        sqlite3_close(mDb);
        mDb = nullptr;
        return false;
    }
    sqlite3_busy_timeout(mDb, 5000);
    char* message = nullptr;
    if (sqlite3_exec(mDb, SCHEMA, nullptr, nullptr, &message) != SQLITE_OK) {
        error = path + ": " + (message ? message : "schema failed");
        sqlite3_free(message);
        return false;
    }
    mInsertUser = prepare("INSERT INTO users (user_id, nickname, created_at) VALUES (?, ?, ?)");
    mFindUser = prepare("SELECT nickname FROM users WHERE user_id = ?");
    mLoadData = prepare("SELECT data FROM game_data WHERE user_id = ? AND game_key = ?");
    mStoreData = prepare(
        "INSERT INTO game_data (user_id, game_key, data, app_version, updated_at) "
        "VALUES (?, ?, ?, ?, ?) ON CONFLICT (user_id, game_key) DO UPDATE SET "
        "data = excluded.data, app_version = excluded.app_version, "
        "updated_at = excluded.updated_at");
    mSubmit = prepare(
        "INSERT INTO scores (board, user_id, score, seq) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (board, user_id) DO UPDATE SET score = excluded.score, seq = excluded.seq "
        "WHERE excluded.score > scores.score");
    mMyEntry = prepare(
        "SELECT s.score, u.nickname FROM scores s JOIN users u ON u.user_id = s.user_id "
        "WHERE s.board = ? AND s.user_id = ?");
    mHigherCount = prepare("SELECT COUNT(*) FROM scores WHERE board = ? AND score > ?");
    mLeaders = prepare(
        "SELECT s.user_id, s.score, u.nickname FROM scores s JOIN users u ON u.user_id = "
        "s.user_id WHERE s.board = ? ORDER BY s.score DESC, s.seq ASC LIMIT ?");
    sqlite3_stmt* maxSeq = prepare("SELECT COALESCE(MAX(seq), 0) FROM scores");
    for (sqlite3_stmt* s : mStatements) {
        if (!s) {
            error = path + ": " + sqlite3_errmsg(mDb);
            return false;
        }
    }
    if (!maxSeq || sqlite3_step(maxSeq) != SQLITE_ROW) {
        error = path + ": " + sqlite3_errmsg(mDb);
        return false;
    }
    mSequence = sqlite3_column_int64(maxSeq, 0);
    sqlite3_reset(maxSeq);
    return true;
}

void Store::close() {
    std::lock_guard<std::mutex> lock(mMutex);
    for (sqlite3_stmt* s : mStatements) sqlite3_finalize(s);
    mStatements.clear();
    if (mDb) sqlite3_close(mDb);
    mDb = nullptr;
}

Store::Result Store::createUser(const std::string& userId, const std::string& nickname) {
    std::lock_guard<std::mutex> lock(mMutex);
    Statement s(mInsertUser);
    s.text(1, userId);
    s.text(2, nickname);
    s.integer(3, static_cast<int64_t>(std::time(nullptr)));
    return sqlite3_step(s.s) == SQLITE_DONE ? Result::OK : fail("create user");
}

Store::Result Store::findUser(const std::string& userId, std::string* nickname) {
    std::lock_guard<std::mutex> lock(mMutex);
    Statement s(mFindUser);
    s.text(1, userId);
    int rc = sqlite3_step(s.s);
    if (rc == SQLITE_ROW) {
        if (nickname) *nickname = s.column(0);
        return Result::OK;
    }
    return rc == SQLITE_DONE ? Result::NOT_FOUND : fail("find user");
}

Store::Result Store::loadGameData(const std::string& userId, int gameKey, std::string& data) {
    std::lock_guard<std::mutex> lock(mMutex);
    Statement s(mLoadData);
    s.text(1, userId);
    s.integer(2, gameKey);
    int rc = sqlite3_step(s.s);
    if (rc == SQLITE_ROW) {
        data = s.column(0);
        return Result::OK;
    }
    return rc == SQLITE_DONE ? Result::NOT_FOUND : fail("load game data");
}

Store::Result Store::storeGameData(const std::string& userId, int gameKey, const std::string& data,
                                   const std::string& appVersion) {
    std::lock_guard<std::mutex> lock(mMutex);
    Statement s(mStoreData);
    s.text(1, userId);
    s.integer(2, gameKey);
    s.text(3, data);
    s.text(4, appVersion);
    s.integer(5, static_cast<int64_t>(std::time(nullptr)));
    return sqlite3_step(s.s) == SQLITE_DONE ? Result::OK : fail("store game data");
}

Store::Result Store::submitScore(int board, const std::string& userId, int64_t score, int leaders,
                                 Board& out) {
    std::lock_guard<std::mutex> lock(mMutex);
    {
        Statement s(mSubmit);
        s.integer(1, board);
        s.text(2, userId);
        s.integer(3, score);
        s.integer(4, mSequence + 1);
        if (sqlite3_step(s.s) != SQLITE_DONE) return fail("submit score");
        if (sqlite3_changes(mDb) > 0) ++mSequence;
    }
    return readBoardLocked(board, userId, leaders, out);
}

Store::Result Store::readBoard(int board, const std::string& userId, int leaders, Board& out) {
    std::lock_guard<std::mutex> lock(mMutex);
    return readBoardLocked(board, userId, leaders, out);
}

Store::Result Store::readBoardLocked(int board, const std::string& userId, int leaders,
                                     Board& out) {
    out = Board();
    if (!userId.empty()) {
        Statement mine(mMyEntry);
        mine.integer(1, board);
        mine.text(2, userId);
        int rc = sqlite3_step(mine.s);
        if (rc == SQLITE_ROW) {
            Entry entry;
            entry.userId = userId;
            entry.score = sqlite3_column_int64(mine.s, 0);
            entry.nickname = mine.column(1);
            Statement higher(mHigherCount);
            higher.integer(1, board);
            higher.integer(2, entry.score);
            if (sqlite3_step(higher.s) != SQLITE_ROW) return fail("rank");
            entry.ranking = static_cast<int>(sqlite3_column_int64(higher.s, 0)) + 1;
            out.mine = std::move(entry);
        } else if (rc != SQLITE_DONE) {
            return fail("own entry");
        }
    }
    Statement top(mLeaders);
    top.integer(1, board);
    top.integer(2, leaders);
    int rc;
    while ((rc = sqlite3_step(top.s)) == SQLITE_ROW) {
        Entry entry;
        entry.userId = top.column(0);
        entry.score = sqlite3_column_int64(top.s, 1);
        entry.nickname = top.column(2);
        // Every higher score is already in the list, so a rank is the place of the first entry
        // with the same score.
        if (!out.leaders.empty() && out.leaders.back().score == entry.score) {
            entry.ranking = out.leaders.back().ranking;
        } else {
            entry.ranking = static_cast<int>(out.leaders.size()) + 1;
        }
        out.leaders.push_back(std::move(entry));
    }
    return rc == SQLITE_DONE ? Result::OK : fail("leaders");
}
