// Small helpers the kit's tests share: the fixture folder and a log recorder.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace shelltest {

// tests/unit/shell/fixtures of the source tree.
inline std::string fixturesDir() {
    const char* root = std::getenv("DP_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/unit/shell/fixtures";
}

inline std::string sourceDir() {
    const char* root = std::getenv("DP_SOURCE_DIR");
    return root ? root : ".";
}

// Collects the error lines logged while it lives.
class LogRecorder {
  public:
    LogRecorder() {
        mPrevious = engine::setLogSink([this](engine::LogLevel level, const std::string& text) {
            if (level == engine::LogLevel::ERROR) errors.push_back(text);
        });
    }
    ~LogRecorder() { engine::setLogSink(mPrevious); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<std::string> errors;

  private:
    engine::LogSink mPrevious;
};

}  // namespace shelltest
