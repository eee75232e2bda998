// The string-table file format: quoting, spacing, semicolons, comments, line breaks, duplicates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include "Classes/shell/StringTable.h"
#include "ShellTestSupport.h"

namespace {

// Feeds small texts to StringTable::addFromText, then checks the returned count, find, entries and
// the logged errors. One-line cases run through a parameterized test: a LineCase pairs a raw line
// with the key and value it should give, escapes already resolved. The plain tests use longer
// texts for rules one line can't show, such as duplicates and line numbers in messages. Tests that
// look at errors create their LogRecorder before adding text.
struct LineCase {
    const char* line;
    const char* key;
    const char* value;
};

// Names the case by its key in test listings (the raw line holds quotes and control characters).
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << "key ";
    // isalnum is undefined for negative char values, so the bytes of a UTF-8 key go through
    // unsigned char first. In the default C locale each such byte gives one underscore, and "Two
    // lines" gives Two_lines.
    for (const char* p = c.key; *p; ++p) {
        *os << (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    }
}

class StringTableLine : public testing::TestWithParam<LineCase> {};

TEST_P(StringTableLine, GivesKeyAndValue) {
    StringTable table;
    ASSERT_EQ(table.addFromText(GetParam().line, "Localized_en"), 1u);
    const std::string* value = table.find(GetParam().key);
    // Stops on a missing key, since the next check dereferences the pointer. An entry with an
    // empty value still counts as found.
    ASSERT_NE(value, nullptr) << "key not found; table holds "
                              << testing::PrintToString(table.entries());
    EXPECT_EQ(*value, GetParam().value);
}

// The line is split at its first equals sign, so "a=b" stays whole as a value. Runs of quotes at
// the ends go together: three before x and two after it leave x.
INSTANTIATE_TEST_SUITE_P(
    Lines, StringTableLine,
    testing::Values(
        LineCase{"\"Leaderboards\" = \"Leaderboards\";", "Leaderboards", "Leaderboards"},
        LineCase{"\"a\"=\"b\";", "a", "b"},
        // Only trailing semicolons, then trailing quotes, go: a space before ";" keeps the quote.
        LineCase{"\"sp\" = \"b\" ;", "sp", "b\" "}, LineCase{"\"semi\" = \"x\";;;", "semi", "x"},
        LineCase{"\t\"tab\"\t=\t\"x\";\t", "tab", "x"}, LineCase{"\"q\" = \"\"\"x\"\";", "q", "x"},
        LineCase{"\"Two lines\" = \"first\\nsecond\";", "Two lines", "first\nsecond"},
        LineCase{"\"key\\nbreak\" = \"v\";", "key\nbreak", "v"},
        LineCase{"\"アプリ終了\" = \"Quit\";", "アプリ終了", "Quit"},
        LineCase{"\"eq\" = \"a=b\";", "eq", "a=b"}, LineCase{"\"empty\" = \"\";", "empty", ""},
        // A carriage return belongs to its line, so a CRLF file keeps the closing quote.
        LineCase{"\"crlf\" = \"v\";\r", "crlf", "v\";\r"}));

TEST(StringTable, SkipsCommentsAndBlankLinesAndTheFirstKeyWins) {
    StringTable table;
    shelltest::LogRecorder log;
    size_t added = table.addFromText(
        "/* header = comment */\n"
        "// \"commented\" = \"out\";\n"
        "  \t// \"indented\" = \"out\";\n"
        "\n"
        "   \t\n"
        "\"dup\" = \"first\";\n"
        "\"dup\" = \"second\";\n"
        "\"last\" = \"no line feed at the end\";",
        "Localized_en");
    // The second "dup" is dropped without being counted, so eight lines add two entries.
    EXPECT_EQ(added, 2u);
    EXPECT_THAT(table.entries(),
                testing::ElementsAre(testing::Pair("dup", "first"),
                                     testing::Pair("last", "no line feed at the end")));
    EXPECT_TRUE(log.errors.empty());
}

// Only a line that starts with a comment mark is a comment: a value may hold "//" or "/*".
TEST(StringTable, KeepsValuesHoldingCommentMarks) {
    StringTable table;
    shelltest::LogRecorder log;
    EXPECT_EQ(table.addFromText("\"url\" = \"https://example.com/help\";\n"
                                "\"marks\" = \"a /* b */ c // d\";\n"
                                "\"key//slash\" = \"v\";\n",
                                "Localized_en"),
              3u);
    // Entries come sorted by key, not in file order: url was added first and is listed last.
    EXPECT_THAT(table.entries(),
                testing::ElementsAre(testing::Pair("key//slash", "v"),
                                     testing::Pair("marks", "a /* b */ c // d"),
                                     testing::Pair("url", "https://example.com/help")));
    EXPECT_TRUE(log.errors.empty());
}

TEST(StringTable, LogsUnreadableLinesWithFileAndLineAndKeepsTheRest) {
    StringTable table;
    shelltest::LogRecorder log;
    table.addFromText("\"a\" = \"1\";\nno equals sign here\n\"\" = \"keyless\";\n\"b\" = \"2\";\n",
                      "Localized_ja");
    EXPECT_THAT(table.entries(),
                testing::ElementsAre(testing::Pair("a", "1"), testing::Pair("b", "2")));
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_THAT(log.errors[0], testing::HasSubstr("Localized_ja:2"));
    EXPECT_THAT(log.errors[1], testing::HasSubstr("Localized_ja:3"));
}

TEST(StringTable, IgnoresAByteOrderMark) {
    StringTable table;
    // The mark sits before the opening quote, so if it were kept the key would not be found as
    // first.
    table.addFromText("\xEF\xBB\xBF\"first\" = \"1\";\n", "Localized_en");
    ASSERT_NE(table.find("first"), nullptr);
    EXPECT_EQ(*table.find("first"), "1");
}

TEST(StringTable, EmptyTextGivesNoEntries) {
    StringTable table;
    EXPECT_EQ(table.addFromText("", "Localized_en"), 0u);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find("anything"), nullptr);
}

}  // namespace
