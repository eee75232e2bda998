// Image decoding and the texture cache's keys and removal rules.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "MediaTestSupport.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Director.h"
#include "engine/media/TextureCache.h"

using engine::AutoreleasePool;
using engine::RefPtr;
using engine::Texture2D;
using engine::TextureCache;

namespace mediatest {
namespace {

// Tests write images to the scratch folder, load them through TextureCache and compare texture
// pointers, pixel bytes and logged errors. Pointer equality stands for a cache hit, so a test must
// keep or re-fetch a texture that it compares after a removal.
class TextureCacheTest : public MediaTest {};

TEST_F(TextureCacheTest, DecodesPngIntoStraightRgbaRows) {
    // 3 x 2, every pixel different, one half transparent: catches swapped channels, flipped
    // rows and premultiplication.
    const std::vector<uint8_t> pixels = {
        255, 0,  0,  255, 0,  255, 0,  255, 0,  0,  255, 255,  // top row
        10,  20, 30, 128, 40, 50,  60, 0,   90, 80, 70,  255,  // bottom row
    };
    writePng("img.png", 3, 2, pixels);
    auto* cache = TextureCache::getInstance();
    Texture2D* texture = cache->addImage("img.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 3);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    ASSERT_TRUE(texture->hasPixels());
    // The index is pixel * 4 + channel. Rows are 3 pixels wide, so pixel 3 is the first of the
    // bottom row.
    EXPECT_EQ(texture->getPixels()[0 * 4 + 0], 255);
    EXPECT_EQ(texture->getPixels()[1 * 4 + 1], 255);
    EXPECT_EQ(texture->getPixels()[2 * 4 + 2], 255);
    // This pixel has alpha 128; premultiplied, its red of 10 would have become about 5.
    EXPECT_EQ(texture->getPixels()[3 * 4 + 0], 10);
    EXPECT_EQ(texture->getPixels()[3 * 4 + 2], 30);
    EXPECT_EQ(texture->getPixels()[3 * 4 + 3], 128);
    EXPECT_EQ(texture->getPixels()[5 * 4 + 0], 90);
    EXPECT_TRUE(errors().empty());

    // One texture per file, whichever name reaches it.
    EXPECT_EQ(cache->addImage("img.png"), texture);
    // The absolute path must lead to the entry made under the short name, or the count below would
    // be 2.
    EXPECT_EQ(cache->addImage(path("img.png")), texture);
    EXPECT_EQ(cache->getTextureForKey("img.png"), texture);
    EXPECT_EQ(cache->getTextureCount(), 1u);

    engine::Director::getInstance()->setContentScaleFactor(2.0f);
    // 3 x 2 pixels divided by 2. The factor is set after loading, so the size follows the current
    // factor rather than the one at load time.
    EXPECT_EQ(texture->getContentSize(), engine::Size(1.5f, 1.0f));
}

// Decoding must share no state between threads: six of them decode the same file four times each.
TEST_F(TextureCacheTest, ThreadsDecodeTheSameImageAtOnceToTheSamePixels) {
    const int w = 300, h = 200;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    // The bytes run 0, 16, 32, 49 and so on, wrapping at 256, so that misplaced data shows up.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 131) >> 3);
    writePng("big.png", w, h, pixels);
    const std::string file = path("big.png");

    constexpr int THREADS = 6;
    // Sized before the threads start; each writes only its own slot, so no lock is needed.
    std::vector<std::vector<uint8_t>> decoded(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // The slot number is captured by value because the loop goes on changing t; the other two
        // outlive the threads, which are joined below.
        threads.emplace_back([&decoded, &file, t] {
            // Each thread has a cache of its own, as each game of the simulator does.
            for (int round = 0; round < 4; ++round) {
                Texture2D* texture = TextureCache::getInstance()->addImage(file);
                if (texture && texture->hasPixels()) {
                    decoded[t] = texture->getPixels();
                }
                // Without this the next round would find the cached texture and decode nothing.
                TextureCache::getInstance()->removeAllTextures();
                // A thread without frames drains its own pool, as the director does each frame.
                AutoreleasePool::getInstance().clear();
            }
            // Done on the thread itself, as getInstance() gives each thread a different cache.
            TextureCache::destroyInstance();
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Compared as a bool so that a failure does not print 240000 bytes.
    for (int t = 0; t < THREADS; ++t) EXPECT_TRUE(decoded[t] == pixels) << "thread " << t;
    EXPECT_TRUE(errors().empty());
}

TEST_F(TextureCacheTest, MissingOrBrokenImageGivesNullAndOneErrorNamingIt) {
    // Begins with a PNG signature, so it fails later in decoding than plain text does.
    writeFile("corrupt.png", "\x89PNG\r\n\x1a\nthis is not the rest of a png");
    writeFile("empty.png", "");
    writeFile("text.png", "hello");
    for (const char* name : {"missing.png", "corrupt.png", "empty.png", "text.png"}) {
        SCOPED_TRACE(name);
        clearErrors();
        EXPECT_EQ(TextureCache::getInstance()->addImage(name), nullptr);
        EXPECT_EQ(errors().size(), 1u);
        EXPECT_EQ(countContaining(errors(), {name}), 1u);
        // A failed load must leave no entry behind.
        EXPECT_EQ(TextureCache::getInstance()->getTextureForKey(name), nullptr);
    }
    EXPECT_EQ(TextureCache::getInstance()->getTextureCount(), 0u);
}

// The cache's own references, here two for one texture, must not count as use by somebody else.
TEST_F(TextureCacheTest, RemovesOnlyTexturesNobodyElseHolds) {
    writePng("kept.png", 2, 2);
    writePng("dropped.png", 2, 2);
    auto* cache = TextureCache::getInstance();
    RefPtr<Texture2D> kept = cache->addImage("kept.png");
    ASSERT_TRUE(kept);
    ASSERT_NE(cache->addImage("dropped.png"), nullptr);
    // Also under a second key: still only the cache holds it.
    cache->addTexture(cache->getTextureForKey("dropped.png"), "alias");
    // Otherwise the pool's references could keep dropped.png in use.
    engine::AutoreleasePool::getInstance().clear();

    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey("kept.png"), kept.get());
    EXPECT_EQ(cache->getTextureForKey("dropped.png"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("alias"), nullptr);
    EXPECT_EQ(cache->getTextureCount(), 1u);

    cache->removeAllTextures();
    EXPECT_EQ(cache->getTextureCount(), 0u);
    // Only the RefPtr is left, so the cache has given back its reference without destroying the
    // texture.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
}

TEST_F(TextureCacheTest, AddTextureStoresUnderItsKey) {
    // The RefPtr keeps the texture alive after its key is removed.
    RefPtr<Texture2D> texture = Texture2D::create(4, 4);
    auto* cache = TextureCache::getInstance();
    cache->addTexture(texture.get(), "generated");
    EXPECT_EQ(cache->getTextureForKey("generated"), texture.get());
    cache->removeTextureForKey("generated");
    EXPECT_EQ(cache->getTextureForKey("generated"), nullptr);
}

}  // namespace
}  // namespace mediatest
