// The timed single-property actions.
#include "engine/actions/IntervalActions.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// Blends two channel values and rounds to the nearest: 0 to 255 at t = 0.5 gives 127.5, stored as
// 128. An easing may push t outside 0 to 1, so the result is clamped before the cast: 0 to 250 at
// t = 1.2 gives 300, which would otherwise wrap to 44.
uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    const float value = static_cast<float>(from) + (static_cast<float>(to) - from) * t;
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both start equal to the node's position, so the first update sees no outside movement unless
    // something really moved the node in between.
    mStartPosition = mPreviousPosition = target->getPosition();
}

// Example with a delta of 100 from x = 0: t = 0.5 sets x to 50. If another action then moves the
// node to 60, the update at t = 0.6 shifts the start to 10 and sets x to 70.
void MoveBy::update(float t) {
    if (!mTarget) return;
    // Whatever moved the node since our last update (another move) is kept.
    mStartPosition += mTarget->getPosition() - mPreviousPosition;
    const Vec2 position = mStartPosition + mDelta * t;
    mTarget->setPosition(position);
    mPreviousPosition = position;
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // The delta is known only now, since it depends on where the node stands; MoveBy::update()
    // then does the moving.
    mDelta = mEndPosition - target->getPosition();
}

// The inherited reverse would negate mDelta, which is zero until the action starts.
MoveBy* MoveTo::reverse() const {
    logError("MoveTo::reverse: a move to a point has no reverse");
    return nullptr;
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    mStartPosition = mPreviousPosition = target->getPosition();
}

void JumpBy::update(float t) {
    if (!mTarget) return;
    const float progress = t * static_cast<float>(mJumps);
    const float frac = progress - std::floor(progress);
    // At the very end the fraction wraps to 0: the last arc lands exactly.
    const float arc = t >= 1.0f ? 0.0f : mHeight * 4.0f * frac * (1.0f - frac);
    mStartPosition += mTarget->getPosition() - mPreviousPosition;
    const Vec2 position = mStartPosition + Vec2(mDelta.x * t, mDelta.y * t + arc);
    mTarget->setPosition(position);
    mPreviousPosition = position;
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    mDelta = mEndPosition - target->getPosition();
}

JumpBy* JumpTo::reverse() const {
    logError("JumpTo::reverse: a jump to a point has no reverse");
    return nullptr;
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    mStartScaleX = target->getScaleX();
    mStartScaleY = target->getScaleY();
    mDeltaX = mEndScaleX - mStartScaleX;
    mDeltaY = mEndScaleY - mStartScaleY;
}

void ScaleTo::update(float t) {
    if (mTarget) mTarget->setScale(mStartScaleX + mDeltaX * t, mStartScaleY + mDeltaY * t);
}

void ScaleBy::startWithTarget(Node* target) {
    // Skips ScaleTo::startWithTarget(), which would take the factors for final scales. From a
    // scale of 2 with factor 3 the delta is 4, so ScaleTo::update() ends at 6.
    ActionInterval::startWithTarget(target);
    mStartScaleX = target->getScaleX();
    mStartScaleY = target->getScaleY();
    // mEndScale* hold the factors here.
    mDeltaX = mStartScaleX * mEndScaleX - mStartScaleX;
    mDeltaY = mStartScaleY * mEndScaleY - mStartScaleY;
}

ScaleBy* ScaleBy::reverse() const {
    if (mEndScaleX == 0.0f || mEndScaleY == 0.0f) {
        logError("ScaleBy::reverse: a scale by 0 has no reverse");
        return nullptr;
    }
    return create(mDuration, 1.0f / mEndScaleX, 1.0f / mEndScaleY);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    mStartAngle = std::fmod(target->getRotation(), 360.0f);
    // From 350 to 10 degrees the difference is -340, which the checks below turn into +20. The
    // node then ends at 370, the same direction as 10. An exact half turn keeps its sign.
    mDelta = std::fmod(mEndAngle - mStartAngle, 360.0f);
    if (mDelta > 180.0f) mDelta -= 360.0f;
    if (mDelta < -180.0f) mDelta += 360.0f;
}

void RotateTo::update(float t) {
    if (mTarget) mTarget->setRotation(mStartAngle + mDelta * t);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    mStartAngle = target->getRotation();
}

void RotateBy::update(float t) {
    if (mTarget) mTarget->setRotation(mStartAngle + mDelta * t);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    mFromOpacity = target->getOpacity();
}

void FadeTo::update(float t) {
    if (mTarget) mTarget->setOpacity(lerpByte(mFromOpacity, mToOpacity, t));
}

// Defined here because FadeOut is declared after FadeIn in the header.
FadeTo* FadeIn::reverse() const {
    return FadeOut::create(mDuration);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    mFromColor = target->getColor();
}

void TintTo::update(float t) {
    if (!mTarget) return;
    mTarget->setColor(Color3B(lerpByte(mFromColor.r, mToColor.r, t),
                              lerpByte(mFromColor.g, mToColor.g, t),
                              lerpByte(mFromColor.b, mToColor.b, t)));
}

}  // namespace engine
