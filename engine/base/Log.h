// Engine logging: one line per message to a replaceable sink (stderr by default, the host log in
// the game, a recorder in tests).
#pragma once

#include <functional>
#include <string>

namespace engine {

enum class LogLevel { DEBUG, INFO, ERROR };

using LogSink = std::function<void(LogLevel, const std::string&)>;

// Replaces the sink; an empty function restores stderr. Returns the previous sink.
LogSink setLogSink(LogSink sink);

void log(LogLevel level, const std::string& message);
void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
