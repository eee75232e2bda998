// The owned-items record's check.
#include "server/OwnItems.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace OwnItems {

namespace {

// A whole decimal integer (optional minus sign) of at most 9 digits.
bool readInt(const std::string& text, long& value) {
    // The emptiness test comes first because the next line looks at the first character.
    if (text.empty() || text.size() > 10) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    // A lone "-" has no digits and is refused here, since the digit loop would pass over it
    // without complaint.
    if (i == text.size()) return false;
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
    }
    value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

}  // namespace

// An empty record passes, as the loop never runs. In "7_-3_0_12,5_-1_0_2," the first item reads as
// 7, -3, 0, 12 and passes; the second has type -1, above MAX_TYPE, so the reason names item 2 and
// quotes it.
bool check(const std::string& data, std::string& why) {
    size_t start = 0;
    int place = 0;
    while (start < data.size()) {
        const size_t comma = data.find(',', start);
        if (comma == std::string::npos) {
            why = "the record does not end with a comma";
            return false;
        }
        const std::string piece = data.substr(start, comma - start);
        ++place;
        std::vector<std::string> parts;
        size_t from = 0;
        // Empty parts are kept, so "7__0_5" still gives four parts and readInt refuses the empty
        // second one.
        for (size_t underscore; (underscore = piece.find('_', from)) != std::string::npos;) {
            parts.push_back(piece.substr(from, underscore - from));
            from = underscore + 1;
        }
        parts.push_back(piece.substr(from));
        long values[4] = {};
        bool ok = parts.size() == 4;
        // The count of parts is settled first, so parts[k] stays in range.
        for (size_t k = 0; ok && k < 4; ++k) ok = readInt(parts[k], values[k]);
        const std::string where = "item " + std::to_string(place) + " (\"" + piece + "\")";
        if (!ok) {
            why = where + " is not gameId_type_extra_count";
            return false;
        }
        if (values[1] < MIN_TYPE || values[1] > MAX_TYPE) {
            why = where + ": type out of -10..-2";
            return false;
        }
        if (values[3] < 0 || values[3] > MAX_COUNT) {
            why = where + ": count out of 0..999";
            return false;
        }
        start = comma + 1;
    }
    return true;
}

}  // namespace OwnItems
