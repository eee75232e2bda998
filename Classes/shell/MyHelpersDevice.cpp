// MyHelpers: what the screens ask about the device's screen.
#include "Classes/shell/MyHelpers.h"
#include "engine/core/Director.h"

namespace MyHelpers {

namespace {
// Between 480/320 (1.5) and 568/320 (1.775): the boundary of the two designs.
constexpr float TALL_SCREEN_RATIO = 1.775f;
// Frames this wide and wider take the high-resolution images.
constexpr float RETINA_FRAME_WIDTH = 540.0f;
}  // namespace

bool isUnder4InchDevice() {
    engine::Size size = engine::Director::getInstance()->getWinSize();
    return size.height / size.width < TALL_SCREEN_RATIO;
}

bool isRetina() {
    return engine::Director::getInstance()->getFrameSize().width >= RETINA_FRAME_WIDTH;
}

}  // namespace MyHelpers
