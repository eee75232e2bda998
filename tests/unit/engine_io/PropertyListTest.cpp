// Property lists: round trips that keep every value kind, files other tools write, and broken
// files that must give an empty result and one error naming the file and line.
#include "engine/io/PropertyList.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

#include "IoTestSupport.h"
#include "engine/io/FileUtils.h"

using engine::FileUtils;
using engine::PropertyList;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using iotest::ErrorLog;
using iotest::TempDir;

namespace {

TEST(PropertyListTest, MapRoundTripKeepsEveryKindAndExactNumbers) {
    // The same small map is placed twice in a list further down, so nested containers and negative
    // numbers are covered too.
    ValueMap piece{{"type", Value(-2)}, {"type2", Value(1)}, {"row", Value(-1)}};
    // The values are picked for what text tends to lose: float against double, whole reals such as
    // 3.0f that could come back as integers, markup characters, outer spaces, line ends, a control
    // character, and empty text and containers.
    ValueMap original{
        {"common.gameId", Value(8)},
        {"intMin", Value(INT_MIN)},
        {"intMax", Value(INT_MAX)},
        {"addTimeMinusSec", Value(0.1f)},
        {"floatMax", Value(FLT_MAX)},
        {"floatTiny", Value(FLT_TRUE_MIN)},
        {"floatWhole", Value(3.0f)},
        {"addTime", Value(0.1)},
        {"doubleWhole", Value(2.0)},
        {"doubleHuge", Value(1e300)},
        {"doubleThird", Value(1.0 / 3.0)},
        {"doubleNegative", Value(-123456.789e-10)},
        {"yes", Value(true)},
        {"no", Value(false)},
        {"markup", Value("a < b && c > \"d\" 'e'")},
        {"unicode", Value("ねこ 🐱")},
        {"spaces", Value("  ")},
        {"lines", Value("one\r\ntwo\n\tthree ")},
        {"control", Value(std::string("bell\x07"))},
        {"empty", Value("")},
        {"emptyList", Value(ValueVector{})},
        {"emptyMap", Value(ValueMap{})},
        {"usePieceList",
         Value(ValueVector{Value(piece), Value(piece), Value(ValueVector{Value(1.5f)})})},
        {"key with spaces/and<markup>&", Value(ValueMap{{"", Value("empty key")}})},
    };
    TempDir dir;
    FileUtils files;
    std::string path = dir.path("savegame.pfile");
    ErrorLog log;
    // Writing and reading go through a real file, so the escaping and the encoding are tested
    // together with the parser.
    ASSERT_TRUE(files.writeValueMapToFile(original, path));
    ValueMap read = files.getValueMapFromFile(path);
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(read, original);  // equality compares kinds too: FLOAT != DOUBLE != INTEGER
    // The map comparison says only that something differs. This loop names the key whose kind
    // changed.
    for (const auto& [key, value] : original) {
        EXPECT_EQ(engine::valueAt(read, key).getType(), value.getType()) << key;
    }
}

TEST(PropertyListTest, VectorRoundTripAndNonFiniteReals) {
    // 2.5f and 2.5 are the same number but different kinds, so both have to be in the list.
    // Infinities equal themselves and can be checked by the plain comparison below.
    ValueVector original{Value(1),
                         Value(2.5f),
                         Value(2.5),
                         Value("x"),
                         Value(ValueMap{{"k", Value(ValueVector{})}}),
                         Value(HUGE_VAL),
                         Value(-HUGE_VALF)};
    ValueVector read = PropertyList::parseVector(PropertyList::writeVector(original), "mem");
    EXPECT_EQ(read, original);
    // NaN is unequal to itself, so a vector comparison could never pass. Size, kind and isnan are
    // checked one by one instead.
    ValueVector nan = PropertyList::parseVector(
        PropertyList::writeVector({Value(std::nan("")), Value(std::nanf(""))}), "mem");
    ASSERT_EQ(nan.size(), 2u);
    EXPECT_EQ(nan[0].getType(), Value::Type::DOUBLE);
    EXPECT_TRUE(std::isnan(nan[0].asDouble()));
    EXPECT_EQ(nan[1].getType(), Value::Type::FLOAT);
    EXPECT_TRUE(std::isnan(nan[1].asFloat()));
}

// A sprite sheet as our packer and other tools write it: doctype, comments, CRLF line ends,
// plain <real>, dates and data, an integer beyond int.
TEST(PropertyListTest, ReadsFilesWrittenByOtherTools) {
    const char* xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\r\n"
        "<plist version=\"1.0\">\r\n"
        "<dict>\r\n"
        "  <!-- frames of the common sheet -->\r\n"
        "  <key>frames</key>\r\n"
        "  <dict>\r\n"
        "    <key>btn_ok.png</key>\r\n"
        "    <dict>\r\n"
        "      <key>frame</key><string>{{2, 4},{ 64,32 }}</string>\r\n"
        "      <key>offset</key><string>{-1,0.5}</string>\r\n"
        "      <key>rotated</key><true/>\r\n"
        "      <key>sourceSize</key><string>{66,34}</string>\r\n"
        "    </dict>\r\n"
        "  </dict>\r\n"
        "  <key>metadata</key>\r\n"
        "  <dict>\r\n"
        "    <key>format</key><integer> 2 </integer>\r\n"
        "    <key>scale</key><real>+1.5</real>\r\n"
        "    <key>made</key><date>2014-03-01T10:00:00Z</date>\r\n"
        "    <key>blob</key><data>\r\n  AAEC\r\n  </data>\r\n"
        "    <key>serial</key><integer>8589934592</integer>\r\n"
        "    <key>textureFileName</key><string><![CDATA[02_Common.png]]></string>\r\n"
        "  </dict>\r\n"
        "</dict>\r\n"
        "</plist>\r\n";
    ErrorLog log;
    ValueMap map = PropertyList::parseMap(xml, "02_Common.plist");
    EXPECT_TRUE(log.errors.empty());
    // at() throws when a key is missing, so a lost dictionary level fails the test here rather
    // than yielding an empty value.
    const ValueMap& frame = map["frames"].asValueMap().at("btn_ok.png").asValueMap();
    // The text "{{2, 4},{ 64,32 }}" has uneven spaces inside the braces and must still give origin
    // 2,4 and size 64x32.
    EXPECT_EQ(PropertyList::parseRect(frame.at("frame").asString()), engine::Rect(2, 4, 64, 32));
    EXPECT_EQ(PropertyList::parseVec2(frame.at("offset").asString()), engine::Vec2(-1, 0.5f));
    EXPECT_EQ(PropertyList::parseSize(frame.at("sourceSize").asString()), engine::Size(66, 34));
    EXPECT_EQ(frame.at("rotated"), Value(true));
    const ValueMap& meta = map["metadata"].asValueMap();
    EXPECT_EQ(meta.at("format"), Value(2));
    // A plain <real> carries no hint of float, so it is read as a double; the leading plus sign is
    // accepted.
    EXPECT_EQ(meta.at("scale"), Value(1.5));
    EXPECT_EQ(meta.at("made"), Value("2014-03-01T10:00:00Z"));
    // Dates and data stay text. The data block is not decoded, but the line breaks and spaces
    // around it are dropped, leaving "AAEC".
    EXPECT_EQ(meta.at("blob"), Value("AAEC"));
    // 8589934592 is 2 to the power 33, too large for a 32-bit int. It becomes a double, which
    // holds it exactly, rather than wrapping or failing.
    EXPECT_EQ(meta.at("serial"), Value(8589934592.0));
    EXPECT_EQ(meta.at("textureFileName"), Value("02_Common.png"));
    // Checked a second time because the geometry parsers called since the first check report to
    // the same log.
    EXPECT_TRUE(log.errors.empty());
}

TEST(PropertyListTest, BrokenFilesGiveEmptyResultAndOneErrorWithFileAndLine) {
    const std::string head = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n";
    struct Case {
        const char* what;
        std::string xml;
        int line;
        bool asVector = false;
    };
    const Case cases[] = {
        {"truncated", head + "<dict>\n<key>a</key>\n<integer>1</integer>\n", 5},
        {"cut inside a tag", head + "<dict>\n<key>a</key>\n<inte", 5},
        {"wrong root", "<?xml version=\"1.0\"?>\n\n<html><dict/></html>", 3},
        {"unknown tag",
         head + "<dict>\n<key>a</key>\n<array>\n<float>1</float>\n</array>\n</dict>\n</plist>", 6},
        {"key without value",
         head + "<dict>\n<key>a</key>\n<key>b</key>\n<true/>\n</dict>\n</plist>", 4},
        {"value without key", head + "<dict>\n<true/>\n</dict>\n</plist>", 4},
        {"bad integer", head + "<dict>\n<key>a</key>\n<integer>12abc</integer>\n</dict>\n</plist>",
         5},
        {"bad real", head + "<dict>\n<key>a</key>\n<real></real>\n</dict>\n</plist>", 5},
        {"stray text", head + "<dict>\n<key>a</key>oops<true/>\n</dict>\n</plist>", 4},
        {"array where a dict is expected", head + "<array/>\n</plist>", 3},
        {"dict where an array is expected", head + "\n<dict/>\n</plist>", 4, true},
        {"empty file", "", 1},
        {"not xml", "\x89PNG is not a property list", 1},
    };
    TempDir dir;
    FileUtils files;
    for (const auto& c : cases) {
        // Each case overwrites the same path, so the reader must take the contents from disk
        // afresh.
        std::string path = dir.write("broken.plist", c.xml);
        ErrorLog log;
        // The reader has to match the root the case is about: a dict root is an error only when an
        // array is asked for, and the other way round.
        bool empty = c.asVector ? files.getValueVectorFromFile(path).empty()
                                : files.getValueMapFromFile(path).empty();
        EXPECT_TRUE(empty) << c.what;
        ASSERT_EQ(log.errors.size(), 1u) << c.what;
        EXPECT_NE(log.errors[0].find(path + ":" + std::to_string(c.line) + ":"), std::string::npos)
            << c.what << ": " << log.errors[0];
    }
}

TEST(PropertyListTest, DeepNestingIsRefusedNotFollowedOffTheStack) {
    // This first text is never closed, so the parser meets the depth before it could notice the
    // missing end tags. A parser that recursed without a limit could overflow the stack and crash
    // the whole test run.
    std::string xml = "<plist><array>";
    for (int i = 0; i < 100000; ++i) xml += "<array>";
    ErrorLog log;
    EXPECT_TRUE(PropertyList::parseVector(xml, "deep.plist").empty());
    EXPECT_EQ(log.errors.size(), 1u);
    // The second text closes each array, so it is well formed and depth is the one reason left to
    // refuse it. One more error is expected, not one per level.
    xml = "<plist><array>";
    for (int i = 0; i < 100000; ++i) xml += "<array>";
    for (int i = 0; i < 100000; ++i) xml += "</array>";
    xml += "</array></plist>";
    EXPECT_TRUE(PropertyList::parseVector(xml, "deep.plist").empty());
    EXPECT_EQ(log.errors.size(), 2u);
}

TEST(PropertyListTest, GeometryTextParsesWithSpacesAndRejectsJunk) {
    EXPECT_EQ(PropertyList::parseVec2(" { 1.5 , -2 } "), engine::Vec2(1.5f, -2));
    EXPECT_EQ(PropertyList::parseSize("{640,960}"), engine::Size(640, 960));
    // The numbers may use exponents: 1e1 is read as 10.
    EXPECT_EQ(PropertyList::parseRect("{ {0,1e1}, {3 ,4} }"), engine::Rect(0, 10, 3, 4));
    EXPECT_EQ(PropertyList::parseRect(PropertyList::formatRect({1.25f, 2, 30, 40})),
              engine::Rect(1.25f, 2, 30, 40));
    // Whole numbers are written without a decimal point or spaces.
    EXPECT_EQ(PropertyList::formatVec2({1, -2}), "{1,-2}");

    ErrorLog log;
    // None of the eight texts is valid as a point or as a rectangle, so both parsers must fall
    // back to zero and report one error each.
    for (const char* bad : {"", "{1}", "{1,2", "1,2", "{1,2}x", "{a,b}", "{1,,2}", "{{1,2},{3}}"}) {
        EXPECT_EQ(PropertyList::parseVec2(bad), engine::Vec2::ZERO) << bad;
        EXPECT_EQ(PropertyList::parseRect(bad), engine::Rect::ZERO) << bad;
    }
    // This is a well-formed rectangle, but a size is a single pair, so it is refused as well.
    EXPECT_EQ(PropertyList::parseSize("{{1,2},{3,4}}"), engine::Size::ZERO);
    // Eight texts through two parsers make 16 errors, and the size above is the 17th. The empty
    // text fills entries 0 and 1, so entry 2 is the first about "{1}".
    EXPECT_EQ(log.errors.size(), 17u);
    EXPECT_NE(log.errors[2].find("{1}"), std::string::npos);
}

}  // namespace
