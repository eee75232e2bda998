// A private X server for tests that open windows: `Xvfb -displayfd` picks a free display and
// tells its number; stopped (by its pid) when the object goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// Starts Xvfb as a child process and learns from a pipe which display it took, so a test can point
// a windowed program at name(). The name is meaningful only after start() has returned true, and
// the server lasts until stop() or the destructor.
extern char** environ;

class VirtualDisplay {
  public:
    ~VirtualDisplay() { stop(); }
    bool start(std::string& error) {
        std::string xvfb;
        for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
            if (access((std::string(dir) + "/Xvfb").c_str(), X_OK) == 0) {
                xvfb = std::string(dir) + "/Xvfb";
                break;
            }
        }
        if (xvfb.empty()) {
            error = "Xvfb is not installed";
            return false;
        }
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 3 in the child is the pipe's write end, matching the "-displayfd 3" arguments
        // below.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> words = {xvfb,        "-displayfd", "3", "-nolisten",
                                          "tcp",       "-screen",    "0", "1024x1200x24",
                                          "-nocursor", "-noreset"};
        // argv points into the strings of words, so words must stay unchanged until the spawn.
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&mPid, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write end closed, a server that dies without answering ends the read
        // loop below with end of file instead of blocking it forever.
        close(pipeFds[1]);
        if (rc != 0) {
            close(pipeFds[0]);
            mPid = -1;
            error = "Xvfb did not start";
            return false;
        }
        // Digits are collected up to the line break: "99\n" gives the name ":99".
        std::string number;
        char c;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
        close(pipeFds[0]);
        if (number.empty()) {
            error = "Xvfb gave no display number";
            return false;
        }
        mDisplay = ":" + number;
        return true;
    }
    void stop() {
        // Makes a second call harmless, such as the destructor's after an explicit stop(). It also
        // keeps -1 away from kill(), which would signal every process it may reach.
        if (mPid <= 0) return;
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }
    const std::string& name() const { return mDisplay; }

  private:
    pid_t mPid = -1;
    std::string mDisplay;
};
