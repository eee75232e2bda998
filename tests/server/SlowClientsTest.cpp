// The real server under clients that send their requests a byte at a time: other players are still
// answered at once, connections past the bound per address are turned away, and a request that
// does not arrive by its deadline is cut off.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/ServerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

// A TCP connection to 127.0.0.1:port from the loopback address `from` (any of 127/8).
int connectFrom(const std::string& from, int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // The port stays 0 from the zero initialisation, so bind fixes only the source address and the
    // kernel picks a free port. Binding before connecting is what makes one machine look like many
    // clients to a limit counted per address.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// What the server did with a connection: still open (nothing to read), or closed, with what it
// sent before closing.
struct Peek {
    bool open = false;
    std::string received;
};

// Drains whatever has arrived without waiting, so those bytes are gone for a later call. A result
// of 0 from recv is an orderly close. An error such as a reset also counts as closed, and only
// "nothing to read yet" counts as open.
Peek peek(int fd) {
    Peek result;
    char buffer[4096];
    for (;;) {
        ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            result.received.append(buffer, static_cast<size_t>(n));
            continue;
        }
        result.open = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        return result;
    }
}

// MSG_NOSIGNAL matters because the server may already have closed the connection: a plain send
// would then raise SIGPIPE and end the test program. With MSG_DONTWAIT a full send buffer gives
// false instead of blocking the one thread that feeds all the sockets.
bool sendByte(int fd, char c) {
    return send(fd, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
}

class SlowClientsTest : public ::testing::Test {
  protected:
    // Raises the soft limit on open files to the hard one, since the first test alone holds over
    // 500 sockets. It has to happen before the server starts: a child process inherits the limit
    // and needs as many descriptors on its side.
    void SetUp() override {
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        mWorkDir = makeTempDir("dp-server-slow");
    }
    void TearDown() override {
        // The sockets go first, then the server, and its directory last, because the running
        // server keeps its database there.
        for (int fd : mSockets) close(fd);
        mServer.stop();
        std::filesystem::remove_all(mWorkDir);
    }

    void start(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--content", DP_SERVER_CONTENT};
        all.insert(all.end(), args.begin(), args.end());
        std::string error;
        ASSERT_TRUE(mServer.start(DP_SERVER_BINARY, mWorkDir, all, error)) << error;
    }

    // A registration from 127.0.0.1 on a fresh connection, and the seconds it took.
    double registerOnce(std::string& userId) {
        httplib::Client client("127.0.0.1", mServer.port());
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        // The client connects on its first request, so the measured time includes the wait to be
        // accepted as well as the wait for the answer.
        Clock::time_point begin = Clock::now();
        auto res = client.Post("/rest/wapi/ranking/@regist_user/", "app_id=43&nickname=quick",
                               "application/x-www-form-urlencoded");
        double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        userId.clear();
        if (res && res->status == 200) {
            // With exceptions turned off, a body that is not JSON parses to a discarded value,
            // which is not an object, so userId stays empty and the caller sees a failed
            // registration.
            auto doc = nlohmann::json::parse(res->body, nullptr, false);
            if (doc.is_object()) userId = doc.value("userId", "");
        }
        return seconds;
    }

    ServerProcess mServer;
    std::string mWorkDir;
    std::vector<int> mSockets;
};

TEST_F(SlowClientsTest, FiveHundredDrippingConnectionsDoNotDelayOtherPlayers) {
    // Two workers only: a slow connection that held one would stop everything.
    start({"--threads", "2", "--max-connections-per-address", "16", "--head-timeout", "60000"});
    // There is no blank line at the end, so the head never completes, even when the dripper wraps
    // round to its start. It has 57 bytes and one goes out about every 2 s, so the connections
    // stay unfinished well within the 60 s head timeout.
    const std::string head = "POST /rest/wapi/ranking/@regist_user/ HTTP/1.1\r\nHost: x\r\n";
    // 500 from 50 addresses, 10 each: under the bound per address.
    for (int a = 0; a < 50; ++a) {
        for (int k = 0; k < 10; ++k) {
            int fd = connectFrom("127.0.1." + std::to_string(a + 1), mServer.port());
            ASSERT_GE(fd, 0) << "connection " << mSockets.size();
            ASSERT_TRUE(sendByte(fd, head[0]));
            mSockets.push_back(fd);
        }
    }
    std::atomic<bool> dripping{true};
    // The thread walks mSockets without a lock, so the vector must not change until the join. It
    // starts at byte 1 because byte 0 was sent on connecting.
    std::thread dripper([&] {
        size_t next = 1;
        while (dripping) {
            for (int fd : mSockets) sendByte(fd, head[next % head.size()]);
            ++next;
            // The 2 s pause is cut into 100 ms slices so that clearing the flag ends the thread
            // soon.
            for (int i = 0; i < 20 && dripping; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    });

    for (int i = 0; i < 5; ++i) {
        std::string userId;
        double seconds = registerOnce(userId);
        // These checks must not leave the test early: destroying the thread object before it is
        // joined would terminate the whole program.
        EXPECT_FALSE(userId.empty()) << "registration " << i;
        EXPECT_LT(seconds, 1.0) << "registration " << i;
    }
    dripping = false;
    dripper.join();
    for (int fd : mSockets) {
        Peek state = peek(fd);
        EXPECT_TRUE(state.open) << "the server closed a slow connection early: " << state.received;
    }

    // One address past its bound: the 17th connection on is told the server is busy.
    std::vector<int> crowd;
    // 20 connections against a bound of 16 leave 4 to be refused. The 500 slow ones are still
    // open, but they come from other addresses and do not count here.
    for (int k = 0; k < 20; ++k) {
        int fd = connectFrom("127.0.2.1", mServer.port());
        ASSERT_GE(fd, 0);
        crowd.push_back(fd);
        mSockets.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int turnedAway = 0;
    for (int fd : crowd) {
        Peek state = peek(fd);
        if (!state.open) {
            ++turnedAway;
            // An empty reply also fails this comparison, so a connection closed without a word is
            // not accepted as a refusal.
            EXPECT_EQ(state.received.compare(0, 12, "HTTP/1.1 503"), 0) << state.received;
        }
    }
    EXPECT_EQ(turnedAway, 4);

    for (int fd : mSockets) close(fd);
    // Forgetting the closed descriptors keeps TearDown from closing the same numbers again, which
    // may belong to something else by then.
    mSockets.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Still healthy: a whole game-data round on one kept-alive connection, then a clean stop.
    std::string userId;
    registerOnce(userId);
    ASSERT_FALSE(userId.empty());
    httplib::Client client("127.0.0.1", mServer.port());
    auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->body, "ok\n");
    auto board = client.Post(("/ranking/en/" + userId + "/311/5/leader_board_f/").c_str(),
                             "reg=1&access_key=a31d2ac571c1423a&score=77",
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(board);
    EXPECT_NE(board->body.find("\"77\""), std::string::npos) << board->body;
    EXPECT_EQ(mServer.stop(), 0);
}

TEST_F(SlowClientsTest, ARequestThatDoesNotArriveByItsDeadlineIsCutOff) {
    start({"--head-timeout", "1000", "--body-timeout", "1000"});
    struct Case {
        const char* name;
        std::string sent;  // at once
        std::string dripped;
    };
    // None of these requests can complete. The head lacks its blank line, and the body offers 79
    // of the 80 announced bytes. At one byte per 100 ms at most 60 bytes go out in the 6 s window,
    // so the steady trickle must not extend the 1 s deadline.
    const Case cases[] = {
        {"head", "", "POST /wapi_gamedata/getServerTime/ HTTP/1.1\r\nHost: x\r\n"},
        {"body",
         "POST /wapi_gamedata/getServerTime/ HTTP/1.1\r\nHost: x\r\nContent-Length: 80\r\n\r\n",
         std::string(79, 'a')},
        {"nothing at all", "", ""},
    };
    for (const Case& c : cases) {
        int fd = connectFrom("127.0.0.1", mServer.port());
        ASSERT_GE(fd, 0);
        mSockets.push_back(fd);
        if (!c.sent.empty()) {
            ASSERT_EQ(send(fd, c.sent.data(), c.sent.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(c.sent.size()));
        }
        Clock::time_point begin = Clock::now();
        bool closed = false;
        size_t next = 0;
        while (!closed && Clock::now() - begin < std::chrono::seconds(6)) {
            if (!c.dripped.empty()) sendByte(fd, c.dripped[next++ % c.dripped.size()]);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            closed = !peek(fd).open;
        }
        EXPECT_TRUE(closed) << c.name << ": still open after 6 s with a 1 s deadline";
    }
    // Cutting off the slow clients must leave the server able to serve an ordinary one.
    std::string userId;
    registerOnce(userId);
    EXPECT_FALSE(userId.empty());
}

}  // namespace
