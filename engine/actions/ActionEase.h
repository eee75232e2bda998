// Easings: wrappers that bend an action's time curve (ease in, out, bounce, elastic...).
#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"

namespace engine {

// The eased action keeps the inner action's duration; update(t) runs the inner one at ease(t).
class ActionEase : public ActionInterval {
  public:
    // Starts both the wrapper and the inner action on the same target. step() and isDone() are
    // inherited, so timing belongs to the wrapper alone.
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    // Not null for an easing built through create(), which refuses a null action.
    ActionInterval* getInnerAction() const { return mInner.get(); }
    // The curve: 0 at 0 and 1 at 1, possibly beyond [0, 1] between.
    virtual float ease(float t) const = 0;

    // Pure again with a narrower return type, so each concrete curve has to supply both.
    ActionEase* clone() const override = 0;
    ActionEase* reverse() const override = 0;

  protected:
    // `action` must not be null, as its duration is read here; create easings through make().
    explicit ActionEase(ActionInterval* action);
    // Null `inner` (such as an irreversible action's reverse) gives nullptr, logged.
    template <class T, class... Args>
    static T* make(const char* name, ActionInterval* inner, Args... args);

    // Holds one target and one start state, so it should not be run elsewhere or shared between
    // easings. clone() copies it for that reason.
    RefPtr<ActionInterval> mInner;
};

// Curves with a rate: t^rate (in), t^(1/rate) (out), both halves (in-out).
class EaseIn : public ActionEase {
  public:
    // Rate 1 is linear and a higher rate starts more slowly: rate 2 gives 0.25 at t = 0.5.
    static EaseIn* create(ActionInterval* action, float rate);
    float ease(float t) const override;
    EaseIn* clone() const override;
    EaseIn* reverse() const override;

  private:
    EaseIn(ActionInterval* action, float rate) : ActionEase(action), mRate(rate) {}
    // make() in the base class calls the private constructor, so it needs this access.
    friend class ActionEase;
    // Must not be 0, because reverse() divides by it.
    float mRate;
};

// Uses the inverse of the rate as its exponent, so the rate must not be 0. Rate 2 gives 0.5 at t =
// 0.25: fast first, then slowing.
class EaseOut : public ActionEase {
  public:
    static EaseOut* create(ActionInterval* action, float rate);
    float ease(float t) const override;
    EaseOut* clone() const override;
    EaseOut* reverse() const override;

  private:
    EaseOut(ActionInterval* action, float rate) : ActionEase(action), mRate(rate) {}
    friend class ActionEase;
    float mRate;
};

// The two halves meet at 0.5 when t = 0.5, whatever positive rate is used.
class EaseInOut : public ActionEase {
  public:
    static EaseInOut* create(ActionInterval* action, float rate);
    float ease(float t) const override;
    EaseInOut* clone() const override;
    EaseInOut* reverse() const override;

  private:
    EaseInOut(ActionInterval* action, float rate) : ActionEase(action), mRate(rate) {}
    friend class ActionEase;
    float mRate;
};

// Parameterless curves.
#define ENGINE_DECLARE_EASE(Name)                                     \
    class Name : public ActionEase {                                  \
      public:                                                         \
        static Name* create(ActionInterval* action);                  \
        float ease(float t) const override;                           \
        Name* clone() const override;                                 \
        ActionEase* reverse() const override;                         \
                                                                      \
      private:                                                        \
        explicit Name(ActionInterval* action) : ActionEase(action) {} \
        friend class ActionEase;                                      \
    };

// reverse() returns the base type because the opposite curve is usually another class: EaseSineIn
// reverses to EaseSineOut.
ENGINE_DECLARE_EASE(EaseSineIn)
ENGINE_DECLARE_EASE(EaseSineOut)
ENGINE_DECLARE_EASE(EaseSineInOut)
ENGINE_DECLARE_EASE(EaseExponentialIn)
ENGINE_DECLARE_EASE(EaseExponentialOut)
ENGINE_DECLARE_EASE(EaseBackIn)
ENGINE_DECLARE_EASE(EaseBackOut)
ENGINE_DECLARE_EASE(EaseBounceIn)
ENGINE_DECLARE_EASE(EaseBounceOut)

#undef ENGINE_DECLARE_EASE

// Elastic curves; `period` sets the wobble (0.3 is the usual).
class EaseElasticOut : public ActionEase {
  public:
    // The period is a fraction of the whole duration, so 0.3 fits about 3.3 waves into the action.
    // It must not be 0, since ease() divides by it.
    static EaseElasticOut* create(ActionInterval* action, float period = 0.3f);
    float ease(float t) const override;
    EaseElasticOut* clone() const override;
    ActionEase* reverse() const override;

  private:
    EaseElasticOut(ActionInterval* action, float period) : ActionEase(action), mPeriod(period) {}
    friend class ActionEase;
    float mPeriod;
};

// The mirror of EaseElasticOut: the wobble builds up towards the end instead of dying away. Each
// reverses to the other with the period unchanged.
class EaseElasticIn : public ActionEase {
  public:
    static EaseElasticIn* create(ActionInterval* action, float period = 0.3f);
    float ease(float t) const override;
    EaseElasticIn* clone() const override;
    ActionEase* reverse() const override;

  private:
    EaseElasticIn(ActionInterval* action, float period) : ActionEase(action), mPeriod(period) {}
    friend class ActionEase;
    float mPeriod;
};

}  // namespace engine
