// droppiece-server: the reference game server on 127.0.0.1. Prints the port it listens on as its
// first line, logs one line per request to stderr, and stops cleanly on SIGTERM or SIGINT.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "server/GameServer.h"

namespace {

void usage() {
    std::fprintf(
        stderr,
        "usage: droppiece-server [--port N] [--content DIR] [--db FILE] [--pictures DIR]\n"
        "                        [--threads N] [--quiet]\n"
        "  --port N       port on 127.0.0.1 (0, the default, picks a free one)\n"
        "  --content DIR  folder with app_params.json and pages/ (default: %s)\n"
        "  --db FILE      SQLite database, created when missing (default: "
        "droppiece-server.sqlite)\n"
        "  --pictures DIR players' own pictures, <user id>.png\n"
        "Keys come from DP_SETTING_WAPI_ACCESSKEY and DP_SETTING_RANKING_ACCESSKEY when set.\n",
        DP_SERVER_CONTENT_DIR);
}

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
        if (arg == "--port" && hasValue && parseInt(argv[i + 1], 0, 65535, config.port)) {
            ++i;
        } else if (arg == "--threads" && hasValue &&
                   parseInt(argv[i + 1], 1, 1024, config.threads)) {
            ++i;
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
    if (const char* key = std::getenv("DP_SETTING_WAPI_ACCESSKEY")) config.wapiAccessKey = key;
    if (const char* key = std::getenv("DP_SETTING_RANKING_ACCESSKEY"))
        config.rankingAccessKey = key;

    // Signals are taken by one thread with sigwait, so the stop happens outside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    GameServer server(config);
    std::string error;
    int port = server.start(error);
    if (port < 0) {
        std::fprintf(stderr, "droppiece-server: %s\n", error.c_str());
        return 1;
    }
    std::printf("%d\n", port);
    std::fflush(stdout);
    std::fprintf(stderr,
                 "droppiece-server: listening on http://127.0.0.1:%d (content %s, database %s)\n",
                 port, config.contentDir.c_str(), config.databasePath.c_str());

    std::thread waiter([&server, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        std::fprintf(stderr, "droppiece-server: %s, stopping\n", strsignal(received));
        server.stop();
    });
    bool served = server.serve();
    // serve() may end without a signal (a socket fault); wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    std::fprintf(stderr, "droppiece-server: stopped\n");
    return served ? 0 : 1;
}
