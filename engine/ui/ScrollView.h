// A window onto a larger container: the finger drags the container inside the view (along one
// axis or both), past the edges with a bounce back when bounceable, and the view clips what lies
// outside it. Unlike other layers it is placed by its anchor point (bottom-left by default).
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/scene/Layer.h"

namespace engine {

class ScrollView;

class ScrollViewDelegate {
  public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* view) = 0;
};

class ScrollView : public Layer {
  public:
    enum class Direction { HORIZONTAL, VERTICAL, BOTH };

    // `viewSize` is the visible window (and the node's content size).
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);

    ScrollView();
    ~ScrollView() override;
    bool initWithViewSize(const Size& viewSize, Node* container);

    void setViewSize(const Size& size);
    Size getViewSize() const { return getContentSize(); }
    Node* getContainer() const { return mContainer.get(); }
    // The scrolled content's size (the container's content size).
    void setContainerSize(const Size& size);
    Size getContainerSize() const;

    void setDirection(Direction direction) { mDirection = direction; }
    Direction getDirection() const { return mDirection; }
    void setBounceable(bool bounceable) { mBounceable = bounceable; }
    bool isBounceable() const { return mBounceable; }
    void setClippingToBounds(bool clipping) { mClippingToBounds = clipping; }
    bool isClippingToBounds() const { return mClippingToBounds; }
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return mTouchEnabled; }
    void setDelegate(ScrollViewDelegate* delegate) { mDelegate = delegate; }

    // The container's position in the view. Without bounce, offsets are kept within the limits.
    void setContentOffset(Vec2 offset, bool animated = false);
    // Slides to `offset` over `duration` seconds (on the scheduler, so in virtual time).
    void setContentOffsetInDuration(Vec2 offset, float duration);
    Vec2 getContentOffset() const;
    // The limits of the offset. A container smaller than the view along an axis has one offset
    // there: its left edge (x) and its top edge (y) at the view's.
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;

    bool isDragging() const { return mDragging; }
    bool isTouchMoved() const { return mTouchMoved; }
    // True while a bounce or animated slide runs.
    bool isAnimating() const { return mAnimating; }

    void visit(Renderer& renderer, const AffineTransform& parentTransform,
               uint32_t parentFlags = 0) override;
    void onExit() override;

  protected:
    virtual bool onTouchBegan(Touch* touch);
    virtual void onTouchMoved(Touch* touch);
    virtual void onTouchEnded(Touch* touch);
    virtual void onTouchCancelled(Touch* touch);
    // Called after every change of the offset.
    virtual void onScroll();
    bool isTouchInView(const Touch* touch) const;
    Vec2 clampOffset(Vec2 offset) const;

    Touch* mTouch = nullptr;  // the tracked finger (the dispatcher keeps it alive)

  private:
    void stopAnimation();

    RefPtr<Node> mContainer;
    RefPtr<EventListenerTouchOneByOne> mListener;
    ScrollViewDelegate* mDelegate = nullptr;
    Direction mDirection = Direction::BOTH;
    bool mBounceable = true;
    bool mClippingToBounds = true;
    bool mTouchEnabled = true;
    bool mDragging = false;
    bool mTouchMoved = false;
    bool mAnimating = false;
    Vec2 mAnimFrom, mAnimTo;
    float mAnimTime = 0, mAnimDuration = 0;
};

}  // namespace engine
