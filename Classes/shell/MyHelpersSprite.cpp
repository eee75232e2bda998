// MyHelpers: sprites from frame or file names, texture replacement, the caches, tiled
// backgrounds and digit-sprite counters.
#include <algorithm>
#include <string>

#include "Classes/shell/MyHelpers.h"
#include "engine/base/Log.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/scene/Sprite.h"

namespace MyHelpers {

namespace {
// The sheet every screen draws from; it is loaded again after each clean-up of the caches.
constexpr const char* COMMON_SHEET = "02_Common.plist";

// `format` with its one "%d" replaced by `digit`; a format of any other shape goes through
// formatString. Counters change with every score, so the common shape skips the formatter.
std::string digitName(const std::string& format, int digit) {
    const size_t at = format.find('%');
    if (at == std::string::npos || format.compare(at, 2, "%d") != 0 ||
        format.find('%', at + 2) != std::string::npos) {
        return formatString(format.c_str(), digit);
    }
    std::string name = format;
    name.replace(at, 2, 1, static_cast<char>('0' + digit));
    return name;
}
}  // namespace

engine::Sprite* createSprite(const std::string& name) {
    if (isTextureAltasName(name)) {
        engine::SpriteFrame* frame =
            engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        if (!frame) {
            engine::logError("sprite frame \"%s\" is not loaded", name.c_str());
            return nullptr;
        }
        return engine::Sprite::createWithSpriteFrame(frame);
    }
    // The cache logs a missing or unreadable file itself.
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(name);
    return texture ? engine::Sprite::createWithTexture(texture) : nullptr;
}

void replaceTexture(const std::string& name, engine::Sprite* sprite) {
    if (!sprite) return;
    if (isTextureAltasName(name)) {
        if (engine::SpriteFrame* frame =
                engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) {
            sprite->setSpriteFrame(frame);
        }
        return;
    }
    // A file that cannot be read leaves the sprite showing what it showed (the cache logs it).
    if (engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(name)) {
        sprite->setTexture(texture);
    }
}

bool addTextureCache(const std::string& name) {
    return engine::TextureCache::getInstance()->addImage(name) != nullptr;
}

void removeUnusedSpriteFrame() {
    engine::TextureCache::getInstance()->removeUnusedTextures();
    engine::SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(COMMON_SHEET);
}

void addTiledBackground(engine::Node* parent, const std::string& name) {
    if (!parent) return;
    const engine::Size area = parent->getBoundingBox().size;
    engine::Size tile;
    bool haveTile = false;
    engine::Vec2 position(0, 0);
    while (position.y < area.height) {
        engine::Sprite* sprite = createSprite(name);
        if (!sprite) return;  // already logged; nothing to tile with
        if (!haveTile) {
            tile = sprite->getBoundingBox().size;
            haveTile = true;
            // Tiles overlap by one point, so a smaller one would never cover the area.
            if (tile.width <= 1 || tile.height <= 1) {
                engine::logError("tile \"%s\" of %gx%g points is too small to tile with",
                                 name.c_str(), tile.width, tile.height);
                return;
            }
        }
        sprite->setAnchorPoint(engine::Vec2(0, 0));
        sprite->setPosition(position);
        parent->addChild(sprite);
        position.x += tile.width - 1;
        if (!(position.x < area.width)) {
            position.x = 0;
            position.y += tile.height - 1;
        }
    }
}

int applyNumber(const engine::Vector<engine::Sprite*>& sprites, int value,
                const std::string& format) {
    for (engine::Sprite* sprite : sprites) sprite->setVisible(false);
    const std::string text = std::to_string(value);
    const long length = static_cast<long>(text.size());
    const long count = static_cast<long>(sprites.size());
    if (length > count || value < 0) {
        // Counters are sized for the largest value they show; show what fits rather than
        // writing past the list.
        engine::logError("a counter of %ld digits cannot show %d", count, value);
    }
    for (long i = 0; i < length; ++i) {
        long index = i + (count - length);
        char c = text[static_cast<size_t>(i)];
        if (index < 0 || c < '0' || c > '9') continue;  // no image for a minus sign
        engine::Sprite* sprite = sprites.at(static_cast<size_t>(index));
        replaceTexture(digitName(format, c - '0'), sprite);
        sprite->setVisible(true);
    }
    return static_cast<int>(length);
}

void applyNumberAndInitCenter(engine::Node* parent, const engine::Vec2& center, int maxDigits,
                              engine::Vector<engine::Sprite*>& sprites, int value,
                              const std::string& format) {
    if (sprites.empty()) {
        for (int i = 0; i < maxDigits; ++i) {
            engine::Sprite* sprite = createSprite(digitName(format, 0));
            if (!sprite) return;  // the digit set is missing; already logged
            sprites.pushBack(sprite);
            if (parent) parent->addChild(sprite);
        }
    }
    if (sprites.empty()) return;
    int shown = applyNumber(sprites, value, format);
    const size_t count = sprites.size();
    const size_t n = std::min(static_cast<size_t>(shown), count);
    const float w = sprites.at(0)->getBoundingBox().size.width;
    float x = w * 0.5f - static_cast<float>(n) * w * 0.5f;
    for (size_t i = count - n; i < count; ++i) {
        sprites.at(i)->setPosition(center.x + x, center.y);
        x += w;
    }
}

void applyCenterToRight(const engine::Vector<engine::Sprite*>& sprites) {
    float sum = 0;
    for (engine::Sprite* sprite : sprites) {
        if (sprite->isVisible()) sum += sprite->getBoundingBox().size.width;
    }
    for (engine::Sprite* sprite : sprites) {
        sprite->setPositionX(sprite->getPositionX() - sum * 0.5f);
    }
}

}  // namespace MyHelpers
