// Engine logging.
#include "engine/base/Log.h"
#include "engine/base/PerThread.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace engine {

namespace {
// Formats messages and hands each to one destination: the calling thread's sink, else the
// process's, else stderr. The printf-style functions build their text with vformat(), and all but
// formatString() pass it to log(), which picks the destination. Both sinks are function-local
// objects made on first use, so code that logs during static initialisation finds them ready.
LogSink& sink() {
    static LogSink s;
    return s;
}

LogSink& threadSink() {
    thread_local LogSink s;
    return s;
}

// Formats twice: the first pass only measures, on a copy because reading a va_list uses it up, and
// the second fills the buffer. For "abc" n is 3 and the buffer 4 bytes, one for the terminator.
// Empty output or a formatting error gives an empty string.
std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<size_t>(n));
}
}  // namespace

LogSink setLogSink(LogSink newSink) {
    LogSink old = std::move(sink());
    sink() = std::move(newSink);
    return old;
}

LogSink setThreadLogSink(LogSink newSink) {
    LogSink old = std::move(threadSink());
    threadSink() = std::move(newSink);
    return old;
}

void log(LogLevel level, const std::string& message) {
    // The main thread never has one of its own (and its statics may log after its thread-locals
    // are gone).
    if (!isMainThread()) {
        if (LogSink& own = threadSink()) {
            own(level, message);
            return;
        }
    }
    if (sink()) {
        sink()(level, message);
        return;
    }
    // With no sink set, debug lines are dropped rather than sent to stderr.
    if (level == LogLevel::DEBUG) return;
    std::fprintf(stderr, "%s%s\n", level == LogLevel::ERROR ? "error: " : "", message.c_str());
}

void logInfo(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    log(LogLevel::INFO, text);
}

void logError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    log(LogLevel::ERROR, text);
}

std::string formatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    return text;
}

}  // namespace engine
