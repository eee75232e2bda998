// The pool of verifier processes and the comparison of their outcome with the claim.
#include "server/ScoreVerifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "server/UsableCores.h"

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
// Loading the game's resources comes before the first check.
constexpr int STARTUP_MS = 30000;

// If the link cannot be read, the bare name remains. Both access() and posix_spawn() take it
// relative to the working directory, with no search of PATH.
std::string besideServer() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? "droppiece-verifier" : (self.parent_path() / "droppiece-verifier").string();
}

// A pipe may take only part of the bytes, so the loop goes on from where the last write stopped
// and repeats one interrupted by a signal.
bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

ScoreVerifier::ScoreVerifier(Config config) : mConfig(std::move(config)) {
    if (mConfig.program.empty()) mConfig.program = besideServer();
    if (mConfig.workers <= 0) {
        // Half the cores, but at least one worker: 8 cores give 4, and 1 core gives 1 although 1 /
        // 2 is 0.
        mConfig.workers = std::max(1, usableCores() / 2);
    }
    // The vector gets its size once, here. verify() keeps a pointer to a Worker after releasing
    // the mutex, so a later resize could leave it dangling.
    mWorkers.resize(static_cast<size_t>(mConfig.workers));
}

ScoreVerifier::~ScoreVerifier() {
    std::lock_guard<std::mutex> lock(mMutex);
    for (Worker& w : mWorkers) end(w);
}

const char* ScoreVerifier::verdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::VERIFIED:
            return "verified";
        case Verdict::MISMATCH:
            return "mismatch";
        case Verdict::BAD_REPLAY:
            return "bad replay";
        case Verdict::TIMED_OUT:
            return "timed out";
        case Verdict::UNAVAILABLE:
            return "unavailable";
    }
    return "?";
}

// Checks the program first, then spawns the whole pool without waiting for any worker to load. The
// first verify() on each worker reads its ready line. When a spawn fails, the workers already
// running stay until the destructor ends them.
bool ScoreVerifier::start(std::string& error) {
    if (access(mConfig.program.c_str(), X_OK) != 0) {
        error = mConfig.program + ": " + std::strerror(errno);
        return false;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    for (Worker& w : mWorkers) {
        if (!spawn(w, error)) return false;
    }
    return true;
}

// `in` carries requests to the child and `out` brings its answers back. O_CLOEXEC keeps these
// descriptors out of other children; a sibling holding a copy of a write end would hide the end of
// the stream. The copies made by dup2 on 0 and 1 lose that flag, so the child keeps them.
bool ScoreVerifier::spawn(Worker& worker, std::string& error) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    // Each worker gets its own temporary folder because end() kills it with SIGKILL, which leaves
    // it no chance to clean up. mkdtemp writes the final name into this string.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "droppiece-verifier-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        error = std::string("temporary folder: ") + std::strerror(errno);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    worker.tempDir = pattern;
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        // An inherited TMPDIR is left out so that the one added below is the only one.
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) variables.emplace_back(*e);
    }
    variables.push_back("TMPDIR=" + worker.tempDir);
    // These pointers lead into the strings of `variables`, so they are taken once that vector is
    // complete; growing it later could move the strings.
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char* argv[] = {const_cast<char*>(mConfig.program.c_str()), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, mConfig.program.c_str(), &actions, nullptr, argv, envp.data());
    // The parent then closes its copies of the child's ends. If it kept out[1], reading would not
    // report the end of the stream after the child died.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // posix_spawn returns the error number itself, so the message is made from rc, not errno.
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        error = mConfig.program + ": " + std::strerror(rc);
        std::error_code ec;
        std::filesystem::remove_all(worker.tempDir, ec);
        worker.tempDir.clear();
        return false;
    }
    worker.pid = pid;
    worker.toChild = in[1];
    worker.fromChild = out[0];
    worker.ready = false;
    worker.pending.clear();
    return true;
}

// Kills and reaps the child, so no zombie remains, then resets every field it used. That makes it
// harmless on a worker that was never started or has already ended, and the pid of -1 tells
// verify() to spawn a new one.
void ScoreVerifier::end(Worker& worker) {
    if (worker.pid > 0) {
        kill(worker.pid, SIGKILL);
        waitpid(worker.pid, nullptr, 0);
    }
    if (worker.toChild >= 0) ::close(worker.toChild);
    if (worker.fromChild >= 0) ::close(worker.fromChild);
    worker.pid = -1;
    worker.toChild = -1;
    worker.fromChild = -1;
    worker.ready = false;
    worker.pending.clear();
    if (!worker.tempDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(worker.tempDir, ec);
        worker.tempDir.clear();
    }
}

// Returns one line without its newline and keeps what follows for the next call: with "abc\nde"
// pending, the line is "abc" and "de" stays. When it returns false, timedOut tells a passed
// deadline from a closed pipe, a read error or an overlong line.
bool ScoreVerifier::readLine(Worker& worker, Clock::time_point deadline, std::string& line,
                             bool& timedOut) {
    timedOut = false;
    for (;;) {
        size_t newline = worker.pending.find('\n');
        if (newline != std::string::npos) {
            line = worker.pending.substr(0, newline);
            worker.pending.erase(0, newline + 1);
            return true;
        }
        // Bounds the memory that a child can take by sending output without a newline.
        if (worker.pending.size() > 65536) return false;
        // The remaining time is worked out anew on each pass, so signals and partial lines do not
        // extend the deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            return false;
        }
        pollfd p{worker.fromChild, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) {
            timedOut = true;
            return false;
        }
        char buffer[4096];
        ssize_t n = ::read(worker.fromChild, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        worker.pending.append(buffer, static_cast<size_t>(n));
    }
}

// Claims a free worker, starts it if needed, sends the replay, and compares the answer with the
// claim. The mutex guards only the busy flag here; the slow steps run unlocked, so other calls can
// use other workers meanwhile. Every path after the claim must call handBack(), or the worker is
// lost to the pool.
ScoreVerifier::Check ScoreVerifier::verify(const std::string& replayField, int board,
                                           int64_t claimedScore) {
    Check check;
    Worker* worker = nullptr;
    {
        std::unique_lock<std::mutex> lock(mMutex);
        auto freeWorker = [this]() -> Worker* {
            for (Worker& w : mWorkers) {
                if (!w.busy) return &w;
            }
            return nullptr;
        };
        // The mutex is released while waiting. The result is the condition's last value, so a
        // worker freed just at the time limit is still taken.
        if (!mFree.wait_for(lock, std::chrono::milliseconds(mConfig.queueWaitMs),
                            [&] { return freeWorker() != nullptr; })) {
            check.detail = "every verifier is busy";
            return check;
        }
        worker = freeWorker();
        worker->busy = true;
    }
    // The worker is this call's alone until it is handed back.
    auto handBack = [&] {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            worker->busy = false;
        }
        // One worker became free, so waking one waiter is enough.
        mFree.notify_one();
    };
    std::string error;
    if (worker->pid <= 0 && !spawn(*worker, error)) {
        handBack();
        check.detail = error;
        return check;
    }
    std::string line;
    bool timedOut = false;
    // A fresh process announces itself with one line, which must be consumed before a request, or
    // it would be taken for the answer.
    if (!worker->ready) {
        if (!readLine(*worker, Clock::now() + std::chrono::milliseconds(STARTUP_MS), line,
                      timedOut) ||
            line != "{\"ready\":true}") {
            end(*worker);
            handBack();
            check.detail = "the verifier did not start";
            return check;
        }
        worker->ready = true;
    }
    // The clock starts after the startup wait, so loading does not count against the replay.
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(mConfig.timeLimitMs);
    // The length in bytes goes ahead of the data, so "abc" is sent as "3\nabc" and the field may
    // itself contain newlines.
    if (!writeAll(worker->toChild, std::to_string(replayField.size()) + "\n" + replayField) ||
        !readLine(*worker, deadline, line, timedOut)) {
        // The worker is ended, not reused, because a late answer would be read as the reply to the
        // next request.
        end(*worker);
        handBack();
        check.verdict = timedOut ? Verdict::TIMED_OUT : Verdict::BAD_REPLAY;
        check.detail = timedOut ? "the replay ran past the time limit" : "the verifier ended";
        return check;
    }
    // The answer is already copied into `line`, so another call can have the worker while this one
    // parses.
    handBack();

    // With exceptions off, malformed JSON gives a discarded value, which is not an object and so
    // ends as BAD_REPLAY.
    nlohmann::json answer = nlohmann::json::parse(line, nullptr, false);
    if (!answer.is_object() || !answer.value("ok", false)) {
        check.verdict = Verdict::BAD_REPLAY;
        check.detail = answer.is_object() ? answer.value("error", "no answer") : "no answer";
        return check;
    }
    int64_t score = answer.value("score", int64_t{-1});
    int replayBoard = answer.value("board", -1);
    bool ended = answer.value("ended", false);
    // The replay must have ended, with the claimed score, on the claimed board. A replay that
    // reaches a claimed 1200 on the right board but has not ended is a MISMATCH, as is an answer
    // without "ended", which defaults to false.
    check.verdict = ended && score == claimedScore && replayBoard == board ? Verdict::VERIFIED
                                                                           : Verdict::MISMATCH;
    check.detail = "replay of board " + std::to_string(replayBoard) + " gave " +
                   std::to_string(score) + (ended ? " and ended" : " and did not end") +
                   "; claimed " + std::to_string(claimedScore) + " on board " +
                   std::to_string(board);
    return check;
}
