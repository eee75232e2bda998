// Value kinds, conversions and the null rule.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/base/Value.h"

using namespace engine;

// Feeds a Value of one kind to the accessors of the others and checks what they return, including
// for null, out-of-range and nested contents. Looking up a key the map lacks yields a null Value
// that can be read like any other, so callers need no test for presence.
TEST(Value, NullAndMissingReadAsZeroFalseOrEmpty) {
    ValueMap map{{"a", Value(3)}};
    const Value& missing = valueAt(map, "nope");
    EXPECT_TRUE(missing.isNull());
    EXPECT_EQ(missing.asInt(), 0);
    EXPECT_EQ(missing.asDouble(), 0.0);
    EXPECT_FALSE(missing.asBool());
    EXPECT_EQ(missing.asString(), "");
    EXPECT_TRUE(missing.asValueMap().empty());
    EXPECT_TRUE(missing.asValueVector().empty());
    EXPECT_EQ(valueAt(map, "a").asInt(), 3);
}

TEST(Value, ConvertsBetweenKinds) {
    struct Case {
        Value value;
        int i;
        double d;
        bool b;
        std::string s;
    };
    // Fractions are cut off, so 2.5 reads as 2, and 0.125 reads as 0 yet is still true. Of the
    // strings here, "0" and the empty one are false.
    const Case cases[] = {
        {Value(true), 1, 1.0, true, "true"}, {Value(-7), -7, -7.0, true, "-7"},
        {Value(2.5f), 2, 2.5, true, "2.5"},  {Value(0.125), 0, 0.125, true, "0.125"},
        {Value("42"), 42, 42.0, true, "42"}, {Value("0"), 0, 0.0, false, "0"},
        {Value(""), 0, 0.0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.getDescription());
        EXPECT_EQ(c.value.asInt(), c.i);
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.d);
        EXPECT_EQ(c.value.asBool(), c.b);
        EXPECT_EQ(c.value.asString(), c.s);
    }
}

TEST(Value, NumbersOutsideTheIntRangeSaturate) {
    // Read from files: a plain cast of these would be undefined.
    const std::pair<Value, int> cases[] = {
        {Value(1e12), INT_MAX},
        {Value(-1e12), INT_MIN},
        {Value(3e38f), INT_MAX},
        {Value(std::nan("")), 0},
        {Value(std::numeric_limits<double>::infinity()), INT_MAX},
        {Value("99999999999999999999"), INT_MAX},
        {Value("-2147483649"), INT_MIN},
        {Value(2147483647.0), INT_MAX},
        {Value(-2147483648.0), INT_MIN},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.getDescription());
        EXPECT_EQ(value.asInt(), expected);
    }
}

TEST(Value, NestedContainersCopyDeeplyAndCompareByContent) {
    Value v(ValueMap{{"list", Value(ValueVector{Value(1), Value("x")})}});
    Value copy = v;
    // Growing the list inside the copy must not reach v, whose list keeps its two entries.
    copy.asValueMap()["list"].asValueVector().push_back(Value(2.0));
    EXPECT_EQ(v.asValueMap().at("list").asValueVector().size(), 2u);
    EXPECT_NE(v, copy);
    Value moved = std::move(copy);
    // A moved-from Value is expected to read as null, not to be left in an unspecified state.
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(moved.asValueMap().at("list").asValueVector().size(), 3u);
    // The kind is part of equality: an int 1 and a double 1.0 differ.
    EXPECT_NE(Value(1), Value(1.0));
}
