// The desktop's web views: pages in WebKitGTK through droppiece-webview, a program of ours
// started without a shell and spoken to over its stdin/stdout (host/WebViewProtocol.h). Every
// link goes first to the game's link hook on the main thread, as on a phone. Without the program
// or a display, a stand-in keeps each view's address and still puts links to the game.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "bridge/HostCallbacks.h"
#include "engine/base/Log.h"
#include "host/WebViewProtocol.h"
#include "host/desktop/DesktopHostServices.h"

extern char** environ;

namespace wp = WebViewProtocol;
using WebView = DesktopHostServices::WebView;

namespace {

// The page background until the page paints its own.
constexpr const char* VIEW_COLOUR = "FFFFFFFF";

// The mutex guards the other fields. The condition variable is signalled by the reader thread
// after it has changed a view, a snapshot result or `alive`.
struct Viewer {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, WebView> views;
    // "VIEW PATH" of a snapshot asked for -> "", "ok" or "failed".
    std::map<std::string, std::string> snapshots;
    bool programSet = false;
    std::string program;
    DesktopHostServices::WindowOrigin origin;
    bool tried = false;         // started (or found it cannot) once
    std::string standInReason;  // why views are stand-ins
    bool alive = false;         // the program runs and reads our lines
    // Our end of the socket pair. It stays open after the viewer has ended, until stopWebViews has
    // joined the reader and closes it.
    int fd = -1;
    pid_t pid = -1;
    std::thread reader;
};

// Never destroyed: the reader thread and late main-thread answers may outlive static teardown.
Viewer& viewer() {
    static Viewer* v = new Viewer();
    return *v;
}

// A DP_WEBVIEW that is set but empty also wins, and then means no program. Otherwise
// /proc/self/exe gives the running program's own path, so the working directory plays no part.
std::string defaultProgram() {
    if (const char* env = std::getenv("DP_WEBVIEW")) return env;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    const std::filesystem::path next = self.parent_path() / "droppiece-webview";
    return std::filesystem::exists(next, ec) ? next.string() : "";
}

// A variable that is set but empty counts as no display.
bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && *v != '\0') return true;
    }
    return false;
}

// Writes one line; the caller holds the mutex. MSG_NOSIGNAL: a viewer that has gone must not
// take the game down with SIGPIPE.
bool sendLocked(Viewer& v, const std::string& text) {
    if (!v.alive || v.fd < 0) return false;
    size_t done = 0;
    // A stream socket may take only part of the text, so the loop goes on from `done`; a line cut
    // short would run into the next one.
    while (done < text.size()) {
        const ssize_t n = ::send(v.fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            engine::logError("web view: the viewer does not take our lines (%s)",
                             std::strerror(errno));
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool sendLine(const std::string& text) {
    Viewer& v = viewer();
    std::lock_guard<std::mutex> lock(v.mutex);
    return sendLocked(v, text);
}

// Takes digits only, nine at most, so the largest value is 999999999 and fits an int. Signs,
// blanks and empty text are refused, and `out` then keeps its value.
bool toInt(const std::string& text, int& out) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    out = std::atoi(text.c_str());
    return true;
}

// A link of a page (real or stand-in) put to the game; its answer goes to `done` on the main
// thread.
void askGame(int id, const std::string& url, std::function<void(bool handled)> done) {
    HostCallbacks::askShouldOverrideUrlLoading(id, url, std::move(done));
}

// Runs on the reader thread. Each branch checks the number of fields and, where there is one, the
// id before it uses them; a line that fits no branch is logged and changes nothing.
void handleViewerLine(const std::string& text) {
    std::string command;
    std::vector<std::string> f;
    if (!wp::parse(text, command, f)) {
        engine::logError("web view: a line of the viewer does not parse: \"%s\"",
                         wp::escape(text.substr(0, 200)).c_str());
        return;
    }
    Viewer& v = viewer();
    int id = 0;
    if (command == "ready" && f.empty()) {
        engine::logInfo("web view: WebKitGTK viewer ready");
    } else if (command == "nav" && f.size() == 3 && toInt(f[1], id)) {
        // The token is copied into the callback, since `f` is gone by the time the main thread
        // answers. sendLine takes the mutex itself and sends nothing if the viewer has ended
        // meanwhile.
        const std::string ask = f[0];
        askGame(id, f[2], [ask](bool handled) {
            sendLine(wp::line("answer", {ask, handled ? "handled" : "load"}));
        });
    } else if (command == "loaded" && f.size() == 2 && toInt(f[0], id)) {
        std::lock_guard<std::mutex> lock(v.mutex);
        // The view may have been closed since the viewer wrote this line; it is then logged but
        // not recorded.
        auto it = v.views.find(id);
        if (it != v.views.end()) {
            it->second.url = f[1];
            it->second.loads += 1;
        }
        v.changed.notify_all();
        engine::logInfo("web view %d: loaded %s", id, f[1].c_str());
    } else if (command == "error" && f.size() == 2 && toInt(f[0], id)) {
        std::lock_guard<std::mutex> lock(v.mutex);
        auto it = v.views.find(id);
        if (it != v.views.end()) it->second.errors.push_back(f[1]);
        v.changed.notify_all();
        engine::logError("web view %d: %s", id, f[1].c_str());
    } else if (command == "clicked" && f.size() == 3 && toInt(f[0], id)) {
        std::lock_guard<std::mutex> lock(v.mutex);
        auto it = v.views.find(id);
        if (it != v.views.end()) it->second.clicks.push_back(f[1] + " " + f[2]);
        v.changed.notify_all();
        if (f[2] != "ok") engine::logError("web view %d: no element \"%s\"", id, f[1].c_str());
    } else if (command == "snapshot" && f.size() == 3 && toInt(f[0], id)) {
        std::lock_guard<std::mutex> lock(v.mutex);
        // The key has the form snapshotWebView waits on, id and path with a blank between: view 2
        // and /tmp/a.png give "2 /tmp/a.png".
        v.snapshots[f[0] + " " + f[1]] = f[2];
        v.changed.notify_all();
    } else {
        engine::logError("web view: unexpected line of the viewer: \"%s\"", text.c_str());
    }
}

// Body of the reader thread. It runs until read reports the end of the stream or an error;
// stopWebViews brings that about by shutting the socket down.
void readViewer(int fd) {
    std::string pending;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
        size_t end;
        // One read may bring several lines or only part of one: after "a\nb", line "a" is handled
        // and "b" waits in `pending` for the next read.
        while ((end = pending.find('\n')) != std::string::npos) {
            handleViewerLine(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
        // Only a rest without a line break gets this far, so the check bounds what a viewer that
        // never ends its line can make us store.
        if (pending.size() > wp::MAX_LINE) {
            engine::logError("web view: a line of the viewer is too long: dropped");
            pending.clear();
        }
    }
    Viewer& v = viewer();
    std::lock_guard<std::mutex> lock(v.mutex);
    // `alive` still being set means that nobody asked for the end: stopWebViews clears it before
    // it shuts the socket down.
    if (v.alive) {
        engine::logError("web view: the viewer has ended; its views are stand-ins from now on");
    }
    v.alive = false;
    for (auto& entry : v.views) entry.second.real = false;
    v.changed.notify_all();
}

// Starts the viewer once; the caller holds the mutex. False (logged once) when the views are to
// be stand-ins.
bool ensureViewerLocked(Viewer& v) {
    if (v.tried) return v.alive;
    v.tried = true;
    const std::string program = v.programSet ? v.program : defaultProgram();
    // Told in the host's log line of each view.
    if (program.empty()) {
        v.standInReason = "no droppiece-webview program";
        return false;
    }
    if (!hasDisplay()) {
        v.standInReason = "no display";
        return false;
    }
    // Set ahead of the steps that can fail, so that each early return below leaves this reason
    // behind.
    v.standInReason = "the viewer did not start";
    // Asked first, so a missing program is told as such wherever the spawn's own report of a
    // failed exec does not come back (under an emulator it is only the child's exit).
    if (access(program.c_str(), X_OK) != 0) {
        engine::logError("web view: cannot start %s (%s): views are stand-ins", program.c_str(),
                         std::strerror(errno));
        return false;
    }
    int pair[2];
    // One two-way stream serves as both stdin and stdout of the viewer. SOCK_CLOEXEC keeps our end
    // out of the new program, while the copies dup2 makes on descriptors 0 and 1 do not carry the
    // flag and stay open there.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        engine::logError("web view: no socket for the viewer (%s): views are stand-ins",
                         std::strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
    // argv wants writable characters, so the path is copied.
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
    // Our copy of the viewer's end is closed by now, whatever the result; while it was open, the
    // reader would not see the stream end when the viewer exits. posix_spawn returns its error
    // number, which is why the message uses `rc` and not errno.
    if (rc != 0) {
        ::close(pair[0]);
        engine::logError("web view: cannot start %s (%s): views are stand-ins", program.c_str(),
                         std::strerror(rc));
        return false;
    }
    v.fd = pair[0];
    v.pid = pid;
    v.alive = true;
    // Written in advance, so the reader thread need not set it when the viewer ends.
    v.standInReason = "the viewer has ended";
    v.reader = std::thread(readViewer, v.fd);
    engine::logInfo("web view: started %s (pid %d)", program.c_str(), static_cast<int>(pid));
    return true;
}

}  // namespace

void DesktopHostServices::setWebViewProgram(std::string path) {
    // Has to come before the lock, as it takes the same mutex. It also clears `tried`, so the next
    // view starts the program set here.
    stopWebViews();
    Viewer& v = viewer();
    std::lock_guard<std::mutex> lock(v.mutex);
    v.programSet = true;
    v.program = std::move(path);
}

void DesktopHostServices::setWindowOrigin(WindowOrigin origin) {
    Viewer& v = viewer();
    std::lock_guard<std::mutex> lock(v.mutex);
    v.origin = std::move(origin);
}

int DesktopHostServices::openWebView(int id, const std::string& url, int x, int y, int width,
                                     int height, float zoom) {
    Viewer& v = viewer();
    std::lock_guard<std::mutex> lock(v.mutex);
    WebView view;
    view.id = id;
    view.openedUrl = url;
    view.x = x;
    view.y = y;
    view.width = width;
    view.height = height;
    // A refused address still gets an entry, so that findWebView can show the error; its `url`
    // stays empty and `loads` stays 0.
    if (!wp::isWebAddress(url)) {
        engine::logError("web view %d: \"%s\" is not an http or https address: not loaded", id,
                         url.c_str());
        view.errors.push_back("not an http or https address");
        v.views[id] = view;
        return id;
    }
    if (ensureViewerLocked(v) && width > 0 && height > 0) {
        int ox = 0, oy = 0;
        // The callback runs with the mutex held, so it must not call any of the web view methods
        // that lock it.
        if (v.origin) v.origin(ox, oy);
        // Zoom is held between 0.25 and 8 and sent with two decimals: 0.1 becomes "0.25", 1.5
        // becomes "1.50" and 20 becomes "8.00".
        const float limited = zoom < 0.25f ? 0.25f : zoom > 8 ? 8.0f : zoom;
        char zoomText[16];
        std::snprintf(zoomText, sizeof zoomText, "%.2f", static_cast<double>(limited));
        // The viewer gets screen positions: origin 100, 50 and a view at 10, 20 give 110, 70. The
        // entry keeps the frame position, to which placeWebViews can add a newer origin.
        view.real =
            sendLocked(v, wp::line("open", {std::to_string(id), std::to_string(ox + x),
                                            std::to_string(oy + y), std::to_string(width),
                                            std::to_string(height), VIEW_COLOUR, zoomText, url}));
    }
    if (!view.real) {
        // The stand-in shows nothing; the page counts as loaded.
        view.url = url;
        view.loads = 1;
    }
    // Stored after the line was sent, yet a quick "loaded" cannot miss it, because the reader
    // needs the mutex held here. An earlier view with the same id is replaced.
    v.views[id] = view;
    return id;
}

void DesktopHostServices::closeWebView(int id) {
    Viewer& v = viewer();
    std::lock_guard<std::mutex> lock(v.mutex);
    auto it = v.views.find(id);
    if (it == v.views.end()) return;
    if (it->second.real) sendLocked(v, wp::line("close", {std::to_string(id)}));
    // The entry goes at once, without waiting for the viewer; lines still on their way for this id
    // then find no view.
    v.views.erase(it);
}

void DesktopHostServices::placeWebViews() {
    Viewer& v = viewer();
    std::lock_guard<std::mutex> lock(v.mutex);
    int ox = 0, oy = 0;
    if (v.origin) v.origin(ox, oy);
    for (const auto& entry : v.views) {
        const WebView& view = entry.second;
        if (!view.real) continue;
        sendLocked(v, wp::line("move", {std::to_string(view.id), std::to_string(ox + view.x),
                                        std::to_string(oy + view.y), std::to_string(view.width),
                                        std::to_string(view.height)}));
    }
}

std::string DesktopHostServices::webViewStandInReason() {
    Viewer& v = viewer();
    std::lock_guard<std::mutex> lock(v.mutex);
    return v.standInReason;
}

std::vector<WebView> DesktopHostServices::webViews() {
    Viewer& v = viewer();
    std::lock_guard<std::mutex> lock(v.mutex);
    std::vector<WebView> out;
    for (const auto& entry : v.views) out.push_back(entry.second);
    return out;
}

std::optional<WebView> DesktopHostServices::findWebView(int id) {
    Viewer& v = viewer();
    std::lock_guard<std::mutex> lock(v.mutex);
    auto it = v.views.find(id);
    if (it == v.views.end()) return std::nullopt;
    return it->second;
}

bool DesktopHostServices::navigateWebView(int id, const std::string& url) {
    Viewer& v = viewer();
    std::lock_guard<std::mutex> lock(v.mutex);
    auto it = v.views.find(id);
    if (it == v.views.end()) return false;
    // For a real view, true means that the line was sent, not that the page has loaded.
    if (it->second.real) return sendLocked(v, wp::line("go", {std::to_string(id), url}));
    // The stand-in: the game's answer decides, and only web addresses "load".
    askGame(id, url, [id, url](bool handled) {
        Viewer& state = viewer();
        std::lock_guard<std::mutex> held(state.mutex);
        auto view = state.views.find(id);
        if (handled || view == state.views.end()) return;
        if (!wp::isWebAddress(url)) {
            view->second.errors.push_back("not an http or https address: not loaded: " + url);
            engine::logError("web view %d: \"%s\" is not an http or https address: not loaded", id,
                             url.c_str());
            return;
        }
        view->second.url = url;
        view->second.loads += 1;
        engine::logInfo("web view %d (stand-in): loaded %s", id, url.c_str());
    });
    return true;
}

bool DesktopHostServices::clickWebViewElement(int id, const std::string& elementId) {
    Viewer& v = viewer();
    std::lock_guard<std::mutex> lock(v.mutex);
    auto it = v.views.find(id);
    if (it == v.views.end() || !it->second.real) return false;
    // The outcome comes later, as a "clicked" line that adds to the view's `clicks`.
    return sendLocked(v, wp::line("click", {std::to_string(id), elementId}));
}

bool DesktopHostServices::waitForWebView(int id, const std::function<bool(const WebView&)>& ready,
                                         double timeoutSeconds) {
    Viewer& v = viewer();
    std::unique_lock<std::mutex> lock(v.mutex);
    // The test runs before the first wait and after each wake-up, and looks the view up anew, as
    // it may be opened or closed meanwhile. `ready` is called with the mutex held, so it should
    // judge only the view it is given and not call these methods.
    return v.changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] {
        auto it = v.views.find(id);
        return it != v.views.end() && ready(it->second);
    });
}

bool DesktopHostServices::snapshotWebView(int id, const std::string& path, double timeoutSeconds) {
    Viewer& v = viewer();
    std::unique_lock<std::mutex> lock(v.mutex);
    auto it = v.views.find(id);
    if (it == v.views.end() || !it->second.real) return false;
    const std::string key = std::to_string(id) + " " + path;
    // Emptied first: an answer that came after an earlier time-out may still lie under this key
    // and would end the wait at once.
    v.snapshots[key] = "";
    if (!sendLocked(v, wp::line("snapshot", {std::to_string(id), path}))) return false;
    // Waiting releases the mutex, which lets the reader store the answer. If the viewer ends
    // first, the result is still empty and counts as a failure, as does "failed".
    const bool answered = v.changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                             [&] { return !v.snapshots[key].empty() || !v.alive; });
    const bool ok = answered && v.snapshots[key] == "ok";
    v.snapshots.erase(key);
    return ok;
}

void DesktopHostServices::stopWebViews() {
    Viewer& v = viewer();
    std::thread reader;
    pid_t pid = -1;
    {
        std::lock_guard<std::mutex> lock(v.mutex);
        if (v.alive) sendLocked(v, wp::line("quit", {}));
        v.alive = false;  // the end of its lines is no surprise now
        // shutdown wakes the reader from its blocking read, while the descriptor itself stays
        // open; closing it now could let its number be reused while the thread still reads from
        // it.
        if (v.fd >= 0) ::shutdown(v.fd, SHUT_RDWR);
        // Thread and process id are taken out so that the join below runs without the mutex: the
        // reader locks it on its way out, and joining with it held would hang.
        reader = std::move(v.reader);
        pid = v.pid;
        v.pid = -1;
    }
    if (reader.joinable()) reader.join();
    if (pid > 0) {
        // A little while to close its windows, then it is made to.
        int status = 0;
        pid_t done = 0;
        // waitpid gives 0 while the process still runs, so this allows 300 rounds of 10 ms, about
        // three seconds. After SIGKILL the blocking waitpid collects the exit status, so that no
        // zombie is left.
        for (int i = 0; i < 300 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (done == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    std::lock_guard<std::mutex> lock(v.mutex);
    if (v.fd >= 0) ::close(v.fd);
    v.fd = -1;
    v.alive = false;
    v.tried = false;
    v.standInReason.clear();
    v.views.clear();
    v.snapshots.clear();
}
