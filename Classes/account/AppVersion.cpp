// Version names part by part.
#include "Classes/account/AppVersion.h"

#include <algorithm>

namespace {
// Nine digits give at most 999999999, which fits even a 32-bit long, so the sum in parse() cannot
// overflow.
constexpr size_t MAX_PART_DIGITS = 9;
}

std::optional<std::vector<long>> AppVersion::parse(const std::string& text) {
    std::vector<long> parts;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string part =
            text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // An empty text, "1..2" and "1." all end up here with an empty part.
        if (part.empty() || part.size() > MAX_PART_DIGITS) return std::nullopt;
        long value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        parts.push_back(value);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

bool AppVersion::isOlder(const std::string& app, const std::string& minimum) {
    const auto a = parse(app);
    const auto m = parse(minimum);
    if (!a || !m) return false;
    const size_t count = std::max(a->size(), m->size());
    for (size_t i = 0; i < count; ++i) {
        // "1.10.0" against "1.9" is decided at the second part, 10 against 9, so it is not older;
        // "1.2" against "1.2.1" compares 0 with 1 at the third and is.
        const long x = i < a->size() ? (*a)[i] : 0;
        const long y = i < m->size() ? (*m)[i] : 0;
        if (x != y) return x < y;
    }
    return false;
}
