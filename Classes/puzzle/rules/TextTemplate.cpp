// "%d" templates from string tables.
#include "Classes/puzzle/rules/TextTemplate.h"

#include "engine/base/Log.h"

namespace DropPiece::Rules {

// Copies the text byte by byte while an iterator walks the arguments, so values fill the
// placeholders from left to right. A failure returns at once and drops the text built so far.
std::optional<std::string> fillIntTemplate(const std::string& text, std::initializer_list<int> args,
                                           std::string* error) {
    std::string out;
    out.reserve(text.size() + 8);
    auto next = args.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A lone percent sign at the end gets '\0' here and so ends as an unsupported conversion.
        const char conv = i + 1 < text.size() ? text[i + 1] : '\0';
        if (conv == '%') {
            out += '%';
        } else if (conv == 'd') {
            if (next == args.end()) {
                if (error) *error = "more %d than the " + std::to_string(args.size()) + " values";
                return std::nullopt;
            }
            out += std::to_string(*next++);
        } else {
            if (error) {
                *error = engine::formatString("unsupported conversion at byte %zu", i);
            }
            return std::nullopt;
        }
        // Skips the conversion letter as well, so "%%d" comes out as the plain text "%d" and uses
        // no argument.
        ++i;
    }
    if (next != args.end()) {
        if (error) *error = "fewer %d than the " + std::to_string(args.size()) + " values";
        return std::nullopt;
    }
    return out;
}

}  // namespace DropPiece::Rules
