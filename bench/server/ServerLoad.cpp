// Load run of the reference server on loopback: many score registrations from concurrent
// clients, then a check that every leader board holds exactly each player's best and ranks it
// consistently. Prints the figures; exits non-zero on any error or inconsistency.
//
//   server_load [--requests N] [--clients N] [--boards N] [--users-per-client N] [--limit SECONDS]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/ServerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

const char* RANK_KEY = "a3c5d1e0b9f27d6c";
constexpr int FIRST_BOARD = 101;

struct Options {
    int requests = 10000;
    int clients = 20;
    int boards = 5;
    int usersPerClient = 10;
    double limitSeconds = 60;
};

std::string boardPath(const std::string& user, int board, int count) {
    return "/ranking/en/" + user + "/" + std::to_string(board) + "/" + std::to_string(count) +
           "/leader_board_f/";
}

// Everything one client thread did; each thread owns its players, so its view of their best
// scores is exact.
struct ClientResult {
    std::vector<std::string> users;
    std::map<std::pair<int, std::string>, long> best;  // (board, user) -> best score sent
    int sent = 0;
    int errors = 0;
    std::string firstError;
};

void runClient(int port, int index, int count, const Options& options, Clock::time_point deadline,
               ClientResult& result) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    std::mt19937 random(1234u + static_cast<unsigned>(index));
    auto error = [&](const std::string& what) {
        if (result.errors++ == 0) result.firstError = what;
    };
    for (int i = 0; i < count && Clock::now() < deadline; ++i) {
        const std::string& user = result.users[random() % result.users.size()];
        int board =
            FIRST_BOARD + static_cast<int>(random() % static_cast<unsigned>(options.boards));
        long score = static_cast<long>(random() % 1000000);
        std::string body =
            std::string("reg=1&access_key=") + RANK_KEY + "&score=" + std::to_string(score);
        auto res = client.Post(boardPath(user, board, 5).c_str(), body,
                               "application/x-www-form-urlencoded");
        ++result.sent;
        auto key = std::make_pair(board, user);
        long& best = result.best.try_emplace(key, -1).first->second;
        best = std::max(best, score);
        if (!res) {
            error("no reply: " + httplib::to_string(res.error()));
            continue;
        }
        json doc = json::parse(res->body, nullptr, false);
        if (res->status != 200 || !doc.is_object() || doc.value("ret", -1) != 0) {
            error("status " + std::to_string(res->status) + ": " + res->body);
            continue;
        }
        // The reply shows the state this submission produced: the player's best so far.
        std::string shown = doc["myBest"]["ranks"].value("score", "");
        if (shown != std::to_string(best))
            error("reply shows best " + shown + ", expected " + std::to_string(best));
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        double value = std::atof(argv[i + 1]);
        if (name == "--requests")
            options.requests = static_cast<int>(value);
        else if (name == "--clients")
            options.clients = static_cast<int>(value);
        else if (name == "--boards")
            options.boards = static_cast<int>(value);
        else if (name == "--users-per-client")
            options.usersPerClient = static_cast<int>(value);
        else if (name == "--limit")
            options.limitSeconds = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    options.requests = std::clamp(options.requests, 1, 100000);
    options.clients = std::clamp(options.clients, 1, 64);
    options.boards = std::clamp(options.boards, 1, 50);
    options.usersPerClient = std::clamp(options.usersPerClient, 1, 100);
    options.limitSeconds = std::clamp(options.limitSeconds, 1.0, 300.0);

    std::string workDir = makeTempDir("dp-server-load");
    ServerProcess server;
    std::string startError;
    if (!server.start(DP_SERVER_BINARY, workDir, {"--content", DP_SERVER_CONTENT}, startError)) {
        std::fprintf(stderr, "server_load: %s\n", startError.c_str());
        return 1;
    }

    // Players first, each owned by one client thread.
    std::vector<ClientResult> results(static_cast<size_t>(options.clients));
    {
        httplib::Client client("127.0.0.1", server.port());
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        for (int c = 0; c < options.clients; ++c) {
            for (int u = 0; u < options.usersPerClient; ++u) {
                std::string body =
                    "app_id=43&nickname=load" + std::to_string(c) + "_" + std::to_string(u);
                auto res = client.Post("/rest/wapi/ranking/@regist_user/", body,
                                       "application/x-www-form-urlencoded");
                json doc = res ? json::parse(res->body, nullptr, false) : json();
                if (!res || !doc.is_object() || doc.value("ret", -1) != 0) {
                    std::fprintf(stderr, "server_load: registration failed\n");
                    return 1;
                }
                results[static_cast<size_t>(c)].users.push_back(doc.value("userId", ""));
            }
        }
    }

    Clock::time_point start = Clock::now();
    Clock::time_point deadline =
        start + std::chrono::milliseconds(static_cast<long>(options.limitSeconds * 1000));
    std::vector<std::thread> threads;
    for (int c = 0; c < options.clients; ++c) {
        int count =
            options.requests / options.clients + (c < options.requests % options.clients ? 1 : 0);
        threads.emplace_back(runClient, server.port(), c, count, std::cref(options), deadline,
                             std::ref(results[static_cast<size_t>(c)]));
    }
    for (auto& t : threads) t.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    int sent = 0;
    int errors = 0;
    std::map<int, std::map<std::string, long>> expected;  // board -> user -> best
    for (const ClientResult& r : results) {
        sent += r.sent;
        errors += r.errors;
        if (r.errors) std::fprintf(stderr, "client error: %s\n", r.firstError.c_str());
        for (const auto& [key, best] : r.best) expected[key.first][key.second] = best;
    }
    bool timedOut = sent < options.requests;

    // Consistency: every player's own entry and the leading entries of every board.
    int inconsistencies = 0;
    int checked = 0;
    httplib::Client reader("127.0.0.1", server.port());
    reader.set_keep_alive(true);
    reader.set_tcp_nodelay(true);
    for (const auto& [board, players] : expected) {
        std::vector<long> scores;
        for (const auto& [user, best] : players) scores.push_back(best);
        std::sort(scores.rbegin(), scores.rend());
        for (const auto& [user, best] : players) {
            auto res = reader.Post(boardPath(user, board, 100).c_str(), "dummy=2",
                                   "application/x-www-form-urlencoded");
            json doc = res ? json::parse(res->body, nullptr, false) : json();
            ++checked;
            if (!res || !doc.is_object() || !doc.contains("myBest")) {
                ++inconsistencies;
                continue;
            }
            const json& mine = doc["myBest"]["ranks"];
            long higher =
                std::count_if(scores.begin(), scores.end(), [&](long s) { return s > best; });
            if (mine.value("score", "") != std::to_string(best) ||
                mine.value("ranking", -1) != higher + 1) {
                ++inconsistencies;
            }
            const json& leaders = doc["rankings"];
            size_t expectedLeaders = std::min<size_t>(100, scores.size());
            if (leaders.size() != expectedLeaders) {
                ++inconsistencies;
                continue;
            }
            for (size_t i = 0; i < leaders.size(); ++i) {
                const json& entry = leaders[i]["ranks"];
                long rank = std::count_if(scores.begin(), scores.end(),
                                          [&](long s) { return s > scores[i]; }) +
                            1;
                if (entry.value("score", "") != std::to_string(scores[i]) ||
                    entry.value("ranking", -1) != rank) {
                    ++inconsistencies;
                    break;
                }
            }
        }
    }
    int status = server.stop();
    std::filesystem::remove_all(workDir);

    double rate = sent / seconds;
    std::printf("score registrations: %d from %d clients in %.3f s = %.0f requests/s\n", sent,
                options.clients, seconds, rate);
    std::printf("errors: %d%s\n", errors, timedOut ? " (time limit reached)" : "");
    std::printf("boards: %zu, entries checked: %d, inconsistencies: %d\n", expected.size(), checked,
                inconsistencies);
    std::printf("server exit status: %d\n", status);
    std::printf("goal (> 2000 requests/s): %s\n", rate > 2000 ? "met" : "NOT met");
    return errors == 0 && inconsistencies == 0 && !timedOut && status == 0 ? 0 : 1;
}
