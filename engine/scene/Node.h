// The scene graph's element: a 2-D transform (position, anchor, size, scale, rotation, skew), a
// z-ordered list of retained children, colour and opacity with optional cascading, the stage
// hooks (enter/exit) and the node's share of the director's scheduler, actions and events.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Vector.h"
#include "engine/core/Scheduler.h"

namespace engine {

class Action;
class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Touch;

// `static T* create()` for a class with a default constructor and a `bool init()`: a new,
// initialised, autoreleased object, or nullptr when init() fails.
#define ENGINE_CREATE_FUNC(T)      \
    static T* create() {           \
        T* object = new T();       \
        if (object->init()) {      \
            object->autorelease(); \
            return object;         \
        }                          \
        object->release();         \
        return nullptr;            \
    }

class Node : public Ref {
  public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();

    Node();
    ~Node() override;
    virtual bool init();

    // --- Transform -------------------------------------------------------------------------
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return mPosition; }
    float getPositionX() const { return mPosition.x; }
    float getPositionY() const { return mPosition.y; }
    void setPositionX(float x) { setPosition(Vec2(x, mPosition.y)); }
    void setPositionY(float y) { setPosition(Vec2(mPosition.x, y)); }

    // Anchor in units of the content size: (0,0) bottom-left, (0.5,0.5) centre. The position
    // places the anchor in the parent, and rotation, scale and skew turn around it.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return mAnchorPoint; }
    Vec2 getAnchorPointInPoints() const {
        resolveContentSize();
        return mAnchorPointInPoints;
    }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const {
        resolveContentSize();
        return mContentSize;
    }

    // When set, the position places the node's bottom-left corner whatever the anchor (the anchor
    // still centres rotation and scale). Layers and scenes set it.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return mIgnoreAnchorPointForPosition; }

    virtual void setScale(float scale) { setScale(scale, scale); }
    virtual void setScale(float scaleX, float scaleY);
    void setScaleX(float scaleX) { setScale(scaleX, mScaleY); }
    void setScaleY(float scaleY) { setScale(mScaleX, scaleY); }
    // The x scale (the one scale when both are equal).
    float getScale() const { return mScaleX; }
    float getScaleX() const { return mScaleX; }
    float getScaleY() const { return mScaleY; }

    // Degrees, clockwise positive.
    virtual void setRotation(float degrees);
    float getRotation() const { return mRotation; }

    // Degrees; skew x leans vertical lines, skew y leans horizontal ones.
    virtual void setSkewX(float degrees);
    virtual void setSkewY(float degrees);
    float getSkewX() const { return mSkewX; }
    float getSkewY() const { return mSkewY; }

    const AffineTransform& getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, with node points measured from the anchor point instead of the bottom-left.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(const Touch* touch) const;

    // The content rectangle in the parent's space (the box around it when rotated or skewed).
    virtual Rect getBoundingBox() const;

    // --- Tree ------------------------------------------------------------------------------
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);

    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <class T>
    T getChildByName(const std::string& name) const {
        return dynamic_cast<T>(getChildByName(name));
    }
    // In insertion order until the next draw or sortAllChildren(), then in drawing order.
    const Vector<Node*>& getChildren() const { return mChildren; }
    size_t getChildrenCount() const { return mChildren.size(); }
    Node* getParent() const { return mParent; }
    // The scene this node is under (itself when it is one), or nullptr.
    Scene* getScene() const;

    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);

    // Children draw by ascending z; equal z keep the order they were added (or last reordered).
    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return mLocalZOrder; }
    virtual void reorderChild(Node* child, int localZOrder);
    // Puts the children in drawing order now (it happens before each draw anyway).
    void sortAllChildren();

    void setTag(int tag) { mTag = tag; }
    int getTag() const { return mTag; }
    void setName(const std::string& name) { mName = name; }
    const std::string& getName() const { return mName; }

    // Opaque pointer for the owner's bookkeeping (not owned).
    void setUserData(void* data) { mUserData = data; }
    void* getUserData() const { return mUserData; }
    // Retained object for the owner's bookkeeping.
    void setUserObject(Ref* object) { mUserObject = object; }
    Ref* getUserObject() const { return mUserObject.get(); }

    // --- Look ------------------------------------------------------------------------------
    virtual void setVisible(bool visible) { mVisible = visible; }
    bool isVisible() const { return mVisible; }

    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return mRealOpacity; }
    // Own opacity times the parent's displayed opacity when the parent cascades it.
    uint8_t getDisplayedOpacity() const { return mDisplayedOpacity; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return mCascadeOpacityEnabled; }

    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return mRealColor; }
    const Color3B& getDisplayedColor() const { return mDisplayedColor; }
    virtual void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return mCascadeColorEnabled; }

    // Called by the parent when its displayed value changes; recomputes this node's and, when it
    // cascades, its children's.
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);

    // --- Drawing ---------------------------------------------------------------------------
    // Draws the subtree: children with negative z, this node, the rest. Invisible nodes skip
    // their whole subtree.
    virtual void visit(Renderer& renderer, const AffineTransform& parentTransform,
                       uint32_t parentFlags = 0);
    // Draws this node alone; `transform` is its node-to-world transform.
    virtual void draw(Renderer& renderer, const AffineTransform& transform, uint32_t flags);

    // --- Stage -----------------------------------------------------------------------------
    // Entering the running scene: children first enter too, then the node resumes.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    // Leaving it: the node pauses, then its children exit.
    virtual void onExit();
    bool isRunning() const { return mRunning; }
    // Stops actions and unschedules callbacks here and in every descendant.
    virtual void cleanup();

    // Pauses (resumes) this node's actions, scheduled callbacks and event listeners. A node is
    // paused until it enters the stage and again after it leaves.
    virtual void pause();
    virtual void resume();
    bool isPaused() const { return mPaused; }

    // --- Actions ---------------------------------------------------------------------------
    Action* runAction(Action* action);
    void stopAction(Action* action);
    void stopAllActions();
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- Scheduling ------------------------------------------------------------------------
    // `repeat` extra runs after the first (REPEAT_FOREVER for ever); interval 0 = every frame.
    void schedule(SchedulerFunc callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void schedule(SchedulerFunc callback, float interval, const std::string& key);
    void schedule(SchedulerFunc callback, const std::string& key) { schedule(callback, 0, key); }
    void scheduleOnce(SchedulerFunc callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();
    // Calls update(dt) every frame (priority 0).
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    virtual void update(float dt);

    Scheduler* getScheduler() const { return mScheduler; }
    ActionManager* getActionManager() const { return mActionManager; }
    EventDispatcher* getEventDispatcher() const { return mEventDispatcher; }

  protected:
    void setParent(Node* parent) { mParent = parent; }
    // For subclasses that draw something when their displayed colour or opacity changes.
    virtual void updateColor() {}
    void markTransformDirty() { mTransformDirty = true; }
    // For nodes whose size is costly to work out (a label measuring its text): the size is out
    // of date and computeContentSize() sets it on the first read of the size, the anchor in
    // points or the transform, so a node nobody draws or measures never pays for it.
    void markContentSizePending() { mContentSizePending = true; }
    bool isContentSizePending() const { return mContentSizePending; }
    // Called with the pending mark cleared; sets the size through setContentSize().
    virtual void computeContentSize() {}
    // The node-to-world transform computed by the last visit.
    const AffineTransform& getModelViewTransform() const { return mModelViewTransform; }

  private:
    void resolveContentSize() const {
        if (mContentSizePending) resolvePendingContentSize();
    }
    void resolvePendingContentSize() const;
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name,
                        bool setTag);
    void detachChild(Node* child, long index, bool cleanup);
    void childrenEnterIfRunning(Node* child);
    void updateCascadeOpacity();
    void updateCascadeColor();
    bool childrenAreSorted() const;

    Vec2 mPosition;
    Vec2 mAnchorPoint;
    Vec2 mAnchorPointInPoints;
    Size mContentSize;
    float mScaleX = 1, mScaleY = 1;
    float mRotation = 0;
    float mSkewX = 0, mSkewY = 0;
    bool mIgnoreAnchorPointForPosition = false;
    mutable AffineTransform mTransform;
    mutable bool mTransformDirty = true;
    bool mContentSizePending = false;
    AffineTransform mModelViewTransform;

    int mLocalZOrder = 0;
    uint64_t mOrderOfArrival = 0;
    bool mReorderChildDirty = false;
    int mTag = INVALID_TAG;
    std::string mName;
    Node* mParent = nullptr;  // not retained: the parent retains its children
    Vector<Node*> mChildren;
    void* mUserData = nullptr;
    RefPtr<Ref> mUserObject;

    bool mVisible = true;
    uint8_t mRealOpacity = 255, mDisplayedOpacity = 255;
    Color3B mRealColor, mDisplayedColor;
    bool mCascadeOpacityEnabled = false;
    bool mCascadeColorEnabled = false;

    bool mRunning = false;
    bool mTransitionFinished = false;
    bool mPaused = true;

    Scheduler* mScheduler;
    ActionManager* mActionManager;
    EventDispatcher* mEventDispatcher;
};

}  // namespace engine
