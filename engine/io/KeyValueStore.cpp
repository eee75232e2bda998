// The SQLite-backed key-value store.
#include "engine/io/KeyValueStore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/PerThread.h"
#include "engine/base/StartupTrace.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {

// Kind codes kept in the database; stable, independent of Value::Type's order.
enum Kind : int { KIND_BOOL = 1, KIND_INT = 2, KIND_FLOAT = 3, KIND_DOUBLE = 4, KIND_STRING = 5 };

bool isCorruptionCode(int rc) {
    // An extended SQLite code carries its primary code in the low byte: SQLITE_CORRUPT_VTAB is
    // 267, and 267 & 0xff is 11, SQLITE_CORRUPT. This way the test works before and after extended
    // codes are switched on.
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool pathExists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as an existing name and is
    // not replaced by the rename in openLocked().
    return ::lstat(path.c_str(), &st) == 0;
}

// The column numbers follow the SELECT in loadLocked(): 0 key, 1 kind, 2 value. A kind outside the
// four numeric codes is read as text.
Value valueFromRow(sqlite3_stmt* stmt) {
    int kind = sqlite3_column_int(stmt, 1);
    switch (kind) {
        case KIND_BOOL:
            return Value(sqlite3_column_int64(stmt, 2) != 0);
        case KIND_INT:
            return Value(static_cast<int>(sqlite3_column_int64(stmt, 2)));
        case KIND_FLOAT:
            return Value(static_cast<float>(sqlite3_column_double(stmt, 2)));
        case KIND_DOUBLE:
            return Value(sqlite3_column_double(stmt, 2));
        default:
            break;
    }
    // The text is fetched before its size, because the fetch may convert the value and so change
    // the byte count. Using the size keeps strings with embedded zero bytes whole.
    const unsigned char* text = sqlite3_column_text(stmt, 2);
    int size = sqlite3_column_bytes(stmt, 2);
    return Value(
        std::string(text ? reinterpret_cast<const char*>(text) : "", static_cast<size_t>(size)));
}

}  // namespace

KeyValueStore* KeyValueStore::getInstance() {
    // One per thread (headless games side by side each have their store).
    KeyValueStore& instance = perThread<KeyValueStore>();
    return &instance;
}

KeyValueStore::KeyValueStore() = default;

KeyValueStore::~KeyValueStore() {
    std::lock_guard<std::mutex> lock(mMutex);
    closeLocked();
}

// Call this before the first get or set to use a path other than the default. A failed open also
// counts as tried, so later accesses work in memory and do not fall back to the default file.
bool KeyValueStore::open(const std::string& databasePath) {
    std::lock_guard<std::mutex> lock(mMutex);
    return openLocked(databasePath);
}

void KeyValueStore::close() {
    std::lock_guard<std::mutex> lock(mMutex);
    closeLocked();
    // Clearing this flag lets the next access open a store again. That access goes through
    // ensureOpenLocked() and so uses the default path, even if open() had named another one.
    mTriedOpen = false;
    mStatus = Status::CLOSED;
    mProblem.reset();
    mProblemNoted = false;
}

bool KeyValueStore::isOpen() const {
    std::lock_guard<std::mutex> lock(mMutex);
    // True for a read-only store as well, and false until something has opened it; getStatus()
    // tells the two kinds of open store apart.
    return mDb != nullptr;
}

std::string KeyValueStore::getPath() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPath;
}

KeyValueStore::Status KeyValueStore::getStatus() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mStatus;
}

std::optional<KeyValueStore::Problem> KeyValueStore::takeProblem() {
    std::lock_guard<std::mutex> lock(mMutex);
    // Opening here lets a caller ask at startup, before any value is read, and still learn that
    // the store failed to open.
    ensureOpenLocked();
    std::optional<Problem> problem;
    // The swap leaves the member empty, so each problem is handed out once. mProblemNoted stays
    // set, so later failures of the same open store add no second one.
    problem.swap(mProblem);
    return problem;
}

void KeyValueStore::noteProblemLocked(Status status, const std::string& reason) {
    // The status follows every failure, but the log line and the stored problem come only from the
    // first one after an open. Otherwise a full disk would repeat the message on every set.
    mStatus = status;
    if (mProblemNoted) return;
    mProblemNoted = true;
    logError("%s", reason.c_str());
    mProblem = Problem{status, reason};
}

// Every access comes through here. The callers ignore the result where they can work on the cache
// alone, which is how values live on in memory when there is no database.
bool KeyValueStore::ensureOpenLocked() {
    if (mDb) return true;
    // One failed attempt is final until close() or open(), so a missing folder or bad file does
    // not cost a new open on every get.
    if (mTriedOpen) return false;
    const std::string dir = FileUtils::getInstance()->getWritablePath();
    if (dir.empty()) {
        // FileUtils has logged which folders it tried; the player is told like any store that
        // cannot be opened.
        mTriedOpen = true;
        noteProblemLocked(Status::UNAVAILABLE,
                          "key-value store: no writable folder; values are kept in memory only");
        return false;
    }
    return openLocked(dir + "UserDefault.sqlite");
}

// Ends in one of three states: WRITABLE, READ_ONLY with the values loaded, or UNAVAILABLE with an
// empty cache. Damage leads to a fresh file, mere lack of write access does not. Returns true
// whenever values can be read from a database.
bool KeyValueStore::openLocked(const std::string& path) {
    StartupTrace::Scope timed("store");
    closeLocked();
    mTriedOpen = true;
    mPath = path;
    mStatus = Status::CLOSED;
    mProblem.reset();
    mProblemNoted = false;
    std::string error;
    bool corrupt = false;
    struct stat st;
    // Must be taken before the open below, which creates a missing file. Later it decides whether
    // there is anything to read in read-only mode.
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISREG(st.st_mode) && st.st_size == 0) {
        // SQLite would take an empty file for a new database; it is what is left of a damaged
        // one.
        corrupt = true;
        error = "the file is empty";
    } else if (openDatabaseLocked(path, error, corrupt)) {
        // SQLite may open a write-protected file read-only even when asked for write access, and
        // still report success. Only a result other than 1 here means that sets can reach the
        // file.
        if (sqlite3_db_readonly(mDb, "main") != 1) {
            mStatus = Status::WRITABLE;
            return true;
        }
        closeLocked();
        error = "the file is read-only";
    }
    // A failed open can leave a handle, a prepared statement or loaded values behind; all must go
    // before the file is reopened or renamed.
    closeLocked();
    if (!corrupt) {
        // Not damaged, only not writable (a read-only folder or file, a full disk): what is in
        // it is still the player's, so read it.
        std::string readError;
        if (exists && openReadOnlyLocked(path, readError)) {
            noteProblemLocked(Status::READ_ONLY, "key-value store " + path +
                                                     " cannot be written (" + error +
                                                     "); read it read-only, changes are not saved");
            return true;
        }
        closeLocked();
        noteProblemLocked(Status::UNAVAILABLE, "cannot open key-value store " + path + ": " +
                                                   (readError.empty() ? error : readError) +
                                                   "; values are kept in memory only");
        return false;
    }
    // Keep the damaged file for inspection rather than overwrite it; never reuse an older one.
    std::string aside = path + ".corrupt";
    // With .corrupt and .corrupt.1 taken, n = 1 yields a name that exists and n = 2 yields
    // .corrupt.2, which is free and ends the loop.
    for (int n = 1; pathExists(aside) && n < 1000; ++n) {
        aside = path + ".corrupt." + std::to_string(n);
    }
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        noteProblemLocked(Status::UNAVAILABLE,
                          "key-value store " + path + " is corrupt (" + error +
                              ") and cannot be moved aside: " + std::strerror(errno) +
                              "; values are kept in memory only");
        return false;
    }
    // A left-over log belongs to the damaged file and must not be replayed into the new one.
    ::rename((path + "-wal").c_str(), (aside + "-wal").c_str());
    ::unlink((path + "-shm").c_str());
    logError("key-value store %s is corrupt (%s); moved it to %s and started a new one",
             path.c_str(), error.c_str(), aside.c_str());
    std::string secondError;
    // The second attempt starts without a file, so the cache ends up empty. Its corrupt result is
    // not acted on: a failure here goes straight to memory only, with no second move.
    if (openDatabaseLocked(path, secondError, corrupt) && sqlite3_db_readonly(mDb, "main") != 1) {
        mStatus = Status::WRITABLE;
        return true;
    }
    closeLocked();
    noteProblemLocked(Status::UNAVAILABLE, "cannot create key-value store " + path + ": " +
                                               (secondError.empty() ? "read-only" : secondError) +
                                               "; values are kept in memory only");
    return false;
}

// On failure the handle may still be open, so the caller has to run closeLocked(). The values are
// loaded before the statements are prepared, so a damaged file is noticed before any set can write
// to it.
bool KeyValueStore::openDatabaseLocked(const std::string& path, std::string& error, bool& corrupt) {
    corrupt = false;
    mCache.clear();
    // NOMUTEX turns off SQLite's own locking of the connection, so every use of mDb must hold
    // mMutex.
    int rc =
        sqlite3_open_v2(path.c_str(), &mDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto failed = [&](int code) {
        // The handle is null when SQLite could not even allocate it; then the text comes from the
        // code alone. The message belongs to the connection and must be copied before it is
        // closed.
        error = mDb ? sqlite3_errmsg(mDb) : sqlite3_errstr(code);
        corrupt = isCorruptionCode(code);
        return false;
    };
    if (rc != SQLITE_OK) return failed(rc);
    sqlite3_extended_result_codes(mDb, 1);
    // Waits up to five seconds for a lock held by another connection. It is set before the setup
    // statements because those may need locks themselves.
    sqlite3_busy_timeout(mDb, 5000);
    // WAL with synchronous=NORMAL: a commit is in the log (in the OS's hands) before the set
    // returns, so killing the process loses nothing; only a power cut can drop the newest sets,
    // and even then the file stays consistent. FULL would fsync on every set.
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS kv("
        "  key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;";
    rc = sqlite3_exec(mDb, setup, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    if (!loadLocked(error)) {
        corrupt = corrupt || isCorruptionCode(sqlite3_extended_errcode(mDb));
        // A failed quick_check arrives as an ordinary result row, not as an SQLite error code, so
        // the word that loadLocked() puts in front of the verdict is what marks the damage here.
        if (error.find("malformed") != std::string::npos) corrupt = true;
        return false;
    }

    // A non-null mUpsert is the sign of a writable store that storeLocked() and flush() test, so
    // it is prepared only on this path and not by the read-only open.
    rc = sqlite3_prepare_v3(mDb, "INSERT OR REPLACE INTO kv(key, kind, value) VALUES(?, ?, ?)", -1,
                            SQLITE_PREPARE_PERSISTENT, &mUpsert, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    rc = sqlite3_prepare_v3(mDb, "DELETE FROM kv WHERE key = ?", -1, SQLITE_PREPARE_PERSISTENT,
                            &mDelete, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    return true;
}

// The integrity check and the read of every value into the cache. A database without the table
// (one that was never written) reads as empty.
bool KeyValueStore::loadLocked(std::string& error) {
    mCache.clear();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(mDb, "PRAGMA quick_check", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(mDb);
        return false;
    }
    // An intact database gives a single row reading "ok". The first row is enough, since any other
    // text already means damage.
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* verdict = sqlite3_column_text(stmt, 0);
        if (!verdict || std::strcmp(reinterpret_cast<const char*>(verdict), "ok") != 0) {
            error = std::string("malformed: ") +
                    (verdict ? reinterpret_cast<const char*>(verdict) : "integrity check failed");
            sqlite3_finalize(stmt);
            return false;
        }
    } else if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(mDb);
        sqlite3_finalize(stmt);
        return false;
    }
    sqlite3_finalize(stmt);

    rc = sqlite3_prepare_v2(mDb, "SELECT key, kind, value FROM kv", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(mDb);
        // A missing table counts as success with an empty cache, although the error text is set;
        // callers look at the text only on false. This concerns the read-only open, as the
        // writable one creates the table first.
        return error.find("no such table") != std::string::npos;
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* key = sqlite3_column_text(stmt, 0);
        int size = sqlite3_column_bytes(stmt, 0);
        mCache[std::string(key ? reinterpret_cast<const char*>(key) : "",
                           static_cast<size_t>(size))] = valueFromRow(stmt);
    }
    sqlite3_finalize(stmt);
    // The loop also ends on a read error. The rows read so far are then dropped, so that half a
    // store is never taken for a whole one.
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(mDb);
        mCache.clear();
        return false;
    }
    return true;
}

bool KeyValueStore::openReadOnlyLocked(const std::string& path, std::string& error) {
    // A read-only open still needs the log's index file beside the database; where it cannot
    // be made (a read-only folder after a clean exit, when there is no log to read either) the
    // file is read as it stands.
    std::string uri = "file:";
    for (char c : path) {
        // These three characters have a meaning in a URI and would cut or change the path. A file
        // named a?b becomes file:a%3Fb.
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    struct stat wal;
    const bool hasLog = ::stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0;
    std::vector<std::string> attempts = {uri + "?mode=ro"};
    // With immutable=1 SQLite ignores the log, so this attempt is allowed only when the log is
    // absent or empty. Otherwise the newest commits would be missing from what is read.
    if (!hasLog) attempts.push_back(uri + "?immutable=1");
    for (const std::string& name : attempts) {
        // Frees the handle and cache of the previous attempt before mDb is overwritten.
        closeLocked();
        int rc =
            sqlite3_open_v2(name.c_str(), &mDb,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(mDb, 1);
            if (loadLocked(error)) return true;
        } else {
            error = mDb ? sqlite3_errmsg(mDb) : sqlite3_errstr(rc);
        }
    }
    closeLocked();
    return false;
}

// The statements go first, since sqlite3_close refuses to close a connection that still has some.
// Finalizing null does nothing, so this can be called in any state. It leaves the path, status and
// flags to the caller, and also drops values that were held only in memory.
void KeyValueStore::closeLocked() {
    sqlite3_finalize(mUpsert);
    sqlite3_finalize(mDelete);
    mUpsert = nullptr;
    mDelete = nullptr;
    if (mDb) sqlite3_close(mDb);
    mDb = nullptr;
    mCache.clear();
}

// The pointer leads into the cache and holds only until the entry changes or the store closes, so
// callers must use it before they release the mutex.
const Value* KeyValueStore::findLocked(const std::string& key) {
    ensureOpenLocked();
    auto it = mCache.find(key);
    return it == mCache.end() ? nullptr : &it->second;
}

// Writes to the database first, then to the cache in every case. The result tells only whether the
// value reached the database; a false return still leaves it readable.
bool KeyValueStore::storeLocked(const std::string& key, Value value) {
    ensureOpenLocked();
    bool saved = false;
    // Only a writable open prepares the statements.
    if (mDb && mUpsert) {
        sqlite3_stmt* stmt = mUpsert;
        // SQLITE_STATIC makes SQLite keep the pointer without a copy, so the bytes must stay in
        // place until the bindings are cleared.
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        // Declared outside the switch because the string binding points into it and the step runs
        // after the switch has ended.
        std::string text;
        switch (value.getType()) {
            case Value::Type::BOOLEAN:
                sqlite3_bind_int(stmt, 2, KIND_BOOL);
                sqlite3_bind_int(stmt, 3, value.asBool() ? 1 : 0);
                break;
            case Value::Type::INTEGER:
                sqlite3_bind_int(stmt, 2, KIND_INT);
                sqlite3_bind_int(stmt, 3, value.asInt());
                break;
            case Value::Type::FLOAT:
                sqlite3_bind_int(stmt, 2, KIND_FLOAT);
                // Stored as a double, which holds every float exactly; the kind code turns it back
                // into a float on load.
                sqlite3_bind_double(stmt, 3, value.asFloat());
                break;
            case Value::Type::DOUBLE:
                sqlite3_bind_int(stmt, 2, KIND_DOUBLE);
                sqlite3_bind_double(stmt, 3, value.asDouble());
                break;
            // Value types without a kind code of their own are saved as text too, and so come back
            // as strings after the next open.
            default:
                text = value.asString();
                sqlite3_bind_int(stmt, 2, KIND_STRING);
                sqlite3_bind_text(stmt, 3, text.data(), static_cast<int>(text.size()),
                                  SQLITE_STATIC);
                break;
        }
        // One step runs the whole statement. With no explicit transaction open, it is committed on
        // its own before the step returns.
        int rc = sqlite3_step(stmt);
        saved = rc == SQLITE_DONE;
        if (!saved) {
            const std::string why = sqlite3_errmsg(mDb);
            logError("cannot store key \"%s\" in %s: %s", key.c_str(), mPath.c_str(), why.c_str());
            // A full disk or a file gone read-only under us: the player is told once.
            // A full disk or a file gone read-only under us: the player is told once. Later
            // sets still try, since the disk may have room again.
            noteProblemLocked(Status::READ_ONLY, "key-value store " + mPath +
                                                     " cannot be written (" + why +
                                                     "); changes are not saved");
        } else {
            // A set that succeeds after an earlier failure makes the store writable again, for
            // example once disk space has been freed.
            mStatus = Status::WRITABLE;
        }
        // The statement is reused, and SQLite rejects new bindings until it has been reset.
        // Clearing them drops the pointers into key and text before those go away.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    } else {
        logError("cannot store key \"%s\": key-value store %s is %s; kept for this run only",
                 key.c_str(), mPath.c_str(),
                 mStatus == Status::READ_ONLY ? "read-only" : "not open");
    }
    // The value still reads back for the rest of this run; only its durability is lost.
    mCache[key] = std::move(value);
    return saved;
}

// This and the other getters read only the cache, after the first access has filled it. The
// default stands in for a missing key only; a value stored under another type goes through Value's
// conversion.
bool KeyValueStore::getBoolForKey(const std::string& key, bool def) {
    std::lock_guard<std::mutex> lock(mMutex);
    const Value* v = findLocked(key);
    return v ? v->asBool() : def;
}

int KeyValueStore::getIntegerForKey(const std::string& key, int def) {
    std::lock_guard<std::mutex> lock(mMutex);
    const Value* v = findLocked(key);
    return v ? v->asInt() : def;
}

float KeyValueStore::getFloatForKey(const std::string& key, float def) {
    std::lock_guard<std::mutex> lock(mMutex);
    const Value* v = findLocked(key);
    return v ? v->asFloat() : def;
}

double KeyValueStore::getDoubleForKey(const std::string& key, double def) {
    std::lock_guard<std::mutex> lock(mMutex);
    const Value* v = findLocked(key);
    return v ? v->asDouble() : def;
}

// Returns a copy, since a reference into the cache could be changed by another caller once the
// lock is released.
std::string KeyValueStore::getStringForKey(const std::string& key, const std::string& def) {
    std::lock_guard<std::mutex> lock(mMutex);
    const Value* v = findLocked(key);
    return v ? v->asString() : def;
}

// The type of the setter picks the kind code, so the same key may change type from one set to the
// next; the last one replaces both kind and value.
bool KeyValueStore::setBoolForKey(const std::string& key, bool value) {
    std::lock_guard<std::mutex> lock(mMutex);
    return storeLocked(key, Value(value));
}

bool KeyValueStore::setIntegerForKey(const std::string& key, int value) {
    std::lock_guard<std::mutex> lock(mMutex);
    return storeLocked(key, Value(value));
}

bool KeyValueStore::setFloatForKey(const std::string& key, float value) {
    std::lock_guard<std::mutex> lock(mMutex);
    return storeLocked(key, Value(value));
}

bool KeyValueStore::setDoubleForKey(const std::string& key, double value) {
    std::lock_guard<std::mutex> lock(mMutex);
    return storeLocked(key, Value(value));
}

bool KeyValueStore::setStringForKey(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(mMutex);
    return storeLocked(key, Value(value));
}

// Also true for values that could not be saved and exist only for this run.
bool KeyValueStore::hasKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mMutex);
    // Opening on first use is not a change a caller can see.
    return const_cast<KeyValueStore*>(this)->findLocked(key) != nullptr;
}

bool KeyValueStore::deleteValueForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mMutex);
    ensureOpenLocked();
    // Erased before the database is tried, so the key is gone for this run even when the delete
    // fails. If its row is still in the file, it returns at the next open.
    mCache.erase(key);
    if (!mDb || !mDelete) {
        logError("cannot delete key \"%s\": key-value store %s is %s", key.c_str(), mPath.c_str(),
                 mStatus == Status::READ_ONLY ? "read-only" : "not open");
        return false;
    }
    sqlite3_bind_text(mDelete, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    // Deleting a key that has no row also ends in SQLITE_DONE, so true means the key is absent
    // from the database, not that it was there.
    bool done = sqlite3_step(mDelete) == SQLITE_DONE;
    if (!done) {
        const std::string why = sqlite3_errmsg(mDb);
        logError("cannot delete key \"%s\" from %s: %s", key.c_str(), mPath.c_str(), why.c_str());
        noteProblemLocked(Status::READ_ONLY, "key-value store " + mPath + " cannot be written (" +
                                                 why + "); changes are not saved");
    }
    sqlite3_reset(mDelete);
    sqlite3_clear_bindings(mDelete);
    return done;
}

void KeyValueStore::flush() {
    std::lock_guard<std::mutex> lock(mMutex);
    // Does not open the store: if nothing has used it there is nothing to write. A read-only store
    // has no mUpsert and is left alone as well.
    if (!mDb || !mUpsert) return;
    // Copies the log into the main file and cuts the log to zero length. Sets are already
    // committed without this call.
    int rc = sqlite3_wal_checkpoint_v2(mDb, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // SQLITE_BUSY means another connection kept the checkpoint from finishing. The commits stay in
    // the log and are still read from there, so it is not logged as an error.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
        logError("cannot checkpoint key-value store %s: %s", mPath.c_str(), sqlite3_errmsg(mDb));
    }
}

}  // namespace engine
