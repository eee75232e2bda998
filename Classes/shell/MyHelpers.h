// The game's shared helpers: digit-sprite counters, image names and textures, tiled
// backgrounds, colours, the clock, string operations, localisation of loaded layouts. The HTTP
// entry points and the host log join the same namespace from their own headers, included here
// so that callers include one header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Value.h"
#include "engine/base/Vector.h"

#include "Classes/shell/MyHelpersHighScore.h"
#include "Classes/shell/MyHelpersScene.h"
#if __has_include("bridge/HostLog.h")
#include "bridge/HostLog.h"
#endif
#if __has_include("Classes/account/MyHttpHelpers.h")
#include "Classes/account/MyHttpHelpers.h"
#endif

namespace engine {
class Node;
class Sprite;
}  // namespace engine

namespace MyHelpers {

// --- Strings and numbers ---------------------------------------------------------------------

// printf-style formatting into a 10 240-byte buffer: longer output is cut at 10 239 characters.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The pieces of `text` between any of the `delimiters` characters; empty pieces are dropped.
std::vector<std::string> splitString(const std::string& text, const std::string& delimiters);

// True when `text` begins with `prefix` (compared as C strings: a zero byte ends both).
bool startsWith(const std::string& text, const std::string& prefix);

// "user" and a random number below 100 000 000, the default nickname offered to a new player.
std::string createNickname();

// Seconds since 1970 with millisecond resolution, from the engine's current clock.
double getCurrentTime();

float getDistanceWithPoint(const engine::Vec2& a, const engine::Vec2& b);

// Colour words are 0xAARRGGBB.
engine::Color4B color2Color4B(uint32_t argb);
engine::Color3B color2Color3B(uint32_t argb);

// The value stored under `key`, or a shared null value when there is none.
const engine::Value& getValue(const engine::ValueMap& map, const std::string& key);

// --- Device ------------------------------------------------------------------------------------

// True for the 320 x 480 design (window height / width below 1.775), false for 320 x 568.
bool isUnder4InchDevice();
// True when the view's frame is at least 540 pixels wide.
bool isRetina();

// --- Localisation ------------------------------------------------------------------------------

// Replaces the text of every label below `node` by its localized string and gives it the font
// of the device language (Japanese labels of size 16 or more get the large Japanese font).
void localizeStringAndFont(engine::Node* node);
// "ja" on a Japanese device, else "en" (language-specific image names use it).
const char* getLangJaEn();
bool isLocaleJa();

// --- Images ------------------------------------------------------------------------------------

// True for a sprite-sheet frame name; false for an image file name (longer than 4 characters
// and ending in ".png").
bool isTextureAltasName(const std::string& name);

// A sprite of the frame or image file `name`; nullptr when neither exists.
engine::Sprite* createSprite(const std::string& name);
// Gives `sprite` the frame or image `name`; an unknown frame leaves the sprite as it was.
void replaceTexture(const std::string& name, engine::Sprite* sprite);
// Loads the image file into the texture cache; true when a texture was obtained.
bool addTextureCache(const std::string& name);
// Drops unused textures and frames, then loads the common sheet again so it stays available.
void removeUnusedSpriteFrame();
// Covers `parent`'s bounding box with copies of the image `name`, overlapping by one point.
void addTiledBackground(engine::Node* parent, const std::string& name);

// --- Digit-sprite counters ---------------------------------------------------------------------
// A counter is a list of sprites in display order and an image-name format with one integer
// conversion ("num_large_%d", "num_medium_%d.png"). The value must be 0 or more and fit the list.

// Shows `value` in the rightmost sprites, hides the others; returns the number of digits shown.
int applyNumber(const engine::Vector<engine::Sprite*>& sprites, int value,
                const std::string& format);
// Creates `maxDigits` sprites under `parent` on first use (when `sprites` is empty), then shows
// `value` centred on `center`.
void applyNumberAndInitCenter(engine::Node* parent, const engine::Vec2& center, int maxDigits,
                              engine::Vector<engine::Sprite*>& sprites, int value,
                              const std::string& format);
// Moves a right-aligned row left by half the width of its visible sprites.
void applyCenterToRight(const engine::Vector<engine::Sprite*>& sprites);

}  // namespace MyHelpers
