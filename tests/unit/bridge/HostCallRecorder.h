// Test fixture: installs a recording handler for host methods and keeps each call as one line
// "Class.method(signature) arg|arg".
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/host/JniRegistry.h"

// Stands in for the host's side of calls made through the handler registry. The constructor
// empties the shared registry, tests then install handlers, and each matching call adds a line to
// `calls`, which take() hands over and empties. The destructor empties the registry again because
// the handlers point back at this object. Creating a second recorder while one lives drops the
// first one's handlers. LogCapture below works alongside it, swapping the log sink for its
// lifetime.
class HostCallRecorder {
  public:
    HostCallRecorder() { engine::JniRegistry::clear(); }
    ~HostCallRecorder() { engine::JniRegistry::clear(); }

    // Records calls of the method; answers `result` (std::monostate for void).
    void handle(const std::string& classPath, const std::string& method,
                const std::string& signature, engine::JniValue result = {}) {
        // A path without a slash is kept whole: rfind gives npos, and adding 1 wraps it to 0.
        std::string name = classPath.substr(classPath.rfind('/') + 1) + "." + method + signature;
        engine::JniRegistry::install(classPath, method, signature,
                                     [this, name, result](const engine::JniArgs& args) {
                                         std::string line = name;
                                         for (size_t i = 0; i < args.size(); ++i) {
                                             line += i == 0 ? ' ' : '|';
                                             line += text(args[i]);
                                         }
                                         calls.push_back(line);
                                         return result;
                                     });
    }

    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    static std::string text(const engine::JniValue& v) {
        if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
        if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
        // std::to_string writes six decimals, so 1.5f becomes "1.500000".
        if (const float* f = std::get_if<float>(&v)) return std::to_string(*f);
        if (const std::string* s = std::get_if<std::string>(&v)) return *s;
        return "-";
    }

    std::vector<std::string> calls;
};

// Keeps the lines logged above debug level while it lives.
struct LogCapture {
    LogCapture() {
        // The sink holds `this`, so the destructor must put the old one back; nested captures have
        // to end in reverse order.
        previous = engine::setLogSink([this](engine::LogLevel level, const std::string& line) {
            if (level != engine::LogLevel::DEBUG) lines.push_back(line);
        });
    }
    ~LogCapture() { engine::setLogSink(previous); }
    engine::LogSink previous;
    std::vector<std::string> lines;
};
