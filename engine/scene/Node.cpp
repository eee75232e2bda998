// The scene graph's element: transform, children, colour cascade, stage hooks and the node's
// share of scheduling, actions and events.
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Touch.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Global insertion counter: equal z-orders keep the order nodes were added or reordered.
// Per thread, as the scene graphs are.
thread_local uint64_t sOrderOfArrival = 0;

// The trigonometry functions take radians while the node stores degrees: 90 becomes about 1.571.
float toRadians(float degrees) {
    return degrees * std::numbers::pi_v<float> / 180.f;
}

}  // namespace

// On success autorelease() gives up the creating reference, so a caller that keeps the node must
// retain it, for instance by adding it to a parent. When init() fails the reference is dropped
// here and the caller gets nullptr.
Node* Node::create() {
    Node* node = new Node();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    node->release();
    return nullptr;
}

// The three managers are fetched from the director once and kept as plain pointers, so later calls
// go straight to them.
Node::Node()
    : mScheduler(Director::getInstance()->getScheduler()),
      mActionManager(Director::getInstance()->getActionManager()),
      mEventDispatcher(Director::getInstance()->getEventDispatcher()) {}

// Runs once the last reference is gone. Children that somebody else still retains live on as
// parentless nodes.
Node::~Node() {
    // Children outlive nothing of ours: detach them so they do not point back at a dead parent.
    for (Node* child : mChildren) child->mParent = nullptr;
    mChildren.clear();
    // A node that was never cleaned up may still have timers capturing it; drop them, and any
    // listener pointing at it.
    mScheduler->unscheduleAllForTarget(this);
    mEventDispatcher->removeEventListenersForTarget(this);
}

// An override that returns false makes create() return nullptr.
bool Node::init() {
    return true;
}

// --- Transform ------------------------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
    // An unchanged position keeps the cached transform valid. Setters only mark it dirty;
    // getNodeToParentTransform() rebuilds it on the next read, so several changes in a row cost
    // one rebuild.
    if (mPosition == position) return;
    mPosition = position;
    mTransformDirty = true;
}

void Node::resolvePendingContentSize() const {
    // A node is never created const: the size is state the node owes, not a change of it.
    Node* self = const_cast<Node*>(this);
    // The mark is cleared before the call because computeContentSize() may itself read the size or
    // the transform; with the mark still set, that read would come back here and recurse without
    // end.
    self->mContentSizePending = false;
    self->computeContentSize();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    if (mAnchorPoint == anchor) return;
    mAnchorPoint = anchor;
    // Uses the stored size without resolving a pending one. If the size changes later,
    // setContentSize() works the point out again.
    mAnchorPointInPoints = {mContentSize.width * anchor.x, mContentSize.height * anchor.y};
    mTransformDirty = true;
}

void Node::setContentSize(const Size& size) {
    // Leaving early is correct for the anchor too, since setAnchorPoint() already keeps
    // mAnchorPointInPoints in step with the current size.
    if (mContentSize == size) return;
    mContentSize = size;
    // Anchor in points is size times anchor: a 100 x 40 node with anchor (0.5, 0.5) gets (50, 20).
    // Both setters must keep this product true, as the transform reads only the result.
    mAnchorPointInPoints = {size.width * mAnchorPoint.x, size.height * mAnchorPoint.y};
    mTransformDirty = true;
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (mIgnoreAnchorPointForPosition == ignore) return;
    mIgnoreAnchorPointForPosition = ignore;
    mTransformDirty = true;
}

void Node::setScale(float scaleX, float scaleY) {
    mScaleX = scaleX;
    mScaleY = scaleY;
    mTransformDirty = true;
}

void Node::setRotation(float degrees) {
    mRotation = degrees;
    mTransformDirty = true;
}

void Node::setSkewX(float degrees) {
    mSkewX = degrees;
    mTransformDirty = true;
}

void Node::setSkewY(float degrees) {
    mSkewY = degrees;
    mTransformDirty = true;
}

// Returns a reference to the cached matrix, whose contents change at the next rebuild; copy it if
// it has to outlast a change to the node.
const AffineTransform& Node::getNodeToParentTransform() const {
    // Must come before the dirty test: settling a pending size goes through setContentSize(),
    // which can move the anchor and mark the transform dirty.
    resolveContentSize();
    if (!mTransformDirty) return mTransform;
    // p' = T(position [+ anchor when ignored]) * R * S * K * T(-anchor) * p
    const Vec2 anchor = mAnchorPointInPoints;
    // With the anchor ignored, adding it here cancels the shift by -anchor below, so the position
    // places the bottom-left corner while rotation and scale still turn around the anchor.
    Vec2 translate = mPosition;
    if (mIgnoreAnchorPointForPosition) translate += anchor;

    const float radians = toRadians(mRotation);
    const float cosR = std::cos(radians), sinR = std::sin(radians);
    // Rotation clockwise: (x, y) -> (x cos + y sin, -x sin + y cos).
    AffineTransform rs{cosR * mScaleX, -sinR * mScaleX, sinR * mScaleY, cosR * mScaleY, 0, 0};
    AffineTransform t = rs;
    // Skew is rare, so the two tangents and the extra product are skipped when both angles are
    // zero. The product applies the skew to a point before scale and rotation.
    if (mSkewX != 0 || mSkewY != 0) {
        AffineTransform skew{1, std::tan(toRadians(mSkewY)), std::tan(toRadians(mSkewX)), 1, 0, 0};
        t = rs.concat(skew);
    }
    // Move the anchor to the origin first, then to the position.
    const Vec2 moved = t.apply(-anchor);
    // The matrix had no translation until now, so `moved` is purely the turned and scaled -anchor.
    // Unrotated at scale 1, with position (100, 50) and anchor (20, 10) in points, it is (-20,
    // -10) and the translation becomes (80, 40); with the anchor ignored it becomes (100, 50).
    t.tx = moved.x + translate.x;
    t.ty = moved.y + translate.y;
    mTransform = t;
    mTransformDirty = false;
    return mTransform;
}

AffineTransform Node::getParentToNodeTransform() const {
    return getNodeToParentTransform().inverse();
}

// Multiplies each ancestor's transform on the left while walking up, so a point passes through the
// nearest parent first and the root last. With plain translations, a child at (10, 5) in a parent
// at (100, 50) puts its origin at (110, 55). It reads current values, unlike the matrix stored by
// visit().
AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = mParent; p != nullptr; p = p->mParent) {
        t = p->getNodeToParentTransform().concat(t);
    }
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().inverse();
}

// Every call walks the whole parent chain and inverts the result. To convert many points, fetch
// getWorldToNodeTransform() once and apply it to each.
Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

// Subtracts the anchor after converting: with the anchor at (20, 10) in points, node point (25,
// 10) is reported as (5, 0). convertToWorldSpaceAR() adds it back before converting, which makes
// the two inverse.
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

Vec2 Node::convertTouchToNodeSpaceAR(const Touch* touch) const {
    return convertToNodeSpaceAR(touch->getLocation());
}

// Maps the rectangle from (0, 0) to the content size. Children lying outside that rectangle are
// not counted.
Rect Node::getBoundingBox() const {
    const AffineTransform& transform = getNodeToParentTransform();  // resolves the size first
    return transform.apply(Rect(0, 0, mContentSize.width, mContentSize.height));
}

// --- Tree -----------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    // Keeps the z-order the child already carries, such as one given by setLocalZOrder() before it
    // had a parent.
    addChild(child, child ? child->mLocalZOrder : 0);
}

void Node::addChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        logError("Node::addChild: null child");
        return;
    }
    // The last argument is false, so the child's tag is left as it is.
    addChildHelper(child, localZOrder, child->mTag, child->mName, false);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (child == nullptr) {
        logError("Node::addChild: null child");
        return;
    }
    addChildHelper(child, localZOrder, tag, child->mName, true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child == nullptr) {
        logError("Node::addChild: null child");
        return;
    }
    child->mName = name;
    addChildHelper(child, localZOrder, child->mTag, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name,
                          bool setTag) {
    // A child has one parent at a time; remove it from the old one first. The refusal comes before
    // the list, tag and z-order are touched.
    if (child->mParent != nullptr) {
        logError("Node::addChild: child '%s' already has a parent", name.c_str());
        return;
    }
    // Starts at this node itself, so adding a node to itself is refused along with adding one of
    // its ancestors. A cycle would make the upward walks in getScene() and
    // getNodeToWorldTransform() endless.
    for (const Node* p = this; p != nullptr; p = p->mParent) {
        if (p == child) {
            logError("Node::addChild: adding '%s' would make a cycle", name.c_str());
            return;
        }
    }
    if (setTag) child->mTag = tag;
    mChildren.pushBack(child);
    child->mLocalZOrder = localZOrder;
    // Increasing numbers break ties between equal z-orders in sortAllChildren().
    child->mOrderOfArrival = ++sOrderOfArrival;
    child->mParent = this;
    mReorderChildDirty = true;

    // Runs after the links are set, so the child's hook can already use its parent and scene. The
    // hook may also remove the child, hence the extra reference.
    if (mRunning) {
        RefPtr<Node> keep(child);
        child->onEnter();
        // If our own transition is still under way, the child hears of its end later through
        // onEnterTransitionDidFinish(). The mRunning test skips a child whose enter hook took it
        // off the stage again.
        if (mTransitionFinished && child->mRunning) child->onEnterTransitionDidFinish();
    }
    // A cascading parent passes its displayed colour, which already includes its ancestors' share,
    // so the child needs no walk up the tree.
    if (mCascadeColorEnabled) child->updateDisplayedColor(mDisplayedColor);
    if (mCascadeOpacityEnabled) child->updateDisplayedOpacity(mDisplayedOpacity);
}

Node* Node::getChildByTag(int tag) const {
    // INVALID_TAG is what untagged nodes carry, so searching for it would return an arbitrary
    // untagged child.
    if (tag == INVALID_TAG) return nullptr;
    for (Node* child : mChildren) {
        if (child->mTag == tag) return child;
    }
    return nullptr;
}

// Looks at direct children only and returns the first match in the list's current order; with
// duplicate names, sorting can change which one that is.
Node* Node::getChildByName(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (Node* child : mChildren) {
        if (child->mName == name) return child;
    }
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* node = this;
    while (node->mParent != nullptr) node = node->mParent;
    // The root of a detached subtree is usually not a Scene, in which case the cast gives nullptr.
    return dynamic_cast<Scene*>(const_cast<Node*>(node));
}

// A node that is not a direct child is ignored silently.
void Node::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || mChildren.empty()) return;
    long index = mChildren.getIndex(child);
    if (index < 0) return;
    detachChild(child, index, cleanup);
}

void Node::detachChild(Node* child, long /*index*/, bool cleanup) {
    // The child may be released by the erase below and its hooks may remove other nodes: keep it
    // alive until it is fully detached.
    RefPtr<Node> keep(child);
    // Hooks run while the child is still linked, so they can reach the parent and scene. Exit
    // comes before cleanup, so actions and timers are paused before they are removed.
    if (mRunning && child->mRunning) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // The exit hooks may already have moved the child elsewhere.
    long index = mChildren.getIndex(child);
    if (index >= 0) {
        child->mParent = nullptr;
        mChildren.erase(static_cast<size_t>(index));
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

// The list is moved out first, so a hook that removes a sibling finds nothing to erase and cannot
// disturb this loop, and a child that a hook adds to this node lands in the fresh list and stays.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    Vector<Node*> children;
    children.swap(mChildren);
    for (Node* child : children) {
        if (mRunning && child->mRunning) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->mParent = nullptr;
    }
    // `children` releases them here.
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (mParent != nullptr) mParent->removeChild(this, cleanup);
}

void Node::setLocalZOrder(int z) {
    // Goes through the parent because the order belongs to its list, which has to be marked for
    // sorting.
    if (mParent != nullptr) {
        mParent->reorderChild(this, z);
    } else {
        mLocalZOrder = z;
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (child == nullptr || child->mParent != this) return;
    child->mLocalZOrder = localZOrder;
    // A new arrival number is given even when z is unchanged, which moves the child behind its
    // equals: with A and B both at 0, reordering A to 0 draws B, then A.
    child->mOrderOfArrival = ++sOrderOfArrival;
    mReorderChildDirty = true;
}

void Node::sortAllChildren() {
    if (!mReorderChildDirty) return;
    // std::sort is not stable, so the arrival number must settle equal z-orders; without it they
    // could swap places from one sort to the next.
    std::sort(mChildren.begin(), mChildren.end(), [](const Node* a, const Node* b) {
        if (a->mLocalZOrder != b->mLocalZOrder) return a->mLocalZOrder < b->mLocalZOrder;
        return a->mOrderOfArrival < b->mOrderOfArrival;
    });
    mReorderChildDirty = false;
}

// --- Colour and opacity ---------------------------------------------------------------------

void Node::setOpacity(uint8_t opacity) {
    mRealOpacity = opacity;
    // 255 is the neutral factor, used when there is no parent or the parent does not cascade.
    uint8_t parentOpacity = 255;
    if (mParent != nullptr && mParent->mCascadeOpacityEnabled) {
        parentOpacity = mParent->mDisplayedOpacity;
    }
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The product is computed as int, so it cannot overflow a byte, and the division rounds down:
    // 128 under a parent at 128 gives 16384 / 255 = 64, while 255 leaves the other value
    // unchanged.
    mDisplayedOpacity = static_cast<uint8_t>(mRealOpacity * parentOpacity / 255);
    // Called after the new value is stored, so an override of updateColor() reads the current one.
    updateColor();
    if (mCascadeOpacityEnabled) {
        for (Node* child : mChildren) child->updateDisplayedOpacity(mDisplayedOpacity);
    }
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (mCascadeOpacityEnabled == enabled) return;
    mCascadeOpacityEnabled = enabled;
    // Needed in both directions: switching off sends 255, which restores the children to their own
    // opacity.
    updateCascadeOpacity();
}

void Node::updateCascadeOpacity() {
    // Children see our displayed opacity when we cascade, and their own otherwise.
    const uint8_t forChildren = mCascadeOpacityEnabled ? mDisplayedOpacity : 255;
    for (Node* child : mChildren) child->updateDisplayedOpacity(forChildren);
}

void Node::setColor(const Color3B& color) {
    mRealColor = color;
    Color3B parentColor = Color3B::WHITE;
    if (mParent != nullptr && mParent->mCascadeColorEnabled) parentColor = mParent->mDisplayedColor;
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    // Each channel is scaled like the opacity: red 200 under a parent's red 100 gives 20000 / 255
    // = 78. White leaves the colour unchanged.
    mDisplayedColor = {static_cast<uint8_t>(mRealColor.r * parentColor.r / 255),
                       static_cast<uint8_t>(mRealColor.g * parentColor.g / 255),
                       static_cast<uint8_t>(mRealColor.b * parentColor.b / 255)};
    updateColor();
    if (mCascadeColorEnabled) {
        for (Node* child : mChildren) child->updateDisplayedColor(mDisplayedColor);
    }
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (mCascadeColorEnabled == enabled) return;
    mCascadeColorEnabled = enabled;
    updateCascadeColor();
}

void Node::updateCascadeColor() {
    const Color3B forChildren = mCascadeColorEnabled ? mDisplayedColor : Color3B::WHITE;
    for (Node* child : mChildren) child->updateDisplayedColor(forChildren);
}

// --- Drawing --------------------------------------------------------------------------------

namespace {
// One list of children per depth of the draw pass, reused from frame to frame so that visiting
// does not allocate. A deque keeps each level's list in place while deeper levels are added.
thread_local std::deque<std::vector<Node*>> tVisitLists;
thread_local size_t tVisitDepth = 0;
}  // namespace

void Node::visit(Renderer& renderer, const AffineTransform& parentTransform, uint32_t parentFlags) {
    if (!mVisible) return;
    // Stored before any child is visited, as it is the parent transform handed down to them.
    mModelViewTransform = parentTransform.concat(getNodeToParentTransform());
    // Drawing may run game code (labels render lazily); keep ourselves and the children alive.
    RefPtr<Node> keep(this);
    if (mChildren.empty()) {
        draw(renderer, mModelViewTransform, parentFlags);
        return;
    }
    sortAllChildren();
    // One new level is always enough, because a depth is reached only from the level above it,
    // which already has its list.
    if (tVisitLists.size() <= tVisitDepth) tVisitLists.emplace_back();
    std::vector<Node*>& children = tVisitLists[tVisitDepth];
    // Walks a copy because drawing can add, remove or sort children. The vector holds plain
    // pointers, so each is retained by hand; a child removed meanwhile is still visited in this
    // pass but stays alive until the release below.
    children.assign(mChildren.begin(), mChildren.end());
    for (Node* child : children) child->retain();
    ++tVisitDepth;
    size_t i = 0;
    // The index carries over to the second loop: children at z -1, 0 and 2 give -1, then this
    // node, then 0 and 2. This relies on the sort above.
    for (; i < children.size() && children[i]->mLocalZOrder < 0; ++i) {
        children[i]->visit(renderer, mModelViewTransform, parentFlags);
    }
    draw(renderer, mModelViewTransform, parentFlags);
    for (; i < children.size(); ++i) children[i]->visit(renderer, mModelViewTransform, parentFlags);
    // Every increment needs this matching decrement, or later siblings would use deeper lists than
    // necessary.
    --tVisitDepth;
    for (Node* child : children) child->release();
    // Empties the list but keeps its capacity for the next node at this depth.
    children.clear();
}

void Node::draw(Renderer&, const AffineTransform&, uint32_t) {}

// --- Stage ----------------------------------------------------------------------------------

void Node::onEnter() {
    // Reset on each entry, so a node that comes back on stage waits for the new transition.
    mTransitionFinished = false;
    // A child's hook may add or remove siblings: walk a retained copy.
    Vector<Node*> children(mChildren);
    for (Node* child : children) {
        // Skips children that an earlier sibling's hook has moved away or that are already
        // running, so none enters twice.
        if (child->mParent == this && !child->mRunning) child->onEnter();
    }
    // Starts the actions and callbacks that were registered paused while the node was off stage.
    // An override of onEnter() must call this one, or they stay paused.
    resume();
    mRunning = true;
}

void Node::onEnterTransitionDidFinish() {
    // From now on addChildHelper() sends this hook at once to children added to the running node.
    mTransitionFinished = true;
    Vector<Node*> children(mChildren);
    for (Node* child : children) {
        if (child->mParent == this) child->onEnterTransitionDidFinish();
    }
}

void Node::onExitTransitionDidStart() {
    Vector<Node*> children(mChildren);
    for (Node* child : children) {
        if (child->mParent == this) child->onExitTransitionDidStart();
    }
}

void Node::onExit() {
    pause();
    // Cleared before the children exit, so a child added by one of their hooks is not entered on a
    // node that is leaving.
    mRunning = false;
    Vector<Node*> children(mChildren);
    for (Node* child : children) {
        if (child->mParent == this && child->mRunning) child->onExit();
    }
}

// Removes for good what onExit() only pauses. A node taken out with cleanup false keeps its
// actions and callbacks, and they go on when it enters again.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    Vector<Node*> children(mChildren);
    for (Node* child : children) child->cleanup();
}

void Node::pause() {
    // Remembered as well as passed on, because runAction() and the scheduling calls hand it to the
    // managers for whatever is registered later.
    mPaused = true;
    mScheduler->pauseTarget(this);
    mActionManager->pauseTarget(this);
}

void Node::resume() {
    mPaused = false;
    mScheduler->resumeTarget(this);
    mActionManager->resumeTarget(this);
}

// --- Actions --------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (action == nullptr) {
        logError("Node::runAction: null action");
        return nullptr;
    }
    // On a paused node the action is added paused and waits for resume(). The same pointer is
    // returned so the caller can keep it for stopAction().
    mActionManager->addAction(action, this, mPaused);
    return action;
}

void Node::stopAction(Action* action) {
    if (action != nullptr) mActionManager->removeAction(action);
}

void Node::stopAllActions() {
    mActionManager->removeAllActionsFromTarget(this);
}

void Node::stopActionByTag(int tag) {
    mActionManager->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
    mActionManager->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return mActionManager->getActionByTag(tag, this);
}

size_t Node::getNumberOfRunningActions() const {
    return mActionManager->getNumberOfRunningActionsInTarget(this);
}

// --- Scheduling -----------------------------------------------------------------------------

namespace {

// Keeps the node alive while its callback runs, so a callback may remove (and release) its
// own node.
SchedulerFunc guarded(Node* node, SchedulerFunc callback) {
    // The node is captured as a plain pointer, so a waiting timer does not keep it alive; the
    // destructor removes the timers before the pointer can dangle. The reference taken inside
    // lasts until the callback has returned.
    return [node, callback = std::move(callback)](float dt) {
        RefPtr<Node> keep(node);
        callback(dt);
    };
}

}  // namespace

void Node::schedule(SchedulerFunc callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    mScheduler->schedule(guarded(this, std::move(callback)), this, interval, repeat, delay, mPaused,
                         key);
}

void Node::schedule(SchedulerFunc callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, REPEAT_FOREVER, 0, key);
}

void Node::scheduleOnce(SchedulerFunc callback, float delay, const std::string& key) {
    // Repeat 0 means no runs beyond the first, so the callback fires once after `delay`.
    schedule(std::move(callback), 0, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    mScheduler->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    return mScheduler->isScheduled(key, this);
}

void Node::unscheduleAllCallbacks() {
    mScheduler->unscheduleAllForTarget(this);
}

void Node::scheduleUpdateWithPriority(int priority) {
    // Calls the virtual update(), so a subclass only overrides it and turns it on here. It gets
    // the same guard as other callbacks, so update() may remove its own node.
    mScheduler->scheduleUpdate(this, priority, mPaused,
                               guarded(this, [this](float dt) { update(dt); }));
}

void Node::unscheduleUpdate() {
    mScheduler->unscheduleUpdate(this);
}

void Node::update(float) {}

}  // namespace engine
