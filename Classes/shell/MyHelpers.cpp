// MyHelpers: strings, numbers, colours, the clock and stored values.
#include "Classes/shell/MyHelpers.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/base/Clock.h"
#include "engine/base/Random.h"

namespace MyHelpers {

namespace {
constexpr size_t FORMAT_BUFFER_SIZE = 10240;
}  // namespace

std::string formatString(const char* format, ...) {
    if (!format) return {};
    // Most texts are short (digit image names, keys): format on the stack first and take the
    // full buffer only for long ones, keeping the same cut at the buffer's size.
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return {};
    }
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        return std::string(small, static_cast<size_t>(n));
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[FORMAT_BUFFER_SIZE]);
    if (!buffer) {
        va_end(again);
        return {};
    }
    n = std::vsnprintf(buffer.get(), FORMAT_BUFFER_SIZE, format, again);
    va_end(again);
    if (n < 0) return {};
    return std::string(buffer.get());
}

std::vector<std::string> splitString(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> pieces;
    std::string rest = text;
    if (!delimiters.empty()) {
        size_t i;
        while (!rest.empty() && (i = rest.find_first_of(delimiters)) != std::string::npos) {
            if (i > 0) pieces.push_back(rest.substr(0, i));
            rest.erase(0, i + 1);
        }
    }
    if (!rest.empty()) pieces.push_back(rest);
    return pieces;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return std::strncmp(text.c_str(), prefix.c_str(), prefix.length()) == 0;
}

std::string createNickname() {
    return formatString("user%ld", engine::nextRandom() % 100000000);
}

double getCurrentTime() {
    // Whole milliseconds, as the system's seconds-and-milliseconds time gives them. The tiny
    // bias keeps a time written as x.yyy from reading back as one millisecond less.
    return std::floor(engine::Clock::current().now() * 1000.0 + 1e-3) / 1000.0;
}

float getDistanceWithPoint(const engine::Vec2& a, const engine::Vec2& b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    float sum = dx * dx + dy * dy;
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

engine::Color4B color2Color4B(uint32_t argb) {
    return {static_cast<uint8_t>((argb >> 16) & 0xff), static_cast<uint8_t>((argb >> 8) & 0xff),
            static_cast<uint8_t>(argb & 0xff), static_cast<uint8_t>((argb >> 24) & 0xff)};
}

engine::Color3B color2Color3B(uint32_t argb) {
    return {static_cast<uint8_t>((argb >> 16) & 0xff), static_cast<uint8_t>((argb >> 8) & 0xff),
            static_cast<uint8_t>(argb & 0xff)};
}

const engine::Value& getValue(const engine::ValueMap& map, const std::string& key) {
    return engine::valueAt(map, key);
}

bool isTextureAltasName(const std::string& name) {
    return !(name.size() > 4 && name.ends_with(".png"));
}

}  // namespace MyHelpers
