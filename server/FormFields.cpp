// Form body decoding for the reference server.
#include "server/FormFields.h"

namespace {
// Returns -1 for anything but a hex digit, a value no digit has.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Decodes in a single pass, so "%2541" becomes "%41" and not "A". On false, `out` holds what was
// decoded before the bad escape.
bool FormFields::percentDecode(std::string_view text, std::string& out, bool plusIsSpace) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+' && plusIsSpace) {
            out += ' ';
        } else if (c == '%') {
            // A missing digit at the end of the text counts as a bad one, so "%4" fails. "%41"
            // gives 4 * 16 + 1 = 65, an "A".
            int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
            int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) return false;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

// An empty body succeeds with no fields. After a failure the pairs before the bad one remain in
// mFields.
bool FormFields::parse(std::string_view body) {
    mFields.clear();
    size_t start = 0;
    // For "a=1&" the second round starts at 4, the body's size, finds an empty pair and skips it;
    // start then becomes 5 and the loop ends.
    while (!body.empty() && start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            std::string name;
            std::string value;
            // Without "=" the whole pair is the name and the value stays empty.
            if (!percentDecode(pair.substr(0, eq), name)) return false;
            if (eq != std::string_view::npos && !percentDecode(pair.substr(eq + 1), value)) {
                return false;
            }
            mFields.emplace_back(std::move(name), std::move(value));
        }
        start = end + 1;
    }
    return true;
}

// Returns the first value of a repeated name. A field that is present but empty gives an empty
// string, not nullopt.
std::optional<std::string> FormFields::get(std::string_view name) const {
    for (const auto& [key, value] : mFields) {
        if (key == name) return value;
    }
    return std::nullopt;
}

// Compares decoded names, so "a" and "%61" count as the same.
bool FormFields::hasRepeatedName() const {
    for (size_t i = 0; i < mFields.size(); ++i) {
        for (size_t j = i + 1; j < mFields.size(); ++j) {
            if (mFields[i].first == mFields[j].first) return true;
        }
    }
    return false;
}

std::string FormFields::names() const {
    std::string out;
    for (const auto& [key, value] : mFields) {
        if (!out.empty()) out += ',';
        for (char c : key) {
            // Names are short identifiers; anything else is shown escaped so a log line stays one
            // line.
            unsigned char u = static_cast<unsigned char>(c);
            // The comma is escaped because it separates the names. A newline, 0x0a, comes out as
            // "%0a".
            if (u < 0x20 || u == 0x7f || c == ',' || c == ' ') {
                static const char HEX[] = "0123456789abcdef";
                out += '%';
                out += HEX[u >> 4];
                out += HEX[u & 15];
            } else {
                out += c;
            }
        }
    }
    return out;
}
