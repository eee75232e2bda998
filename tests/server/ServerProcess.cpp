// Child-process control of droppiece-server.
#include "tests/server/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {
// A file that does not exist reads as an empty string. start() relies on this while it polls for
// output the child may not have created yet.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
}  // namespace

// mkdtemp writes the final name over the X characters, so it needs a writable, zero-terminated
// copy. Returns an empty string if the directory cannot be made.
std::string makeTempDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    return made ? std::string(made) : std::string();
}

bool copyTree(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing,
                          ec);
    return !ec;
}

ServerProcess::~ServerProcess() {
    stop();
}

// Returns true only once the server has printed its port as its first line of output. On failure
// no child is left running and error holds its log.
bool ServerProcess::start(const std::string& binary, const std::string& workDir,
                          const std::vector<std::string>& extraArgs, std::string& error) {
    mWorkDir = workDir;
    std::filesystem::create_directories(workDir);
    std::string outPath = workDir + "/server.out";
    std::string errPath = workDir + "/server.log";
    // A previous run's port must not be read as this one's.
    std::filesystem::remove(outPath);
    // Port 0 lets the system choose a free one. The database lies in workDir, so a later start
    // there finds the same data.
    std::vector<std::string> args = {binary, "--port", "0", "--db", workDir + "/server.sqlite"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
#ifdef DP_TEST_VERIFIER_BINARY
    if (std::find(extraArgs.begin(), extraArgs.end(), "--verifier") == extraArgs.end()) {
        args.insert(args.end(), {"--verifier", DP_TEST_VERIFIER_BINARY});
    }
#endif

    // Everything the child needs is prepared before fork: only async-signal-safe calls after it.
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not change from here on.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) {
        error = "fork failed";
        return false;
    }
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit skips the exit handlers and buffered output inherited from the test process.
        if (out < 0 || err < 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    mPid = pid;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string out = readAll(outPath);
        size_t newline = out.find('\n');
        // Waits for the line break, as a number read halfway through writing would be a wrong
        // port.
        if (newline != std::string::npos) {
            mPort = std::atoi(out.substr(0, newline).c_str());
            if (mPort > 0) return true;
            break;
        }
        int status = 0;
        if (waitpid(mPid, &status, WNOHANG) == mPid) {
            // The child has been collected, so its id may be reused and must not be signalled
            // again.
            mPid = -1;
            error = "the server exited: " + readAll(errPath);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    error = "no port from the server: " + readAll(errPath);
    stop();
    return false;
}

// Returns the exit code, or -1 if nothing was running, a signal ended the process or it had to be
// killed after ten seconds.
int ServerProcess::stop() {
    if (mPid <= 0) return -1;
    kill(mPid, SIGTERM);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(mPid, SIGKILL);
    waitpid(mPid, &status, 0);
    mPid = -1;
    return -1;
}

// Also works after stop(), until the next start in the same directory empties the file.
std::string ServerProcess::log() const {
    return readAll(mWorkDir + "/server.log");
}
