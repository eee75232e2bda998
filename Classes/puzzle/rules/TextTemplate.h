// Fills "%d" placeholders of a text that comes from a string table. Translations are data, so a
// stray conversion in one must not reach printf: only "%d" and "%%" are understood.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

namespace DropPiece::Rules {

// The text with each "%d" replaced by the next argument and "%%" by "%"; nullopt (with the
// reason in `error` when given) for any other conversion or a count of "%d" that differs from
// the number of arguments.
std::optional<std::string> fillIntTemplate(const std::string& text, std::initializer_list<int> args,
                                           std::string* error = nullptr);

}  // namespace DropPiece::Rules
