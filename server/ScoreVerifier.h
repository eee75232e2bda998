// Checks a registered score against the game's replay: a bounded pool of verifier processes
// (droppiece-verifier) plays the replay headless with the game's own rules, each check within a
// time limit; a process that runs over is ended and replaced. A score is verified only when the
// replay is of the board's stage, its game ended, and it gave exactly the claimed score.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class ScoreVerifier {
  public:
    struct Config {
        // The verifier program; "" finds droppiece-verifier beside the running server.
        std::string program;
        // Processes, so checks at once; 0 takes half the hardware threads (at least one).
        int workers = 0;
        // One check's time, and the wait for a free process before a check is given up.
        int timeLimitMs = 3000;
        int queueWaitMs = 3000;
    };

    enum class Verdict {
        VERIFIED,
        // The replay was played and gave another score, another board or no end.
        MISMATCH,
        // Not a replay the verifier can play (damaged, too large, wrong format).
        BAD_REPLAY,
        // The check ran over its time limit.
        TIMED_OUT,
        // No verifier was free in time, or none could be started: nothing is known.
        UNAVAILABLE,
    };

    struct Check {
        Verdict verdict = Verdict::UNAVAILABLE;
        std::string detail;  // for the log
    };

    explicit ScoreVerifier(Config config);
    ~ScoreVerifier();
    ScoreVerifier(const ScoreVerifier&) = delete;
    ScoreVerifier& operator=(const ScoreVerifier&) = delete;

    // Starts the processes (they load the game's resources meanwhile); false with `error` when
    // the program is missing.
    bool start(std::string& error);
    // Thread-safe; blocks for at most queueWaitMs + timeLimitMs (+ a first start).
    Check verify(const std::string& replayField, int board, int64_t claimedScore);

    static const char* verdictName(Verdict verdict);

  private:
    struct Worker {
        pid_t pid = -1;
        int toChild = -1;
        int fromChild = -1;
        bool ready = false;
        bool busy = false;
        std::string pending;  // bytes read past the last line
        // The process's own temporary folder, removed with it (a process ended at its time
        // limit leaves its files behind).
        std::string tempDir;
    };

    bool spawn(Worker& worker, std::string& error);
    void end(Worker& worker);
    // Reads one line from the worker before `deadline`; false on time-out or end.
    bool readLine(Worker& worker, std::chrono::steady_clock::time_point deadline, std::string& line,
                  bool& timedOut);

    Config mConfig;
    std::mutex mMutex;
    std::condition_variable mFree;
    std::vector<Worker> mWorkers;
};
