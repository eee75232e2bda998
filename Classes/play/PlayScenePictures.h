// The pictures a game on the play screen can ask for, for the tools and tests that check the art
// or stand blank frames in for missing ones.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/SpriteFrame.h"

namespace PlayScenePictures {

// The play layout's pictures (frames, button backgrounds, menu-item images), every piece type of
// image set 20, the digit sets, the banners in both languages and the other frames the rules name.
std::set<std::string> names();

// Loads the play screen's sheets that exist and gives every frame of names() still missing a blank
// stand-in, so headless runs work without (or with part of) the art. Every frame is also held in
// `held`, so clearing unused frames between scenes keeps them. Returns the number of stand-ins.
size_t loadFrames(std::vector<engine::RefPtr<engine::SpriteFrame>>& held);

}  // namespace PlayScenePictures
