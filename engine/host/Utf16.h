// UTF-8 <-> UTF-16 for strings handed to and taken from Java. Java's own "modified UTF-8"
// differs from standard UTF-8 for characters outside the BMP (emoji), so host strings travel as
// UTF-16 to keep every character intact.
#pragma once

#include <string>

namespace engine {

// Malformed input (bad or truncated sequences, overlongs, surrogates) becomes U+FFFD.
std::u16string utf8ToUtf16(const std::string& text);
// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const std::u16string& text);

}  // namespace engine
