// The reference game server: answers every call the game makes (registration, server time, the
// application parameters, owned items, leader boards, pictures, help and info pages) over HTTP on
// the loopback interface, keeping its data in SQLite.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "server/ServerConfig.h"
#include "server/Store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

class FormFields;

class GameServer {
  public:
    // "ret" values of the replies. 0 and 2 are what the game relies on; the rest name the fault.
    enum Ret {
        RET_OK = 0,
        RET_NOTHING_STORED = 2,
        RET_MISSING_FIELD = 10,
        RET_BAD_VALUE = 11,
        RET_WRONG_APPLICATION = 12,
        RET_WRONG_ACCESS_KEY = 13,
        RET_UNKNOWN_USER = 14,
        RET_SERVER_FAULT = 20,
    };

    explicit GameServer(ServerConfig config);
    ~GameServer();

    // Opens the database and binds 127.0.0.1:port; returns the port bound, or -1 with `error`.
    int start(std::string& error);
    // Serves until stop(); returns false when serving failed.
    bool serve();
    // Thread-safe; serve() returns soon after.
    void stop();

  private:
    using Json = nlohmann::ordered_json;
    struct Call;

    void routes();
    void registerUser(const httplib::Request& req, httplib::Response& res);
    void serverTime(const httplib::Request& req, httplib::Response& res);
    void appParams(const httplib::Request& req, httplib::Response& res);
    void loadGameData(const httplib::Request& req, httplib::Response& res);
    void storeGameData(const httplib::Request& req, httplib::Response& res);
    void ranking(const httplib::Request& req, httplib::Response& res);
    void picture(const httplib::Request& req, httplib::Response& res);
    void staticFile(const httplib::Request& req, httplib::Response& res);

    // Checks the fields every game-data call carries; false when it has already replied.
    bool checkGameDataCall(Call& call, bool needsGameKey, bool userMayBeEmpty);
    bool checkUser(Call& call, const std::string& userId);
    Json entryJson(const Store::Entry& entry) const;
    std::string imageUrl(const std::string& userId) const;
    // The operator's parameters document, re-read whenever the file changes; null on a fault.
    std::shared_ptr<const Json> parameters(std::string& error);

    void log(const httplib::Request& req, const httplib::Response& res);

    ServerConfig mConfig;
    Store mStore;
    std::unique_ptr<httplib::Server> mServer;

    std::mutex mParamsMutex;
    std::shared_ptr<const Json> mParams;
    long long mParamsStamp = -1;

    std::mutex mLogMutex;
};
