// The game's HTTP client over loopback: bodies on the wire, reply kinds, failures and time-outs,
// and delivery of every reply exactly once on the main thread inside the frame step.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "Classes/account/MyHttpHelpers.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "tests/server/ServerProcess.h"

namespace {

// Steps frames until `done` holds or `limit` passes; true when it held. Replies only ever run
// from inside these steps.
bool gPumping = false;
template <class Done>
bool pumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so a reply delivered by the last frame still
    // counts as success even when the limit has just passed. If it already holds on entry, no
    // frame is stepped at all.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Raised only around the frame step, so a reply handler can check this flag to prove it
        // was called from inside advance() and not from the sleep below or from another thread.
        gPumping = true;
        engine::Director::getInstance()->advance(1.0f / 60);
        gPumping = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void pumpFor(std::chrono::milliseconds span) {
    // The condition never holds, so frames run for the whole span. Tests use this after the
    // expected reply to give an unwanted second one time to show up.
    pumpUntil([] { return false; }, span);
}

// Binary mode keeps the bytes as they are on disk, which the picture comparison relies on. A file
// that cannot be opened yields an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// An in-process server that records what arrives and answers as a test tells it.
class CaptureServer {
  public:
    struct Seen {
        std::string path;
        std::string body;
        std::string contentType;
        std::string extraHeader;
    };

    CaptureServer() {
        // The pattern matches every path, so one handler serves all tests and picks its answer by
        // path. It runs on the server's own threads while the test reads the records from the main
        // thread, hence the mutex.
        mServer.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mSeen.push_back({req.path, req.body, req.get_header_value("Content-Type"),
                                 req.get_header_value("X-Test")});
            }
            if (req.path == "/empty") {
                res.status = 200;
                res.set_content("", "application/json");
            } else if (req.path == "/binary") {
                // The explicit length of 14 is needed because the first byte is zero: built from
                // the bare literal, the string would end there and be empty.
                res.set_content(std::string("\0\x01\xff{not json\r\n", 14),
                                "application/octet-stream");
            } else if (req.path == "/teapot") {
                res.status = 418;
                res.set_content("{\"ret\":0}", "application/json");
            } else {
                res.set_content("{\"ret\":0}", "application/json");
            }
        });
        mPort = mServer.bind_to_any_port("127.0.0.1");
        // The socket listens once bound; connections wait in its backlog until the loop runs.
        mThread = std::thread([this] { mServer.listen_after_bind(); });
    }
    // The order matters: drop the client's connections, then stop the server so that
    // listen_after_bind() returns, then join. A std::thread destroyed while still joinable would
    // terminate the program.
    ~CaptureServer() {
        // The client's idle connections would hold the server's threads until they time out.
        engine::HttpClient::destroyInstance();
        mServer.stop();
        mThread.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }
    // Returns a copy made under the lock, so the caller can walk through it while the handler may
    // still be adding entries.
    std::vector<Seen> seen() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSeen;
    }

  private:
    httplib::Server mServer;
    int mPort = 0;
    // Started in the constructor's body, when the mutex and the vector declared below it already
    // exist for the handler to use.
    std::thread mThread;
    std::mutex mMutex;
    std::vector<Seen> mSeen;
};

// A socket that accepts connections and then stays silent.
class SilentServer {
  public:
    SilentServer() {
        mListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port was left at zero, so the system picks a free one. getsockname() below reads it
        // back in network byte order, and ntohs() turns it into the number used in url().
        bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(mListener, 8);
        socklen_t length = sizeof address;
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        // Only one connection is accepted and nothing is ever read or written on it. It stays open
        // until the destructor, so the client sees silence and not a closed connection, and only
        // its own time-out can end the wait.
        mThread = std::thread([this] {
            int client = accept(mListener, nullptr, nullptr);
            if (client >= 0) mAccepted = client;
        });
    }
    // Shutting the listener down wakes a thread still blocked in accept(), which the join would
    // otherwise wait for. mAccepted is read only after the join, when its value is final.
    ~SilentServer() {
        shutdown(mListener, SHUT_RDWR);
        close(mListener);
        mThread.join();
        if (mAccepted >= 0) close(mAccepted);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/silent"; }
    bool accepted() const { return mAccepted >= 0; }

  private:
    int mListener = -1;
    int mPort = 0;
    // Atomic because the accepting thread writes it while accepted() reads it from the main
    // thread; -1 means nobody has connected yet.
    std::atomic<int> mAccepted{-1};
    std::thread mThread;
};

// Keeps the expected error lines (time-outs, refused connections) out of the output while
// counting them.
struct QuietLog {
    int errors = 0;
    // This initializer installs the counting sink and keeps the one it replaces. It must stay
    // below `errors`, because members are initialised in order and the sink may be called as soon
    // as it is set. The sink holds `this`, so the object must stay where it was created.
    engine::LogSink previous =
        engine::setLogSink([this](engine::LogLevel level, const std::string&) {
            if (level == engine::LogLevel::ERROR) ++errors;
        });
    ~QuietLog() { engine::setLogSink(previous); }
};

// One real game server and one work folder are shared by the whole suite, while the time-outs and
// the director are reset after each test so that no test inherits another's state.
class HttpClientTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        sWorkDir = makeTempDir("dp-http");
        std::string error;
        sServer = new ServerProcess();
        ASSERT_TRUE(
            sServer->start(DP_SERVER_BINARY, sWorkDir, {"--content", DP_SERVER_CONTENT}, error))
            << error;
    }
    static void TearDownTestSuite() {
        engine::HttpClient::destroyInstance();
        EXPECT_EQ(sServer->stop(), 0);
        delete sServer;
        std::filesystem::remove_all(sWorkDir);
    }
    void TearDown() override {
        // Needed because the silent server test shortens the time-outs, which would otherwise stay
        // in force for the tests that run after it.
        MyHttpHelpers::resetTimeouts();
        engine::Director::getInstance()->reset();
    }

    static ServerProcess* sServer;
    static std::string sWorkDir;
};

ServerProcess* HttpClientTest::sServer = nullptr;
std::string HttpClientTest::sWorkDir;

TEST_F(HttpClientTest, SendsTheFormBodyAndHeadersExactlyAsEncoded) {
    CaptureServer capture;
    int calls = 0;
    MyHelpers::postRequest(capture.url("/form"), {"X-Test: yes"},
                           {{"appli_id", "43"}, {"nickname", "a b&c"}},
                           MyHttpHelpers::TextCallback([&](int status, const std::string& body) {
                               EXPECT_EQ(status, 200);
                               EXPECT_EQ(body, "{\"ret\":0}");
                               ++calls;
                           }));
    MyHelpers::postRequest(capture.url("/ja"), {}, {{"nickname", "ねこ"}, {"z", "~"}},
                           MyHttpHelpers::TextCallback([&](int, const std::string&) { ++calls; }));
    ASSERT_TRUE(pumpUntil([&] { return calls == 2; }));
    auto seen = capture.seen();
    ASSERT_EQ(seen.size(), 2u);
    // Both requests are in flight together and may arrive in either order, so the records are
    // looked up by path and not by position. The size check above has already ruled out repeated
    // sends.
    std::map<std::string, CaptureServer::Seen> byPath;
    for (auto& s : seen) byPath[s.path] = s;
    // The space becomes %20 and not a plus sign, and the ampersand inside the value becomes %26 so
    // that it cannot be taken for a field separator.
    EXPECT_EQ(byPath["/form"].body, "appli_id=43&nickname=a%20b%26c");
    EXPECT_EQ(byPath["/form"].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(byPath["/form"].extraHeader, "yes");
    // Each character is escaped as its UTF-8 bytes in lower-case hex: ね is e3 81 ad and こ is e3 81
    // 93. The tilde goes through unescaped.
    EXPECT_EQ(byPath["/ja"].body, "nickname=%e3%81%ad%e3%81%93&z=~");
}

TEST_F(HttpClientTest, RepliesKeepTheirStatusAndBytes) {
    CaptureServer capture;
    int done = 0;
    std::string binary;
    MyHelpers::postRequest(capture.url("/binary"), {}, {},
                           MyHttpHelpers::TextCallback([&](int status, const std::string& body) {
                               EXPECT_EQ(status, 200);
                               binary = body;
                               ++done;
                           }));
    // An empty JSON reply is (200, null); a non-200 reply still carries its document.
    MyHelpers::postRequest(capture.url("/empty"), {}, {},
                           MyHttpHelpers::JsonCallback([&](int status, engine::Json* root) {
                               EXPECT_EQ(status, 200);
                               EXPECT_EQ(root, nullptr);
                               ++done;
                           }));
    MyHelpers::postRequest(capture.url("/teapot"), {}, {},
                           MyHttpHelpers::JsonCallback([&](int status, engine::Json* root) {
                               EXPECT_EQ(status, 418);
                               // A fatal assertion in a lambda leaves only the lambda. `done`
                               // would then stay at 2, and the wait below would fail when its
                               // limit runs out.
                               ASSERT_NE(root, nullptr);
                               EXPECT_EQ(root->getInt("ret", -1), 0);
                               ++done;
                           }));
    ASSERT_TRUE(pumpUntil([&] { return done == 3; }));
    EXPECT_EQ(binary, std::string("\0\x01\xff{not json\r\n", 14));
}

TEST_F(HttpClientTest, ADownloadAnswered404StillWritesTheBodyAndReportsSaved) {
    std::string path = sWorkDir + "/picture.png";
    {
        // An older file is put at the target first, so the checks below can tell that the download
        // replaced its content and did not append to it or leave it alone.
        std::ofstream stale(path);
        stale << "stale";
    }
    int calls = 0;
    MyHelpers::download(sServer->baseUrl() + "/common/img/nobody.png?dummy=5", {}, {}, path,
                        [&](int status, bool saved) {
                            EXPECT_EQ(status, 404);
                            EXPECT_TRUE(saved);
                            ++calls;
                        });
    ASSERT_TRUE(pumpUntil([&] { return calls == 1; }));
    std::string body = readFile(path);
    // The error page itself contains the text 404, which shows that the saved bytes are the
    // server's reply.
    EXPECT_NE(body.find("404"), std::string::npos);
    EXPECT_EQ(body.find("stale"), std::string::npos);

    // The real picture comes through byte for byte.
    MyHelpers::download(sServer->baseUrl() + "/common/img/common/user_default.png?dummy=1", {}, {},
                        path, [&](int status, bool saved) {
                            EXPECT_EQ(status, 200);
                            EXPECT_TRUE(saved);
                            ++calls;
                        });
    // The counter carries on from the first download, so 2 means that the second one has been
    // answered too.
    ASSERT_TRUE(pumpUntil([&] { return calls == 2; }));
    EXPECT_EQ(readFile(path), readFile(std::string(DP_SERVER_CONTENT) +
                                       "/pages/common/img/common/user_default.png"));
}

TEST_F(HttpClientTest, ADownloadThatCannotBeWrittenIsReportedNotSaved) {
    QuietLog quiet;
    int calls = 0;
    // The folder in the target path does not exist, so the request succeeds but the file cannot be
    // created. Status and saved flag are separate results: 200 together with false.
    MyHelpers::download(sServer->baseUrl() + "/common/img/common/user_default.png", {}, {},
                        sWorkDir + "/no-such-dir/x.png", [&](int status, bool saved) {
                            EXPECT_EQ(status, 200);
                            EXPECT_FALSE(saved);
                            ++calls;
                        });
    ASSERT_TRUE(pumpUntil([&] { return calls == 1; }));
    EXPECT_GE(quiet.errors, 1);
}

TEST_F(HttpClientTest, ASilentServerGivesOneFailureAfterTheReadTimeOut) {
    QuietLog quiet;
    SilentServer silent;
    // Both limits are far below the ten seconds pumpUntil() allows, so the failure arrives well
    // before the wait gives up.
    MyHttpHelpers::setTimeouts(std::chrono::milliseconds(1000), std::chrono::milliseconds(300));
    int calls = 0;
    // Starts at 200, the one value the check below rejects, so the test passes only if the
    // callback brought a different status.
    int lastStatus = 200;
    MyHelpers::postRequest(silent.url(), {}, {{"a", "1"}},
                           MyHttpHelpers::JsonCallback([&](int status, engine::Json* root) {
                               lastStatus = status;
                               EXPECT_EQ(root, nullptr);
                               ++calls;
                           }));
    ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));
    // Shows that the connection was really taken, so the failure came from the missing answer and
    // not from a refusal.
    EXPECT_TRUE(silent.accepted());
    EXPECT_NE(lastStatus, 200);
    // Longer than the 300 ms time-out, so a second failure from a repeated attempt would have time
    // to arrive and raise the count.
    pumpFor(std::chrono::milliseconds(400));
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpClientTest, ARefusedConnectionGivesOneFailure) {
    QuietLog quiet;
    // A port that was free a moment ago and has nobody listening now.
    int port = 0;
    {
        // The probe is bound to get a port number but never listens, and closing it gives the port
        // back.
        int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        close(probe);
    }
    int calls = 0;
    MyHelpers::postRequest("http://127.0.0.1:" + std::to_string(port) + "/", {}, {},
                           MyHttpHelpers::TextCallback([&](int status, const std::string&) {
                               EXPECT_NE(status, 200);
                               ++calls;
                           }));
    ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpClientTest, FiftyRequestsInFlightAreEachAnsweredOnceOnTheMainThreadInTheFrameStep) {
    constexpr int COUNT = 50;
    std::thread::id mainThread = std::this_thread::get_id();
    // One counter per request, because the total alone could hide a mistake: one reply delivered
    // twice and another lost would still add up to 50.
    std::vector<int> answers(COUNT, 0);
    int total = 0;
    for (int i = 0; i < COUNT; ++i) {
        // Each request asks a different board so the replies cannot be told apart by luck.
        std::string url =
            sServer->baseUrl() + "/ranking/en//" + std::to_string(1000 + i) + "/5/leader_board_f/";
        // The handler takes `i` by value, since the loop variable has moved on by the time a reply
        // comes. The counters are taken by reference and outlive the wait below.
        MyHelpers::postRequest(url, {}, {{"dummy", "2"}},
                               MyHttpHelpers::JsonCallback([&, i](int status, engine::Json* root) {
                                   EXPECT_EQ(std::this_thread::get_id(), mainThread);
                                   EXPECT_TRUE(gPumping);
                                   EXPECT_EQ(status, 200);
                                   EXPECT_TRUE(root && root->getItem("rankings"));
                                   ++answers[i];
                                   ++total;
                               }));
    }
    // Nothing is delivered outside a frame step, however long the replies have been waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The pause gave replies time to arrive over loopback, yet no frame was stepped, so none may
    // have been handled.
    EXPECT_EQ(total, 0);
    ASSERT_TRUE(pumpUntil([&] { return total == COUNT; }));
    pumpFor(std::chrono::milliseconds(50));
    for (int i = 0; i < COUNT; ++i) EXPECT_EQ(answers[i], 1) << i;
    // Once all replies are handled, the client must hold no leftover request.
    EXPECT_EQ(engine::HttpClient::getInstance().pendingCount(), 0u);
}

TEST_F(HttpClientTest, TheRequestKeepsItsClientAliveUntilTheReplyIsHandled) {
    int calls = 0;
    // Uses the client object directly, where the other tests go through MyHelpers. After the pool
    // is cleared below, this pointer must not be used again: only the pending request keeps the
    // object alive.
    MyHttpHelpers::MyHttpClient* client = MyHttpHelpers::MyHttpClient::create();
    ASSERT_NE(client, nullptr);
    client->post(sServer->baseUrl() + "/ranking/en//7/5/leader_board_f/", {{"dummy", "2"}},
                 MyHttpHelpers::JsonCallback([&](int status, engine::Json*) {
                     EXPECT_EQ(status, 200);
                     ++calls;
                 }));
    // The frame's pool drops the creator's reference long before the reply comes.
    engine::AutoreleasePool::getInstance().clear();
    ASSERT_TRUE(pumpUntil([&] { return calls == 1; }));
}

}  // namespace
