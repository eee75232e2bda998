// The desktop's stand-in for the host application's Java classes: a handler for every host
// method the bridge calls. Each call is logged in one line; links open in the desktop's browser
// when there is a display, the rest (ads, leader boards, notifications, ...) is only logged.
#pragma once

#include <functional>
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

    // The API level the desktop reports: a current Android, so the desktop is no "old device".
    static constexpr int DESKTOP_API_LEVEL = 33;
};
