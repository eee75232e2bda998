// One finger on the screen: its id and where it is, was last and started, in design points.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Touch : public Ref {
  public:
    static Touch* create(int id, Vec2 location);

    Touch() = default;
    int getId() const { return mId; }
    Vec2 getLocation() const { return mLocation; }
    Vec2 getPreviousLocation() const { return mPreviousLocation; }
    Vec2 getStartLocation() const { return mStartLocation; }
    // Location minus previous location.
    Vec2 getDelta() const { return mLocation - mPreviousLocation; }

    // A new touch at `location` (start, previous and current all there).
    void setTouchInfo(int id, Vec2 location);
    // The finger moved: the current location becomes the previous one.
    void moveTo(Vec2 location);

  private:
    int mId = 0;
    Vec2 mLocation, mPreviousLocation, mStartLocation;
};

}  // namespace engine
