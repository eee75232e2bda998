// The web view's line protocol: fields survive any bytes, a URL cannot start a line of its own,
// and malformed lines are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/WebViewProtocol.h"

namespace wp = WebViewProtocol;

// Checks the text format that carries commands between the game and the viewer: wp::line writes a
// command with its fields, wp::parse reads it back or refuses it, and wp::isWebAddress decides
// which addresses may load. The cases are pure string checks and need no display, server or
// viewer.
TEST(WebViewProtocol, FieldsComeBackAsTheyWentWhateverTheyHold) {
    const std::vector<std::string> fields = {
        "http://127.0.0.1:8380/common_contents/pebblerun/help/index_ja.html",
        "close:",
        "",
        "a b\tc",
        "100%",
        "https://h/ページ?q=猫",
        std::string("nul\0byte", 8),
        "line\nquit\nopen 1 0 0 9 9 FFFFFFFF http://evil/",
        "\x7f\xff",
    };
    const std::string line = wp::line("nav", fields);
    // One line: the only line break is the last byte.
    ASSERT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    std::string command;
    std::vector<std::string> back;
    // parse takes the line without its final line break, so that byte is cut off first.
    ASSERT_TRUE(wp::parse(line.substr(0, line.size() - 1), command, back)) << line;
    EXPECT_EQ(command, "nav");
    EXPECT_EQ(back, fields);
}

TEST(WebViewProtocol, MalformedLinesAreRefused) {
    std::string command;
    std::vector<std::string> fields;
    // A doubled or trailing space is an error, not an empty field, so line() has to write the
    // empty field of the test above in some visible form. The last three kinds are escapes cut
    // short, an escape with a non-hex digit, and a line one byte over the limit.
    for (const std::string& bad :
         {std::string(""), std::string(" open"), std::string("open  1"), std::string("open 1 "),
          std::string("go 1 %"), std::string("go 1 %4"), std::string("go 1 %G0"),
          std::string(wp::MAX_LINE + 1, 'a')}) {
        EXPECT_FALSE(wp::parse(bad, command, fields)) << bad.substr(0, 40);
    }
    EXPECT_TRUE(wp::parse("ready", command, fields));
    EXPECT_EQ(command, "ready");
    EXPECT_TRUE(fields.empty());
}

TEST(WebViewProtocol, OnlyWebAddressesAreLoadable) {
    struct Case {
        const char* url;
        bool web;
    };
    // The scheme matches in either case, but something must follow the slashes, and a leading
    // space or an embedded line break spoils an otherwise good address.
    const Case cases[] = {
        {"http://127.0.0.1:8380/a", true},
        {"HTTPS://example.com/", true},
        {"http://", false},
        {"close:", false},
        {"tutorial:", false},
        {"mailto:a@b", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,x", false},
        {"https://a/\nb", false},
        {"httpx://a/", false},
        {" http://a/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(wp::isWebAddress(c.url), c.web) << c.url;
}
