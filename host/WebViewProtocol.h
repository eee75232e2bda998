// The line protocol between the desktop game and its web view program (droppiece-webview), one
// message a line over the viewer's stdin and stdout, shared by both ends.
//
// A line is a command word and fields separated by single spaces. Every field is escaped: each
// byte outside '!'..'~', and '%' and '-', is written as %XX, so no field holds a space or a line
// break, and a URL cannot end its line and start a command of its own. An empty field is "-".
//
// Game to viewer:
//   open VIEW X Y W H RRGGBBAA ZOOM URL
//                                    a view at screen pixels (X, Y) of W x H, that colour behind
//                                    the page, pages drawn ZOOM times (decimal, 0.25 to 8: the
//                                    game's frame pixels per design point, as a phone's screen
//                                    density), loading URL (http or https only)
//   move VIEW X Y W H                places the view again
//   close VIEW                       removes the view; its open questions are dropped
//   answer ASK handled|load          the game's answer to a navigation question
//   go VIEW URL                      navigates as a link of the page would (asks the game first)
//   click VIEW ELEMENT               clicks the page's element of that id (test runs)
//   snapshot VIEW PATH               writes the view's pixels to PATH as PNG
//   quit
// Viewer to game:
//   ready                            the viewer runs (sent once, before anything else)
//   nav ASK VIEW URL                 the view is about to go to URL: may it load it?
//   loaded VIEW URL                  the view finished loading URL
//   error VIEW TEXT                  something failed (a load, a refused link, a bad line)
//   clicked VIEW ELEMENT ok|missing  the answer to click
//   snapshot VIEW PATH ok|failed     the answer to snapshot
// Lines of either side that do not parse are answered with an error (or logged) and ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace WebViewProtocol {

// The longest line either side accepts (a URL of a few kilobytes fits many times).
inline constexpr size_t MAX_LINE = 64 * 1024;

inline std::string escape(std::string_view field) {
    static const char HEX[] = "0123456789ABCDEF";
    if (field.empty()) return "-";
    std::string out;
    out.reserve(field.size());
    for (char ch : field) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c >= 0x7F || c == '%' || c == '-') {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

// False for a malformed escape ("%", "%4", "%G0").
inline bool unescape(std::string_view field, std::string& out) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    out.clear();
    if (field == "-") return true;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        const int hi = i + 1 < field.size() ? digit(field[i + 1]) : -1;
        const int lo = i + 2 < field.size() ? digit(field[i + 2]) : -1;
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// A line of the command word and the escaped fields, ending in '\n'.
inline std::string line(std::string_view command, const std::vector<std::string>& fields) {
    std::string out(command);
    for (const std::string& f : fields) {
        out += ' ';
        out += escape(f);
    }
    out += '\n';
    return out;
}

// Splits a line (without its '\n') into the command word and the unescaped fields; false for an
// empty line, a doubled or trailing space, a malformed escape or a line over MAX_LINE.
inline bool parse(std::string_view text, std::string& command, std::vector<std::string>& fields) {
    command.clear();
    fields.clear();
    if (text.empty() || text.size() > MAX_LINE) return false;
    size_t start = 0;
    bool first = true;
    while (true) {
        const size_t space = text.find(' ', start);
        const std::string_view word = text.substr(
            start, space == std::string_view::npos ? std::string_view::npos : space - start);
        if (word.empty()) return false;
        if (first) {
            command = std::string(word);
            first = false;
        } else {
            std::string value;
            if (!unescape(word, value)) return false;
            fields.push_back(std::move(value));
        }
        if (space == std::string_view::npos) return true;
        start = space + 1;
    }
}

// True for an http:// or https:// address with no control character: the only kind a view loads.
inline bool isWebAddress(std::string_view url) {
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    for (char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

}  // namespace WebViewProtocol
