// Starts droppiece-server as a child process on a free loopback port for tests and the load
// benchmark, and stops it with SIGTERM.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ServerProcess {
  public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Runs `binary` with a fresh database in `workDir` (created) and the given extra arguments;
    // waits for the port on its first output line. False with `error` set when it does not come up.
    bool start(const std::string& binary, const std::string& workDir,
               const std::vector<std::string>& extraArgs, std::string& error);
    // SIGTERM, then waits; returns the exit status (-1 when it had to be killed or was not
    // running).
    int stop();
    bool running() const { return mPid > 0; }

    int port() const { return mPort; }
    pid_t pid() const { return mPid; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(mPort); }
    // The request log (stderr) so far.
    std::string log() const;
    const std::string& workDir() const { return mWorkDir; }

  private:
    pid_t mPid = -1;
    int mPort = 0;
    std::string mWorkDir;
};

// A fresh, empty directory under the system temp folder.
std::string makeTempDir(const std::string& prefix);
// Copies a directory tree (for a writable copy of the operator's files).
bool copyTree(const std::string& from, const std::string& to);
