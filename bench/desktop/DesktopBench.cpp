// The desktop game against the smallest SDL2 + GLES2 program, side by side in one run: process
// start to first frame, peak resident memory and CPU per frame of the whole process (a software
// GL driver's threads included) on the first screen, medians of several alternating runs.
//
// Usage: desktop_bench [--runs N] [--seconds S] [--size WxH] [--also NAME=PATH]... [-- GAME ARGS]
// Needs a display (xvfb-run -a desktop_bench). The game and desktop_peer are taken from this
// program's folder; --also adds another build of the game to compare (an older one, say).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Measures programs by running them as child processes and comparing medians. main builds the
// program list and goes through it once per round; runOnce starts one child, collects its output
// through a pipe, ends it with SIGTERM and fills a Sample from the printed figures and the
// kernel's resource usage. The list order is a contract: entry 0 is the minimal program that the
// ratios divide by, entry 1 is the game that the goals are checked on.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// args leaves out the program's own name; runOnce puts path in front as argv[0].
struct Program {
    std::string name;
    std::string path;
    std::vector<std::string> args;
};

// A field stays at -1 until a figure is read, so a real 0 can be told from a missing one.
struct Sample {
    double firstFrameMs = -1;
    double peakMb = -1;
    double cpuPerFrameMs = -1;
};

// The number after `key` in the text, or -1.
double numberAfter(const std::string& text, const std::string& key) {
    // The last occurrence wins when a key is printed repeatedly. "first frame after 212.5 ms"
    // gives 212.5; a key with no number behind it gives 0, not -1.
    const size_t at = text.rfind(key);
    if (at == std::string::npos) return -1;
    return std::strtod(text.c_str() + at + key.size(), nullptr);
}

double steadyNs() {
    using namespace std::chrono;
    // The monotonic clock is shared by all processes on the machine, so a child can compare its
    // own reading with the launch stamp.
    return static_cast<double>(
        duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

// Starts the program with a fresh writable folder, lets it run `seconds` past its first frame,
// closes it as a window manager would (SIGTERM becomes SDL's quit event) and reads its figures.
bool runOnce(const Program& program, double seconds, const fs::path& scratch, Sample& sample) {
    std::error_code ec;
    // Emptied before each run so that nothing saved by the previous program affects this one.
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    int out[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies made by dup2 below
    // do not carry the flag and stay open.
    if (pipe2(out, O_CLOEXEC) != 0) return false;

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // Inherited values are dropped, as a duplicate name would leave it open which one the
        // child reads. 19 and 16 are the prefix lengths including "=".
        if (std::strncmp(*e, "DP_LAUNCH_CLOCK_NS=", 19) == 0) continue;
        if (std::strncmp(*e, "DP_WRITABLE_DIR=", 16) == 0) continue;
        env.emplace_back(*e);
    }
    env.push_back("DP_WRITABLE_DIR=" + scratch.string());
    std::vector<std::string> argv{program.path};
    argv.insert(argv.end(), program.args.begin(), program.args.end());
    std::vector<char*> cargv, cenv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    // Stamped last so that the setup above is not counted as start time. It must also be added
    // before the pointers are collected, because growing env can move its strings.
    env.push_back("DP_LAUNCH_CLOCK_NS=" + std::to_string(static_cast<long long>(steadyNs())));
    for (std::string& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, hence strerror(spawned) and not errno.
    const int spawned =
        posix_spawn(&pid, program.path.c_str(), &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or read would never report end of file and the loop
    // below would not finish.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        std::fprintf(stderr, "desktop_bench: cannot start %s: %s\n", program.path.c_str(),
                     std::strerror(spawned));
        return false;
    }

    std::string text;
    double stopAt = -1;
    // A limit of 30 seconds from launch, for a child that never reports a frame. It also caps long
    // runs: with --seconds 40 the child is stopped at 30.
    const double giveUp = steadyNs() + 30e9;
    bool stopped = false;
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        // Waking every 50 ms lets the deadlines be checked while the child is silent.
        poll(&p, 1, 50);
        if (p.revents & (POLLIN | POLLHUP)) {
            char buffer[4096];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            // End of output is the normal way out. The loop goes on reading after SIGTERM, so
            // lines printed during shutdown are still collected.
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        const double now = steadyNs();
        // Searches all the text so far, so a message split over two reads is still found. The
        // countdown starts when the message is seen.
        if (stopAt < 0 && text.find("first frame after") != std::string::npos) {
            stopAt = now + seconds * 1e9;
        }
        if (!stopped && ((stopAt > 0 && now >= stopAt) || now >= giveUp)) {
            kill(pid, SIGTERM);
            stopped = true;
        }
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, whereas getrusage would give the largest peak
    // among all children so far.
    wait4(pid, &status, 0, &usage);
    sample.firstFrameMs = numberAfter(text, "first frame after ");
    sample.cpuPerFrameMs = numberAfter(text, "process cpu ");
    // Linux reports ru_maxrss in kilobytes: 204800 becomes 200 MB.
    sample.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (sample.firstFrameMs < 0 || sample.cpuPerFrameMs < 0) {
        std::fprintf(stderr, "desktop_bench: %s gave no figures; its output:\n%s\n",
                     program.name.c_str(), text.c_str());
        return false;
    }
    return true;
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    // An even count averages the middle two: 10, 20, 30, 50 gives 25.
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    double seconds = 4;
    std::string size = "576x1024";
    std::vector<std::pair<std::string, std::string>> also;
    std::vector<std::string> gameArgs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the value so that the loop does not parse it as an option. A missing value
        // becomes an empty string, which the minimum turns into 1 for --runs and --seconds.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--runs") {
            runs = std::max(1, std::atoi(next().c_str()));
        } else if (arg == "--seconds") {
            seconds = std::max(1.0, std::atof(next().c_str()));
        } else if (arg == "--size") {
            size = next();
        } else if (arg == "--also") {
            const std::string spec = next();
            // Splits at the first "=", so the path may contain more of them but the name may not.
            const size_t eq = spec.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "desktop_bench: --also wants NAME=PATH\n");
                return 2;
            }
            also.emplace_back(spec.substr(0, eq), spec.substr(eq + 1));
        } else if (arg == "--") {
            gameArgs.assign(argv + i + 1, argv + argc);
            break;
        } else {
            std::fprintf(stderr,
                         "usage: desktop_bench [--runs N] [--seconds S] [--size WxH] "
                         "[--also NAME=PATH]... [-- GAME ARGS]\n");
            return 2;
        }
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "desktop_bench: needs a display; run it under xvfb-run -a\n");
        return 1;
    }
    std::error_code ec;
    // Resolves this program's real location, so the neighbouring programs are found from any
    // working directory.
    const fs::path here = fs::read_symlink("/proc/self/exe", ec).parent_path();
    std::vector<std::string> common{"--stats", "--size", size};
    common.insert(common.end(), gameArgs.begin(), gameArgs.end());
    // The minimal program takes the size as a bare argument, while the game and the --also builds
    // share the same options.
    std::vector<Program> programs{{"minimal SDL2+GLES2", (here / "desktop_peer").string(), {size}},
                                  {"game", (here / "droppiece").string(), common}};
    for (const auto& [name, path] : also) programs.push_back({name, path, common});

    // The process id keeps benchmarks running at the same time out of each other's folder.
    const fs::path scratch =
        fs::temp_directory_path() / ("desktop_bench." + std::to_string(getpid()));
    std::vector<std::vector<Sample>> samples(programs.size());
    for (int run = 0; run < runs; ++run) {
        // Running every program within each round spreads slow changes in machine load over all of
        // them.
        for (size_t p = 0; p < programs.size(); ++p) {
            Sample s;
            if (!runOnce(programs[p], seconds, scratch, s)) return 1;
            std::printf("run %d  %-20s first frame %6.0f ms  peak %6.1f MB  cpu %6.2f ms/frame\n",
                        run + 1, programs[p].name.c_str(), s.firstFrameMs, s.peakMb,
                        s.cpuPerFrameMs);
            std::fflush(stdout);
            samples[p].push_back(s);
        }
    }
    fs::remove_all(scratch, ec);

    auto medianOf = [&](size_t p, double Sample::*field) {
        std::vector<double> v;
        for (const Sample& s : samples[p]) v.push_back(s.*field);
        return median(v);
    };
    const double peerFirst = medianOf(0, &Sample::firstFrameMs);
    std::printf("\nmedians of %d runs, %s window, %g s on the first screen:\n\n", runs,
                size.c_str(), seconds);
    std::printf("| program | first frame | peak resident | CPU per frame (process) |\n");
    std::printf("|---|---|---|---|\n");
    for (size_t p = 0; p < programs.size(); ++p) {
        // The ratio is to the minimal program: 300 ms against 200 ms prints 1.50x. A median of 0
        // there prints 0.00x instead of dividing by zero.
        std::printf("| %s | %.0f ms (%.2fx) | %.1f MB | %.2f ms |\n", programs[p].name.c_str(),
                    medianOf(p, &Sample::firstFrameMs),
                    peerFirst > 0 ? medianOf(p, &Sample::firstFrameMs) / peerFirst : 0,
                    medianOf(p, &Sample::peakMb), medianOf(p, &Sample::cpuPerFrameMs));
    }
    const double first = medianOf(1, &Sample::firstFrameMs);
    const double peak = medianOf(1, &Sample::peakMb);
    const double cpu = medianOf(1, &Sample::cpuPerFrameMs);
    // The goals are only reported; the exit status is 0 whether or not they are met.
    std::printf(
        "\ngoals for the game: first frame < 2x the minimal program: %s; peak memory < "
        "100 MB: %s; CPU per frame < 10 ms: %s\n",
        first < 2 * peerFirst ? "met" : "NOT met", peak < 100 ? "met" : "NOT met",
        cpu < 10 ? "met" : "NOT met");
    return 0;
}
