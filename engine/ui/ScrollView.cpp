// Scroll views: dragging, limits, bounce back and clipping.
#include "engine/ui/ScrollView.h"

#include <algorithm>

#include "engine/core/EventDispatcher.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
// How far a finger must move before a touch becomes a drag (taps wobble a little).
constexpr float DRAG_THRESHOLD = 7.0f;
// Seconds taken by the slide back inside the limits and by setContentOffset when animated.
constexpr float BOUNCE_DURATION = 0.15f;
// All slides share one scheduler key, so stopAnimation can cancel whichever is running.
const char* const ANIMATION_KEY = "scrollViewAnimation";
}  // namespace

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    auto* view = new ScrollView();
    if (!view->initWithViewSize(viewSize, container)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

ScrollView::ScrollView() = default;
ScrollView::~ScrollView() = default;

// Must succeed before other methods are used, since they dereference mContainer and mListener
// unchecked. A null container is replaced by an empty Layer.
bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!Layer::init()) return false;
    // Unlike a plain layer the view honours its anchor (bottom-left by default), so callers can
    // centre it on a point.
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0, 0));
    mContainer = container ? container : Layer::create();
    // With its anchor at the bottom-left and honoured, the container's position is the scroll
    // offset itself, which the limit calculations rely on.
    mContainer->setIgnoreAnchorPointForPosition(false);
    mContainer->setAnchorPoint(Vec2(0, 0));
    mContainer->setPosition(Vec2(0, 0));
    addChild(mContainer.get());
    setViewSize(viewSize);

    mListener = EventListenerTouchOneByOne::create();
    // The handlers are virtual and called through this, so a subclass's overrides receive the
    // touches.
    mListener->onTouchBegan = [this](Touch* touch, Event*) { return onTouchBegan(touch); };
    mListener->onTouchMoved = [this](Touch* touch, Event*) { onTouchMoved(touch); };
    mListener->onTouchEnded = [this](Touch* touch, Event*) { onTouchEnded(touch); };
    mListener->onTouchCancelled = [this](Touch* touch, Event*) { onTouchCancelled(touch); };
    if (getEventDispatcher()) {
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(mListener.get(), this);
    }
    return true;
}

void ScrollView::setViewSize(const Size& size) {
    Layer::setContentSize(size);
}

void ScrollView::setContainerSize(const Size& size) {
    mContainer->setContentSize(size);
    // The limits depend on the container's size, so an offset that was valid before may now lie
    // outside them.
    setContentOffset(clampOffset(getContentOffset()));
}

Size ScrollView::getContainerSize() const {
    return mContainer->getContentSize();
}

void ScrollView::setTouchEnabled(bool enabled) {
    mTouchEnabled = enabled;
    mListener->setEnabled(enabled);
    if (!enabled) {
        // Forgetting the finger makes its remaining move and end events fail the mTouch
        // comparison.
        mTouch = nullptr;
        mDragging = false;
        mTouchMoved = false;
    }
}

// The offset that shows the container's far right and top edges, using its scaled size. A 300 by
// 250 container in a 100 by 100 view gives (-200, -150).
Vec2 ScrollView::minContainerOffset() const {
    Size view = getViewSize();
    Size content = getContainerSize();
    float w = content.width * mContainer->getScaleX();
    float h = content.height * mContainer->getScaleY();
    float x = w > view.width ? view.width - w : 0;
    float y = view.height - h;  // top edges meet when the container is the smaller one
    return {x, y};
}

Vec2 ScrollView::maxContainerOffset() const {
    Size view = getViewSize();
    float h = getContainerSize().height * mContainer->getScaleY();
    // A taller container may rise until its bottom meets the view's. A shorter one gets the same y
    // as the minimum: height 60 in a view of 100 gives 40 for both, pinning it to the top.
    return {0, h > view.height ? 0 : view.height - h};
}

// std::clamp needs its bounds in order. They are: the minimum x is at most 0, and y is either
// negative against 0 or equal on both sides.
Vec2 ScrollView::clampOffset(Vec2 offset) const {
    Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    return {std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, BOUNCE_DURATION);
        return;
    }
    // A bounceable view accepts offsets past the limits, which lets a drag overshoot; onTouchEnded
    // brings it back.
    if (!mBounceable) offset = clampOffset(offset);
    mContainer->setPosition(offset);
    onScroll();
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float duration) {
    stopAnimation();
    // Moves at once, which also keeps the tick from dividing by a zero duration.
    if (duration <= 0) {
        setContentOffset(offset);
        return;
    }
    mAnimFrom = getContentOffset();
    mAnimTo = offset;
    mAnimTime = 0;
    mAnimDuration = duration;
    mAnimating = true;
    schedule(
        [this](float dt) {
            mAnimTime += dt;
            // Progress is linear and capped at 1, so a long frame cannot overshoot the target.
            // With a duration of 0.15, 0.06 seconds elapsed gives 0.4 of the way.
            float t = std::min(1.f, mAnimTime / mAnimDuration);
            mContainer->setPosition(mAnimFrom + (mAnimTo - mAnimFrom) * t);
            onScroll();
            // onScroll has already run for the final position, so isAnimating is still true during
            // that last notification.
            if (t >= 1) stopAnimation();
        },
        0, ANIMATION_KEY);
}

void ScrollView::stopAnimation() {
    if (!mAnimating) return;
    mAnimating = false;
    unschedule(ANIMATION_KEY);
}

Vec2 ScrollView::getContentOffset() const {
    return mContainer->getPosition();
}

void ScrollView::onScroll() {
    if (mDelegate) mDelegate->scrollViewDidScroll(this);
}

bool ScrollView::isTouchInView(const Touch* touch) const {
    Vec2 local = convertToNodeSpace(touch->getLocation());
    Size s = getViewSize();
    return Rect(0, 0, s.width, s.height).containsPoint(local);
}

bool ScrollView::onTouchBegan(Touch* touch) {
    // Only one finger is tracked; a second is refused until the first ends or is cancelled.
    if (!isVisible() || !mTouchEnabled || mTouch) return false;
    // Hiding an ancestor leaves this node's own visible flag set, so the whole parent chain is
    // checked.
    for (const Node* n = getParent(); n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    if (!isTouchInView(touch)) return false;
    // Touching the view catches a running slide where it is; otherwise the slide and the finger
    // would both move the container.
    stopAnimation();
    mTouch = touch;
    mDragging = true;
    mTouchMoved = false;
    return true;
}

void ScrollView::onTouchMoved(Touch* touch) {
    if (touch != mTouch || !mDragging) return;
    Vec2 moved = touch->getLocation() - touch->getStartLocation();
    if (!mTouchMoved) {
        // Only travel along the scroll axis counts: in a vertical view, 8 across and 3 up is not
        // yet a drag. Once the threshold is passed, mTouchMoved stays set and the test is skipped.
        float distance = mDirection == Direction::HORIZONTAL ? std::abs(moved.x)
                         : mDirection == Direction::VERTICAL ? std::abs(moved.y)
                                                             : moved.length();
        if (distance < DRAG_THRESHOLD) return;
        mTouchMoved = true;
    }
    // Only the latest step is applied, so the distance spent reaching the threshold does not make
    // the container jump.
    Vec2 delta = touch->getDelta();
    if (mDirection == Direction::HORIZONTAL) delta.y = 0;
    if (mDirection == Direction::VERTICAL) delta.x = 0;
    Vec2 offset = getContentOffset() + delta;
    if (mBounceable) {
        // Past the limits the container follows the finger at half speed.
        Vec2 clamped = clampOffset(getContentOffset());
        // Half speed applies when the container is already outside or this step would take it
        // there. At x = 0 with a maximum of 0, a step of 10 moves it 5. Each axis is judged
        // separately.
        if (clamped.x != getContentOffset().x || clampOffset(offset).x != offset.x) {
            offset.x = getContentOffset().x + delta.x * 0.5f;
        }
        if (clamped.y != getContentOffset().y || clampOffset(offset).y != offset.y) {
            offset.y = getContentOffset().y + delta.y * 0.5f;
        }
    }
    setContentOffset(offset);
}

// Releases the finger first, then slides back if the container was left outside its limits.
// mTouchMoved is kept, so isTouchMoved still tells a drag from a tap after the release.
void ScrollView::onTouchEnded(Touch* touch) {
    if (touch != mTouch) return;
    mTouch = nullptr;
    mDragging = false;
    Vec2 offset = getContentOffset();
    Vec2 clamped = clampOffset(offset);
    if (!(clamped == offset)) setContentOffsetInDuration(clamped, BOUNCE_DURATION);
}

void ScrollView::onTouchCancelled(Touch* touch) {
    if (touch != mTouch) return;
    // Ends the touch the usual way, so a cancelled drag also slides back; the moved flag is
    // cleared afterwards.
    onTouchEnded(touch);
    mTouchMoved = false;
}

// Drops the slide and the unowned touch pointer before the base class leaves the stage, so no drag
// carries over to a later entry.
void ScrollView::onExit() {
    stopAnimation();
    mTouch = nullptr;
    mDragging = false;
    Layer::onExit();
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentTransform,
                       uint32_t parentFlags) {
    if (!isVisible() || !mClippingToBounds) {
        Layer::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // The mask is drawn here directly, so it needs this node's full transform. Layer::visit below
    // still receives the parent's transform.
    AffineTransform world = parentTransform.concat(getNodeToParentTransform());
    Size s = getViewSize();
    renderer.beginStencil(0.0f, false);  // a solid rectangle
    renderer.drawQuad(Quad::make(world, Rect(0, 0, s.width, s.height), Color4B(255, 255, 255, 255)),
                      nullptr, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // The order matters: the quad drawn before this call forms the mask, what follows is clipped
    // to it, and endStencil closes the section.
    renderer.beginStencilContent();
    Layer::visit(renderer, parentTransform, parentFlags);
    renderer.endStencil();
}

}  // namespace engine
