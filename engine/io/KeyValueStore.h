// The persistent key-value store behind the preferences and the game's user defaults: SQLite
// in WAL mode, every set committed before it returns so it survives the process being killed.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/base/Value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Typed values by any key text (keys are always bound parameters). Each value is stored with
// its kind, so a float reads back as the same float. A missing key reads as the given default.
// A corrupt database (or a zero-length file) is logged, moved aside to "<name>.corrupt" and
// replaced by a fresh one. A database that cannot be written (read-only folder or file, full
// disk) is still read, read-only: the player's progress is never replaced by defaults. Every
// set that does not reach the disk is logged and reported to its caller; the value still reads
// back for the rest of the run. Thread-safe (one lock); a read cache keeps gets cheap and is
// updated by every set.
class KeyValueStore {
  public:
    enum class Status {
        // Not opened yet (the default database opens on first use).
        CLOSED,
        // Read and writable.
        WRITABLE,
        // What is stored was read, but sets are not saved: the file or its folder cannot be
        // written, or a set failed (a full disk).
        READ_ONLY,
        // Nothing could be read (and nothing will be saved): values live in memory only.
        UNAVAILABLE,
    };

    // Something the player must be told (the game shows it with its error popup: progress cannot
    // be saved), noted once per open store.
    struct Problem {
        Status status = Status::CLOSED;
        // Why, for the log: the file and the system's reason.
        std::string reason;
    };

    // Opens <writable>/UserDefault.sqlite on first use.
    static KeyValueStore* getInstance();

    KeyValueStore();
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Closes any open database first. False (and one logged error) if it cannot be opened even
    // read-only; a database opened read-only returns true (see getStatus()).
    bool open(const std::string& databasePath);
    void close();
    // True when a database is open, writable or not.
    bool isOpen() const;
    std::string getPath() const;
    Status getStatus() const;
    // True when sets reach the disk.
    bool canSave() const { return getStatus() == Status::WRITABLE; }
    // The problem the player has not been told of yet, once: the first call after the store
    // fell back to read-only or memory returns it, later calls return nothing until another
    // open. Opens the default database first if nothing is open.
    std::optional<Problem> takeProblem();

    bool getBoolForKey(const std::string& key, bool def = false);
    int getIntegerForKey(const std::string& key, int def = 0);
    float getFloatForKey(const std::string& key, float def = 0);
    double getDoubleForKey(const std::string& key, double def = 0);
    std::string getStringForKey(const std::string& key, const std::string& def = "");

    // True when the value reached the disk; false (logged) when it is kept for this run only.
    bool setBoolForKey(const std::string& key, bool value);
    bool setIntegerForKey(const std::string& key, int value);
    bool setFloatForKey(const std::string& key, float value);
    bool setDoubleForKey(const std::string& key, double value);
    bool setStringForKey(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key) const;
    // True when the deletion reached the disk.
    bool deleteValueForKey(const std::string& key);
    // Every set is already durable; this folds the write-ahead log into the database file.
    void flush();

  private:
    bool ensureOpenLocked();
    bool openLocked(const std::string& path);
    // False with `error` set when the file is not a usable database.
    bool openDatabaseLocked(const std::string& path, std::string& error, bool& corrupt);
    // Opens the database read-only and loads it; false with `error` set when it cannot be read.
    bool openReadOnlyLocked(const std::string& path, std::string& error);
    bool loadLocked(std::string& error);
    void closeLocked();
    // Notes a problem for the log (now) and the player (takeProblem), once per open store.
    void noteProblemLocked(Status status, const std::string& reason);
    const Value* findLocked(const std::string& key);
    bool storeLocked(const std::string& key, Value value);

    mutable std::mutex mMutex;
    std::string mPath;
    sqlite3* mDb = nullptr;
    sqlite3_stmt* mUpsert = nullptr;
    sqlite3_stmt* mDelete = nullptr;
    // Every stored value, loaded at open and updated by each set, so gets never touch SQLite.
    std::unordered_map<std::string, Value> mCache;
    // The default database is opened on first use; after a failure the store keeps values in
    // memory only instead of retrying (and logging) on every call.
    bool mTriedOpen = false;
    Status mStatus = Status::CLOSED;
    std::optional<Problem> mProblem;
    bool mProblemNoted = false;
};

}  // namespace engine
