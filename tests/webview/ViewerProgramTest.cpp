// droppiece-webview on its own, spoken to line by line as the desktop host does, on a private
// virtual display with the reference server's pages: what it loads without asking, what it asks,
// and what it refuses whatever the answer. Skipped when it was not built (no WebKitGTK).
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/WebViewProtocol.h"
#include "tests/server/ServerProcess.h"
#include "tests/webview/VirtualDisplay.h"

namespace wp = WebViewProtocol;

namespace {

// The viewer as a child with one socket for its stdin and stdout.
class Viewer {
  public:
    ~Viewer() { stop(); }
    bool start(const std::string& program, const std::string& display) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
        }
        env.push_back("DISPLAY=" + display);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string arg0 = program;
        char* argv[] = {arg0.data(), nullptr};
        const int rc = posix_spawn(&mPid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pair[1]);
        mFd = pair[0];
        if (rc != 0) mPid = -1;
        return rc == 0;
    }
    void send(const std::string& command, const std::vector<std::string>& fields) {
        const std::string text = wp::line(command, fields);
        ASSERT_EQ(::send(mFd, text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
    }
    void sendRaw(const std::string& text) {
        ASSERT_EQ(::send(mFd, text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
    }
    // The next line whose command is `command` (others are kept in `seen`), within 20 s.
    bool next(const std::string& command, std::vector<std::string>& fields) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (true) {
            const size_t at = mBuffer.find('\n');
            if (at != std::string::npos) {
                const std::string text = mBuffer.substr(0, at);
                mBuffer.erase(0, at + 1);
                std::string c;
                std::vector<std::string> f;
                if (!wp::parse(text, c, f)) {
                    ADD_FAILURE() << "a line of the viewer does not parse: " << text;
                    continue;
                }
                seen.push_back(text);
                if (c == command) {
                    fields = f;
                    return true;
                }
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{mFd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char chunk[4096];
            const ssize_t n = read(mFd, chunk, sizeof chunk);
            if (n <= 0) return false;
            mBuffer.append(chunk, static_cast<size_t>(n));
        }
    }
    // Waits for the viewer to end after its input closed; its exit status, or -1.
    int closeAndWait() {
        if (mFd >= 0) shutdown(mFd, SHUT_WR);
        int status = 0;
        if (mPid <= 0 || waitpid(mPid, &status, 0) != mPid) return -1;
        mPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void stop() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
            mPid = -1;
        }
        if (mFd >= 0) close(mFd);
        mFd = -1;
    }
    std::vector<std::string> seen;

  private:
    pid_t mPid = -1;
    int mFd = -1;
    std::string mBuffer;
};

class ViewerProgram : public ::testing::Test {
  protected:
    void SetUp() override {
#ifndef DP_WEBVIEW_PROGRAM
        GTEST_SKIP() << "droppiece-webview was not built (no webkit2gtk-4.1)";
#else
        std::string error;
        if (!mDisplay.start(error)) GTEST_SKIP() << error << ": no display for the web view";
        // The game's pages, and a file no view can show.
        mContent = makeTempDir("viewer_program_content");
        ASSERT_TRUE(copyTree(DP_SERVER_CONTENT, mContent));
        std::ofstream(mContent + "/pages/common_contents/save.bin") << "not a page";
        ASSERT_TRUE(mServer.start(DP_SERVER_BINARY, makeTempDir("viewer_program_server"),
                                  {"--content", mContent, "--no-verify"}, error))
            << error;
        ASSERT_TRUE(mViewer.start(DP_WEBVIEW_PROGRAM, mDisplay.name()));
        std::vector<std::string> f;
        ASSERT_TRUE(mViewer.next("ready", f));
#endif
    }
    std::string page(const std::string& lang) const {
        return mServer.baseUrl() + "/common_contents/pebblerun/help/index_" + lang + ".html";
    }
    void open(int id, const std::string& url) {
        mViewer.send("open", {std::to_string(id), "0", "0", "320", "380", "FFFFFFFF", "1", url});
    }

    void TearDown() override {
        mViewer.stop();
        mServer.stop();
        if (!mContent.empty()) std::filesystem::remove_all(mContent);
    }

    VirtualDisplay mDisplay;
    std::string mContent;
    ServerProcess mServer;
    Viewer mViewer;
};

TEST_F(ViewerProgram, TheOpenedPageLoadsWithoutAQuestionAndEveryOtherGoesToTheGame) {
    open(1, page("en"));
    std::vector<std::string> f;
    ASSERT_TRUE(mViewer.next("loaded", f));
    EXPECT_EQ(f, (std::vector<std::string>{"1", page("en")}));
    for (const std::string& line : mViewer.seen) EXPECT_NE(line.rfind("nav", 0), 0u) << line;

    // The page's own close link: asked, answered handled, not loaded.
    mViewer.send("click", {"1", "closeLink"});
    ASSERT_TRUE(mViewer.next("nav", f));
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[1], "1");
    EXPECT_EQ(f[2], "close:");
    mViewer.send("answer", {f[0], "handled"});
    ASSERT_TRUE(mViewer.next("clicked", f));
    EXPECT_EQ(f, (std::vector<std::string>{"1", "closeLink", "ok"}));

    // Another page of the game's host, let through.
    mViewer.send("go", {"1", page("ja")});
    ASSERT_TRUE(mViewer.next("nav", f));
    EXPECT_EQ(f[2], page("ja"));
    mViewer.send("answer", {f[0], "load"});
    ASSERT_TRUE(mViewer.next("loaded", f));
    EXPECT_EQ(f, (std::vector<std::string>{"1", page("ja")}));

    mViewer.send("click", {"1", "noSuchLink"});
    ASSERT_TRUE(mViewer.next("clicked", f));
    EXPECT_EQ(f[2], "missing");
    EXPECT_EQ(mViewer.closeAndWait(), 0) << "the viewer ends with its input";
}

TEST_F(ViewerProgram, OnlyWebAddressesAreLoadedWhateverTheGameAnswers) {
    std::vector<std::string> f;
    open(1, "file:///etc/passwd");
    ASSERT_TRUE(mViewer.next("error", f));
    EXPECT_NE(f[1].find("not an http or https address"), std::string::npos) << f[1];

    open(2, page("en"));
    ASSERT_TRUE(mViewer.next("loaded", f));
    for (const char* link : {"file:///etc/passwd", "javascript:document.title='x'"}) {
        mViewer.send("go", {"2", link});
        ASSERT_TRUE(mViewer.next("nav", f)) << link;
        EXPECT_EQ(f[2], link);
        mViewer.send("answer", {f[0], "load"});
        ASSERT_TRUE(mViewer.next("error", f)) << link;
        EXPECT_NE(f[1].find("not loaded"), std::string::npos) << f[1];
    }
    // A web address whose answer is no page is not kept either.
    mViewer.send("go", {"2", mServer.baseUrl() + "/common_contents/save.bin"});
    ASSERT_TRUE(mViewer.next("nav", f));
    mViewer.send("answer", {f[0], "load"});
    ASSERT_TRUE(mViewer.next("error", f));
    EXPECT_NE(f[1].find("cannot show"), std::string::npos) << f[1];
    // Still on its page: the next page the game lets through is the next thing it loads.
    mViewer.send("go", {"2", page("ja")});
    ASSERT_TRUE(mViewer.next("nav", f));
    mViewer.send("answer", {f[0], "load"});
    ASSERT_TRUE(mViewer.next("loaded", f));
    EXPECT_EQ(f[1], page("ja"));
}

TEST_F(ViewerProgram, ALineThatDoesNotParseIsRefusedAndNoFieldStartsALine) {
    std::vector<std::string> f;
    mViewer.sendRaw("open 1 %ZZ\n");
    ASSERT_TRUE(mViewer.next("error", f));
    // A URL holding a line break and a command travels as one field: the viewer sees one
    // address with a control character in it, refuses it, and does not quit.
    open(3, page("en") + "?x\nquit");
    ASSERT_TRUE(mViewer.next("error", f));
    EXPECT_EQ(f[0], "3");
    EXPECT_NE(f[1].find("not an http or https address"), std::string::npos) << f[1];
    open(3, page("en"));
    ASSERT_TRUE(mViewer.next("loaded", f));
    mViewer.send("snapshot", {"3", "/nonexistent-dir/shot.png"});
    ASSERT_TRUE(mViewer.next("snapshot", f));
    EXPECT_EQ(f[2], "failed") << "the viewer still runs, and says when it cannot write";
}

}  // namespace
