// The kit's numeric and string helpers: splitting, prefixes, formatting, nicknames, the clock,
// colours, distances, stored values and the image-name rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Classes/shell/MyHelpers.h"
#include "engine/base/Clock.h"
#include "engine/base/Random.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Each character of the second argument is a delimiter by itself. Runs of delimiters and those at
// the ends yield no empty pieces, so the number of pieces cannot be used to find a column left
// empty. Without delimiters the whole text is one piece.
TEST(MyHelpersSplit, PiecesBetweenAnyDelimiterWithoutEmptyOnes) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a,b", ",", {"a", "b"}},
        {",a,b", ",", {"a", "b"}},
        {"a,,b,", ",", {"a", "b"}},
        {"a,b;c d", ",; ", {"a", "b", "c", "d"}},
        {"abc", "", {"abc"}},
        {"abc", ",", {"abc"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"1:2:3", ":", {"1", "2", "3"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MyHelpers::splitString(c.text, c.delimiters), c.pieces)
            << "'" << c.text << "' at '" << c.delimiters << "'";
    }
}

TEST(MyHelpersStartsWith, ComparesThePrefixLength) {
    EXPECT_TRUE(MyHelpers::startsWith("http://host/", "http://"));
    EXPECT_FALSE(MyHelpers::startsWith("https://host/", "http://"));
    EXPECT_TRUE(MyHelpers::startsWith("anything", ""));
    // A text shorter than the prefix is no match, even though all of its characters agree.
    EXPECT_FALSE(MyHelpers::startsWith("ab", "abc"));
    EXPECT_TRUE(MyHelpers::startsWith("abc", "abc"));
}

TEST(MyHelpersFormat, FormatsAndCutsAtTheBufferSize) {
    EXPECT_EQ(MyHelpers::formatString("%s_%d_%02d", "score", 3, 7), "score_3_07");
    std::string longText(20000, 'x');
    std::string cut = MyHelpers::formatString("%s", longText.c_str());
    // The buffer holds 10240 bytes including the terminating zero, so 10239 characters of the
    // 20000 remain. Longer text is cut without an error.
    EXPECT_EQ(cut.size(), 10239u);
    EXPECT_EQ(MyHelpers::formatString("%s", ""), "");
}

TEST(MyHelpersNickname, UserAndTheDrawWithoutPadding) {
    for (long seed : {1L, 7L, 12345L}) {
        // Seeding twice with the same value replays the sequence: the first draw is taken here,
        // and the nickname has to be built from that same first draw.
        engine::seedRandom(seed);
        long draw = engine::nextRandom() % 100000000;
        engine::seedRandom(seed);
        std::string nickname = MyHelpers::createNickname();
        EXPECT_EQ(nickname, "user" + std::to_string(draw));
        // The remainder is below 100000000, so at most eight digits follow "user". A small draw
        // stays short and is not filled up with zeros.
        EXPECT_THAT(nickname, testing::MatchesRegex("user(0|[1-9][0-9]{0,7})"));
    }
}

TEST(MyHelpersTime, ReadsTheCurrentClockInWholeMilliseconds) {
    // The fourth decimal is there to be dropped: .2345 becomes .234, cut down to the whole
    // millisecond.
    engine::ManualClock clock(1700000000.2345);
    engine::Clock::setCurrent(&clock);
    EXPECT_DOUBLE_EQ(MyHelpers::getCurrentTime(), 1700000000.234);
    clock.set(100.234);  // not exactly representable: must not come back as 100.233
    EXPECT_DOUBLE_EQ(MyHelpers::getCurrentTime(), 100.234);
    clock.advance(0.5);
    EXPECT_DOUBLE_EQ(MyHelpers::getCurrentTime(), 100.734);
    // The current clock is a pointer to a local object, so it has to be withdrawn before the test
    // returns.
    engine::Clock::setCurrent(nullptr);
}

// The top byte of the word is alpha, but the colour takes it last: 0x80FF4020 becomes red FF,
// green 40, blue 20, alpha 80. The three-part colour drops the alpha.
TEST(MyHelpersColour, ArgbWordsToColours) {
    EXPECT_EQ(MyHelpers::color2Color4B(0x80FF4020u), engine::Color4B(0xFF, 0x40, 0x20, 0x80));
    EXPECT_EQ(MyHelpers::color2Color4B(0x00000000u), engine::Color4B(0, 0, 0, 0));
    EXPECT_EQ(MyHelpers::color2Color4B(0xFF123456u), engine::Color4B(0x12, 0x34, 0x56, 0xFF));
    EXPECT_EQ(MyHelpers::color2Color3B(0x80FF4020u), engine::Color3B(0xFF, 0x40, 0x20));
}

TEST(MyHelpersGeometry, DistanceBetweenPoints) {
    EXPECT_FLOAT_EQ(MyHelpers::getDistanceWithPoint({0, 0}, {3, 4}), 5.0f);
    EXPECT_FLOAT_EQ(MyHelpers::getDistanceWithPoint({-1, 2}, {-1, 2}), 0.0f);
    EXPECT_FLOAT_EQ(MyHelpers::getDistanceWithPoint({10, 10}, {7, 6}), 5.0f);
}

// An absent key gives a null value that reads as 0 or as empty text, so a stored 0 and a missing
// entry look the same unless isNull is asked.
TEST(MyHelpersValue, MissingKeyReadsAsTheSharedNullValue) {
    engine::ValueMap map{{"score", engine::Value(120)}};
    EXPECT_EQ(MyHelpers::getValue(map, "score").asInt(), 120);
    const engine::Value& missing = MyHelpers::getValue(map, "absent");
    EXPECT_TRUE(missing.isNull());
    EXPECT_EQ(missing.asInt(), 0);
    EXPECT_EQ(missing.asString(), "");
    // Compares addresses: different absent keys return a reference to one shared object, not to a
    // temporary.
    EXPECT_EQ(&missing, &MyHelpers::getValue(map, "other"));
}

// The ending must be ".png" in lower case, at the very end and with something before it. So
// "bg_tile.PNG", "x.png.bak" and a bare ".png" all count as frame names.
TEST(MyHelpersImageName, PngFilesAreImagesEverythingElseIsAFrame) {
    const std::pair<const char*, bool> cases[] = {
        {"bg_tile.png", false}, {"a.png", false}, {"bg_tile", true},
        {".png", true},         {"png", true},    {"bg_tile.PNG", true},
        {"x.png.bak", true},    {"", true},       {"drop_num_score_3", true},
    };
    for (const auto& [name, isFrame] : cases) {
        EXPECT_EQ(MyHelpers::isTextureAltasName(name), isFrame) << name;
    }
}

}  // namespace
