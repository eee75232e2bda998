// Routes and replies of the reference game server.
#include "server/GameServer.h"
#include "server/OwnItems.h"

#include <httplib.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "Classes/play/ReplayCodec.h"
#include "engine/io/JsonReader.h"
#include "server/FormFields.h"
#include "server/HttpFront.h"
#include "server/ScoreVerifier.h"

namespace {

// The size limits here are in bytes, except the nickname's, which utf8Characters() counts: 16
// characters of three bytes each take 48 bytes and still pass.
constexpr size_t MAX_GAME_DATA = 4 * 1024;
constexpr size_t MAX_USER_ID = 64;
constexpr size_t MAX_NICKNAME_CHARACTERS = 16;
constexpr size_t MAX_APP_VERSION = 64;
constexpr int MAX_LEADERS = 100;
// Six digits, to match the digit limit given to parseNumber() for board numbers, both in the rules
// file and in ranking paths.
constexpr int MAX_BOARD = 999999;
constexpr const char* DEFAULT_IMAGE_URL = "/common/img/common/user_default.png";
constexpr const char* PARAMETERS_FILE = "app_params.json";

// Number of UTF-8 characters, or -1 when `text` is not valid UTF-8 or holds control characters.
long utf8Characters(const std::string& text) {
    long count = 0;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the length of the sequence: 0xE3 >> 4 is 14, so three
        // bytes. A continuation byte in this place, or 0xF8 and above, gives 0 and is refused.
        size_t length = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
        if (length == 0 || i + length > text.size()) return -1;
        // The mask keeps the payload bits of the lead byte: 0x1f, 0x0f or 0x07 for two, three or
        // four bytes. The bytes E3 81 82 start as 3, become 0xC1 and end as 0x3042.
        uint32_t code = length == 1 ? c : c & (0x7f >> length);
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2) return -1;
            code = (code << 6) | (next & 0x3f);
        }
        // Indexed by length, the smallest code that needs that many bytes. C0 80 decodes to 0,
        // which is below 0x80, so an overlong form cannot bring in a character that its short form
        // would be refused for.
        static const uint32_t MIN_CODE[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < MIN_CODE[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            return -1;
        }
        // Tabs and line breaks are refused too, which holds for nicknames, game data and versions
        // alike. An empty text never gets here and counts as 0, so callers that need text must
        // test for that themselves.
        if (code < 0x20 || code == 0x7f) return -1;
        i += length;
        ++count;
    }
    return count;
}

// A decimal number of at most `digits` digits, no sign, within [low, high].
bool parseNumber(const std::string& text, size_t digits, long long low, long long high,
                 long long& out) {
    // The digit limit is tested before the loop so that `value` cannot overflow; the longest limit
    // in use is 10. Leading zeros count as digits: "007" with a limit of 3 gives 7, "0007" is
    // refused. `out` is left untouched on failure.
    if (text.empty() || text.size() > digits) return false;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return false;
    out = value;
    return true;
}

// Compares keys without an early exit, so the time taken says nothing about how much matched.
bool sameKey(const std::string& given, const std::string& expected) {
    // A key left empty in the settings matches nothing, so calls that need it are refused even
    // when the field they send is empty as well.
    if (expected.empty() || given.size() != expected.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < given.size(); ++i) {
        // A bit once set in `diff` stays set, so a single differing byte anywhere makes the result
        // nonzero: 'a' against 'c' leaves 2.
        diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
    }
    return diff == 0;
}

std::string newUserId() {
    // Requests are served by several workers, and the standard does not promise that one
    // random_device may be used from two threads at once, hence the lock around the shared one.
    static std::mutex mutex;
    static std::random_device device;
    std::lock_guard<std::mutex> lock(mutex);
    static const char HEX[] = "0123456789abcdef";
    std::string id;
    // Four words of eight hex digits give 32 characters, within MAX_USER_ID and within what the
    // picture routes match. Uniqueness is not checked here; registerUser() asks the store.
    for (int i = 0; i < 4; ++i) {
        uint32_t word = device();
        for (int k = 0; k < 8; ++k) {
            id += HEX[word & 15];
            word >>= 4;
        }
    }
    return id;
}

// The server clock goes out in UTC: the game reads it without any time zone, so a change of
// daylight saving on either side never moves it.
void addClock(nlohmann::ordered_json& doc) {
    // gmtime_r fills a struct of the caller's, where gmtime would share one between threads. Date
    // and time come from the same `now`, so they cannot fall on different sides of midnight.
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[16];
    char time[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &utc);
    std::strftime(time, sizeof time, "%H:%M:%S", &utc);
    doc["date"] = date;
    doc["time"] = time;
}

std::string contentType(const std::filesystem::path& path) {
    // The extension is compared as written, so "A.PNG" goes out as application/octet-stream.
    std::string ext = path.extension().string();
    if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
    if (ext == ".css") return "text/css";
    if (ext == ".js") return "application/javascript";
    if (ext == ".json") return "application/json";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".gif") return "image/gif";
    if (ext == ".svg") return "image/svg+xml";
    return "application/octet-stream";
}

bool readFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // An empty file counts as read and gives an empty `out`: copying no characters marks `buffer`
    // as failed, but the stream tested below is `in`.
    out = buffer.str();
    return !in.bad();
}

// A path segment's "%41" style escapes decoded ("+" stays itself); false for a broken escape or a
// NUL.
bool decodeSegment(const std::string& text, std::string& out) {
    return FormFields::percentDecode(text, out, false) && out.find('\0') == std::string::npos;
}

// The four segments of "/ranking/<language>/<user id>/<board>/<entries>/leader_board_f/" from
// the raw request target, each decoded on its own.
bool rankingSegments(const std::string& target, std::vector<std::string>& out) {
    static const std::string PREFIX = "/ranking/";
    static const std::string SUFFIX = "/leader_board_f/";
    // The query is cut off first, since the suffix has to stand at the very end of the path.
    // Without a "?" the whole target is kept.
    std::string path = target.substr(0, target.find('?'));
    // The length test comes first so that the subtraction below cannot wrap. It also stops the
    // prefix and suffix from sharing a slash: "/ranking/leader_board_f/" has 24 characters where 9
    // + 16 are needed.
    if (path.size() < PREFIX.size() + SUFFIX.size() ||
        path.compare(0, PREFIX.size(), PREFIX) != 0 ||
        path.compare(path.size() - SUFFIX.size(), SUFFIX.size(), SUFFIX) != 0) {
        return false;
    }
    // The + 1 keeps the first slash of the suffix, so that each segment ends in one:
    // "/ranking/en/ab/7/10/leader_board_f/" gives "en/ab/7/10/". An empty user id, as in
    // "en//7/10/", still counts as a segment.
    std::string middle =
        path.substr(PREFIX.size(), path.size() - PREFIX.size() - SUFFIX.size() + 1);
    out.clear();
    size_t start = 0;
    while (start < middle.size()) {
        size_t slash = middle.find('/', start);
        if (slash == std::string::npos) return false;
        std::string decoded;
        // Decoding comes after the split, so "a%2Fb" remains one segment with the value "a/b" and
        // does not shift the ones behind it.
        if (!decodeSegment(middle.substr(start, slash - start), decoded)) return false;
        out.push_back(decoded);
        start = slash + 1;
    }
    return out.size() == 4;
}

// The operator writes "{{server}}/common_contents/..." for pictures this server serves: the
// address is its own (from its settings and the port it listens on), never from the request.
constexpr const char* SERVER_TOKEN = "{{server}}";

// The scheme follows the same setting that makes start() turn on TLS. A colon in the host marks an
// IPv6 literal, which needs brackets to keep its colons apart from the one before the port. Before
// start() has bound the port, this gives the configured port and not the real one.
std::string ownBaseUrl(const ServerConfig& config) {
    const std::string& host = config.listenAddress;
    const bool v6 = host.find(':') != std::string::npos;
    return std::string(config.tlsCertificate.empty() ? "http://" : "https://") +
           (v6 ? "[" + host + "]" : host) + ":" + std::to_string(config.port);
}

// Walks the value recursively and returns a changed copy. The input is the parameters document
// that requests share, so it must not be edited in place.
nlohmann::ordered_json withServerAddress(const nlohmann::ordered_json& value,
                                         const std::string& base) {
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        const std::string token = SERVER_TOKEN;
        // The token counts at the start of a string; further inside it stays as written.
        // "{{server}}/a.png" becomes the base followed by "/a.png". Object keys are not changed.
        if (text.compare(0, token.size(), token) == 0) text = base + text.substr(token.size());
        return text;
    }
    if (value.is_object() || value.is_array()) {
        nlohmann::ordered_json copy = value;
        for (auto& element : copy) element = withServerAddress(element, base);
        return copy;
    }
    return value;
}

// The body is filled here, so the error handler set in routes(), which writes to empty bodies,
// leaves this page as it is.
void notFound(httplib::Response& res) {
    res.status = 404;
    res.set_content("<!DOCTYPE html><html><body><h1>404 Not Found</h1></body></html>\n",
                    "text/html; charset=utf-8");
}

}  // namespace

// One game-data or ranking call under way: its decoded fields and the reply helpers.
struct GameServer::Call {
    // References to objects of the running request, so a Call must not outlive the handler that
    // made it.
    const httplib::Request& req;
    httplib::Response& res;
    // Empty until parse() has run, so require() and field() find nothing before that.
    FormFields form;

    Call(const httplib::Request& request, httplib::Response& response)
        : req(request), res(response) {}

    void reply(const nlohmann::ordered_json& doc, int status = 200) {
        res.status = status;
        // The "ret" value is repeated in a header so that log() can print it without parsing the
        // body; a document without one is shown as -1.
        res.set_header("X-Ret", std::to_string(doc.value("ret", -1)));
        // Bytes that are not valid UTF-8 are replaced, where the default would throw. ranking()
        // can send back a user id decoded from the path, which may hold any bytes but NUL.
        res.set_content(doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                        "application/json; charset=utf-8");
    }

    // Replies with a fault; `clock` adds the server time as every game-data reply carries it.
    bool fail(int ret, const std::string& message, bool clock = false, int status = 200) {
        nlohmann::ordered_json doc;
        doc["ret"] = ret;
        doc["error"] = message;
        if (clock) addClock(doc);
        reply(doc, status);
        return false;
    }

    // Parses the body; false (after replying) when it is not a clean form.
    bool parse(bool clock) {
        if (!form.parse(req.body)) return fail(RET_BAD_VALUE, "malformed form body", clock);
        // get() takes the first field of a name, so a second, different value would otherwise be
        // dropped without a word.
        if (form.hasRepeatedName()) return fail(RET_BAD_VALUE, "a field is given twice", clock);
        return true;
    }

    // The named fields, all of them required; false (after replying) at the first one missing.
    bool require(std::initializer_list<const char*> names, bool clock) {
        for (const char* name : names) {
            // Presence is what counts: "user_id=" passes as an empty value, and it is up to the
            // later checks to accept or refuse it.
            if (!form.get(name))
                return fail(RET_MISSING_FIELD, std::string("missing field ") + name, clock);
        }
        return true;
    }

    // A missing field and an empty one both read as "", so require() has to come first wherever
    // the difference matters.
    std::string field(const char* name) const { return form.get(name).value_or(""); }
};

GameServer::GameServer(ServerConfig config) : mConfig(std::move(config)) {}

GameServer::~GameServer() {
    // Runs before the members are destroyed, so the store is closed while the server and verifier
    // objects still exist.
    mStore.close();
}

// Writes into `fallback` and `boards` while reading, so after a false they may be partly filled;
// start() gives up in that case. Without a "default" entry, `fallback` keeps the values it came
// with.
bool GameServer::readBoardRules(const std::string& path, BoardRules& fallback,
                                std::map<int, BoardRules>& boards, std::string& error) {
    std::string text;
    if (!readFile(path, text)) {
        error = path + ": cannot read";
        return false;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // test catches.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = path + ": not a JSON object";
        return false;
    }
    // Sets just the rules the node names and leaves the rest of `out` alone. An unknown key or a
    // value of the wrong type is an error, so a misspelt rule stops the start instead of being
    // ignored.
    auto readRules = [&](const Json& node, const std::string& where, BoardRules& out) {
        if (!node.is_object()) {
            error = path + ": " + where + " is not an object";
            return false;
        }
        for (const auto& [key, value] : node.items()) {
            if (key == "failedReplay" && value.is_string() &&
                (value == "keep" || value == "refuse")) {
                out.refuseFailed = value == "refuse";
            } else if (key == "onlyVerified" && value.is_boolean()) {
                out.onlyVerified = value.get<bool>();
            } else {
                error = path + ": " + where + "." + key +
                        ": expected \"failedReplay\": \"keep\" or \"refuse\", or "
                        "\"onlyVerified\": true or false";
                return false;
            }
        }
        return true;
    };
    // The default first, wherever it stands: boards take it for what they do not set.
    if (doc.contains("default") && !readRules(doc["default"], "default", fallback)) return false;
    for (const auto& [key, value] : doc.items()) {
        if (key == "default") {
            continue;
        } else if (key == "boards" && value.is_object()) {
            for (const auto& [number, rules] : value.items()) {
                long long board = 0;
                if (!parseNumber(number, 6, 1, MAX_BOARD, board)) {
                    error = path + ": boards." + number + ": not a board number";
                    return false;
                }
                BoardRules& out = boards[static_cast<int>(board)];
                // The board starts as a copy of the default and is then overridden: with a default
                // of "refuse", a board that sets just "onlyVerified" still refuses. As "7" and
                // "007" are the same board, the later entry replaces the earlier one whole.
                out = fallback;
                if (!readRules(rules, "boards." + number, out)) return false;
            }
        } else {
            error = path + ": " + key + ": expected \"default\" or \"boards\"";
            return false;
        }
    }
    return true;
}

const GameServer::BoardRules& GameServer::rulesOf(int board) const {
    // The rules are read in start(), before requests are served, so handlers look them up without
    // a lock.
    auto it = mBoardRules.find(board);
    return it == mBoardRules.end() ? mDefaultRules : it->second;
}

// Must succeed before serve() is called. Returns what binding the port gave, or -1 with `error`
// set when an earlier step failed. The board rules come first, so a faulty file is reported before
// the database is opened.
int GameServer::start(std::string& error) {
    if (!mConfig.boardsFile.empty() &&
        !readBoardRules(mConfig.boardsFile, mDefaultRules, mBoardRules, error)) {
        return -1;
    }
    if (!mStore.open(mConfig.databasePath, error)) return -1;
    if (mConfig.verifyScores) {
        ScoreVerifier::Config verify;
        verify.program = mConfig.verifierProgram;
        verify.workers = mConfig.verifyWorkers;
        verify.timeLimitMs = mConfig.verifyTimeLimitMs;
        mVerifier = std::make_unique<ScoreVerifier>(verify);
        // A separate text, because a verifier that does not start is no reason to fail the start
        // and must not leave a message in `error`.
        std::string why;
        if (!mVerifier->start(why)) {
            // Scores are still taken, as unverified.
            std::fprintf(stderr, "droppiece-server: score checks are off: %s\n", why.c_str());
            // From here on a null mVerifier means that checks are off, which is what ranking()
            // tests.
            mVerifier.reset();
        }
    }
    HttpFront::Limits limits;
    limits.workers = mConfig.threads;
    limits.maxConnections = mConfig.maxConnections;
    limits.maxPerAddress = mConfig.maxConnectionsPerAddress;
    limits.headTimeoutMs = mConfig.headTimeoutMs;
    limits.bodyTimeoutMs = mConfig.bodyTimeoutMs;
    limits.idleTimeoutMs = mConfig.idleTimeoutMs;
    mServer = std::make_unique<HttpFront>(limits);
    if (!mConfig.tlsCertificate.empty() &&
        !mServer->setTls(mConfig.tlsCertificate, mConfig.tlsKey, error)) {
        return -1;
    }
    // Needs mServer, and runs before the port is bound so that the handlers are in place when the
    // first connection can arrive.
    routes();
    const int port = mServer->bind(mConfig.listenAddress, mConfig.port, error);
    // Kept for the parameters document, whose picture addresses may name this server.
    if (port > 0) mConfig.port = port;
    return port;
}

bool GameServer::serve() {
    // False as well when start() has not got as far as making the server.
    return mServer && mServer->serve();
}

void GameServer::stop() {
    if (mServer) mServer->stop();
}

void GameServer::routes() {
    HttpFront& s = *mServer;
    // Turns a member function into a handler that holds `this`, so the GameServer must live as
    // long as mServer can call it.
    auto bind = [this](void (GameServer::*handler)(const httplib::Request&, httplib::Response&)) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) {
            (this->*handler)(req, res);
        };
    };
    s.Post(R"(/rest/wapi/ranking/@regist_user/)", bind(&GameServer::registerUser));
    s.Post(R"(/wapi_gamedata/getServerTime/)", bind(&GameServer::serverTime));
    s.Post(R"(/common_contents/pebblerun/app_data/pebblerun\.json)", bind(&GameServer::appParams));
    s.Post(R"(/wapi_gamedata/getGameUserData/)", bind(&GameServer::loadGameData));
    s.Post(R"(/wapi_gamedata/storeGameUserData/)", bind(&GameServer::storeGameData));
    // Matched on the decoded path; the handler splits the raw target itself, so an encoded "/"
    // inside a user id stays part of it.
    s.Post(R"(/ranking/(.*)/leader_board_f/)", bind(&GameServer::ranking));
    // The pattern lets through lowercase hex digits and nothing else, so the name that picture()
    // puts into a file path can hold no slash or dot.
    s.Get(R"(/user_img/([0-9a-f]+)\.png)", bind(&GameServer::picture));
    s.Post(R"(/user_img/([0-9a-f]+)\.png)", bind(&GameServer::picture));
    // For load balancers and the load benchmark: answered without the store.
    s.Get(R"(/health)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok\n", "text/plain");
    });
    // These two patterns also match the paths above, so the specific routes have to be tried
    // before them.
    s.Get(R"(/.*)", bind(&GameServer::staticFile));
    s.Post(R"(/.*)", bind(&GameServer::staticFile));
    // The reply is fixed text and the exception itself is not passed on. It does not go through
    // Call::reply(), so it sets no X-Ret for the log.
    s.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            res.status = 500;
            res.set_content(R"({"ret":20,"error":"server fault"})", "application/json");
        });
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Replies that carry a body, such as the JSON faults sent with 403 or 500, must keep it;
        // the page is for statuses set without one.
        if (res.body.empty()) {
            res.set_content("<!DOCTYPE html><html><body><h1>" + std::to_string(res.status) +
                                "</h1></body></html>\n",
                            "text/html; charset=utf-8");
        }
    });
    if (mConfig.logRequests) {
        s.set_logger(
            [this](const httplib::Request& req, const httplib::Response& res) { log(req, res); });
    }
}

void GameServer::log(const httplib::Request& req, const httplib::Response& res) {
    FormFields form;
    // The body is parsed again because the handler's Call is gone by now. The result is ignored on
    // purpose: for a broken form, the names before the fault are still worth logging.
    form.parse(req.body);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string path;
    for (char c : req.path) {
        unsigned char u = static_cast<unsigned char>(c);
        // The path is already decoded, so a "%0A" in it would otherwise begin a new log line, and
        // a space would blur where the path ends. "/a%0Ab" is logged as "/a?b".
        path += (u < 0x21 || u == 0x7f) ? '?' : c;
    }
    std::string ret = res.has_header("X-Ret") ? res.get_header_value("X-Ret") : "-";
    std::string line = std::string(stamp) + " " + req.method + " " + path +
                       " fields=" + form.names() + " status=" + std::to_string(res.status) +
                       " ret=" + ret + "\n";
    // The line is put together before the lock is taken, so the lock covers one write. ranking()
    // uses the same mutex for its score lines, which keeps the two from mixing.
    std::lock_guard<std::mutex> lock(mLogMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

bool GameServer::checkUser(Call& call, const std::string& userId) {
    // No id longer than this is looked up, and the answer is the same as for an id the store does
    // not know.
    if (userId.size() > MAX_USER_ID) return call.fail(RET_UNKNOWN_USER, "unknown user", true);
    Store::Result found = mStore.findUser(userId);
    // A storage fault is kept apart from an unknown user: it goes out with status 500, so that a
    // client does not take a passing failure for a lost account.
    if (found == Store::Result::FAILED) {
        return call.fail(RET_SERVER_FAULT, "storage fault", true, 500);
    }
    if (found == Store::Result::NOT_FOUND) return call.fail(RET_UNKNOWN_USER, "unknown user", true);
    return true;
}

// The checks shared by the game-data calls, in order: form, fields, application, key, game number,
// user. The store is asked last, after the access key has matched. On false the reply is already
// written and the handler has to return at once.
bool GameServer::checkGameDataCall(Call& call, bool needsGameKey, bool userMayBeEmpty) {
    if (!call.parse(true)) return false;
    if (needsGameKey) {
        if (!call.require({"appli_id", "game_key", "access_key", "user_id"}, true)) return false;
    } else if (!call.require({"appli_id", "access_key", "user_id"}, true)) {
        return false;
    }
    if (call.field("appli_id") != mConfig.appliId) {
        return call.fail(RET_WRONG_APPLICATION, "unknown application", true);
    }
    if (!sameKey(call.field("access_key"), mConfig.wapiAccessKey)) {
        return call.fail(RET_WRONG_ACCESS_KEY, "wrong access key", true);
    }
    long long gameKey = 0;
    // Limits game_key to 1 to 999 in plain digits, which is why the handlers can later convert the
    // same field with atoi and no further test.
    if (needsGameKey && !parseNumber(call.field("game_key"), 3, 1, 999, gameKey)) {
        return call.fail(RET_BAD_VALUE, "bad game_key", true);
    }
    std::string userId = call.field("user_id");
    // An empty id is let through for appParams() alone; an id that is given must exist there too.
    if (userId.empty() && userMayBeEmpty) return true;
    return checkUser(call, userId);
}

void GameServer::registerUser(const httplib::Request& req, httplib::Response& res) {
    Call call(req, res);
    if (!call.parse(false) || !call.require({"app_id", "nickname"}, false)) return;
    if (call.field("app_id") != mConfig.appliId) {
        call.fail(RET_WRONG_APPLICATION, "unknown application");
        return;
    }
    std::string nickname = call.field("nickname");
    long characters = utf8Characters(nickname);
    // Bad text counts as -1 and an empty name as 0, so the first test catches both and the cast
    // sees positive numbers.
    if (characters < 1 || static_cast<size_t>(characters) > MAX_NICKNAME_CHARACTERS) {
        call.fail(RET_BAD_VALUE, "nickname must be 1 to 16 characters of text");
        return;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string userId = newUserId();
        // An id already in use leads to another try, and so does a failed lookup. After three
        // tries, or as soon as creating the user fails, the loop ends and the storage fault below
        // is sent.
        if (mStore.findUser(userId) != Store::Result::NOT_FOUND) continue;
        if (mStore.createUser(userId, nickname) != Store::Result::OK) break;
        Json doc;
        doc["ret"] = RET_OK;
        doc["userId"] = userId;
        call.reply(doc);
        return;
    }
    call.fail(RET_SERVER_FAULT, "storage fault", false, 500);
}

void GameServer::serverTime(const httplib::Request& req, httplib::Response& res) {
    Call call(req, res);
    // Asks for the same fields as loading or storing, a game number and a known user included,
    // though the reply is just the clock.
    if (!checkGameDataCall(call, true, false)) return;
    Json doc;
    doc["ret"] = RET_OK;
    addClock(doc);
    call.reply(doc);
}

// Gives the parameters document from the cache, read again when the file has changed. The result
// is shared: a request keeps its document alive even if another one replaces mParams meanwhile.
std::shared_ptr<const GameServer::Json> GameServer::parameters(std::string& error) {
    std::filesystem::path path = std::filesystem::path(mConfig.contentDir) / PARAMETERS_FILE;
    struct stat info {};
    // Asked on each call, so an edited file takes effect without a restart, and a removed one is
    // an error even while a document is cached.
    if (::stat(path.c_str(), &info) != 0) {
        error = path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    // Time and size in one number: with the modification time unchanged, one more byte still moves
    // the stamp by 7919.
    long long stamp = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL +
                      info.st_mtim.tv_nsec + static_cast<long long>(info.st_size) * 7919;
    // Held while the file is read and parsed, so requests that arrive together after a change wait
    // for one reading instead of each doing their own.
    std::lock_guard<std::mutex> lock(mParamsMutex);
    if (mParams && stamp == mParamsStamp) return mParams;
    std::string text;
    if (!readFile(path, text)) {
        error = path.string() + ": cannot read";
        return nullptr;
    }
    std::optional<Json> doc = engine::readJson<Json>(text, path.string(), &error);
    if (!doc) return nullptr;
    if (!doc->is_object()) {
        error = path.string() + ": not a JSON object";
        return nullptr;
    }
    // Cache and stamp change together, and not before the new text has passed every test. After a
    // faulty edit this call fails, the old pair stays, and the next call reads the file again.
    mParams = std::make_shared<const Json>(std::move(*doc));
    mParamsStamp = stamp;
    return mParams;
}

void GameServer::appParams(const httplib::Request& req, httplib::Response& res) {
    Call call(req, res);
    if (!checkGameDataCall(call, false, true)) {
        // The game takes any 200 object as the parameters document, so a refusal must not come
        // with 200: the "ret" and "error" stay in the body for people.
        if (res.status == 200) res.status = 403;
        return;
    }
    std::string error;
    std::shared_ptr<const Json> params = parameters(error);
    if (!params) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        call.fail(RET_SERVER_FAULT, "application parameters unavailable", false, 500);
        return;
    }
    Json doc;
    doc["ret"] = RET_OK;
    const std::string base = ownBaseUrl(mConfig);
    for (const auto& [key, value] : params->items()) {
        // A "ret" in the file is skipped, since it would overwrite the RET_OK set above and could
        // make the game take a good reply for a fault.
        if (key != "ret") doc[key] = withServerAddress(value, base);
    }
    call.reply(doc);
}

void GameServer::loadGameData(const httplib::Request& req, httplib::Response& res) {
    Call call(req, res);
    if (!checkGameDataCall(call, true, false)) return;
    std::string data;
    Store::Result found =
        mStore.loadGameData(call.field("user_id"), std::atoi(call.field("game_key").c_str()), data);
    if (found == Store::Result::FAILED) {
        call.fail(RET_SERVER_FAULT, "storage fault", true, 500);
        return;
    }
    Json doc;
    // A user without stored data is not an error in HTTP terms: the status stays 200, "ret" tells
    // the difference and "list" is empty.
    doc["ret"] = found == Store::Result::OK ? RET_OK : RET_NOTHING_STORED;
    addClock(doc);
    doc["list"] = Json::array();
    if (found == Store::Result::OK) {
        Json entry;
        // The stored text goes out as one JSON string and is not parsed, so the client gets back
        // what it stored: [{"gameUserDatas": {"gameData": "..."}}].
        entry["gameUserDatas"]["gameData"] = data;
        doc["list"].push_back(std::move(entry));
    }
    call.reply(doc);
}

void GameServer::storeGameData(const httplib::Request& req, httplib::Response& res) {
    Call call(req, res);
    if (!checkGameDataCall(call, true, false)) return;
    if (!call.require({"game_data", "app_version"}, true)) return;
    std::string data = call.field("game_data");
    std::string version = call.field("app_version");
    // The limit is 4096 bytes, not characters. Empty data passes, as it is 0 characters long and
    // not below 0.
    if (data.size() > MAX_GAME_DATA || utf8Characters(data) < 0) {
        call.fail(RET_BAD_VALUE, "bad game_data", true);
        return;
    }
    if (version.size() > MAX_APP_VERSION || utf8Characters(version) < 0) {
        call.fail(RET_BAD_VALUE, "bad app_version", true);
        return;
    }
    // One game number holds owned items and has its content checked; for other numbers the data is
    // kept as any valid text.
    if (std::string why; std::atoi(call.field("game_key").c_str()) == OwnItems::GAME_KEY &&
                         !OwnItems::check(data, why)) {
        call.fail(RET_BAD_VALUE, "bad owned items: " + why, true);
        return;
    }
    if (mStore.storeGameData(call.field("user_id"), std::atoi(call.field("game_key").c_str()), data,
                             version) != Store::Result::OK) {
        call.fail(RET_SERVER_FAULT, "storage fault", true, 500);
        return;
    }
    Json doc;
    doc["ret"] = RET_OK;
    addClock(doc);
    call.reply(doc);
}

std::string GameServer::imageUrl(const std::string& userId) const {
    if (!mConfig.picturesDir.empty()) {
        std::error_code ec;
        // Looked up for each entry, so a picture added while the server runs shows in the next
        // reply. With the error_code form, an unreadable folder leads to the default picture
        // instead of an exception.
        if (std::filesystem::is_regular_file(
                std::filesystem::path(mConfig.picturesDir) / (userId + ".png"), ec)) {
            return "/user_img/" + userId + ".png";
        }
    }
    return DEFAULT_IMAGE_URL;
}

GameServer::Json GameServer::entryJson(const Store::Entry& entry) const {
    Json ranks;
    ranks["user_nickname"] = entry.nickname;
    // The score goes out as a JSON string, not as a number.
    ranks["score"] = std::to_string(entry.score);
    ranks["ranking"] = entry.ranking;
    ranks["image_url"] = imageUrl(entry.userId);
    ranks["verified"] = entry.verified;
    Json wrapped;
    wrapped["ranks"] = std::move(ranks);
    return wrapped;
}

// One route both reads a board and submits a score. Everything taken from the path and form is
// checked before the store is asked, and both cases end in the same reply.
void GameServer::ranking(const httplib::Request& req, httplib::Response& res) {
    Call call(req, res);
    if (!call.parse(false)) return;
    std::vector<std::string> segments;
    // Takes the raw target, not req.path, where an encoded slash could no longer be told from a
    // separator.
    if (!rankingSegments(req.target, segments)) {
        call.fail(RET_BAD_VALUE, "bad ranking path");
        return;
    }
    const std::string& language = segments[0];
    const std::string& userId = segments[1];
    long long board = 0;
    long long leaders = 0;
    if (language != "ja" && language != "en") {
        call.fail(RET_BAD_VALUE, "unknown language");
        return;
    }
    if (!parseNumber(segments[2], 6, 1, MAX_BOARD, board)) {
        call.fail(RET_BAD_VALUE, "bad board number");
        return;
    }
    if (!parseNumber(segments[3], 3, 1, MAX_LEADERS, leaders)) {
        call.fail(RET_BAD_VALUE, "bad number of entries");
        return;
    }
    // The presence of "reg" decides, whatever its value, so "reg=0" is refused as a bad submission
    // and not treated as a read. A read has to carry "dummy", whose value is not looked at, and
    // needs no access key.
    bool submit = call.form.get("reg").has_value();
    if (submit) {
        if (!call.require({"reg", "access_key", "score"}, false)) return;
        if (call.field("reg") != "1") {
            call.fail(RET_BAD_VALUE, "bad reg");
            return;
        }
        if (!sameKey(call.field("access_key"), mConfig.rankingAccessKey)) {
            call.fail(RET_WRONG_ACCESS_KEY, "wrong access key");
            return;
        }
    } else if (!call.require({"dummy"}, false)) {
        return;
    }
    long long score = 0;
    // Ten digits are enough for INT_MAX, 2147483647; a ten-digit number above it still fits `out`
    // and is refused by the range.
    if (submit && !parseNumber(call.field("score"), 10, 0, INT_MAX, score)) {
        call.fail(RET_BAD_VALUE, "bad score");
        return;
    }
    // A board may be read without a user id. A submission is looked up even with an empty one,
    // since a score needs an owner.
    if ((submit || !userId.empty())) {
        if (userId.size() > MAX_USER_ID) {
            call.fail(RET_UNKNOWN_USER, "unknown user");
            return;
        }
        Store::Result found = mStore.findUser(userId);
        if (found != Store::Result::OK) {
            if (found == Store::Result::FAILED) {
                call.fail(RET_SERVER_FAULT, "storage fault", false, 500);
            } else {
                // The id as it arrived, so a client can see it came through whole.
                nlohmann::ordered_json doc;
                doc["ret"] = RET_UNKNOWN_USER;
                doc["error"] = "unknown user";
                doc["userId"] = userId;
                call.reply(doc);
            }
            return;
        }
    }
    const BoardRules& rules = rulesOf(static_cast<int>(board));
    bool verified = false;
    std::optional<std::string> replay = call.form.get(ReplayCodec::FIELD);
    // A submission without a replay skips this block and goes on as unverified.
    if (submit && replay) {
        ScoreVerifier::Check check;
        // A field over the limit gets its verdict here and takes up no verifier.
        if (replay->size() > ReplayCodec::MAX_FIELD) {
            check.verdict = ScoreVerifier::Verdict::BAD_REPLAY;
            check.detail = "replay field too long";
        } else if (mVerifier) {
            check = mVerifier->verify(*replay, static_cast<int>(board), score);
        } else {
            check.detail = "score checks are off";
        }
        verified = check.verdict == ScoreVerifier::Verdict::VERIFIED;
        // A score that was not confirmed is logged even with request logging off. The lock is the
        // one log() uses.
        if (mConfig.logRequests || !verified) {
            std::lock_guard<std::mutex> lock(mLogMutex);
            std::fprintf(stderr, "score check: board %lld: %s (%s)\n", board,
                         ScoreVerifier::verdictName(check.verdict), check.detail.c_str());
        }
        // When nothing could be learnt (no verifier free), the score is kept as unverified.
        if (!verified && rules.refuseFailed &&
            check.verdict != ScoreVerifier::Verdict::UNAVAILABLE) {
            call.fail(RET_SCORE_REFUSED, "the replay does not give this score");
            return;
        }
    }
    Store::Board result;
    // Both calls fill `result` in the same form and take the board's onlyVerified rule, so a board
    // read after a submission is built by the same rule as the submission's own reply.
    Store::Result done =
        submit ? mStore.submitScore(static_cast<int>(board), userId, score,
                                    static_cast<int>(leaders), result, verified, rules.onlyVerified)
               : mStore.readBoard(static_cast<int>(board), userId, static_cast<int>(leaders),
                                  result, rules.onlyVerified);
    if (done != Store::Result::OK) {
        call.fail(RET_SERVER_FAULT, "storage fault", false, 500);
        return;
    }
    Json doc;
    doc["ret"] = RET_OK;
    // Left out when the store has no entry for this user, so clients must expect replies without
    // "myBest".
    if (result.mine) doc["myBest"] = entryJson(*result.mine);
    doc["rankings"] = Json::array();
    for (const Store::Entry& entry : result.leaders) doc["rankings"].push_back(entryJson(entry));
    call.reply(doc);
}

void GameServer::picture(const httplib::Request& req, httplib::Response& res) {
    std::string userId = req.matches[1];
    std::string bytes;
    // The length is tested before the path is built, so an overlong name does not reach the file
    // system.
    if (mConfig.picturesDir.empty() || userId.size() > MAX_USER_ID ||
        !readFile(std::filesystem::path(mConfig.picturesDir) / (userId + ".png"), bytes)) {
        notFound(res);
        return;
    }
    res.set_content(bytes, "image/png");
}

void GameServer::staticFile(const httplib::Request& req, httplib::Response& res) {
    namespace fs = std::filesystem;
    const std::string& path = req.path;
    // Only plain relative segments: no "..", no empty tricks, no NUL or backslash.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos ||
        path.find('\\') != std::string::npos) {
        notFound(res);
        return;
    }
    fs::path relative;
    size_t start = 1;
    // Empty segments and "." are dropped, so "/a//./b" becomes "a/b", and "/" leaves `relative`
    // empty, which means the root folder itself. A segment holds no slash, so appending it cannot
    // replace the path with an absolute one.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            notFound(res);
            return;
        }
        if (!segment.empty() && segment != ".") relative /= segment;
        start = end + 1;
    }
    std::error_code ec;
    fs::path root = fs::weakly_canonical(fs::path(mConfig.contentDir) / "pages", ec);
    fs::path target = root / relative;
    // A folder stands for its index page; if there is none, the file test below gives 404.
    if (fs::is_directory(target, ec)) target /= "index.html";
    // Symbolic links are resolved before the comparison, so a link inside "pages" that leads out
    // of it gives 404.
    fs::path resolved = fs::weakly_canonical(target, ec);
    // The slash at the end keeps a neighbouring folder out: "pages-old/x" begins with "pages" but
    // not with "pages/".
    std::string rootText = root.string() + "/";
    if (ec || resolved.string().compare(0, rootText.size(), rootText) != 0) {
        notFound(res);
        return;
    }
    std::string bytes;
    // weakly_canonical accepts paths that do not exist, so existence is settled here. Folders and
    // devices are refused as well.
    if (!fs::is_regular_file(resolved, ec) || !readFile(resolved, bytes)) {
        notFound(res);
        return;
    }
    // The type comes from the resolved name, so a link is served with the type of the file it
    // points to.
    res.set_content(bytes, contentType(resolved).c_str());
}
