// The easing curves.
#include "engine/actions/ActionEase.h"

#include <cmath>
#include <numbers>

#include "engine/base/Log.h"

namespace engine {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// The usual overshoot of the back curves (about 10 %).
constexpr float BACK_OVERSHOOT = 1.70158f;

// Four parabolas, each touching 1 where it meets the next. The factor 7.5625 is 2.75 squared, so
// the first arc reaches 1 at t = 1/2.75. Each later arc shifts t to its own low point and adds
// that point's height: t = 0.5 falls in the second, becomes about -0.045 and gives 0.0156 + 0.75 =
// 0.7656.
float bounceOut(float t) {
    if (t < 1.0f / 2.75f) return 7.5625f * t * t;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

}  // namespace

// Reads the duration from `action` at once, so it must not be null; make() checks that first. The
// duration is copied, so changing the inner action's later has no effect here.
ActionEase::ActionEase(ActionInterval* action)
    : ActionInterval(action->getDuration()), mInner(action) {}

// Every create() below ends here, and clone() and reverse() go through create(), so one null check
// covers them all. The template's body is visible only in this file, so new easings that use it
// have to be defined here too.
template <class T, class... Args>
T* ActionEase::make(const char* name, ActionInterval* inner, Args... args) {
    if (!inner) {
        logError("%s::create: the action is null", name);
        return nullptr;
    }
    return autoreleased(new T(inner, args...));
}

// The inner action gets its target and start state here, but its own clock never advances: only
// this wrapper is stepped.
void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    mInner->startWithTarget(target);
}

// Must be passed on, since an inner action may finish its work in stop(), as Animate does when it
// puts back the original frame.
void ActionEase::stop() {
    mInner->stop();
    ActionInterval::stop();
}

// The inner action gets only the bent value, which can lie outside [0, 1] for the back and elastic
// curves, so its update() has to cope with that.
void ActionEase::update(float t) {
    mInner->update(ease(t));
}

// --- With a rate ---------------------------------------------------------------------------

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    return make<EaseIn>("EaseIn", action, rate);
}
float EaseIn::ease(float t) const {
    return std::pow(t, mRate);
}
EaseIn* EaseIn::clone() const {
    return create(mInner->clone(), mRate);
}
// Stays an ease-in with the rate inverted: rate 2 becomes 0.5, so t = 0.25 maps to 0.5.
EaseIn* EaseIn::reverse() const {
    return create(mInner->reverse(), 1.0f / mRate);
}

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    return make<EaseOut>("EaseOut", action, rate);
}
float EaseOut::ease(float t) const {
    return std::pow(t, 1.0f / mRate);
}
EaseOut* EaseOut::clone() const {
    return create(mInner->clone(), mRate);
}
EaseOut* EaseOut::reverse() const {
    return create(mInner->reverse(), 1.0f / mRate);
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    return make<EaseInOut>("EaseInOut", action, rate);
}
// Doubling t lets each half run its own power curve over a 0..1 range. With rate 2, t = 0.25 gives
// 0.5 * 0.25 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875.
float EaseInOut::ease(float t) const {
    t *= 2.0f;
    if (t < 1.0f) return 0.5f * std::pow(t, mRate);
    return 1.0f - 0.5f * std::pow(2.0f - t, mRate);
}
EaseInOut* EaseInOut::clone() const {
    return create(mInner->clone(), mRate);
}
// The curve is symmetric about its middle, so the same rate serves backwards.
EaseInOut* EaseInOut::reverse() const {
    return create(mInner->reverse(), mRate);
}

// --- Parameterless -------------------------------------------------------------------------

#define ENGINE_DEFINE_EASE(Name, Reverse)          \
    Name* Name::create(ActionInterval* action) {   \
        return make<Name>(#Name, action);          \
    }                                              \
    Name* Name::clone() const {                    \
        return create(mInner->clone());            \
    }                                              \
    ActionEase* Name::reverse() const {            \
        return Reverse::create(mInner->reverse()); \
    }

// Each curve is paired with its mirror, where out(t) = 1 - in(1 - t). The reversed inner action
// under the mirrored curve therefore retraces the same motion backwards in time. The in-out sine
// is its own mirror.
ENGINE_DEFINE_EASE(EaseSineIn, EaseSineOut)
ENGINE_DEFINE_EASE(EaseSineOut, EaseSineIn)
ENGINE_DEFINE_EASE(EaseSineInOut, EaseSineInOut)
ENGINE_DEFINE_EASE(EaseExponentialIn, EaseExponentialOut)
ENGINE_DEFINE_EASE(EaseExponentialOut, EaseExponentialIn)
ENGINE_DEFINE_EASE(EaseBackIn, EaseBackOut)
ENGINE_DEFINE_EASE(EaseBackOut, EaseBackIn)
ENGINE_DEFINE_EASE(EaseBounceIn, EaseBounceOut)
ENGINE_DEFINE_EASE(EaseBounceOut, EaseBounceIn)

#undef ENGINE_DEFINE_EASE

float EaseSineIn::ease(float t) const {
    return 1.0f - std::cos(t * PI / 2.0f);
}
float EaseSineOut::ease(float t) const {
    return std::sin(t * PI / 2.0f);
}
float EaseSineInOut::ease(float t) const {
    return -0.5f * (std::cos(PI * t) - 1.0f);
}

// The power alone would give 2^-10, about 0.001, at t = 0, so the start is pinned to exactly 0.
float EaseExponentialIn::ease(float t) const {
    return t <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f));
}
float EaseExponentialOut::ease(float t) const {
    return t >= 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
}

// Dips below 0 before it rises: t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088.
float EaseBackIn::ease(float t) const {
    return t * t * ((BACK_OVERSHOOT + 1.0f) * t - BACK_OVERSHOOT);
}
float EaseBackOut::ease(float t) const {
    t -= 1.0f;
    return t * t * ((BACK_OVERSHOOT + 1.0f) * t + BACK_OVERSHOOT) + 1.0f;
}

float EaseBounceIn::ease(float t) const {
    return 1.0f - bounceOut(1.0f - t);
}
float EaseBounceOut::ease(float t) const {
    return bounceOut(t);
}

// --- Elastic -------------------------------------------------------------------------------

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    return make<EaseElasticOut>("EaseElasticOut", action, period);
}
float EaseElasticOut::ease(float t) const {
    // The decaying wave has not quite died out at the far end, so both ends are pinned to exact
    // values.
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    // A quarter period of shift starts the sine at -1, so the curve leaves from -1 + 1 = 0.
    const float shift = mPeriod / 4.0f;
    return std::pow(2.0f, -10.0f * t) * std::sin((t - shift) * 2.0f * PI / mPeriod) + 1.0f;
}
EaseElasticOut* EaseElasticOut::clone() const {
    return create(mInner->clone(), mPeriod);
}
ActionEase* EaseElasticOut::reverse() const {
    return EaseElasticIn::create(mInner->reverse(), mPeriod);
}

EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period) {
    return make<EaseElasticIn>("EaseElasticIn", action, period);
}
float EaseElasticIn::ease(float t) const {
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    const float shift = mPeriod / 4.0f;
    // Moves t to -1..0, so the wave's size grows from about 0.001 to 1 as the end nears.
    t -= 1.0f;
    return -std::pow(2.0f, 10.0f * t) * std::sin((t - shift) * 2.0f * PI / mPeriod);
}
EaseElasticIn* EaseElasticIn::clone() const {
    return create(mInner->clone(), mPeriod);
}
ActionEase* EaseElasticIn::reverse() const {
    return EaseElasticOut::create(mInner->reverse(), mPeriod);
}

}  // namespace engine
