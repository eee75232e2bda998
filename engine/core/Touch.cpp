// A finger's positions.
#include "engine/core/Touch.h"

namespace engine {

// Keeps a touch's current, previous and start positions: setTouchInfo puts all three at one point,
// and moveTo shifts current into previous, leaving the start alone.
Touch* Touch::create(int id, Vec2 location) {
    auto* touch = new Touch();
    touch->setTouchInfo(id, location);
    touch->autorelease();
    return touch;
}

void Touch::setTouchInfo(int id, Vec2 location) {
    mId = id;
    mLocation = mPreviousLocation = mStartLocation = location;
}

void Touch::moveTo(Vec2 location) {
    mPreviousLocation = mLocation;
    mLocation = location;
}

}  // namespace engine
