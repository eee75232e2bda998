// Building frame animations from picture names: image files, sprite-frame names, or a mix by the
// game's picture rule (a ".png" name is a file, any other a sprite frame).
#pragma once

#include <string>
#include <vector>

#include "engine/actions/Animation.h"

namespace engine {

// Each picture shows for `delayPerUnit` seconds. Pictures that cannot be found are logged and
// left out; nullptr when none was found.
Animation* createAnimationFromImages(const std::vector<std::string>& files, float delayPerUnit,
                                     unsigned loops = 1);
Animation* createAnimationFromFrameNames(const std::vector<std::string>& frameNames,
                                         float delayPerUnit, unsigned loops = 1);
Animation* createAnimationFromPictures(const std::vector<std::string>& pictureNames,
                                       float delayPerUnit, unsigned loops = 1);

}  // namespace engine
