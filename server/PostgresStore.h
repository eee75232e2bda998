// The store in a PostgreSQL database (libpqxx), shared by any number of server processes: ids are
// unique by the primary key, each write is one statement in its own transaction (the upsert of a
// score takes the row's lock), and a board is read in one statement, so from one snapshot.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/Store.h"

class PostgresStore : public Store::Backend {
  public:
    PostgresStore();
    ~PostgresStore() override;

    bool open(const std::string& address, std::string& error) override;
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

  private:
    // One libpqxx connection with every statement prepared.
    struct Connection;
    class Lease;

    // A new connection with every statement prepared; null with `error`.
    std::unique_ptr<Connection> connect(std::string& error);
    Store::Result fail(const std::string& what);
    // Runs `body(transaction)` on a lent connection; a fault is recorded and gives FAILED.
    template <typename Body>
    Store::Result call(const char* what, Body body);

    std::string mAddress;
    std::mutex mPoolMutex;
    std::vector<std::unique_ptr<Connection>> mIdle;
    mutable std::mutex mErrorMutex;
    std::string mLastError;
};
