// The timed actions on one property of a node: position, jumps, scale, rotation, opacity,
// colour, and the plain wait.
#pragma once

#include <cstdint>

#include "engine/actions/ActionInterval.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace engine {

// Moves by a delta. Moves add up: two moves running on one node at once both take effect
// (each applies its share on top of wherever the node is).
class MoveBy : public ActionInterval {
  public:
    static MoveBy* create(float duration, const Vec2& delta) {
        return autoreleased(new MoveBy(duration, delta));
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    // Copies the settings only; the positions are filled in when the clone itself starts.
    MoveBy* clone() const override { return create(mDuration, mDelta); }
    MoveBy* reverse() const override { return create(mDuration, -mDelta); }

  protected:
    MoveBy(float duration, const Vec2& delta) : ActionInterval(duration), mDelta(delta) {}

    // The whole distance, of which update() applies the share t. MoveTo overwrites it at each
    // start.
    Vec2 mDelta;
    // Where the move would have begun given all outside movement so far; it shifts along with the
    // node.
    Vec2 mStartPosition;
    // The position this action set last. The difference from the node's current position is what
    // others moved it by.
    Vec2 mPreviousPosition;
};

// Moves to a fixed point by turning it into a delta at the start, so the same action can be
// started again from another place and still head for that point.
class MoveTo : public MoveBy {
  public:
    static MoveTo* create(float duration, const Vec2& position) {
        return autoreleased(new MoveTo(duration, position));
    }
    void startWithTarget(Node* target) override;
    MoveTo* clone() const override { return create(mDuration, mEndPosition); }
    MoveBy* reverse() const override;

  private:
    // The delta stays zero until startWithTarget() can measure the distance from the node.
    MoveTo(float duration, const Vec2& position)
        : MoveBy(duration, Vec2::ZERO), mEndPosition(position) {}

    Vec2 mEndPosition;
};

// Jumps by a delta: `jumps` arcs of `height` above the straight line, the whole move lasting
// `duration`. Jumps add up with other moves like MoveBy.
class JumpBy : public ActionInterval {
  public:
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps) {
        return autoreleased(new JumpBy(duration, delta, height, jumps));
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    JumpBy* clone() const override { return create(mDuration, mDelta, mHeight, mJumps); }
    // Only the delta is negated. The height keeps its sign, so the way back still arcs to the same
    // side.
    JumpBy* reverse() const override { return create(mDuration, -mDelta, mHeight, mJumps); }

  protected:
    // At least one jump is kept: with a count of 0 the progress in update() would stay 0 and there
    // would be no arc at all.
    JumpBy(float duration, const Vec2& delta, float height, int jumps)
        : ActionInterval(duration), mDelta(delta), mHeight(height), mJumps(jumps < 1 ? 1 : jumps) {}

    Vec2 mDelta;
    float mHeight;
    int mJumps;
    Vec2 mStartPosition;
    Vec2 mPreviousPosition;
};

// Jumps to a fixed point. Like MoveTo, it works out the delta at each start and leaves the
// movement to its base class.
class JumpTo : public JumpBy {
  public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps) {
        return autoreleased(new JumpTo(duration, position, height, jumps));
    }
    void startWithTarget(Node* target) override;
    JumpTo* clone() const override { return create(mDuration, mEndPosition, mHeight, mJumps); }
    JumpBy* reverse() const override;

  private:
    JumpTo(float duration, const Vec2& position, float height, int jumps)
        : JumpBy(duration, Vec2::ZERO, height, jumps), mEndPosition(position) {}

    Vec2 mEndPosition;
};

// Scales both axes linearly from the values found at the start to the given ones. It writes start
// plus share each time, so scale changes made by others while it runs are overwritten.
class ScaleTo : public ActionInterval {
  public:
    static ScaleTo* create(float duration, float scale) {
        return autoreleased(new ScaleTo(duration, scale, scale));
    }
    static ScaleTo* create(float duration, float scaleX, float scaleY) {
        return autoreleased(new ScaleTo(duration, scaleX, scaleY));
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ScaleTo* clone() const override { return create(mDuration, mEndScaleX, mEndScaleY); }

  protected:
    ScaleTo(float duration, float scaleX, float scaleY)
        : ActionInterval(duration), mEndScaleX(scaleX), mEndScaleY(scaleY) {}

    // Final scales here, but multipliers in ScaleBy, which shares these fields and the
    // constructor.
    float mEndScaleX, mEndScaleY;
    float mStartScaleX = 1, mStartScaleY = 1;
    // Full change per axis, computed at each start; update() adds the share t of it to the start
    // scale.
    float mDeltaX = 0, mDeltaY = 0;
};

// Multiplies the scale by a factor.
class ScaleBy : public ScaleTo {
  public:
    static ScaleBy* create(float duration, float factor) {
        return autoreleased(new ScaleBy(duration, factor, factor));
    }
    static ScaleBy* create(float duration, float factorX, float factorY) {
        return autoreleased(new ScaleBy(duration, factorX, factorY));
    }
    void startWithTarget(Node* target) override;
    ScaleBy* clone() const override { return create(mDuration, mEndScaleX, mEndScaleY); }
    // nullptr (logged) for a factor of 0.
    ScaleBy* reverse() const override;

  private:
    ScaleBy(float duration, float factorX, float factorY) : ScaleTo(duration, factorX, factorY) {}
};

// Rotates to an angle (degrees, clockwise) the short way round.
class RotateTo : public ActionInterval {
  public:
    static RotateTo* create(float duration, float degrees) {
        return autoreleased(new RotateTo(duration, degrees));
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateTo* clone() const override { return create(mDuration, mEndAngle); }

  private:
    RotateTo(float duration, float degrees) : ActionInterval(duration), mEndAngle(degrees) {}

    // The angle as given, in any range; the start reduces the difference to at most half a turn.
    float mEndAngle;
    float mStartAngle = 0;
    // Signed turn from -180 to 180 degrees, set at each start.
    float mDelta = 0;
};

// Turns by the full given angle without shortening it: 720 makes two whole turns, where RotateTo
// would take the short way.
class RotateBy : public ActionInterval {
  public:
    static RotateBy* create(float duration, float degrees) {
        return autoreleased(new RotateBy(duration, degrees));
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    RotateBy* clone() const override { return create(mDuration, mDelta); }
    RotateBy* reverse() const override { return create(mDuration, -mDelta); }

  private:
    RotateBy(float duration, float degrees) : ActionInterval(duration), mDelta(degrees) {}

    float mDelta;
    float mStartAngle = 0;
};

// Fades from the opacity the node has at the start, so an interrupted fade can be followed by
// another without a jump.
class FadeTo : public ActionInterval {
  public:
    static FadeTo* create(float duration, uint8_t opacity) {
        return autoreleased(new FadeTo(duration, opacity));
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    FadeTo* clone() const override { return create(mDuration, mToOpacity); }

  protected:
    FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), mToOpacity(opacity) {}

    uint8_t mToOpacity;
    // Replaced at each start by the node's own opacity; the initial value only matters before
    // that.
    uint8_t mFromOpacity = 255;
};

// Fades up to 255 from the current opacity, not from 0: a node that is already opaque shows no
// change, so set its opacity to 0 first for a visible fade.
class FadeIn : public FadeTo {
  public:
    static FadeIn* create(float duration) { return autoreleased(new FadeIn(duration)); }
    FadeIn* clone() const override { return create(mDuration); }
    FadeTo* reverse() const override;

  private:
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
};

// Fades down to 0. It changes the opacity only; the node stays in its parent and its visible flag
// is untouched.
class FadeOut : public FadeTo {
  public:
    static FadeOut* create(float duration) { return autoreleased(new FadeOut(duration)); }
    FadeOut* clone() const override { return create(mDuration); }
    FadeTo* reverse() const override { return FadeIn::create(mDuration); }

  private:
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
};

// Blends the three colour channels separately from the node's colour at the start; opacity is not
// touched.
class TintTo : public ActionInterval {
  public:
    static TintTo* create(float duration, const Color3B& color) {
        return autoreleased(new TintTo(duration, color));
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintTo* clone() const override { return create(mDuration, mToColor); }

  private:
    TintTo(float duration, const Color3B& color) : ActionInterval(duration), mToColor(color) {}

    Color3B mToColor;
    Color3B mFromColor;
};

// Changes nothing on the node; its duration alone counts. In a Sequence it pushes back the steps
// after it, and Spawn::reverse() uses it to hold back the shorter parts.
class DelayTime : public ActionInterval {
  public:
    static DelayTime* create(float duration) { return autoreleased(new DelayTime(duration)); }
    void update(float) override {}
    DelayTime* clone() const override { return create(mDuration); }
    // A wait is the same in both directions, so a sequence containing one can still be reversed.
    DelayTime* reverse() const override { return create(mDuration); }

  private:
    explicit DelayTime(float duration) : ActionInterval(duration) {}
};

}  // namespace engine
