// Reading of the "Localized_xx" string tables.
#include "Classes/shell/StringTable.h"

#include <string_view>

#include "engine/base/Log.h"

namespace {

bool isSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

void trimSpaces(std::string& s) {
    size_t begin = 0;
    while (begin < s.size() && isSpaceOrTab(s[begin])) ++begin;
    size_t end = s.size();
    while (end > begin && isSpaceOrTab(s[end - 1])) --end;
    s = s.substr(begin, end - begin);
}

void trimLeading(std::string& s, char c) {
    size_t begin = 0;
    while (begin < s.size() && s[begin] == c) ++begin;
    s.erase(0, begin);
}

void trimTrailing(std::string& s, char c) {
    size_t end = s.size();
    while (end > 0 && s[end - 1] == c) --end;
    s.erase(end);
}

// The file writes a line break inside a text as the two characters backslash and n.
void expandNewlines(std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    s = std::move(out);
}

bool isBlank(std::string_view line) {
    for (char c : line) {
        if (!isSpaceOrTab(c) && c != '\r') return false;
    }
    return true;
}

// A comment is a line that starts (after blanks) with "//" or "/*"; the pairs may appear inside
// a text, such as an address.
bool isComment(std::string_view line) {
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    std::string_view start = line.substr(first, 2);
    return start == "//" || start == "/*";
}

}  // namespace

size_t StringTable::addFromText(const std::string& text, const std::string& sourceName) {
    std::string_view rest(text);
    // Editors on some systems save a byte-order mark; it would otherwise stick to the first key.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);

    size_t added = 0;
    int lineNumber = 0;
    while (!rest.empty()) {
        size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        ++lineNumber;

        if (isBlank(line) || isComment(line)) continue;
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            engine::logError("%s:%d: not a \"key\" = \"value\"; line, skipped", sourceName.c_str(),
                             lineNumber);
            continue;
        }
        // The character just before "=" is the space or the key's closing quote.
        std::string key(line.substr(0, equals == 0 ? 0 : equals - 1));
        std::string value(line.substr(equals + 1));

        trimSpaces(key);
        trimLeading(key, '"');
        trimTrailing(key, '"');

        trimSpaces(value);
        trimLeading(value, '"');
        trimTrailing(value, ';');
        trimTrailing(value, '"');

        expandNewlines(value);
        expandNewlines(key);

        if (key.empty()) {
            // An empty key would give every empty label this text.
            engine::logError("%s:%d: entry without a key, skipped", sourceName.c_str(), lineNumber);
            continue;
        }
        if (mEntries.emplace(std::move(key), std::move(value)).second) ++added;
    }
    return added;
}

const std::string* StringTable::find(const std::string& key) const {
    auto it = mEntries.find(key);
    return it == mEntries.end() ? nullptr : &it->second;
}
