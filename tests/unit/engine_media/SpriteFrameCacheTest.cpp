// Sprite-sheet reading (plain, rotated and trimmed frames, bad entries) and frame removal.
#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "engine/base/RefPtr.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"

using engine::Rect;
using engine::RefPtr;
using engine::Size;
using engine::SpriteFrame;
using engine::SpriteFrameCache;
using engine::Vec2;

namespace mediatest {
namespace {

// One key and dict pair for the frames dict of sheet(). The strings go in unchecked and unescaped,
// which lets a test pass garbled numbers; a name with & or < in it would break the XML itself.
std::string frameEntry(const std::string& name, const std::string& frame, const std::string& offset,
                       bool rotated, const std::string& sourceSize) {
    return "<key>" + name + "</key><dict><key>frame</key><string>" + frame +
           "</string><key>offset</key><string>" + offset + "</string><key>rotated</key>" +
           (rotated ? "<true/>" : "<false/>") + "<key>sourceSize</key><string>" + sourceSize +
           "</string></dict>";
}

// Wraps the joined frameEntry() strings into a whole plist. An empty textureFileName leaves the
// key out altogether instead of writing an empty string, so that the default name can be tested.
std::string sheet(const std::string& frames, const std::string& textureFileName) {
    std::string metadata = "<key>format</key><integer>2</integer>";
    if (!textureFileName.empty()) {
        metadata += "<key>textureFileName</key><string>" + textureFileName + "</string>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>frames</key><dict>" +
           frames + "</dict><key>metadata</key><dict>" + metadata + "</dict></dict></plist>\n";
}

// Adds a ready-made sheet to the media fixture, for the tests about removal, where the frames'
// contents matter less than their names.
class SpriteFrameCacheTest : public MediaTest {
  protected:
    // A 64 x 64 sheet with two frames, named sheetName.plist, its texture beside it.
    void writeSmallSheet(const std::string& sheetName, const std::string& prefix) {
        // The frames below reach no further than x = 16 and y = 8, well inside this texture.
        writePng(sheetName + ".png", 64, 64);
        // The prefix keeps frame names apart when two sheets are loaded, since the cache is asked
        // for a frame by its name alone.
        writeFile(sheetName + ".plist",
                  sheet(frameEntry(prefix + "_a", "{{0,0},{8,8}}", "{0,0}", false, "{8,8}") +
                            frameEntry(prefix + "_b", "{{8,0},{8,8}}", "{0,0}", false, "{8,8}"),
                        sheetName + ".png"));
    }
};

// Three good entries and three bad ones share a sheet: the bad ones must neither fail the load nor
// disturb their neighbours.
TEST_F(SpriteFrameCacheTest, ReadsFramesAndSkipsBadEntriesNamingFileAndFrame) {
    // The size matters: "outside" ends at 60 + 8 = 68, past the width of 64, while "turned" fits
    // as 8 x 20, ending at x = 24 and y = 20.
    writePng("sheet_tex.png", 64, 32);
    writeFile("sheet.plist",
              sheet(frameEntry("plain", "{{0,0},{16,8}}", "{0,0}", false, "{16,8}") +
                        // stored turned: covers 8 x 20 in the texture
                        frameEntry("turned", "{{16,0},{20,8}}", "{0,0}", true, "{20,8}") +
                        frameEntry("trimmed", "{{30,10},{10,12}}", "{-1.5,2}", false, "{14,16}") +
                        frameEntry("garbled", "{{1,2},{oops}}", "{0,0}", false, "{4,4}") +
                        frameEntry("outside", "{{60,0},{8,8}}", "{0,0}", false, "{8,8}") +
                        "<key>notadict</key><string>x</string>",
                    "sheet_tex.png"));
    auto* cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("sheet.plist"));
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("sheet.plist"));
    // Six entries less garbled, outside and notadict.
    EXPECT_EQ(cache->getSpriteFrameCount(), 3u);

    SpriteFrame* plain = cache->getSpriteFrameByName("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getRectInPixels(), Rect(0, 0, 16, 8));
    EXPECT_FALSE(plain->isRotated());
    EXPECT_EQ(plain->getTexture()->getPixelsWide(), 64);

    SpriteFrame* turned = cache->getSpriteFrameByName("turned");
    ASSERT_NE(turned, nullptr);
    EXPECT_TRUE(turned->isRotated());
    // The rect keeps the upright size, 20 x 8, although the frame covers 8 x 20 in the texture;
    // isRotated() tells a caller to swap the sides.
    EXPECT_EQ(turned->getRectInPixels(), Rect(16, 0, 20, 8));
    // Frames of one sheet share one texture object, so the pointers are compared.
    EXPECT_EQ(turned->getTexture(), plain->getTexture());

    SpriteFrame* trimmed = cache->getSpriteFrameByName("trimmed");
    ASSERT_NE(trimmed, nullptr);
    EXPECT_EQ(trimmed->getOffsetInPixels(), Vec2(-1.5f, 2));
    EXPECT_EQ(trimmed->getOriginalSizeInPixels(), Size(14, 16));

    for (const char* bad : {"garbled", "outside", "notadict"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(cache->getSpriteFrameByName(bad), nullptr);
        // The name is matched with its quotes, as the error prints it. The count is taken after
        // the lookup above, so it also shows that asking for a refused frame adds no second such
        // error.
        EXPECT_EQ(countContaining(errors(), {"sheet.plist", std::string("\"") + bad + "\""}), 1u);
    }
}

// Each bad entry has a valid frame rect and only one number out of range, so the refusal can come
// from that number alone.
TEST_F(SpriteFrameCacheTest, NumbersPastTheSheetLimitsAreRefusedNamingTheFrame) {
    writePng("limits.png", 64, 64);
    writeFile("limits.plist",
              sheet(frameEntry("fine", "{{0,0},{8,8}}", "{0,0}", false, "{8,8}") +
                        frameEntry("farOffset", "{{0,0},{8,8}}", "{1e30,0}", false, "{8,8}") +
                        frameEntry("hugeSource", "{{0,0},{8,8}}", "{0,0}", false, "{8,99999}") +
                        frameEntry("negativeSource", "{{0,0},{8,8}}", "{0,0}", false, "{-8,8}"),
                    "limits.png"));
    auto* cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("limits.plist"));
    EXPECT_NE(cache->getSpriteFrameByName("fine"), nullptr);
    for (const char* bad : {"farOffset", "hugeSource", "negativeSource"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(cache->getSpriteFrameByName(bad), nullptr);
        EXPECT_EQ(countContaining(errors(),
                                  {"limits.plist", std::string("\"") + bad + "\"", "out of range"}),
                  1u);
    }
    // More frames than a sheet may hold: none of them is taken.
    std::string many;
    // Names f0 to f4096, each entry valid by itself and over the same pixel, so only their number
    // can be the reason for refusing them.
    for (int i = 0; i < 4097; ++i) {
        std::string name = "f";
        name += std::to_string(i);
        many += frameEntry(name, "{{0,0},{1,1}}", "{0,0}", false, "{1,1}");
    }
    writeFile("many.plist", sheet(many, "limits.png"));
    cache->addSpriteFramesWithFile("many.plist");
    // The first frame is asked for, because a reader that took entries until it reached the limit
    // would have kept it.
    EXPECT_EQ(cache->getSpriteFrameByName("f0"), nullptr);
    EXPECT_EQ(countContaining(errors(), {"many.plist", "4097 frames"}), 1u);
}

TEST_F(SpriteFrameCacheTest, TextureDefaultsToTheSheetsBaseName) {
    writePng("icons.png", 16, 16);
    // With no texture name in the metadata, icons.plist must lead to icons.png.
    writeFile("icons.plist",
              sheet(frameEntry("icon", "{{0,0},{16,16}}", "{0,0}", false, "{16,16}"), ""));
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("icons.plist"));
    SpriteFrame* icon = SpriteFrameCache::getInstance()->getSpriteFrameByName("icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getTexture(),
              engine::TextureCache::getInstance()->getTextureForKey("icons.png"));
}

// Three ways to fail: no sheet file, a sheet whose texture does not exist, and XML that stops in
// the middle.
TEST_F(SpriteFrameCacheTest, MissingSheetOrTextureFailsWithAnError) {
    writeFile("orphan.plist",
              sheet(frameEntry("x", "{{0,0},{1,1}}", "{0,0}", false, "{1,1}"), "gone.png"));
    writeFile("broken.plist", "<plist><dict><key>frames</key>");
    for (const char* name : {"nosuch.plist", "orphan.plist", "broken.plist"}) {
        SCOPED_TRACE(name);
        clearErrors();
        EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(name));
        EXPECT_FALSE(SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(name));
        EXPECT_GE(countContaining(errors(), {name}), 1u);
    }
    // The orphan's frame was well formed, yet it must not stay behind without a texture.
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameCount(), 0u);
}

// A screen loads its sheets, the scene switch drops what no sprite holds yet, and the screen asks
// for those frames later: they must come back from their sheet.
TEST_F(SpriteFrameCacheTest, UnusedFramesAreDroppedAndComeBackWhenAskedFor) {
    writeSmallSheet("common", "c");
    auto* cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("common.plist"));
    // Lets go of what the pool still holds, so that the cache's own references are the only ones
    // when unused frames are looked for.
    engine::AutoreleasePool::getInstance().clear();
    // The RefPtr holds c_a alone, which leaves c_b unused.
    RefPtr<SpriteFrame> inUse = cache->getSpriteFrameByName("c_a");

    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(cache->getSpriteFrameCount(), 1u) << "the unused frame is dropped";
    // Losing one frame is enough for the sheet to count as not loaded, even though c_a is still
    // cached.
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("common.plist"));
    // This lookup does more than search: it loads the sheet again, which the count and the loaded
    // flag below confirm.
    SpriteFrame* back = cache->getSpriteFrameByName("c_b");
    ASSERT_NE(back, nullptr) << "a dropped frame is read again from its sheet";
    EXPECT_EQ(back->getRect().size.width, 8);
    EXPECT_EQ(cache->getSpriteFrameCount(), 2u);
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("common.plist"));
    EXPECT_NE(cache->getSpriteFrameByName("c_a"), nullptr);

    // Frames removed on purpose, or that no sheet file gave, stay away.
    cache->removeSpriteFrameByName("c_b");
    // The same lookup that brought c_b back before must now give null: removal by name is final,
    // unlike dropping unused frames.
    EXPECT_EQ(cache->getSpriteFrameByName("c_b"), nullptr);
    RefPtr<SpriteFrame> loose = SpriteFrame::create(inUse->getTexture());
    cache->addSpriteFrame(loose.get(), "loose");
    // Gives up the test's reference; together with the pool's clearing below, this leaves the
    // cache as the frame's last holder.
    loose = nullptr;
    engine::AutoreleasePool::getInstance().clear();
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(cache->getSpriteFrameByName("loose"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("never"), nullptr);
}

// Both sheets have the same layout and differ only in names. The null lookups also show that
// frames removed with their sheet are not read back from it.
TEST_F(SpriteFrameCacheTest, RemovesTheFramesOfOneSheetOnly) {
    writeSmallSheet("one", "one");
    writeSmallSheet("two", "two");
    auto* cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("one.plist"));
    ASSERT_TRUE(cache->addSpriteFramesWithFile("two.plist"));
    cache->removeSpriteFramesFromFile("one.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("one_a"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("one_b"), nullptr);
    EXPECT_NE(cache->getSpriteFrameByName("two_a"), nullptr);
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("one.plist"));
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("two.plist"));
}

}  // namespace
}  // namespace mediatest
