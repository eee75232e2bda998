// The desktop host's local notifications: planned ones are kept in id order (the host call's
// log line shows each one).
#include "host/desktop/DesktopHostServices.h"

#include <map>
#include <mutex>
#include <optional>

#include "engine/base/Clock.h"

namespace {

// Keeps the planned notifications in one process-wide map from id to entry, guarded by one mutex
// that each public method takes before touching it. Nothing here acts when an entry falls due: it
// stays until its id is planned again, cancelled or cleared. Lookups return copies, so a caller
// holds no reference into the map.
std::mutex& listMutex() {
    static std::mutex m;
    return m;
}

std::map<int, DesktopHostServices::PlannedNotification>& list() {
    static std::map<int, DesktopHostServices::PlannedNotification> l;
    return l;
}

}  // namespace

void DesktopHostServices::scheduleNotification(float seconds, int id, const std::string& text) {
    PlannedNotification planned;
    planned.id = id;
    planned.seconds = seconds;
    // The due time is fixed here: planned at clock 1000 with 60 seconds, it is 1060.
    planned.dueAt = engine::Clock::current().now() + seconds;
    planned.text = text;
    std::lock_guard<std::mutex> lock(listMutex());
    list()[id] = std::move(planned);
}

void DesktopHostServices::cancelNotifications(int firstId, int lastId) {
    std::lock_guard<std::mutex> lock(listMutex());
    auto& planned = list();
    // erase returns the next entry, so the walk survives removals. With ids 3, 5 and 9, the range
    // 4 to 8 removes only 5; a reversed range removes nothing.
    for (auto it = planned.lower_bound(firstId); it != planned.end() && it->first <= lastId;) {
        it = planned.erase(it);
    }
}

std::vector<DesktopHostServices::PlannedNotification> DesktopHostServices::plannedNotifications() {
    std::lock_guard<std::mutex> lock(listMutex());
    std::vector<PlannedNotification> out;
    for (const auto& [id, p] : list()) {
        (void)id;
        out.push_back(p);
    }
    return out;
}

std::optional<DesktopHostServices::PlannedNotification> DesktopHostServices::findNotification(
    int id) {
    std::lock_guard<std::mutex> lock(listMutex());
    auto it = list().find(id);
    if (it == list().end()) return std::nullopt;
    return it->second;
}

void DesktopHostServices::clearNotifications() {
    std::lock_guard<std::mutex> lock(listMutex());
    list().clear();
}
