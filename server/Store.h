// The reference server's storage: players, their game data per game key and one leader board per
// board number, behind one small interface with two backends: SQLite (one file, one process) and
// PostgreSQL (one database shared by any number of server processes). Safe to call from any
// thread; every call is one short statement or transaction, so no process keeps state another
// would miss.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class Store {
  public:
    struct Entry {
        std::string userId;
        std::string nickname;
        int64_t score = 0;
        // The server re-played the game and got this score.
        bool verified = false;
        int ranking = 0;  // 1-based; equal entries share a rank
    };

    struct Board {
        std::optional<Entry> mine;
        // Verified entries first, then best first; equal entries in the order they were reached.
        std::vector<Entry> leaders;
    };

    enum class Result { OK, NOT_FOUND, FAILED };

    // What a backend does; each call with the contract of the Store call of the same name.
    class Backend {
      public:
        virtual ~Backend() = default;
        virtual bool open(const std::string& address, std::string& error) = 0;
        virtual Result createUser(const std::string& userId, const std::string& nickname) = 0;
        virtual Result findUser(const std::string& userId, std::string* nickname) = 0;
        virtual Result loadGameData(const std::string& userId, int gameKey, std::string& data) = 0;
        virtual Result storeGameData(const std::string& userId, int gameKey,
                                     const std::string& data, const std::string& appVersion) = 0;
        virtual Result submitScore(int board, const std::string& userId, int64_t score,
                                   bool verified) = 0;
        virtual Result readBoard(int board, const std::string& userId, int leaders,
                                 bool onlyVerified, Board& out) = 0;
        // The last fault, for the log.
        virtual std::string lastError() const = 0;
    };

    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // True when `address` names a PostgreSQL database rather than a SQLite file.
    static bool isPostgresAddress(const std::string& address);
    // The address with any password hidden, for the log.
    static std::string describe(const std::string& address);

    // Opens (creating the tables when needed) a SQLite file or a postgresql:// database; false
    // with `error` set on failure.
    bool open(const std::string& address, std::string& error);
    void close();

    Result createUser(const std::string& userId, const std::string& nickname);
    Result findUser(const std::string& userId, std::string* nickname = nullptr);

    Result loadGameData(const std::string& userId, int gameKey, std::string& data);
    Result storeGameData(const std::string& userId, int gameKey, const std::string& data,
                         const std::string& appVersion);

    // Keeps the player's best entry on the board (a verified entry beats any unverified one,
    // then the higher score wins), then reads the board back, so the reply shows at least the
    // state the submission produced.
    Result submitScore(int board, const std::string& userId, int64_t score, int leaders, Board& out,
                       bool verified = false, bool onlyVerified = false);
    // `userId` may be empty (no own entry). With `onlyVerified`, unverified entries are left out.
    Result readBoard(int board, const std::string& userId, int leaders, Board& out,
                     bool onlyVerified = false);

    std::string lastError() const;

    // Ranks a board's leading entries, given in board order: an entry equal to the one before it
    // (same verification, same score) shares its rank, any other takes its place in the list.
    static void rankLeaders(std::vector<Entry>& leaders);

  private:
    Result checked(Result result, const char* what);

    std::unique_ptr<Backend> mBackend;
    // Ids known to exist. A player is never removed, so a process may remember one it has seen
    // without missing anything another process does.
    static constexpr size_t SHARDS = 16;
    struct KnownUsers {
        std::mutex mutex;
        std::unordered_set<std::string> ids;
    };
    KnownUsers mKnown[SHARDS];
    KnownUsers& knownShard(const std::string& userId);
};
