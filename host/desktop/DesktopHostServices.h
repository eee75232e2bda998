// The desktop's stand-in for the host application's Java classes: a handler for every host
// method the bridge calls. Each call is logged in one line; links open in the desktop's browser
// when there is a display, local notifications are kept in a list, the rest (ads, leader
// boards, ...) is only logged.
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

    // The API level the desktop reports: a current Android, so the desktop is no "old device".
    static constexpr int DESKTOP_API_LEVEL = 33;
};
