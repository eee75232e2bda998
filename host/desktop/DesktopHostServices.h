// The desktop's stand-in for the host application's Java classes: a handler for every host
// method the bridge calls. Each call is logged in one line; links open in the desktop's browser
// when there is a display, web views show their pages in WebKitGTK, local notifications are kept
// in a list, the rest (ads, leader boards, ...) is only logged.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class DesktopHostServices {
  public:
    struct Method {
        const char* classPath;
        const char* name;
        const char* signature;
    };

    // Installs the handlers into the host-call registry (again: replaces them).
    static void install();
    // Removes them again.
    static void uninstall();

    // Every host method with a desktop handler.
    static const std::vector<Method>& methods();

    // Only web and mail links are handed to the desktop.
    static bool isOpenableUrl(const std::string& url);

    // Opens a link; the default runs xdg-open (only when $DISPLAY is set). Tests replace it.
    using UrlOpener = std::function<bool(const std::string& url)>;
    static void setUrlOpener(UrlOpener opener);
    // xdg-open `url` in its own process, without a shell; false when there is no display or it
    // cannot be started.
    static bool openWithXdgOpen(const std::string& url);

    // Local notifications: what a phone would show later is kept here (and logged), so a player
    // and the tests see what would appear and when.
    struct PlannedNotification {
        int id = 0;
        // As asked: seconds from the moment it was planned.
        float seconds = 0;
        // When it would appear, on the engine's clock (seconds since 1970).
        double dueAt = 0;
        std::string text;
    };
    // Plans notification `id`, replacing one of the same id as a phone does.
    static void scheduleNotification(float seconds, int id, const std::string& text);
    // Cancels every planned notification whose id is in [firstId, lastId].
    static void cancelNotifications(int firstId, int lastId);
    // The planned notifications, by id.
    static std::vector<PlannedNotification> plannedNotifications();
    static std::optional<PlannedNotification> findNotification(int id);
    static void clearNotifications();

    // Web views. With droppiece-webview and a display, a view is a WebKitGTK window over the
    // game's frame; otherwise a stand-in that shows nothing but keeps the view's address. Either
    // way every link goes first to the game's link hook, on the main thread, which answers
    // handled or load; only http and https addresses are loaded.
    struct WebView {
        int id = 0;
        std::string openedUrl;
        // The page shown now (the stand-in: the last link the game let load).
        std::string url;
        // The frame in the game's frame pixels, origin top left.
        int x = 0, y = 0, width = 0, height = 0;
        // A WebKitGTK window (false: the stand-in).
        bool real = false;
        // Pages finished so far (the stand-in counts its first page as loaded).
        int loads = 0;
        std::vector<std::string> errors;
        // Answers to clickWebViewElement: "ELEMENT ok" or "ELEMENT missing".
        std::vector<std::string> clicks;
    };
    // The viewer program ("" for stand-ins only); stops a running one. Default: $DP_WEBVIEW,
    // else droppiece-webview beside the running program.
    static void setWebViewProgram(std::string path);
    // Where the game's frame starts on the screen, in pixels (default: 0, 0).
    using WindowOrigin = std::function<void(int& x, int& y)>;
    static void setWindowOrigin(WindowOrigin origin);
    // The host's createWebView and removeFromSuperview. `zoom`: frame pixels per page pixel, so
    // that a page lays out as wide as the design (as a phone's screen density does).
    static int openWebView(int id, const std::string& url, int x, int y, int width, int height,
                           float zoom = 1);
    static void closeWebView(int id);
    // Places every real view again over its frame, where the window is now.
    static void placeWebViews();
    // Why views are stand-ins ("no display", ...); meaningful once a view was opened.
    static std::string webViewStandInReason();
    static std::vector<WebView> webViews();
    static std::optional<WebView> findWebView(int id);
    // A link of the view's page to `url`: the game is asked, as for a link the player taps.
    static bool navigateWebView(int id, const std::string& url);
    // Clicks the element with that id in a real view's page (test runs); false for a stand-in.
    static bool clickWebViewElement(int id, const std::string& elementId);
    // Waits (real time) until `ready` holds for the view; false on time-out or no such view.
    static bool waitForWebView(int id, const std::function<bool(const WebView&)>& ready,
                               double timeoutSeconds);
    // Writes a real view's pixels to `path` as PNG; false for a stand-in, a failure or time-out.
    static bool snapshotWebView(int id, const std::string& path, double timeoutSeconds);
    // Closes every view and ends the viewer (the next view starts it again).
    static void stopWebViews();

    // The API level the desktop reports: a current Android, so the desktop is no "old device".
    static constexpr int DESKTOP_API_LEVEL = 33;
};
