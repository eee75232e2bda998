// Load run of the reference server on loopback: for 1, 8 and 64 concurrent clients, the server's
// hello endpoint (the HTTP front alone) and score registrations side by side, with requests per
// second and latency percentiles; then a check that every leader board holds exactly each
// player's best and ranks it as a serial computation from the same scores does. With --db
// postgres it starts a private PostgreSQL and runs --servers processes on it, the clients spread
// over them. Prints one table; exits non-zero on any error or inconsistency.
//
//   server_load [--requests N] [--clients 1,8,64] [--boards N] [--users-per-client N]
//               [--db sqlite|postgres] [--servers N] [--limit SECONDS] [--server-binary PATH]
//               [--server-cpus LIST] [--client-cpus LIST]
//
// On a shared machine, pin the two sides to separate cores so a run can be repeated: for example
// `--server-cpus 8-13 --client-cpus 2-7` (lists as taskset takes them: "8-13", "2,4,6-7").
#include <httplib.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/PostgresInstance.h"
#include "tests/server/ServerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

const char* RANK_KEY = "a3c5d1e0b9f27d6c";
// Boards are numbered upwards from here; the default of five gives 311 to 315.
constexpr int FIRST_BOARD = 311;

// Settings of one run. `requests` is the total for each table row, shared out among that row's
// clients, while `limitSeconds` covers all rows together.
struct Options {
    int requests = 20000;
    std::vector<int> clients = {1, 8, 64};
    int boards = 5;
    int usersPerClient = 10;
    std::string db = "sqlite";
    int servers = 1;
    double limitSeconds = 120;
    std::string serverBinary = DP_SERVER_BINARY;
    std::string serverCpus;
    std::string clientCpus;
};

// A CPU list as taskset takes it ("8-13", "2,4,6-7"); false when it does not read or names no
// CPU.
bool parseCpus(const std::string& text, cpu_set_t& set) {
    CPU_ZERO(&set);
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int first = -1, last = -1;
        char dash = 0;
        // The number of fields read tells the forms apart: 1 for a single CPU such as "4", 3 for a
        // range such as "6-7". An unfinished "8-" reads 2 and an empty item reads none, and both
        // are refused.
        int read = std::sscanf(item.c_str(), "%d%c%d", &first, &dash, &last);
        if (read == 1) last = first;
        // The upper bound keeps CPU_SET inside the fixed-size set, and a reversed range such as
        // "7-6" is refused rather than taken as empty.
        if ((read != 1 && (read != 3 || dash != '-')) || first < 0 || last < first ||
            last >= CPU_SETSIZE) {
            return false;
        }
        for (int cpu = first; cpu <= last; ++cpu) CPU_SET(cpu, &set);
    }
    // An empty text passes the loop without an item and is refused here.
    return CPU_COUNT(&set) > 0;
}

// Pins the calling thread (and so what it starts after) to the CPUs of `text`.
bool pinTo(const std::string& text) {
    cpu_set_t set;
    if (!parseCpus(text, set) || sched_setaffinity(0, sizeof set, &set) != 0) {
        std::fprintf(stderr, "server_load: cannot run on CPUs %s\n", text.c_str());
        return false;
    }
    return true;
}

// Counts the CPUs the calling thread may run on, so the answer depends on the pinning in force at
// the time of the call. Gives 0 if the affinity cannot be read.
int usableCpus() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    return CPU_COUNT(&set);
}

// `count` is how many leading entries the reply should carry: submissions ask for 5, the final
// check for 100.
std::string boardPath(const std::string& user, int board, int count) {
    return "/ranking/en/" + user + "/" + std::to_string(board) + "/" + std::to_string(count) +
           "/leader_board_f/";
}

// What one client thread did in one phase. Each thread owns its players, so its view of their
// best scores is exact.
struct ClientRun {
    std::vector<double> latencies;  // seconds
    int errors = 0;
    std::string firstError;
};

// One row of the printed table. Load::run() fills in the measurements and leaves `latencies`
// sorted, which the percentiles need; main() adds the store and the number of servers.
struct Phase {
    std::string store;
    int servers = 1;
    int clients = 0;
    std::string endpoint;
    int sent = 0;
    double seconds = 0;
    std::vector<double> latencies;
    int errors = 0;
    // The fewest requests any client got through, over the mean.
    double slowestShare = 0;
    // Server CPU time per request, all server processes together.
    double serverCpuMicros = 0;
};

// CPU seconds (user and system) the processes have used so far.
double cpuSeconds(const std::vector<pid_t>& pids) {
    double total = 0;
    long tick = sysconf(_SC_CLK_TCK);
    for (pid_t pid : pids) {
        std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
        // A process whose entry cannot be opened adds nothing to the sum.
        if (!f) continue;
        char buffer[1024] = {};
        size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
        std::fclose(f);
        buffer[n] = 0;
        // Fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
        const char* p = std::strrchr(buffer, ')');
        unsigned long utime = 0, stime = 0;
        // Starts two characters past the parenthesis, at the state letter, and skips eleven
        // fields. Skipped fields do not count in the result, so 2 means that both times were read.
        // They are in clock ticks: at 100 ticks a second, 250 ticks make 2.5 s.
        if (p && std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                             &stime) == 2) {
            total += static_cast<double>(utime + stime) / static_cast<double>(tick);
        }
    }
    return total;
}

// Picks the nearest sample without interpolating; the input must be in ascending order. With 100
// samples, p = 0.99 gives 98.01 + 0.5, cut to index 98, and p = 0.5 gives index 50.
double percentile(std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    size_t index = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

// Drives the clients and keeps what the servers ought to hold. registerPlayers() comes first, with
// the largest client count to be used; each run() then adds its scores to the expectation, and
// inconsistencies() compares that with the boards at the end.
class Load {
  public:
    Load(const Options& options, std::vector<int> ports, std::vector<pid_t> pids)
        : mOptions(options), mPorts(ports), mPids(pids) {}

    // Creates each client's own players, one request at a time, and stops at the first failure.
    // Every client index used in run() needs its entry in `mUsers`, hence the call with the
    // largest count.
    bool registerPlayers(int clients) {
        mUsers.assign(static_cast<size_t>(clients), {});
        for (int c = 0; c < clients; ++c) {
            httplib::Client client("127.0.0.1", port(c));
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            for (int u = 0; u < mOptions.usersPerClient; ++u) {
                std::string body =
                    "app_id=43&nickname=load" + std::to_string(c) + "_" + std::to_string(u);
                auto res = client.Post("/rest/wapi/ranking/@regist_user/", body,
                                       "application/x-www-form-urlencoded");
                // Parsing without exceptions turns a malformed body into a value that is not an
                // object, so the test below handles it like a missing reply.
                json doc = res ? json::parse(res->body, nullptr, false) : json();
                if (!res || !doc.is_object() || doc.value("ret", -1) != 0) return false;
                mUsers[static_cast<size_t>(c)].push_back(doc.value("userId", ""));
            }
        }
        return true;
    }

    // Runs one row: starts a thread per client, waits for all of them, then merges their results
    // on the calling thread. `hello` picks the endpoint, and no request is started after
    // `deadline`.
    Phase run(int clients, bool hello, Clock::time_point deadline) {
        Phase phase;
        phase.clients = clients;
        phase.endpoint = hello ? "hello (GET /health)" : "score registration";
        std::vector<ClientRun> runs(static_cast<size_t>(clients));
        // Players keep their best from earlier rows.
        std::vector<std::map<std::pair<int, std::string>, long>>& bests = mBests;
        // Must happen before any thread starts: each thread holds a reference to its element, and
        // a later resize could move the elements. The list only grows, so a row with fewer clients
        // loses nothing.
        if (bests.size() < static_cast<size_t>(clients)) bests.resize(static_cast<size_t>(clients));
        std::vector<std::thread> threads;
        double cpuBefore = cpuSeconds(mPids);
        Clock::time_point begin = Clock::now();
        for (int c = 0; c < clients; ++c) {
            // The remainder goes to the first clients, one request each. 20000 requests over 64
            // clients make 312 each with 32 left over, so clients 0 to 31 send 313.
            int count = mOptions.requests / clients + (c < mOptions.requests % clients ? 1 : 0);
            // The index and the count are captured by value because both change or end with the
            // loop pass while the thread still runs.
            threads.emplace_back([&, c, count] {
                client(c, count, hello, deadline, runs[static_cast<size_t>(c)],
                       bests[static_cast<size_t>(c)]);
            });
        }
        for (auto& t : threads) t.join();
        phase.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        // Read after the join, so the difference covers the whole row, including CPU time the
        // servers spent on anything else meanwhile.
        double cpu = cpuSeconds(mPids) - cpuBefore;
        size_t fewest = SIZE_MAX;
        for (size_t c = 0; c < runs.size(); ++c) {
            ClientRun& r = runs[c];
            phase.sent += static_cast<int>(r.latencies.size());
            fewest = std::min(fewest, r.latencies.size());
            phase.latencies.insert(phase.latencies.end(), r.latencies.begin(), r.latencies.end());
            phase.errors += r.errors;
            if (r.errors) std::fprintf(stderr, "client error: %s\n", r.firstError.c_str());
            for (const auto& [key, best] : bests[c]) {
                // A new entry starts at 0, which is also the lowest score sent, so taking the
                // maximum is right from the first merge. Merging the same bests again after a
                // later row changes nothing.
                long& kept = mExpected[key.first][key.second];
                kept = std::max(kept, best);
            }
        }
        // Near 1 when the clients progressed evenly. With 20000 requests from 64 clients and a
        // minimum of 312, it is 312 * 64 / 20000 = 0.998; a client starved until the deadline
        // pulls it down.
        phase.slowestShare =
            phase.sent ? static_cast<double>(fewest) * clients / static_cast<double>(phase.sent)
                       : 0;
        std::sort(phase.latencies.begin(), phase.latencies.end());
        // Two CPU seconds over 20000 requests come to 100 microseconds each. The source counts in
        // clock ticks, so short rows give a coarse figure.
        if (phase.sent) phase.serverCpuMicros = cpu * 1e6 / phase.sent;
        return phase;
    }

    // Every player's own entry and the leading entries of every board, against the ranks
    // computed here from every score sent.
    int inconsistencies(int& checked) {
        int wrong = 0;
        checked = 0;
        // All reads go through the first server, although the scores were sent through all of
        // them. With several processes this also checks that they share one state.
        httplib::Client reader("127.0.0.1", port(0));
        reader.set_keep_alive(true);
        reader.set_tcp_nodelay(true);
        for (const auto& [board, players] : mExpected) {
            std::vector<long> scores;
            for (const auto& [user, best] : players) scores.push_back(best);
            // Sorting through reverse iterators puts the highest score first, the order the leader
            // list is compared in.
            std::sort(scores.rbegin(), scores.rend());
            for (const auto& [user, best] : players) {
                auto res = reader.Post(boardPath(user, board, 100).c_str(), "dummy=2",
                                       "application/x-www-form-urlencoded");
                json doc = res ? json::parse(res->body, nullptr, false) : json();
                ++checked;
                if (!res || !doc.is_object() || !doc.contains("myBest")) {
                    ++wrong;
                    continue;
                }
                const json& mine = doc["myBest"]["ranks"];
                // The rank is one more than the number of strictly higher scores, so ties share a
                // rank: 900, 700, 700, 500 rank 1, 2, 2, 4.
                long higher = std::count_if(scores.begin(), scores.end(),
                                            [best = best](long s) { return s > best; });
                if (mine.value("score", "") != std::to_string(best) ||
                    mine.value("ranking", -1) != higher + 1) {
                    // The check goes on to the leader list, so one reply can add two
                    // inconsistencies, one for the player's own entry and one for the list.
                    ++wrong;
                }
                const json& leaders = doc["rankings"];
                // A board with fewer than 100 players must list them all. A wrong length ends the
                // check of this reply, which also keeps the index into `scores` below within
                // range.
                if (leaders.size() != std::min<size_t>(100, scores.size())) {
                    ++wrong;
                    continue;
                }
                for (size_t i = 0; i < leaders.size(); ++i) {
                    const json& entry = leaders[i]["ranks"];
                    long rank = std::count_if(scores.begin(), scores.end(),
                                              [&](long s) { return s > scores[i]; }) +
                                1;
                    // Only score and rank are compared, not the player, because the order among
                    // equal scores is not fixed by the scores.
                    if (entry.value("score", "") != std::to_string(scores[i]) ||
                        entry.value("ranking", -1) != rank) {
                        ++wrong;
                        // Stops at the first wrong entry, since one misplaced score would shift
                        // all that follow and inflate the count.
                        break;
                    }
                }
            }
        }
        return wrong;
    }

  private:
    // Spreads clients over the servers in turn: with two servers, client 5 uses the second.
    // Registration and load both go through here, so a client's players are created on the server
    // that later gets their scores.
    int port(int client) const { return mPorts[static_cast<size_t>(client) % mPorts.size()]; }

    // Body of one client thread. It sends its requests one after another, each waiting for the
    // reply to the last, so the number of clients is also the greatest number of requests in
    // flight.
    void client(int index, int count, bool hello, Clock::time_point deadline, ClientRun& run,
                std::map<std::pair<int, std::string>, long>& best) {
        httplib::Client http("127.0.0.1", port(index));
        http.set_keep_alive(true);
        http.set_tcp_nodelay(true);
        http.set_read_timeout(10);
        // The seed depends on the client's index alone, so runs can be repeated, and a client
        // draws the same sequence in every row.
        std::mt19937 random(1234u + static_cast<unsigned>(index));
        const std::vector<std::string>& users = mUsers[static_cast<size_t>(index)];
        // Counts every failure but keeps only the first message, so a broken server does not flood
        // the output.
        auto error = [&](const std::string& what) {
            if (run.errors++ == 0) run.firstError = what;
        };
        run.latencies.reserve(static_cast<size_t>(count));
        // The deadline is looked at between requests only; one already under way still runs to its
        // reply or timeout.
        for (int i = 0; i < count && Clock::now() < deadline; ++i) {
            Clock::time_point begin = Clock::now();
            if (hello) {
                auto res = http.Get("/health");
                // Recorded before the reply is judged, so failed requests count as sent too. A row
                // with fewer samples than requested was therefore cut short by the deadline.
                run.latencies.push_back(
                    std::chrono::duration<double>(Clock::now() - begin).count());
                if (!res || res->status != 200) error("hello failed");
                continue;
            }
            const std::string& user = users[random() % users.size()];
            int board =
                FIRST_BOARD + static_cast<int>(random() % static_cast<unsigned>(mOptions.boards));
            long score = static_cast<long>(random() % 1000000);
            std::string body =
                std::string("reg=1&access_key=") + RANK_KEY + "&score=" + std::to_string(score);
            auto res = http.Post(boardPath(user, board, 5).c_str(), body,
                                 "application/x-www-form-urlencoded");
            run.latencies.push_back(std::chrono::duration<double>(Clock::now() - begin).count());
            // Starts at -1, below every possible score, so a first score of 0 is recorded as a
            // real best.
            long& kept = best.try_emplace(std::make_pair(board, user), -1).first->second;
            // Raised before the reply is examined, because a request whose reply was lost may
            // still have been stored. The expectation thus covers every score sent, answered or
            // not.
            kept = std::max(kept, score);
            if (!res) {
                error("no reply: " + httplib::to_string(res.error()));
                continue;
            }
            json doc = json::parse(res->body, nullptr, false);
            if (res->status != 200 || !doc.is_object() || doc.value("ret", -1) != 0) {
                error("status " + std::to_string(res->status) + ": " + res->body);
                continue;
            }
            // The reply shows at least the state this submission produced. With one process per
            // board the player's best so far is exact; this client owns its players.
            std::string shown = doc["myBest"]["ranks"].value("score", "");
            // Compared as text, since the reply carries the score as a string. A lower score than
            // before must still show the earlier best: after 900, sending 400 has to return "900".
            if (shown != std::to_string(kept))
                error("reply shows best " + shown + ", expected " + std::to_string(kept));
        }
    }

    // Held by reference, so the caller's options must outlive this object.
    const Options& mOptions;
    std::vector<int> mPorts;
    std::vector<pid_t> mPids;
    // Player ids by client index. Filled before the threads start and only read by them, so it is
    // shared without a lock.
    std::vector<std::vector<std::string>> mUsers;
    std::map<int, std::map<std::string, long>> mExpected;             // board -> user -> best
    std::vector<std::map<std::pair<int, std::string>, long>> mBests;  // per client
};

std::vector<int> parseList(const std::string& text) {
    std::vector<int> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(std::clamp(std::atoi(item.c_str()), 1, 256));
    // Each number is held to 1..256, and text that is no number reads as 0 and becomes 1:
    // "8,x,500" gives 8, 1, 256.
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        std::string value = argv[i + 1];
        if (name == "--requests")
            options.requests = std::clamp(std::atoi(value.c_str()), 1, 1000000);
        else if (name == "--clients")
            options.clients = parseList(value);
        else if (name == "--boards")
            options.boards = std::clamp(std::atoi(value.c_str()), 1, 50);
        else if (name == "--users-per-client")
            options.usersPerClient = std::clamp(std::atoi(value.c_str()), 1, 100);
        else if (name == "--db" && (value == "sqlite" || value == "postgres"))
            options.db = value;
        else if (name == "--servers")
            options.servers = std::clamp(std::atoi(value.c_str()), 1, 8);
        else if (name == "--server-binary")
            options.serverBinary = value;
        else if (name == "--server-cpus")
            options.serverCpus = value;
        else if (name == "--client-cpus")
            options.clientCpus = value;
        else if (name == "--limit")
            options.limitSeconds = std::clamp(std::atof(value.c_str()), 1.0, 900.0);
        else {
            // Also reached by --db with a value other than sqlite or postgres, because that test
            // is part of its branch.
            std::fprintf(stderr, "unknown option %s %s\n", argv[i], argv[i + 1]);
            return 2;
        }
    }
    // An empty --clients value leaves no entries, and the search for the largest count further
    // down needs at least one.
    if (options.clients.empty()) options.clients = {1, 8, 64};
    // Several server processes are used with PostgreSQL only; with SQLite a larger --servers is
    // overridden.
    if (options.db == "sqlite") options.servers = 1;

    // Kept so that the pinning for the servers can be undone before the clients start.
    cpu_set_t startCpus;
    sched_getaffinity(0, sizeof startCpus, &startCpus);
    // The servers inherit the affinity they are started with.
    if (!options.serverCpus.empty() && !pinTo(options.serverCpus)) return 2;
    // Taken while the servers' pinning is in force, so this is the number the servers may use, not
    // the clients.
    int serverCpuCount = usableCpus();

    std::string workDir = makeTempDir("dp-server-load");
    std::unique_ptr<PostgresInstance> postgres;
    std::string dbArgument = workDir + "/server.sqlite";
    std::string error;
    if (options.db == "postgres") {
        postgres = std::make_unique<PostgresInstance>();
        if (!postgres->start(workDir + "/pg", error) || !postgres->createDatabase("load", error)) {
            std::fprintf(stderr, "server_load: PostgreSQL: %s\n", error.c_str());
            return 1;
        }
        dbArgument = postgres->url("load");
    }
    std::vector<std::unique_ptr<ServerProcess>> servers;
    std::vector<int> ports;
    std::vector<pid_t> pids;
    for (int s = 0; s < options.servers; ++s) {
        auto server = std::make_unique<ServerProcess>();
        // Each process has its own directory but the same database argument, which is what makes
        // their boards common.
        if (!server->start(options.serverBinary, workDir + "/server" + std::to_string(s),
                           {"--content", DP_SERVER_CONTENT, "--quiet", "--db", dbArgument},
                           error)) {
            std::fprintf(stderr, "server_load: %s\n", error.c_str());
            return 1;
        }
        ports.push_back(server->port());
        pids.push_back(server->pid());
        servers.push_back(std::move(server));
    }

    // Without this the client threads would inherit the servers' CPUs and compete with them, and
    // the client CPU count below would be wrong too.
    sched_setaffinity(0, sizeof startCpus, &startCpus);
    if (!options.clientCpus.empty() && !pinTo(options.clientCpus)) return 2;
    int clientCpuCount = usableCpus();

    Load load(options, ports, pids);
    int most = *std::max_element(options.clients.begin(), options.clients.end());
    if (!load.registerPlayers(most)) {
        std::fprintf(stderr, "server_load: registration failed\n");
        return 1;
    }
    // One deadline for all rows, started after registration. A row begun after it has passed sends
    // nothing and is reported as cut short.
    Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<long>(options.limitSeconds * 1000));
    std::vector<Phase> phases;
    for (int clients : options.clients) {
        // The plain endpoint runs first at each client count, giving a figure for the HTTP front
        // to set beside the score row that follows.
        for (bool hello : {true, false}) {
            Phase phase = load.run(clients, hello, deadline);
            phase.store = options.db;
            phase.servers = options.servers;
            phases.push_back(std::move(phase));
        }
    }
    int checked = 0;
    // Needs the servers still running, so it comes before they are stopped.
    int wrong = load.inconsistencies(checked);
    int status = 0;
    // Combining with OR keeps a non-zero exit status from one server even if the others end well.
    // The database is stopped only after the servers that use it.
    for (auto& server : servers) status |= server->stop();
    if (postgres) postgres->stop();
    std::filesystem::remove_all(workDir);

    unsigned cores = std::thread::hardware_concurrency();
    std::printf(
        "%u hardware threads; server on %d CPUs (%s), clients on %d (%s); %d requests per row; "
        "server workers: one per CPU it may use\n\n",
        cores, serverCpuCount,
        options.serverCpus.empty() ? "not pinned" : options.serverCpus.c_str(), clientCpuCount,
        options.clientCpus.empty() ? "not pinned" : options.clientCpus.c_str(), options.requests);
    std::printf(
        "| store | servers | clients | endpoint | req/s | P50 ms | P99 ms | max ms | "
        "errors | slowest client | server CPU us/req |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    bool timedOut = false;
    int errors = 0;
    for (Phase& p : phases) {
        // A single short row marks the whole run as timed out, and that alone makes the exit
        // status non-zero.
        timedOut |= p.sent < options.requests;
        errors += p.errors;
        std::printf("| %s | %d | %d | %s | %.0f | %.2f | %.2f | %.1f | %d | %.2f | %.0f |\n",
                    p.store.c_str(), p.servers, p.clients, p.endpoint.c_str(), p.sent / p.seconds,
                    percentile(p.latencies, 0.5) * 1000, percentile(p.latencies, 0.99) * 1000,
                    p.latencies.empty() ? 0.0 : p.latencies.back() * 1000, p.errors, p.slowestShare,
                    p.serverCpuMicros);
    }
    std::printf("\nboards checked against a serial ranking: %d entries, %d inconsistencies%s\n",
                checked, wrong, timedOut ? " (time limit reached)" : "");
    std::printf("server exit status: %d\n", status);
    // Success needs all four: no failed request, no wrong board entry, every row complete and
    // every server ending with status 0. Speed plays no part.
    return errors == 0 && wrong == 0 && !timedOut && status == 0 ? 0 : 1;
}
