// The HTTP client against hostile loopback servers: held connections, servers that drip, replies
// too large to keep, schemes other than http and https, redirects off the web, and callbacks that
// must stay on the main thread.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "Classes/account/MyHttpHelpers.h"
#include "Classes/shell/GameSettings.h"
#include "engine/base/Log.h"
#include "engine/io/HttpClient.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Tests engine::HttpClient against small socket servers whose behaviour each test scripts itself.
// A ScriptedServer runs the test's handler on a thread per connection, and the handler talks
// through readRequest and sendAll. On the other side a TestClient holds finished replies until the
// test thread pumps them, so callbacks can fill a plain vector without a lock. Most tests send,
// pump until a reply arrives, then pump a little longer to catch a second one. Handlers hold
// references to the test's locals, so counters are declared before the server and the client after
// it. The last test uses no network and checks the size settings.
int listenOnLoopback(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, 64);
    socklen_t length = sizeof address;
    // The address was bound with port 0, which lets the system pick a free port; this call reads
    // back the one it chose.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

bool sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return; without it SIGPIPE would end the whole test program.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Reads one request (head and a Content-Length body); its head, or empty when the peer left.
std::string readRequest(int fd) {
    std::string data;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    // The head can arrive in several pieces, so all the data is searched again after each read.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return {};
        data.append(buffer, static_cast<size_t>(n));
    }
    std::string head = data.substr(0, headEnd);
    size_t length = 0;
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    size_t at = lower.find("content-length:");
    // The name is looked up in the lower-case copy but the value is cut from the original, as
    // offsets are the same in both. 15 is the length of "content-length:", and stoul skips the
    // space after it.
    if (at != std::string::npos) length = std::stoul(head.substr(at + 15));
    // Body bytes that came along with the head. With a 120-byte head and the body "a=1", 127 bytes
    // are in: 127 - 120 - 4 = 3, so nothing is left to read.
    size_t have = data.size() - headEnd - 4;
    // The body is drained so that the next call on this connection starts at a new request.
    // Anything received past it is dropped, so the peer must wait for each reply before it sends
    // again.
    while (have < length) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        have += static_cast<size_t>(n);
    }
    return head;
}

// A loopback server that runs `handler` on its own thread for every connection it accepts.
class ScriptedServer {
  public:
    using Handler = std::function<void(int fd)>;
    explicit ScriptedServer(Handler handler) : mHandler(std::move(handler)) {
        mListener = listenOnLoopback(mPort);
        mAcceptor = std::thread([this] {
            for (;;) {
                int fd = accept(mListener, nullptr, nullptr);
                // The way out of the loop: accept fails once the destructor has shut the listener
                // down.
                if (fd < 0) return;
                ++mAccepted;
                std::lock_guard<std::mutex> lock(mMutex);
                // Descriptors are kept until the destructor, so a handler that returns leaves its
                // connection open and silent instead of closing it. The /silent path in the
                // callback test depends on this.
                mConnections.push_back(fd);
                mThreads.emplace_back([this, fd] { mHandler(fd); });
            }
        });
    }
    // Shutting the listener down wakes the acceptor, which must be joined before the lock is
    // taken: it needs the same mutex to register a last connection, and the two would block each
    // other. After that the lists no longer grow. Shutting the connections down wakes handlers
    // blocked in recv or send. They are closed only after the joins, so no handler can use a
    // descriptor number that has been given out again.
    ~ScriptedServer() {
        mStopping = true;
        shutdown(mListener, SHUT_RDWR);
        close(mListener);
        mAcceptor.join();
        std::lock_guard<std::mutex> lock(mMutex);
        for (int fd : mConnections) shutdown(fd, SHUT_RDWR);
        for (std::thread& t : mThreads) t.join();
        for (int fd : mConnections) close(fd);
    }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }
    int port() const { return mPort; }
    int accepted() const { return mAccepted.load(); }
    bool stopping() const { return mStopping.load(); }

  private:
    Handler mHandler;
    int mListener = -1;
    int mPort = 0;
    std::atomic<int> mAccepted{0};
    // Set first in the destructor so that handlers which loop by themselves, such as the dripping
    // one, can leave early.
    std::atomic<bool> mStopping{false};
    std::thread mAcceptor;
    std::mutex mMutex;
    std::vector<int> mConnections;
    std::list<std::thread> mThreads;
};

// A client of its own whose replies wait in it until the test dispatches them.
struct TestClient {
    engine::HttpClient client;
    TestClient() { client.useInternalQueue(); }

    // Dispatches replies until `done` holds or `limit` passes; true when it held.
    template <class Done>
    bool pumpUntil(Done done, std::chrono::milliseconds limit = 10000ms) {
        auto deadline = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > deadline) return false;
            // Callbacks run inside this call, on the thread that pumps, so `done` can read what
            // they wrote without a lock.
            client.dispatchResponses();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    // The condition never holds, so this dispatches for the whole span. Tests use it to show that
    // no further reply follows.
    void pumpFor(std::chrono::milliseconds span) {
        pumpUntil([] { return false; }, span);
    }
};

// The callback keeps a reference to `replies`, so the vector must still exist whenever this
// request's reply is dispatched.
engine::HttpRequest requestTo(const std::string& url, std::vector<engine::HttpResponse>& replies) {
    engine::HttpRequest request;
    request.url = url;
    request.body = "a=1";
    request.callback = [&replies](const engine::HttpResponse& response) {
        replies.push_back(response);
    };
    return request;
}

// Drops log output for the length of a scope and puts the previous sink back at its end, also when
// an ASSERT returns early.
struct SilentLog {
    engine::LogSink previous = engine::setLogSink([](engine::LogLevel, const std::string&) {});
    ~SilentLog() { engine::setLogSink(previous); }
};

}  // namespace

TEST(HttpClientHostileTest, ARequestQueuedBehindBusyConnectionsIsTimedFromWhenItIsSent) {
    // Every answer takes 500 ms. Sixteen requests share the host's eight connections, so the
    // second eight wait 500 ms before they go out: longer than the silence allowed, and with
    // their own 500 ms more than the deadline, had their clocks run while they waited.
    std::atomic<int> busy{0}, mostBusy{0};
    ScriptedServer server([&](int fd) {
        // Serves request after request on one connection, so the client may reuse it for the
        // second eight.
        while (!readRequest(fd).empty()) {
            int now = ++busy;
            int seen = mostBusy.load();
            // Raises the maximum without a lock. When another thread gets in first, the exchange
            // fails and loads the newer value into `seen`, and the loop ends once that is no
            // longer below `now`.
            while (now > seen && !mostBusy.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(500ms);
            // Counted down before the reply goes out. The client may send the next request as soon
            // as it has the answer, and counting down later could show nine busy handlers where
            // only eight requests were open.
            --busy;
            if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")) return;
        }
    });
    TestClient test;
    std::vector<engine::HttpResponse> replies;
    constexpr int COUNT = 2 * engine::HttpClient::MAX_CONNECTIONS_PER_HOST;
    for (int i = 0; i < COUNT; ++i) {
        engine::HttpRequest request = requestTo(server.url("/slow"), replies);
        // Timed from send(), the second eight would need about 1000 ms and break both limits.
        // Timed from when they go out, they need about 500 ms and keep both.
        request.readTimeout = 800ms;
        request.deadline = 900ms;
        test.client.send(std::move(request));
    }
    ASSERT_TRUE(test.pumpUntil([&] { return replies.size() == COUNT; }));
    for (const engine::HttpResponse& reply : replies) {
        EXPECT_EQ(reply.status, 200) << reply.error;
        EXPECT_EQ(reply.body, "ok");
    }
    // Equality proves two things: the limit was never exceeded, and it was reached, so the other
    // requests really did wait.
    EXPECT_EQ(mostBusy.load(), engine::HttpClient::MAX_CONNECTIONS_PER_HOST);
}

TEST(HttpClientHostileTest, AServerThatDripsIsCutOffAtTheDeadlineWithOneFailure) {
    std::atomic<int> dripped{0};
    ScriptedServer server([&](int fd) {
        if (readRequest(fd).empty()) return;
        // Promises far more than the loop below can deliver: at most 400 bytes over 20 seconds, so
        // the body cannot complete.
        if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")) return;
        // A byte every 50 ms: never silent for long, never done.
        for (int i = 0; i < 400 && !server.stopping(); ++i) {
            if (!sendAll(fd, "x")) return;
            ++dripped;
            std::this_thread::sleep_for(50ms);
        }
    });
    TestClient test;
    std::vector<engine::HttpResponse> replies;
    engine::HttpRequest request = requestTo(server.url("/drip"), replies);
    // Six drips fit into the silence limit, so it should not fire, and only the deadline can end
    // the request.
    request.readTimeout = 300ms;
    request.deadline = 1000ms;
    test.client.send(std::move(request));
    ASSERT_TRUE(test.pumpUntil([&] { return !replies.empty(); }));
    test.pumpFor(300ms);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, 0);
    EXPECT_TRUE(replies[0].timedOut);
    // The deadline ended it, not the silence check.
    EXPECT_EQ(replies[0].error.find("no data"), std::string::npos) << replies[0].error;
    // More than six bytes means the transfer outlived the 300 ms silence limit. About twenty are
    // expected by the deadline.
    EXPECT_GT(dripped.load(), 300 / 50);
}

TEST(HttpClientHostileTest, AReplyOverItsSizeLimitFailsAndIsNotKept) {
    constexpr size_t HUGE_BODY = size_t{50} << 20;
    constexpr size_t CHUNK = size_t{64} << 10;
    // Declared up front, or only found out while it streams in (chunked, no length).
    for (bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "declared length" : "chunked");
        std::atomic<size_t> sent{0};
        ScriptedServer server([&](int fd) {
            if (readRequest(fd).empty()) return;
            std::string head =
                declared
                    ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(HUGE_BODY) + "\r\n\r\n"
                    : "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
            if (!sendAll(fd, head)) return;
            char size[32];
            // Chunked encoding gives each chunk's length in hexadecimal: 65536 becomes "10000".
            std::snprintf(size, sizeof size, "%zx\r\n", CHUNK);
            // With a declared length the bytes go out bare. Otherwise each piece is framed as size
            // line, data and line end, and the zero-length chunk that would close the body is
            // never sent.
            const std::string chunk =
                declared ? std::string(CHUNK, 'z') : size + std::string(CHUNK, 'z') + "\r\n";
            while (sent.load() < HUGE_BODY && sendAll(fd, chunk)) sent += CHUNK;
        });
        TestClient test;
        std::vector<engine::HttpResponse> replies;
        engine::HttpRequest request = requestTo(server.url("/huge"), replies);
        // 256 << 10 is 262144, the number the error text below must contain.
        request.maxReplyBytes = 256 << 10;
        test.client.send(std::move(request));
        ASSERT_TRUE(test.pumpUntil([&] { return !replies.empty(); }));
        test.pumpFor(100ms);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].status, 0);
        EXPECT_TRUE(replies[0].body.empty());
        EXPECT_NE(replies[0].error.find("larger than 262144 bytes"), std::string::npos)
            << replies[0].error;
        // The client hung up long before the server was through.
        EXPECT_LT(sent.load(), HUGE_BODY / 2);
    }
}

TEST(HttpClientHostileTest, SchemesOtherThanHttpAndHttpsAreRefusedAtOnce) {
    // A telnet or ftp "server" that would hold the worker if anything ever connected to it.
    ScriptedServer listener([](int fd) { readRequest(fd); });
    const std::string port = std::to_string(listener.port());
    // The entries that name a port point at the live listener, so a client that did try one would
    // show up in its accept count. The upper-case FILE entry checks that letter case does not get
    // a scheme past the check.
    const std::vector<std::string> urls = {"file:///etc/passwd",
                                           "FILE:///etc/passwd",
                                           "telnet://127.0.0.1:" + port,
                                           "ftp://127.0.0.1:" + port + "/x",
                                           "gopher://127.0.0.1:" + port + "/",
                                           "dict://127.0.0.1:" + port + "/d:x",
                                           "ldap://127.0.0.1:" + port + "/",
                                           "127.0.0.1:" + port + "/no-scheme",
                                           "/relative",
                                           ""};
    TestClient test;
    std::vector<engine::HttpResponse> replies;
    for (const std::string& url : urls) test.client.send(requestTo(url, replies));
    // Every refusal is posted before send() returns.
    EXPECT_EQ(test.client.dispatchResponses(), urls.size());
    EXPECT_EQ(test.client.pendingCount(), 0u);
    ASSERT_EQ(replies.size(), urls.size());
    for (size_t i = 0; i < urls.size(); ++i) {
        EXPECT_EQ(replies[i].status, 0) << urls[i];
        EXPECT_TRUE(replies[i].body.empty()) << urls[i];
        EXPECT_NE(replies[i].error.find("only http and https"), std::string::npos) << urls[i];
    }
    // Gives a late second reply or a stray connection time to appear before the two counts are
    // checked.
    test.pumpFor(100ms);
    EXPECT_EQ(replies.size(), urls.size());
    EXPECT_EQ(listener.accepted(), 0);
    // Upper-case http is still http.
    EXPECT_EQ(engine::HttpClient::hostKeyOf("HTTP://LocalHost/x"), "http://localhost:80");
    // The key is scheme, host and port: a port in the URL is kept and the path and query are
    // dropped. The line before shows 80 being filled in for http and the letters lowered.
    EXPECT_EQ(engine::HttpClient::hostKeyOf("https://127.0.0.1:8443/a?b"),
              "https://127.0.0.1:8443");
}

TEST(HttpClientHostileTest, ARedirectOffHttpIsRefusedWithOneFailureAndHttpRedirectsAreFollowed) {
    // A local file with known text: had the client followed the file redirect, that text would
    // turn up in the reply's body. The process id keeps runs at the same time apart.
    const std::filesystem::path secret =
        std::filesystem::temp_directory_path() / ("dp-secret-" + std::to_string(getpid()));
    {
        // The block closes the stream, so the text is on disk before any request is sent.
        std::ofstream out(secret);
        out << "local secret";
    }
    ScriptedServer server([&](int fd) {
        std::string head;
        // The loop lets a followed redirect arrive on the same connection: /to-http is answered
        // first, then /landed.
        while (!(head = readRequest(fd)).empty()) {
            std::string reply;
            // The spaces on both sides match the whole target in the request line, not a longer
            // path that merely contains it.
            if (head.find(" /to-file ") != std::string::npos) {
                reply = "HTTP/1.1 302 Found\r\nLocation: file://" + secret.string() +
                        "\r\nContent-Length: 0\r\n\r\n";
            } else if (head.find(" /to-telnet ") != std::string::npos) {
                // The target is this server's own port, where something is listening, so a refused
                // connection cannot be what makes the request fail.
                reply = "HTTP/1.1 307 Temporary Redirect\r\nLocation: telnet://127.0.0.1:" +
                        std::to_string(server.port()) + "\r\nContent-Length: 0\r\n\r\n";
            } else if (head.find(" /to-http ") != std::string::npos) {
                reply = "HTTP/1.1 302 Found\r\nLocation: /landed\r\nContent-Length: 0\r\n\r\n";
            } else {
                reply = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nlanded";
            }
            if (!sendAll(fd, reply)) return;
        }
    });
    SilentLog quiet;
    TestClient test;
    for (const char* path : {"/to-file", "/to-telnet"}) {
        SCOPED_TRACE(path);
        std::vector<engine::HttpResponse> replies;
        test.client.send(requestTo(server.url(path), replies));
        ASSERT_TRUE(test.pumpUntil([&] { return !replies.empty(); }));
        test.pumpFor(200ms);
        ASSERT_EQ(replies.size(), 1u);
        // Status 0 and not 302: the refused redirect is reported as a failed request, not as the
        // server's answer.
        EXPECT_EQ(replies[0].status, 0);
        EXPECT_FALSE(replies[0].error.empty());
        EXPECT_EQ(replies[0].body.find("secret"), std::string::npos);
    }
    std::vector<engine::HttpResponse> replies;
    test.client.send(requestTo(server.url("/to-http"), replies));
    ASSERT_TRUE(test.pumpUntil([&] { return !replies.empty(); }));
    EXPECT_EQ(replies[0].status, 200);
    EXPECT_EQ(replies[0].body, "landed");
    std::filesystem::remove(secret);
}

namespace {
// Records the thread of every construction, move and destruction of its copies.
struct ThreadTracker {
    struct Log {
        std::mutex mutex;
        std::vector<std::thread::id> threads;
        // Locked because a callback handled on the wrong thread, the very case being looked for,
        // could write here at the same time as the main thread.
        void note() {
            std::lock_guard<std::mutex> lock(mutex);
            threads.push_back(std::this_thread::get_id());
        }
    };
    std::shared_ptr<Log> log;
    explicit ThreadTracker(std::shared_ptr<Log> l) : log(std::move(l)) { log->note(); }
    ThreadTracker(const ThreadTracker& other) : log(other.log) { log->note(); }
    // Copies the pointer even when moving, so the moved-from object still has a log to write to
    // when it is destroyed.
    ThreadTracker(ThreadTracker&& other) noexcept : log(other.log) { log->note(); }
    ThreadTracker& operator=(const ThreadTracker&) = delete;
    ~ThreadTracker() { log->note(); }
};
}  // namespace

TEST(HttpClientHostileTest, CallbacksAreMadeCalledAndDestroyedOnTheMainThreadOnly) {
    auto log = std::make_shared<ThreadTracker::Log>();
    const std::thread::id mainThread = std::this_thread::get_id();
    ScriptedServer server([](int fd) {
        std::string head;
        while (!(head = readRequest(fd)).empty()) {
            // The silent path holds its request until the client goes away.
            if (head.find(" /silent ") != std::string::npos) return;
            if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")) return;
        }
    });
    int calls = 0;
    {
        // The inner block destroys the client while /silent is still unanswered, so the log also
        // covers how a dropped callback is destroyed.
        TestClient test;
        auto request = [&](const std::string& url) {
            engine::HttpRequest r;
            r.url = url;
            // The tracker is captured by value and so is part of the callback: each copy, move or
            // destruction of the callback notes its thread.
            r.callback = [tracker = ThreadTracker(log), &calls,
                          mainThread](const engine::HttpResponse&) {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                ++calls;
            };
            return r;
        };
        // Twenty requests exceed the connections allowed per host, so some callbacks also spend
        // time waiting in the client's queue.
        for (int i = 0; i < 20; ++i) test.client.send(request(server.url("/ok")));
        test.client.send(request("file:///etc/passwd"));
        // Dropped with the client, never called.
        test.client.send(request(server.url("/silent")));
        // Twenty answers from /ok and one refusal of the file URL make 21; /silent adds none.
        ASSERT_TRUE(test.pumpUntil([&] { return calls == 21; }));
    }
    // Still 21 after the client is gone, so destroying it did not call the dropped callback.
    EXPECT_EQ(calls, 21);
    std::lock_guard<std::mutex> lock(log->mutex);
    // An empty log would let the loop below pass without checking anything.
    ASSERT_FALSE(log->threads.empty());
    for (std::thread::id id : log->threads) EXPECT_EQ(id, mainThread);
}

TEST(HttpClientHostileTest, ReplySizeLimitsComeFromTheSettings) {
    struct Case {
        const char* reply;
        const char* download;
        size_t wantReply;
        size_t wantDownload;
    };
    const size_t defReply = size_t{1} << 20, defDownload = size_t{8} << 20;
    // Only the plain numbers 4096 and 65536 are taken over. Letters, a negative number, zero, a
    // number too long for the type, a trailing "k" and 1073741824 all give the default, which is
    // 1048576 for replies and 8388608 for downloads.
    for (const Case& c :
         std::initializer_list<Case>{{"", "", defReply, defDownload},
                                     {"4096", "65536", 4096, 65536},
                                     {"abc", "-5", defReply, defDownload},
                                     {"0", "99999999999999999999", defReply, defDownload},
                                     {"12k", "1073741824", defReply, defDownload}}) {
        SCOPED_TRACE(std::string(c.reply) + " / " + c.download);
        SilentLog quiet;
        // Cleared on every pass, because a key the row leaves unset would otherwise keep the
        // previous row's value.
        GameSettings::clear();
        if (*c.reply) GameSettings::set("http.maxReplyBytes", c.reply);
        if (*c.download) GameSettings::set("http.maxDownloadBytes", c.download);
        EXPECT_EQ(MyHttpHelpers::maxReplyBytes(false), c.wantReply);
        EXPECT_EQ(MyHttpHelpers::maxReplyBytes(true), c.wantDownload);
    }
    // The settings are shared by the whole program, so the last row's values must not reach later
    // tests.
    GameSettings::clear();
}
