// The nesting check and the error messages shared by every JSON reader.
#include "engine/io/JsonReader.h"

#include <utility>

#include "engine/base/Log.h"

namespace engine {

namespace {
// 1-based line and column of a byte offset.
std::pair<size_t, size_t> lineAndColumn(std::string_view text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

std::string at(std::string_view text, size_t offset) {
    auto [line, column] = lineAndColumn(text, offset);
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + " (byte " +
           std::to_string(offset) + ")";
}
}  // namespace

std::string jsonNestingError(std::string_view text, const std::string& sourceName) {
    size_t depth = 0;
    bool inString = false;
    // A single scan without recursion or allocation per level, so it can run on text of any depth
    // before a parser sees it.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so that \" does not end the string. Brackets inside
                // strings must not count as nesting.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The 65th bracket open at once is the first refused; 64 levels pass.
            if (++depth > JSON_MAX_NESTING) {
                return sourceName + ": JSON nested more than " + std::to_string(JSON_MAX_NESTING) +
                       " levels at " + at(text, i);
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string();
}

std::string jsonSyntaxError(std::string_view text, const std::string& sourceName, size_t offset) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return sourceName + ": no JSON (the text is empty)";
    }
    return sourceName + ": invalid JSON at " + at(text, offset);
}

void reportJsonError(const std::string& message, std::string* error) {
    if (error) {
        *error = message;
    } else {
        logError("%s", message.c_str());
    }
}

}  // namespace engine
