// Handler table of the desktop host calls.
#include "engine/host/JniRegistry.h"

#include <map>
#include <mutex>
#include <tuple>

namespace engine {

namespace {
using Key = std::tuple<std::string, std::string, std::string>;

// Holds one process-wide map from class path, method name and signature to a handler, with each
// access under the table's mutex. install() and find() reach single entries, and remove() and
// has() are built on them. The three strings must match exactly, so overloads that differ in
// signature stay apart.
struct Table {
    std::mutex mutex;
    std::map<Key, JniRegistry::Handler> handlers;
};

Table& table() {
    // Built on first use, so a handler can be installed even from another file's static
    // initializer.
    static Table t;
    return t;
}
}  // namespace

void JniRegistry::install(const std::string& classPath, const std::string& method,
                          const std::string& signature, Handler handler) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // An empty handler erases the entry, which is how remove() works.
    if (handler) {
        t.handlers[Key(classPath, method, signature)] = std::move(handler);
    } else {
        t.handlers.erase(Key(classPath, method, signature));
    }
}

void JniRegistry::remove(const std::string& classPath, const std::string& method,
                         const std::string& signature) {
    install(classPath, method, signature, nullptr);
}

void JniRegistry::clear() {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.handlers.clear();
}

bool JniRegistry::has(const std::string& classPath, const std::string& method,
                      const std::string& signature) {
    return static_cast<bool>(find(classPath, method, signature));
}

JniRegistry::Handler JniRegistry::find(const std::string& classPath, const std::string& method,
                                       const std::string& signature) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.handlers.find(Key(classPath, method, signature));
    // Copied while the lock is held, so the caller can run it unlocked even if the entry is
    // replaced meanwhile.
    return it != t.handlers.end() ? it->second : Handler();
}

}  // namespace engine
