// The JSON node tree: shapes, typed lookups, order, and what counts as no document.
#include "engine/io/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/JsonReader.h"
#include "tests/unit/LogRecorder.h"

using engine::Json;

// Parses short texts into Json trees and checks their shape, their typed lookups and the text
// dump() gives back, then checks readJson(), where the nesting limit and the error messages are
// the same for each reader. Failures appear as a null result plus a log line. Tests that expect
// them hold a LogRecorder, whose errors list grows in call order through the whole test, so the
// expected counts depend on the order of the calls.
TEST(Json, ParsesATreeWithNamesTypesAndValuesInTextOrder) {
    auto root =
        Json::parse(R"({"z":1,"a":"x","m":[1,2.5,"3",true,null],"o":{"k":-7},"f":false,"e":1e2})");
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->isObject());
    std::vector<std::string> names;
    for (const Json& child : root->children()) names.push_back(child.name());
    // The names are not in alphabetical order, so a tree that sorted its members would fail here.
    EXPECT_EQ(names, (std::vector<std::string>{"z", "a", "m", "o", "f", "e"}));

    const Json* m = root->getItem("m");
    ASSERT_TRUE(m && m->isArray());
    ASSERT_EQ(m->size(), 5u);
    EXPECT_TRUE(m->at(0)->isInteger());
    EXPECT_EQ(m->at(0)->valueInt(), 1);
    EXPECT_FALSE(m->at(1)->isInteger());
    EXPECT_FLOAT_EQ(m->at(1)->valueFloat(), 2.5f);
    // Reading a fraction as an integer cuts it, 2.5 to 2, although isInteger() says no.
    EXPECT_EQ(m->at(1)->valueInt(), 2);
    EXPECT_TRUE(m->at(2)->isString());
    EXPECT_TRUE(m->at(3)->isBool());
    // The node conversion turns true into 1.
    EXPECT_EQ(m->at(3)->valueInt(), 1);
    EXPECT_TRUE(m->at(4)->isNull());
    // The index one past the last of the five entries gives null, so callers can probe without
    // checking size() first.
    EXPECT_EQ(m->at(5), nullptr);
    EXPECT_EQ(root->getItem("o")->getInt("k"), -7);
    // An exponent makes 1e2 a floating-point literal, yet the integer lookup still reads it as
    // 100.
    EXPECT_EQ(root->getInt("e"), 100);
}

TEST(Json, TypedLookupsFallBackWhenMissingOrOfAnotherType) {
    auto root = Json::parse(R"({"n":12,"s":"12","b":true,"f":0.25,"Name":"upper"})");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getInt("n", -1), 12);
    EXPECT_EQ(root->getInt("s", -1), -1);  // the plain lookup does not read strings
    EXPECT_EQ(root->getInt("missing", -1), -1);
    EXPECT_EQ(root->getString("s", "d"), "12");
    // Nor does the string lookup turn a number into text: the default comes back.
    EXPECT_EQ(root->getString("n", "d"), "d");
    EXPECT_TRUE(root->getBool("b"));
    EXPECT_TRUE(root->getBool("n", true));
    EXPECT_FLOAT_EQ(root->getFloat("f", 1), 0.25f);
    EXPECT_FLOAT_EQ(root->getFloat("s", 1), 1);
    EXPECT_EQ(root->getItem("name"), nullptr);  // names are case-sensitive
}

TEST(Json, EmptyOrInvalidTextIsNoDocumentAndInvalidTextIsLogged) {
    LogRecorder log;
    EXPECT_EQ(Json::parse(""), nullptr);
    EXPECT_EQ(Json::parse(" \r\n\t"), nullptr);
    // Blank text gives null without an error. This has to be checked before the loop, which fills
    // the same recorder.
    EXPECT_TRUE(log.errors.empty());
    // Each text logs one error, six in total. A valid value followed by more text is refused as
    // well.
    for (const char* bad : {"{", "{\"a\":}", "[1,2", "nul", "{} trailing", "<html>"}) {
        EXPECT_EQ(Json::parse(bad, "reply.json"), nullptr) << bad;
    }
    // A fatal check, because the next lines read the first entry.
    ASSERT_EQ(log.errors.size(), 6u);
    EXPECT_NE(log.errors[0].find("reply.json"), std::string::npos);
    EXPECT_NE(log.errors[0].find("byte"), std::string::npos);
}

TEST(Json, HugeNumbersSaturateAndDeepNestingIsRefused) {
    LogRecorder log;
    auto root = Json::parse(
        R"({"big":99999999999,"neg":-99999999999,"huge":1e300,"u":18446744073709551615})");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getInt("big"), 2147483647);
    EXPECT_EQ(root->getInt("neg"), -2147483647 - 1);
    EXPECT_EQ(root->getInt("huge"), 2147483647);
    // The value is 2^64 - 1 and stops at the signed 64-bit maximum instead of wrapping to -1.
    EXPECT_EQ(root->getItem("u")->valueInt64(), INT64_MAX);

    // The brackets balance, so the text is valid JSON and the depth alone can be the reason for
    // refusing it.
    std::string deep(10000, '[');
    deep += std::string(10000, ']');
    EXPECT_EQ(Json::parse(deep, "deep.json"), nullptr);
    // One error, from the deep text: numbers that are cut to the limits are not logged.
    EXPECT_EQ(log.errors.size(), 1u);
}

TEST(Json, RepeatedKeysAreKeptAndTheFirstWins) {
    auto root = Json::parse(R"({"k":1,"k":2})");
    ASSERT_TRUE(root);
    // Both entries count in size() and remain in the tree, while a lookup stops at the first.
    // MyHelpers::Json_getInt differs: it goes on to a later entry when an earlier one holds no
    // number.
    EXPECT_EQ(root->size(), 2u);
    EXPECT_EQ(root->getInt("k"), 1);
}

TEST(Json, DumpWritesTheTreeBackInOrder) {
    // Written just as dump() writes it, without spaces, with the kana unescaped and the quote
    // escaped, so the two texts can be compared byte for byte.
    const char* text = R"({"b":[1,2.5,"ね\"こ",true,null,{}],"a":{"x":-3}})";
    auto root = Json::parse(text);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->dump(), text);
    auto again = Json::parse(root->dump());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->dump(), root->dump());
}

// Text nested `levels` deep ("[" on the first line, the rest on the second), with brackets inside a
// string that must not count.
std::string nested(size_t levels) {
    // The first bracket is level one, so levels must be at least 1; with 0 the unsigned
    // subtraction would wrap to a huge length.
    return "[\n" + std::string(levels - 1, '[') + "\"[[{{\"" + std::string(levels, ']');
}

// Every reader parses through the one entry point: the same limit, the same message.
TEST(JsonReader, OneNestingLimitForEveryReader) {
    const size_t limit = engine::JSON_MAX_NESTING;
    LogRecorder log;
    EXPECT_TRUE(engine::readJson(nested(limit), "ok.json"));
    EXPECT_TRUE(engine::readJson<nlohmann::ordered_json>(nested(limit), "ok.json"));
    EXPECT_TRUE(Json::parse(nested(limit), "ok.json"));
    EXPECT_TRUE(log.errors.empty());

    // The text one level too deep has exactly limit brackets on its second line, and the last of
    // them breaks the rule, hence column limit. Columns count from 1 and bytes from 0: the first
    // bracket and the line break are bytes 0 and 1, which puts that bracket at byte limit + 1.
    const std::string expected = "deep.json: JSON nested more than " + std::to_string(limit) +
                                 " levels at line 2, column " + std::to_string(limit) + " (byte " +
                                 std::to_string(limit + 1) + ")";
    EXPECT_FALSE(engine::readJson(nested(limit + 1), "deep.json"));
    EXPECT_FALSE(engine::readJson<nlohmann::ordered_json>(nested(limit + 1), "deep.json"));
    EXPECT_FALSE(Json::parse(nested(limit + 1), "deep.json"));
    EXPECT_EQ(log.errors, std::vector<std::string>(3, expected));

    // A caller that reports the error itself gets the message instead of a log line.
    std::string error;
    EXPECT_FALSE(engine::readJson("{\n  \"a\": ,\n}", "bad.json", &error));
    EXPECT_EQ(error, "bad.json: invalid JSON at line 2, column 8 (byte 9)");
    // Blank text does produce a message when the caller passes an error string, whereas
    // Json::parse() stays silent about it.
    EXPECT_FALSE(engine::readJson("  \n", "blank.json", &error));
    EXPECT_EQ(error, "blank.json: no JSON (the text is empty)");
    // Still the three errors from the depth checks, so neither of the last two calls logged.
    EXPECT_EQ(log.errors.size(), 3u);
}
