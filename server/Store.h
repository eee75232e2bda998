// The reference server's storage in one SQLite database: players, their game data per game key
// and one leader board per board number. Safe to call from any thread (one connection, locked).
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class Store {
  public:
    struct Entry {
        std::string userId;
        std::string nickname;
        int64_t score = 0;
        int ranking = 0;  // 1-based; equal scores share a rank
    };

    struct Board {
        std::optional<Entry> mine;
        std::vector<Entry> leaders;  // best first; equal scores in the order they were reached
    };

    enum class Result { OK, NOT_FOUND, FAILED };

    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (creating when needed) the database; false with `error` set on failure.
    bool open(const std::string& path, std::string& error);
    void close();

    Result createUser(const std::string& userId, const std::string& nickname);
    Result findUser(const std::string& userId, std::string* nickname = nullptr);

    Result loadGameData(const std::string& userId, int gameKey, std::string& data);
    Result storeGameData(const std::string& userId, int gameKey, const std::string& data,
                         const std::string& appVersion);

    // Keeps the player's best score on the board, then reads the board back, in one step so the
    // reply always shows the state the submission produced.
    Result submitScore(int board, const std::string& userId, int64_t score, int leaders,
                       Board& out);
    // `userId` may be empty (no own entry).
    Result readBoard(int board, const std::string& userId, int leaders, Board& out);

    const std::string& lastError() const { return mLastError; }

  private:
    sqlite3_stmt* prepare(const char* sql);
    Result readBoardLocked(int board, const std::string& userId, int leaders, Board& out);
    Result fail(const char* what);

    std::mutex mMutex;
    sqlite3* mDb = nullptr;
    std::vector<sqlite3_stmt*> mStatements;
    sqlite3_stmt* mInsertUser = nullptr;
    sqlite3_stmt* mFindUser = nullptr;
    sqlite3_stmt* mLoadData = nullptr;
    sqlite3_stmt* mStoreData = nullptr;
    sqlite3_stmt* mSubmit = nullptr;
    sqlite3_stmt* mMyEntry = nullptr;
    sqlite3_stmt* mHigherCount = nullptr;
    sqlite3_stmt* mLeaders = nullptr;
    int64_t mSequence = 0;
    std::string mLastError;
};
