// The store in one SQLite file (WAL): one writing connection, whose every write is one short
// statement, and a pool of reading connections that read in parallel with it. One server process
// per file; several processes share a PostgreSQL database instead.
//
// Since this process is the file's only writer, it keeps each board's standings in memory once
// the board is first used (read from the file under the writer's lock, then changed with every
// score the file takes): a board, a player's rank among any number of entries included, is read
// without touching the file, and a score's write is its one short statement.
//
// Registrations that arrive while the writer is busy wait together and are then written in one
// short transaction, in the order they arrived, so each is numbered and ranked as it would be
// written alone; a batch that fails is undone whole and its registrations written again one by
// one, each with its own result.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/Store.h"

struct sqlite3;
struct sqlite3_stmt;

class SqliteStore : public Store::Backend {
  public:
    SqliteStore();
    ~SqliteStore() override;

    bool open(const std::string& path, std::string& error) override;
    Store::Result createUser(const std::string& userId, const std::string& nickname) override;
    Store::Result findUser(const std::string& userId, std::string* nickname) override;
    Store::Result loadGameData(const std::string& userId, int gameKey, std::string& data) override;
    Store::Result storeGameData(const std::string& userId, int gameKey, const std::string& data,
                                const std::string& appVersion) override;
    Store::Result submitScore(int board, const std::string& userId, int64_t score,
                              bool verified) override;
    Store::Result readBoard(int board, const std::string& userId, int leaders, bool onlyVerified,
                            Store::Board& out) override;
    std::string lastError() const override;

    // The most registrations written so far in one transaction.
    int largestBatch() const { return mLargestBatch.load(std::memory_order_relaxed); }

  private:
    // One connection with every statement prepared once.
    struct Connection;
    // One board's entries in board order, with the count of entries ahead of any of them.
    struct Standings;
    // A reading connection lent to one call.
    class Lease;
    // A registration waiting for the writer, and its result once written.
    struct Pending;

    std::unique_ptr<Connection> connect(std::string& error);
    // Folds the WAL into the file a few times a second, off the requests' path.
    void checkpoints();
    Store::Result fail(Connection& c, const char* what);
    // The board's standings, read from the file when first asked for; null on a fault. The
    // caller holds mWriteMutex.
    Standings* standingsLocked(int board);
    Standings* standings(int board);
    // One registration in its own transaction; the caller holds mWriteMutex.
    Store::Result submitLocked(int board, const std::string& userId, int64_t score, bool verified);
    // The waiting registrations in one transaction, or one by one when that fails.
    void writeBatch(const std::vector<Pending*>& batch);
    bool writeTogether(const std::vector<Pending*>& batch);

    std::string mPath;
    std::mutex mWriteMutex;
    std::unique_ptr<Connection> mWriter;
    int64_t mSequence = 0;

    // Registrations waiting for the writer; one waiting thread at a time writes them all.
    std::mutex mQueueMutex;
    std::condition_variable mQueueWritten;
    std::vector<Pending*> mQueue;
    bool mWriting = false;
    std::atomic<int> mLargestBatch{0};

    // Boards read so far; an entry, once made, stays (and so does its address).
    std::mutex mBoardsMutex;
    std::unordered_map<int, std::unique_ptr<Standings>> mBoards;

    std::mutex mPoolMutex;
    std::vector<std::unique_ptr<Connection>> mIdleReaders;

    std::mutex mCheckpointMutex;
    std::condition_variable mCheckpointWake;
    bool mClosing = false;
    std::thread mCheckpointer;

    mutable std::mutex mErrorMutex;
    std::string mLastError;
};
