// Collects the error lines logged while it lives, so tests can check what bad data reports.
// Shared by the unit tests.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Log.h"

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
