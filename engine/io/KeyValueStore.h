// The persistent key-value store behind the preferences and the game's user defaults: SQLite
// in WAL mode, every set committed before it returns so it survives the process being killed.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/base/Value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Typed values by any key text (keys are always bound parameters). Each value is stored with
// its kind, so a float reads back as the same float. A missing key reads as the given default.
// A corrupt database is logged, moved aside to "<name>.corrupt" and replaced by a fresh one.
// Thread-safe (one lock); a read cache keeps gets cheap and is updated by every set.
class KeyValueStore {
  public:
    // Opens <writable>/UserDefault.sqlite on first use.
    static KeyValueStore* getInstance();

    KeyValueStore();
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Closes any open database first. False (and one logged error) if it cannot be opened.
    bool open(const std::string& databasePath);
    void close();
    bool isOpen() const;
    std::string getPath() const;

    bool getBoolForKey(const std::string& key, bool def = false);
    int getIntegerForKey(const std::string& key, int def = 0);
    float getFloatForKey(const std::string& key, float def = 0);
    double getDoubleForKey(const std::string& key, double def = 0);
    std::string getStringForKey(const std::string& key, const std::string& def = "");

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);
    void setStringForKey(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key) const;
    void deleteValueForKey(const std::string& key);
    // Every set is already durable; this folds the write-ahead log into the database file.
    void flush();

  private:
    bool ensureOpenLocked();
    bool openLocked(const std::string& path);
    // False with `error` set when the file is not a usable database.
    bool openDatabaseLocked(const std::string& path, std::string& error, bool& corrupt);
    void closeLocked();
    const Value* findLocked(const std::string& key);
    void storeLocked(const std::string& key, Value value);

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
};

}  // namespace engine
