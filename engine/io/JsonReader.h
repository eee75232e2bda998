// The one entry point for JSON text: every reader of the project (layouts, settings, replays,
// server replies, the server's own files, the art manifest) parses through here, under one
// nesting limit, with errors that name the source, line and column.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Far deeper than any file or reply the game reads (a layout nests about six levels): text nested
// deeper is refused before any tree is built, so no reader's recursion can exhaust the stack.
inline constexpr size_t JSON_MAX_NESTING = 64;

// "" when `text` nests no deeper than JSON_MAX_NESTING; otherwise the message naming
// `sourceName` and the line and column of the first bracket past the limit.
std::string jsonNestingError(std::string_view text, const std::string& sourceName);
// The message for a syntax error at byte `offset` of `text`.
std::string jsonSyntaxError(std::string_view text, const std::string& sourceName, size_t offset);
// Logs `message` as an error, or stores it in `*error` when the caller reports it itself.
void reportJsonError(const std::string& message, std::string* error);

// Parses `text` into a document (nlohmann::json, or nlohmann::ordered_json to keep member order).
// Nothing when the text is blank, invalid or nested too deeply: then the reason is logged, or
// stored in `*error` when given.
template <class Document = nlohmann::json>
std::optional<Document> readJson(std::string_view text, const std::string& sourceName,
                                 std::string* error = nullptr) {
    std::string message = jsonNestingError(text, sourceName);
    if (message.empty()) {
        try {
            return Document::parse(text);
        } catch (const typename Document::parse_error& e) {
            message = jsonSyntaxError(text, sourceName, e.byte > 0 ? e.byte - 1 : 0);
        } catch (const typename Document::exception& e) {
            // Well-formed text the parser still refuses, such as a number too large for a double.
            message = sourceName + ": invalid JSON: " + e.what();
        }
    }
    reportJsonError(message, error);
    return std::nullopt;
}

}  // namespace engine
