// The reference game server: answers every call the game makes (registration, server time, the
// application parameters, owned items, leader boards, pictures, help and info pages) over HTTP or
// HTTPS, keeping its data in its store (SQLite or PostgreSQL).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "server/ServerConfig.h"
#include "server/Store.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

class FormFields;
class HttpFront;
class ScoreVerifier;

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
        RET_SCORE_REFUSED = 15,
        RET_SERVER_FAULT = 20,
    };

    explicit GameServer(ServerConfig config);
    ~GameServer();

    // Opens the database and binds the listening address and port; returns the port bound, or -1
    // with `error`.
    int start(std::string& error);
    // Serves until stop(); returns false when serving failed.
    bool serve();
    // Thread-safe; serve() returns soon after.
    void stop();

    // What a board does with scores whose replay fails its check, and what it lists.
    struct BoardRules {
        // Refuse the score (else keep it as unverified).
        bool refuseFailed = false;
        // List verified entries only (else verified entries first).
        bool onlyVerified = false;
    };
    // Reads the per-board rules file; false with `error` naming the file and the place.
    static bool readBoardRules(const std::string& path, BoardRules& fallback,
                               std::map<int, BoardRules>& boards, std::string& error);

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

    const BoardRules& rulesOf(int board) const;

    ServerConfig mConfig;
    Store mStore;
    std::unique_ptr<ScoreVerifier> mVerifier;
    BoardRules mDefaultRules;
    std::map<int, BoardRules> mBoardRules;
    std::unique_ptr<HttpFront> mServer;

    std::mutex mParamsMutex;
    std::shared_ptr<const Json> mParams;
    long long mParamsStamp = -1;

    std::mutex mLogMutex;
};
