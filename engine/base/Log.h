// Engine logging: one line per message to a replaceable sink (stderr by default, the host log in
// the game, a recorder in tests).
#pragma once

#include <functional>
#include <string>

namespace engine {

enum class LogLevel { DEBUG, INFO, ERROR };

using LogSink = std::function<void(LogLevel, const std::string&)>;

// Replaces the process's sink; an empty function restores stderr. Returns the previous sink.
LogSink setLogSink(LogSink sink);
// Replaces the calling thread's own sink, which takes the thread's lines before the process's
// sink does (a headless game on a thread of its own); empty removes it. Returns the previous.
LogSink setThreadLogSink(LogSink sink);

void log(LogLevel level, const std::string& message);
void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
