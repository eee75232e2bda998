// The pictures a game on the play screen can ask for, for the tools and tests that check the art
// or stand blank frames in for missing ones.
#pragma once

#include <set>
#include <string>

namespace PlayScenePictures {

// The play layout's pictures (frames, button backgrounds, menu-item images), every piece type of
// image set 20, the digit sets, the banners in both languages and the other frames the rules name.
std::set<std::string> names();

}  // namespace PlayScenePictures
