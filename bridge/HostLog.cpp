// The game's log line: to the host's log method, or to the engine log when the host has none
// (headless tests, a desktop run without host services), so no line is lost.
#include "bridge/HostLog.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>

#include "bridge/MyOSService.h"
#include "engine/base/Log.h"

namespace MyHelpers {

namespace {
constexpr size_t LOG_BUFFER_SIZE = 10240;
}

void log(const char* format, ...) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[LOG_BUFFER_SIZE]);
    if (!buffer) return;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer.get(), LOG_BUFFER_SIZE, format, args);
    va_end(args);
    if (n < 0) return;
    std::string text(buffer.get());
    if (!MyOSService::logToHost(text)) engine::log(engine::LogLevel::INFO, text);
}

}  // namespace MyHelpers
