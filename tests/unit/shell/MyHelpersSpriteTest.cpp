// The kit's sprite helpers: digit counters, the frame/file rule in sprite creation and texture
// replacement, cache clean-up, tiled backgrounds and the device questions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "Classes/shell/MyHelpers.h"
#include "ShellTestSupport.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/headless/HeadlessEngine.h"
#include "engine/io/FileUtils.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/scene/Sprite.h"

namespace {

// The expected counter positions follow from this width: neighbouring digits are 20 points apart,
// and a two-digit number has its digits 10 points to each side of the centre.
constexpr float DIGIT_W = 20, DIGIT_H = 30;

// Digit frames "dig_0" ... "dig_9" (20 x 30 points, one texture each) and a fixture image folder.
class SpriteHelpersTest : public testing::Test {
  protected:
    // A new engine for each test gives it empty frame and texture caches, which are then filled
    // with the ten digits. Tests that expect errors collect them with their own LogRecorder.
    void SetUp() override {
        engine::HeadlessEngine::Config config;
        config.manualClock = false;
        config.captureErrors = false;
        config.resourceRoot = shelltest::fixturesDir();
        config.searchPaths = {"images"};
        mEngine = std::make_unique<engine::HeadlessEngine>(config);
        for (int d = 0; d < 10; ++d) addFrame("dig_" + std::to_string(d), DIGIT_W, DIGIT_H);
    }
    void TearDown() override { mEngine.reset(); }
    std::unique_ptr<engine::HeadlessEngine> mEngine;

    // The size is cut to whole numbers for the texture. Each frame gets a texture of its own,
    // which is what lets digitOf tell the digits apart.
    engine::SpriteFrame* addFrame(const std::string& name, float w, float h) {
        auto* texture = engine::Texture2D::create(static_cast<int>(w), static_cast<int>(h));
        engine::SpriteFrame* frame = engine::SpriteFrame::create(texture);
        engine::SpriteFrameCache::getInstance()->addSpriteFrame(frame, name);
        return frame;
    }

    // The digit a counter sprite shows, or -1.
    static int digitOf(engine::Sprite* sprite) {
        for (int d = 0; d < 10; ++d) {
            auto* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(
                "dig_" + std::to_string(d));
            // Compares textures, not names. The frame is used without a null check, so this helper
            // needs the digit frames up to the matching one in the cache and must not be called
            // after they have been cleaned out.
            if (sprite->getTexture() == frame->getTexture()) return d;
        }
        return -1;
    }

    // What the counter shows: the visible sprites' digits, left to right.
    static std::string shown(const engine::Vector<engine::Sprite*>& sprites) {
        std::string text;
        for (engine::Sprite* sprite : sprites) {
            // A sprite with no known digit gives -1 and so adds '/', the character before '0'. The
            // comparison then fails with a visible odd character instead of skipping the sprite.
            if (sprite->isVisible()) text += static_cast<char>('0' + digitOf(sprite));
        }
        return text;
    }

    // Created together with the fixture, before SetUp builds the engine, and released after
    // TearDown has dropped it.
    engine::RefPtr<engine::Node> mParent = engine::Node::create();
};

// An empty list is filled with five sprites and the number takes the last two. For 42 around x 100
// the digits are centred at 90 and 110, together 40 points wide.
TEST_F(SpriteHelpersTest, CenteredCounterCreatesItsSpritesOnceAndCentresTheDigits) {
    engine::Vector<engine::Sprite*> sprites;
    const engine::Vec2 center(100, 50);
    MyHelpers::applyNumberAndInitCenter(mParent.get(), center, 5, sprites, 42, "dig_%d");
    ASSERT_EQ(sprites.size(), 5u);
    EXPECT_EQ(mParent->getChildrenCount(), 5u);
    EXPECT_EQ(shown(sprites), "42");
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(sprites[i]->isVisible()) << i;
    EXPECT_EQ(digitOf(sprites[3]), 4);
    EXPECT_EQ(sprites[3]->getPosition(), engine::Vec2(center.x - DIGIT_W / 2, center.y));
    EXPECT_EQ(sprites[4]->getPosition(), engine::Vec2(center.x + DIGIT_W / 2, center.y));

    // The list is no longer empty, so the same five sprites are used again. Zero still shows one
    // digit, placed on the centre itself.
    MyHelpers::applyNumberAndInitCenter(mParent.get(), center, 5, sprites, 0, "dig_%d");
    EXPECT_EQ(sprites.size(), 5u) << "the list is reused, not refilled";
    EXPECT_EQ(mParent->getChildrenCount(), 5u);
    EXPECT_EQ(shown(sprites), "0");
    EXPECT_EQ(sprites[4]->getPosition(), center);
    EXPECT_EQ(sprites[3]->getPosition(), engine::Vec2(center.x - DIGIT_W / 2, center.y))
        << "hidden sprites keep their old place";
}

// At scale 0.5 a digit is 10 points wide, so the three digits of 305 stand at -10, 0 and 10. Using
// the unscaled width would put them at -20, 0 and 20.
TEST_F(SpriteHelpersTest, CenteredCounterSpacesByTheScaledWidthOfItsSprites) {
    engine::Vector<engine::Sprite*> sprites;
    for (int i = 0; i < 4; ++i) {
        engine::Sprite* sprite = MyHelpers::createSprite("dig_0");
        ASSERT_NE(sprite, nullptr);
        sprite->setScale(0.5f);
        sprites.pushBack(sprite);
    }
    MyHelpers::applyNumberAndInitCenter(mParent.get(), {0, 0}, 4, sprites, 305, "dig_%d");
    // A list that already has sprites counts as set up by the caller, who is then responsible for
    // adding them to a parent.
    EXPECT_EQ(mParent->getChildrenCount(), 0u) << "given sprites are not added again";
    EXPECT_EQ(shown(sprites), "305");
    EXPECT_FLOAT_EQ(sprites[1]->getPositionX(), -10);
    EXPECT_FLOAT_EQ(sprites[2]->getPositionX(), 0);
    EXPECT_FLOAT_EQ(sprites[3]->getPositionX(), 10);
}

// The result is the number of characters in the number, not the number of sprites shown: 123456
// over three sprites returns 6 and -5 returns 2.
TEST_F(SpriteHelpersTest, CounterFillsTheRightmostSpritesAndSurvivesOverflow) {
    engine::Vector<engine::Sprite*> sprites;
    // The sprites start out as nines, so one that was left visible without being updated would
    // show up as a 9 in the text.
    for (int i = 0; i < 3; ++i) sprites.pushBack(MyHelpers::createSprite("dig_9"));
    EXPECT_EQ(MyHelpers::applyNumber(sprites, 7, "dig_%d"), 1);
    EXPECT_EQ(shown(sprites), "7");
    EXPECT_TRUE(sprites[2]->isVisible());
    EXPECT_EQ(MyHelpers::applyNumber(sprites, 120, "dig_%d"), 3);
    EXPECT_EQ(shown(sprites), "120");

    // Created after the two numbers that fit. The two errors counted at the end are therefore one
    // for the overflow and one for the minus sign.
    shelltest::LogRecorder log;
    EXPECT_EQ(MyHelpers::applyNumber(sprites, 123456, "dig_%d"), 6);
    EXPECT_EQ(shown(sprites), "456") << "what fits is shown";
    EXPECT_EQ(MyHelpers::applyNumber(sprites, -5, "dig_%d"), 2);
    EXPECT_EQ(shown(sprites), "5") << "the minus sign has no image";
    EXPECT_EQ(log.errors.size(), 2u);
}

// The format builds the image name as printf would: "%03d" pads 7 to "007" and "%%" stands for one
// percent sign, so "%%d%d" gives "%d7" with only the second part replaced.
TEST_F(SpriteHelpersTest, CounterNamesEachDigitByItsFormat) {
    struct Case {
        const char* format;
        const char* nameOfSeven;
    };
    for (const Case& c : {Case{"n%dx", "n7x"}, Case{"%d", "7"}, Case{"%dx%%", "7x%"},
                          Case{"x%03d", "x007"}, Case{"%%d%d", "%d7"}}) {
        engine::SpriteFrame* seven = addFrame(c.nameOfSeven, DIGIT_W, DIGIT_H);
        engine::Vector<engine::Sprite*> sprites;
        // Starts with another digit's image, so the check passes only if the formatted name was
        // found and its texture applied.
        sprites.pushBack(MyHelpers::createSprite("dig_0"));
        EXPECT_EQ(MyHelpers::applyNumber(sprites, 7, c.format), 1);
        EXPECT_EQ(sprites[0]->getTexture(), seven->getTexture()) << c.format;
    }
}

// Two of the four sprites are visible, 40 points in all, so everything moves left by 20. The
// hidden ones move too, from 100 to 80 for the first, which keeps the row evenly spaced when more
// digits appear later.
TEST_F(SpriteHelpersTest, CenterToRightMovesEverySpriteByHalfTheVisibleWidth) {
    engine::Vector<engine::Sprite*> sprites;
    for (int i = 0; i < 4; ++i) {
        engine::Sprite* sprite = MyHelpers::createSprite("dig_1");
        sprite->setPosition(100.0f + 20 * i, 5);
        sprite->setVisible(i >= 2);
        sprites.pushBack(sprite);
    }
    MyHelpers::applyCenterToRight(sprites);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(sprites[i]->getPositionX(), 100.0f + 20 * i - 20) << i;
        EXPECT_FLOAT_EQ(sprites[i]->getPositionY(), 5);
    }
}

// A name ending in ".png" is read as an image file and any other name is looked up as a frame.
// Failure gives a null sprite in both cases, so callers have to check the result.
TEST_F(SpriteHelpersTest, CreateSpriteFromAFrameOrAnImageFile) {
    engine::Sprite* fromFrame = MyHelpers::createSprite("dig_3");
    ASSERT_NE(fromFrame, nullptr);
    EXPECT_EQ(digitOf(fromFrame), 3);

    engine::Sprite* fromFile = MyHelpers::createSprite("image.png");
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->getContentSize(), engine::Size(4, 6));
    EXPECT_TRUE(MyHelpers::addTextureCache("image.png"));

    shelltest::LogRecorder log;
    EXPECT_EQ(MyHelpers::createSprite("no_such_frame"), nullptr);
    EXPECT_EQ(MyHelpers::createSprite("no_such_file.png"), nullptr);
    EXPECT_FALSE(MyHelpers::addTextureCache("no_such_file.png"));
    // A lower bound, because the failed texture load may log an error of its own besides the two
    // failed sprites.
    EXPECT_GE(log.errors.size(), 2u);
}

// A replacement that cannot be found leaves the sprite with its current image, for frame names and
// for files alike, so a missing image does not blank the sprite.
TEST_F(SpriteHelpersTest, ReplaceTextureKeepsTheSpriteWhenTheImageIsMissing) {
    engine::Sprite* sprite = MyHelpers::createSprite("dig_1");
    MyHelpers::replaceTexture("dig_8", sprite);
    EXPECT_EQ(digitOf(sprite), 8);
    MyHelpers::replaceTexture("dig_unknown", sprite);
    EXPECT_EQ(digitOf(sprite), 8);

    MyHelpers::replaceTexture("image.png", sprite);
    EXPECT_EQ(sprite->getContentSize(), engine::Size(4, 6));
    engine::Texture2D* texture = sprite->getTexture();
    shelltest::LogRecorder log;
    MyHelpers::replaceTexture("no_such_file.png", sprite);
    EXPECT_EQ(sprite->getTexture(), texture);
    // A null sprite is tolerated.
    MyHelpers::replaceTexture("dig_2", nullptr);
}

TEST_F(SpriteHelpersTest, RemovingUnusedFramesKeepsUsedOnesAndReloadsTheCommonSheet) {
    // The reference keeps this sprite, and with it the frame's use, through the pool clear on the
    // next line.
    engine::RefPtr<engine::Sprite> kept = MyHelpers::createSprite("dig_5");
    // Objects made in SetUp may still be held by the autorelease pool. Without this clear the
    // other digit frames could count as used and would not be removed.
    engine::AutoreleasePool::getInstance().clear();
    auto* cache = engine::SpriteFrameCache::getInstance();
    // Confirms that the common sheet is not loaded yet, so finding its frame afterwards proves
    // that the clean-up loaded it.
    ASSERT_EQ(cache->getSpriteFrameByName("common_dot"), nullptr);

    MyHelpers::removeUnusedSpriteFrame();
    EXPECT_EQ(cache->getSpriteFrameByName("dig_4"), nullptr);
    EXPECT_NE(cache->getSpriteFrameByName("dig_5"), nullptr) << "a shown frame stays";
    EXPECT_NE(cache->getSpriteFrameByName("common_dot"), nullptr);
}

// Tiles of 100 points advance by 99. Three columns reach 298 and fall short of 320, so four are
// needed; four rows reach 397 and fall short of 480, so five are needed, 20 tiles in all.
TEST_F(SpriteHelpersTest, TiledBackgroundOverlapsTilesByOnePoint) {
    addFrame("tile", 100, 100);
    mParent->setContentSize({320, 480});
    MyHelpers::addTiledBackground(mParent.get(), "tile");
    ASSERT_EQ(mParent->getChildrenCount(), 20u);
    // A set leaves the order of creation open. Together with the count of 20 children it also
    // shows that no two tiles share a place.
    std::set<std::pair<float, float>> places;
    for (engine::Node* child : mParent->getChildren()) {
        EXPECT_EQ(child->getAnchorPoint(), engine::Vec2(0, 0));
        places.insert({child->getPositionX(), child->getPositionY()});
    }
    std::set<std::pair<float, float>> expected;
    for (float y : {0, 99, 198, 297, 396}) {
        for (float x : {0, 99, 198, 297}) expected.insert({x, y});
    }
    EXPECT_EQ(places, expected);
}

// With one point of overlap a tile 1 point wide would advance by 0 and never get across the
// parent. It is refused with one error, as is a tile whose image does not exist, and no child is
// added.
TEST_F(SpriteHelpersTest, TiledBackgroundRefusesTilesThatCannotCover) {
    addFrame("sliver", 1, 50);
    mParent->setContentSize({320, 480});
    shelltest::LogRecorder log;
    MyHelpers::addTiledBackground(mParent.get(), "sliver");
    MyHelpers::addTiledBackground(mParent.get(), "missing_tile");
    EXPECT_EQ(mParent->getChildrenCount(), 0u);
    EXPECT_EQ(log.errors.size(), 2u);
}

// The answers come from the director's current sizes, not from values kept at start-up, so one
// test can pass through several devices.
TEST_F(SpriteHelpersTest, DeviceQuestionsFollowTheDirector) {
    auto* director = engine::Director::getInstance();
    director->setFrameSize(640, 960);
    director->setDesignResolutionSize(320, 480, engine::ResolutionPolicy::SHOW_ALL);
    EXPECT_TRUE(MyHelpers::isUnder4InchDevice());
    EXPECT_TRUE(MyHelpers::isRetina());
    director->setFrameSize(320, 568);
    director->setDesignResolutionSize(320, 568, engine::ResolutionPolicy::SHOW_ALL);
    EXPECT_FALSE(MyHelpers::isUnder4InchDevice());
    EXPECT_FALSE(MyHelpers::isRetina());
    // Only the frame changes; the design size stays 320 x 568. The scale is now the smaller of 540
    // / 320 and 960 / 568, about 1.69, so a device counts as retina well below a scale of 2.
    director->setFrameSize(540, 960);
    EXPECT_TRUE(MyHelpers::isRetina());
}

}  // namespace
