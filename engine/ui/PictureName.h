// The game's rule for naming pictures in layouts and widgets: a name ending in ".png" is an image
// file, any other name a sprite frame of a loaded sheet.
#pragma once

#include <string>

namespace engine {

class SpriteFrame;

// True for names ending in ".png" (any case).
bool isImageFileName(const std::string& name);
// A frame covering the whole image file (through the texture cache); nullptr when it cannot be
// read (the texture cache logs why).
SpriteFrame* spriteFrameFromImage(const std::string& file);
// The frame for a picture name by the rule above; nullptr when there is none.
SpriteFrame* spriteFrameForPicture(const std::string& name);

}  // namespace engine
