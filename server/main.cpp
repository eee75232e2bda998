// droppiece-server: the reference game server (127.0.0.1 unless told otherwise). Prints the port it
// listens on as its first line, logs one line per request to stderr, and stops cleanly on SIGTERM
// or SIGINT.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "server/GameServer.h"

namespace {

// Turns the command line into a ServerConfig, starts a GameServer from it and stays in serve() on
// the main thread until the server ends. Options are read first, then the access keys from the
// environment, so a bad option ends the run before a GameServer is built. The stop signals are
// blocked before the server exists; a second thread waits for them and calls stop() so that
// serve() can return. The exit code is 2 for bad usage, 1 when start() or serve() fails, and 0
// otherwise.
void usage() {
    std::fprintf(
        stderr,
        "usage: droppiece-server [options]\n"
        "  --listen ADDRESS    numeric address to listen on (default 127.0.0.1)\n"
        "  --port N            port (0, the default, picks a free one)\n"
        "  --content DIR       folder with app_params.json and pages/ (default: %s)\n"
        "  --db FILE|URL       SQLite file, created when missing, or a postgresql:// address\n"
        "                      (default: droppiece-server.sqlite)\n"
        "  --pictures DIR      players' own pictures, <user id>.png\n"
        "  --threads N         request workers (default: one per CPU it may use)\n"
        "  --max-connections N             open connections in all (default 10000)\n"
        "  --max-connections-per-address N per client address, 0 for no bound (default 256)\n"
        "  --head-timeout MS   a request's head must arrive within this (default 10000)\n"
        "  --body-timeout MS   and its body within this after the head (default 10000)\n"
        "  --idle-timeout MS   a kept-alive connection without a request is closed (15000)\n"
        "  --tls-cert FILE --tls-key FILE  serve https with this certificate and key (PEM)\n"
        "  --boards FILE       per-board rules for scores whose replay fails its check\n"
        "  --verifier FILE     the replay checker (default: droppiece-verifier beside this)\n"
        "  --verify-workers N  replay checks at once (default: half the CPUs it may use)\n"
        "  --verify-time-limit MS  one check's time limit (default 3000)\n"
        "  --no-verify         keep every score as unverified, start no checker\n"
        "  --quiet             no request log\n"
        "Keys come from DP_SETTING_WAPI_ACCESSKEY and DP_SETTING_RANKING_ACCESSKEY when set.\n",
        DP_SERVER_CONTENT_DIR);
}

// Accepts a decimal number from low to high, both included, and leaves `out` untouched on failure.
// strtol stops at the first character it cannot use, so "80x" leaves `end` at the x and is
// refused. An empty text would otherwise pass as 0, hence the test of *text. A number too big for
// a long comes back as the largest or smallest long, which the ranges used here refuse.
bool parseInt(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ServerConfig config;
    config.contentDir = DP_SERVER_CONTENT_DIR;
    config.databasePath = "droppiece-server.sqlite";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        // Moves i past the value only when the value is accepted. On failure the whole condition
        // is false, no later branch matches the same option, and the chain ends in usage():
        // "--port 70000" exits with 2. ++i is at least 2 here, so it counts as true.
        auto number = [&](int low, int high, int& out) {
            return hasValue && parseInt(argv[i + 1], low, high, out) && ++i;
        };
        // The numeric branches have empty bodies because number() has already stored the value
        // while the condition was tested.
        if (arg == "--port" && number(0, 65535, config.port)) {
        } else if (arg == "--threads" && number(0, 1024, config.threads)) {
        } else if (arg == "--max-connections" && number(1, 1000000, config.maxConnections)) {
        } else if (arg == "--max-connections-per-address" &&
                   number(0, 1000000, config.maxConnectionsPerAddress)) {
        } else if (arg == "--head-timeout" && number(100, 600000, config.headTimeoutMs)) {
        } else if (arg == "--body-timeout" && number(100, 600000, config.bodyTimeoutMs)) {
        } else if (arg == "--idle-timeout" && number(100, 3600000, config.idleTimeoutMs)) {
        } else if (arg == "--verify-workers" && number(0, 256, config.verifyWorkers)) {
        } else if (arg == "--verify-time-limit" && number(10, 600000, config.verifyTimeLimitMs)) {
        } else if (arg == "--no-verify") {
            config.verifyScores = false;
        } else if (arg == "--verifier" && hasValue) {
            // The increment also skips the value, so the loop does not read it as the next option.
            config.verifierProgram = argv[++i];
        } else if (arg == "--boards" && hasValue) {
            config.boardsFile = argv[++i];
        } else if (arg == "--listen" && hasValue) {
            config.listenAddress = argv[++i];
        } else if (arg == "--tls-cert" && hasValue) {
            config.tlsCertificate = argv[++i];
        } else if (arg == "--tls-key" && hasValue) {
            config.tlsKey = argv[++i];
        } else if (arg == "--content" && hasValue) {
            config.contentDir = argv[++i];
        } else if (arg == "--db" && hasValue) {
            config.databasePath = argv[++i];
        } else if (arg == "--pictures" && hasValue) {
            config.picturesDir = argv[++i];
        } else if (arg == "--quiet") {
            config.logRequests = false;
        } else {
            usage();
            return 2;
        }
    }
    // Unequal means that just one of the two was given; both together select https and neither
    // selects http.
    if (config.tlsCertificate.empty() != config.tlsKey.empty()) {
        std::fprintf(stderr, "droppiece-server: --tls-cert and --tls-key go together\n");
        return 2;
    }
    // An unset variable gives null and leaves the value ServerConfig started with.
    if (const char* key = std::getenv("DP_SETTING_WAPI_ACCESSKEY")) config.wapiAccessKey = key;
    if (const char* key = std::getenv("DP_SETTING_RANKING_ACCESSKEY"))
        config.rankingAccessKey = key;

    // Signals are taken by one thread with sigwait, so the stop happens outside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // New threads inherit the signal mask, so this must come before the server or the waiter
    // starts a thread; otherwise a stop signal could reach a thread that has it unblocked and end
    // the process at once.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with EPIPE instead of killing the
    // process.
    signal(SIGPIPE, SIG_IGN);
    // Every open connection is a descriptor: take all the system allows.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        // Raises the soft limit to the hard one, which needs no privilege. A failure is not fatal:
        // the server starts with the old limit.
        setrlimit(RLIMIT_NOFILE, &files);
    }

    GameServer server(config);
    std::string error;
    // The return value is the port really in use, which matters when the configured port is 0; a
    // negative one means failure, with the reason in `error`.
    int port = server.start(error);
    if (port < 0) {
        std::fprintf(stderr, "droppiece-server: %s\n", error.c_str());
        return 1;
    }
    // The log line first: whoever waits for the port may read the log as soon as it appears.
    std::fprintf(stderr, "droppiece-server: listening on %s://%s:%d (content %s, database %s)\n",
                 config.tlsCertificate.empty() ? "http" : "https", config.listenAddress.c_str(),
                 port, config.contentDir.c_str(), Store::describe(config.databasePath).c_str());
    std::fflush(stderr);
    std::printf("%d\n", port);
    // stdout is fully buffered when it is a pipe, so without the flush a parent process waiting
    // for the port would not see it.
    std::fflush(stdout);

    // Holds the server by reference, so it must be joined before `server` goes out of scope; the
    // signal set is copied.
    std::thread waiter([&server, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        std::fprintf(stderr, "droppiece-server: %s, stopping\n", strsignal(received));
        server.stop();
    });
    // Keeps the main thread here while the waiter sleeps in sigwait.
    bool served = server.serve();
    // serve() may end without a signal (a socket fault); wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    std::fprintf(stderr, "droppiece-server: stopped\n");
    return served ? 0 : 1;
}
