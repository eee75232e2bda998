// The event dispatcher: delivery order, claiming and swallowing, paused and off-stage listeners,
// changes from inside callbacks, and nodes that go away in their own handler.
#include "SceneFixture.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchAllAtOnce.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/TransitionFade.h"

namespace engine::test {
namespace {

// Feeds made-up touches and keys straight into the director's dispatcher and checks the exact
// sequence of callbacks that follows. SetUp shows a fresh scene, listener() builds a touch
// listener that writes to the inherited log, and nodeWith() puts a node on the scene and binds a
// listener to it. A test then sends a gesture and compares the whole log, so a missing, extra or
// misplaced callback fails it. The log only grows, so tests with several gestures clear it in
// between.
class EventTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        scene = Scene::create();
        show(scene);
    }
    EventDispatcher* dispatcher() { return director()->getEventDispatcher(); }

    // A one-by-one listener that logs "<name>.<phase>" and claims when `claim` is true.
    EventListenerTouchOneByOne* listener(const std::string& name, bool claim = true,
                                         bool swallow = false) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The name and the claim flag are captured by value because the callbacks run long after
        // this helper has returned.
        l->onTouchBegan = [this, name, claim](Touch*, Event*) {
            log.push_back(name + ".began");
            return claim;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + ".moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + ".ended"); };
        l->onTouchCancelled = [this, name](Touch*, Event*) { log.push_back(name + ".cancelled"); };
        return l;
    }
    // The parent, by default the scene, owns the new node, and the returned pointer is only
    // borrowed. The node comes back even when the dispatcher refuses the listener.
    Node* nodeWith(EventListener* l, int z = 0, Node* parent = nullptr) {
        Node* node = Node::create();
        (parent ? parent : scene)->addChild(node, z);
        dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        return node;
    }

    // A plain pointer that the fixture does not retain, set anew for each test.
    Scene* scene = nullptr;
};

// Registered as +1, -1, -5 but heard as -5, -1, scene graph, +1: the number decides, not the order
// of registration. Every listener claims and none swallows, so all seven hear the same touch.
TEST_F(EventTest, FixedPrioritiesBracketTheSceneGraphWhichGoesFrontFirst) {
    dispatcher()->addEventListenerWithFixedPriority(listener("fixed+1"), 1);
    dispatcher()->addEventListenerWithFixedPriority(listener("fixed-1"), -1);
    dispatcher()->addEventListenerWithFixedPriority(listener("fixed-5"), -5);
    nodeWith(listener("back"), 0);
    Node* front = nodeWith(listener("front"), 2);
    // A child of the front node draws after it, so it is nearer still.
    nodeWith(listener("front.child"), 0, front);
    // Negative z draws before the parent: behind "back".
    nodeWith(listener("behind"), -1);

    dispatcher()->touchDown(0, {10, 10});
    EXPECT_EQ(log, (HookLog{"fixed-5.began", "fixed-1.began", "front.child.began", "front.began",
                            "back.began", "behind.began", "fixed+1.began"}));
}

TEST_F(EventTest, NestedNodesHearTouchesInReverseDrawingOrderAfterEveryReorder) {
    // Drawn in the order: a.behind, a, a.front, b.behind.deep, b.behind, b, b.front.
    Node* a = nodeWith(listener("a"), 1);
    Node* b = nodeWith(listener("b"), 2);
    nodeWith(listener("a.front"), 0, a);
    nodeWith(listener("a.behind"), -3, a);
    nodeWith(listener("b.front"), 5, b);
    Node* bBehind = nodeWith(listener("b.behind"), -1, b);
    nodeWith(listener("b.behind.deep"), -2, bBehind);
    // A node off the running scene hears nothing.
    Node* loose = Node::create();
    auto* looseListener = listener("loose");
    // Registering a node that has no parent is accepted. The same registration starts to work once
    // the node joins the scene further down.
    dispatcher()->addEventListenerWithSceneGraphPriority(looseListener, loose);

    dispatcher()->touchDown(0, {10, 10});
    EXPECT_EQ(log, (HookLog{"b.front.began", "b.began", "b.behind.began", "b.behind.deep.began",
                            "a.front.began", "a.began", "a.behind.began"}));

    // Changes of z, of children and of parents between touches are followed.
    dispatcher()->touchCancel(0);
    // Cleared after the cancel, so that nothing the cancel logs mixes with the next touch.
    log.clear();
    // Rising from 1 to 3 puts a above b at 2, and its whole subtree moves with it.
    a->setLocalZOrder(3);
    // From -1 to 1, b.behind now draws after b but still before b.front at 5. Its own child keeps
    // z -2 and so stays just behind it.
    bBehind->setLocalZOrder(1);
    scene->addChild(loose, -1);
    dispatcher()->touchDown(0, {10, 10});
    EXPECT_EQ(log, (HookLog{"a.front.began", "a.began", "a.behind.began", "b.front.began",
                            "b.behind.began", "b.behind.deep.began", "b.began", "loose.began"}));
}

TEST_F(EventTest, ClaimedTouchesFollowTheirListenerAndSwallowingStopsTheRest) {
    nodeWith(listener("back"), 0);
    nodeWith(listener("middle", /*claim=*/false), 1);
    // Claiming without swallowing lets the touch travel on to the nodes behind.
    nodeWith(listener("front", true, /*swallow=*/false), 2);

    dispatcher()->touchDown(0, {1, 1});
    dispatcher()->touchMove(0, {2, 2});
    dispatcher()->touchUp(0, {3, 3});
    // "middle" did not claim: no move, no end for it.
    EXPECT_EQ(log, (HookLog{"front.began", "middle.began", "back.began", "front.moved",
                            "back.moved", "front.ended", "back.ended"}));

    log.clear();
    // At z 3 this listener is asked first, and since it claims and swallows, none of the three
    // older listeners sees the second touch.
    nodeWith(listener("top", true, /*swallow=*/true), 3);
    auto* all = EventListenerTouchAllAtOnce::create();
    std::vector<size_t> seen;
    all->onTouchesBegan = [&](const std::vector<Touch*>& touches, Event*) {
        seen.push_back(touches.size());
    };
    nodeWith(all, 0);
    dispatcher()->touchDown(1, {1, 1});
    dispatcher()->touchUp(1, {1, 1});
    EXPECT_EQ(log, (HookLog{"top.began", "top.ended"}));
    // The swallowed touch does not reach the all-at-once listener either.
    EXPECT_TRUE(seen.empty());
    // Both fingers were lifted, so neither may be left behind as active.
    EXPECT_EQ(dispatcher()->getActiveTouchCount(), 0u);
}

TEST_F(EventTest, TouchLocationsTrackTheFinger) {
    auto* l = EventListenerTouchOneByOne::create();
    std::vector<Vec2> seen;
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    l->onTouchEnded = [&](Touch* t, Event*) {
        // The previous location is that of the last move, not of the first contact: down at (1,1),
        // move to (5,5), up at (9,8) gives exactly these three points.
        seen = {t->getStartLocation(), t->getPreviousLocation(), t->getLocation()};
    };
    nodeWith(l);
    dispatcher()->touchDown(4, {1, 1});
    dispatcher()->touchMove(4, {5, 5});
    dispatcher()->touchUp(4, {9, 8});
    EXPECT_EQ(seen, (std::vector<Vec2>{{1, 1}, {5, 5}, {9, 8}}));
    // Moves and ups of a finger that is not down are ignored.
    dispatcher()->touchMove(4, {1, 1});
    dispatcher()->touchUp(7, {1, 1});
    // Finger 4 is already up and finger 7 was never down. A delivered end would have overwritten
    // the last entry with (1,1).
    EXPECT_EQ(seen[2], Vec2(9, 8));
}

TEST_F(EventTest, PausedOrOffStageNodesHearNothing) {
    Node* paused = nodeWith(listener("paused"), 1);
    Node* offStage = Node::create();
    dispatcher()->addEventListenerWithSceneGraphPriority(listener("offStage"), offStage);
    Node* live = nodeWith(listener("live"), 0);
    paused->pause();
    auto* disabled = listener("disabled");
    // Disabled on the listener itself, while its node is running and frontmost at z 2.
    disabled->setEnabled(false);
    nodeWith(disabled, 2);

    dispatcher()->tap({1, 1});
    EXPECT_EQ(log, (HookLog{"live.began", "live.ended"}));

    // A node pausing while it holds a touch does not get its end; the touch is dropped.
    log.clear();
    dispatcher()->touchDown(0, {1, 1});
    // The listener has already claimed the touch, so the pause must be looked at again when the
    // touch ends, not only when it begins.
    live->pause();
    dispatcher()->touchUp(0, {1, 1});
    EXPECT_EQ(log, (HookLog{"live.began"}));

    log.clear();
    paused->resume();
    live->resume();
    dispatcher()->tap({1, 1});
    // Neither listener swallows, so both begin, front first, before either of them ends.
    EXPECT_EQ(log, (HookLog{"paused.began", "live.began", "paused.ended", "live.ended"}));
}

TEST_F(EventTest, ListenersAddedOrRemovedInsideACallbackTakeEffectSafely) {
    auto* later = listener("later");
    nodeWith(later, 0);
    auto* first = EventListenerTouchOneByOne::create();
    EventListenerTouchOneByOne* added = nullptr;
    first->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("first.began");
        // This runs while the touch is still on its way to "later" at z 0. The removal counts at
        // once, so "later" does not hear even this touch.
        dispatcher()->removeEventListener(later);
        // The callback runs for both touches, and the guard keeps the second from adding another
        // listener. The new node at z -1 would be next in line for the current touch, yet it is
        // heard only from the following one.
        if (!added) {
            added = listener("added");
            nodeWith(added, -1);
        }
        // Not claiming explains why the log never holds an end for "first".
        return false;
    };
    nodeWith(first, 1);

    dispatcher()->touchDown(0, {1, 1});
    dispatcher()->touchUp(0, {1, 1});
    EXPECT_EQ(log, (HookLog{"first.began"}));
    EXPECT_FALSE(later->isRegistered());

    log.clear();
    dispatcher()->tap({1, 1});
    EXPECT_EQ(log, (HookLog{"first.began", "added.began", "added.ended"}));
}

TEST_F(EventTest, NodeMayRemoveItselfOrItsParentFromItsTouchHandler) {
    // The scene holds the only reference to each of these.
    auto* self = EventListenerTouchOneByOne::create();
    // Captured by reference and still null when the callback is made, so it must be assigned
    // before the first touch is sent.
    Node* selfNode = nullptr;
    self->onTouchBegan = [&](Touch*, Event*) {
        // This drops the scene's reference in the middle of the callback. The closure has to
        // outlive that for the lines after it to run.
        selfNode->removeFromParent();
        log.push_back("self.began");
        return true;
    };
    self->onTouchEnded = [&](Touch*, Event*) { log.push_back("self.ended"); };
    selfNode = nodeWith(self, 2);

    Node* holder = Node::create();
    scene->addChild(holder, 1);
    auto* inner = EventListenerTouchOneByOne::create();
    inner->onTouchBegan = [&](Touch*, Event*) {
        // Removes the parent of the listener's node, so the node leaves the stage without being
        // removed itself.
        holder->removeFromParent();
        log.push_back("inner.began");
        return true;
    };
    nodeWith(inner, 0, holder);
    nodeWith(listener("back"), 0);
    // Drains the references left from creation. Otherwise the pool would keep the nodes alive and
    // the removals would destroy nothing; the count of 1 below confirms it.
    AutoreleasePool::getInstance().clear();
    ASSERT_EQ(selfNode->getReferenceCount(), 1u);

    dispatcher()->touchDown(0, {1, 1});
    dispatcher()->touchUp(0, {1, 1});
    // Both removed nodes claimed the touch, but neither gets an end. The node behind them still
    // gets its full gesture.
    EXPECT_EQ(log, (HookLog{"self.began", "inner.began", "back.began", "back.ended"}));
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(dispatcher()->getListenerCount(), 1u);
}

TEST_F(EventTest, KeysReachListenersInOrderUntilStopped) {
    // Named after the key it handles: its node sits at z 1, in front of "lower".
    auto* back = EventListenerKeyboard::create();
    std::vector<std::string> seen;
    back->onKeyPressed = [&](EventKeyboard::KeyCode code, Event* event) {
        // Only this key is stopped. KEY_A adds nothing here and passes on, which gives the single
        // "lower.down".
        if (code == EventKeyboard::KeyCode::KEY_BACK) {
            seen.push_back("front.back");
            event->stopPropagation();
        }
    };
    back->onKeyReleased = [&](EventKeyboard::KeyCode, Event*) { seen.push_back("front.up"); };
    nodeWith(back, 1);
    auto* lower = EventListenerKeyboard::create();
    lower->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { seen.push_back("lower.down"); };
    nodeWith(lower, 0);

    dispatcher()->keyPressed(EventKeyboard::KeyCode::KEY_BACK);
    dispatcher()->keyPressed(EventKeyboard::KeyCode::KEY_A);
    dispatcher()->keyReleased(EventKeyboard::KeyCode::KEY_BACK);
    EXPECT_EQ(seen, (std::vector<std::string>{"front.back", "lower.down", "front.up"}));
}

TEST_F(EventTest, BadRegistrationsAreRefused) {
    auto* noCallback = EventListenerTouchOneByOne::create();
    nodeWith(noCallback);
    // A one-by-one listener without onTouchBegan could never claim a touch, so it is turned away.
    EXPECT_FALSE(noCallback->isRegistered());
    auto* zero = listener("zero");
    // Zero is not a valid fixed priority; it is what a listener bound to a node reports, as
    // "twice" does below.
    dispatcher()->addEventListenerWithFixedPriority(zero, 0);
    EXPECT_FALSE(zero->isRegistered());
    auto* twice = listener("twice");
    nodeWith(twice);
    dispatcher()->addEventListenerWithFixedPriority(twice, 1);
    // The second registration is ignored and the first one stands, so the priority stays 0 instead
    // of becoming 1.
    EXPECT_EQ(twice->getFixedPriority(), 0);
    EXPECT_EQ(dispatcher()->getListenerCount(), 1u);

    // A node's death takes its listeners with it.
    Node* gone = Node::create();
    // A reference of the test's own, so the node lives until the release and the drained pool have
    // both let go. Its listener is counted although the node never went on stage.
    gone->retain();
    dispatcher()->addEventListenerWithSceneGraphPriority(listener("gone"), gone);
    EXPECT_EQ(dispatcher()->getListenerCount(), 2u);
    gone->release();
    AutoreleasePool::getInstance().clear();
    EXPECT_EQ(dispatcher()->getListenerCount(), 1u);
}

TEST_F(EventTest, TransitionsSwitchTouchesOff) {
    Scene* next = Scene::create();
    nodeWith(listener("old"));
    Node* n = Node::create();
    next->addChild(n);
    // Bound by hand to a node of the incoming scene, as nodeWith() falls back to the current one.
    dispatcher()->addEventListenerWithSceneGraphPriority(listener("new"), n);
    director()->replaceScene(TransitionFade::create(0.5f, next));
    // One frame gets the fade going, and the tap then lands well inside its 0.5 seconds, when
    // neither scene may hear it.
    director()->step(1.0f / 60);
    dispatcher()->tap({1, 1});
    EXPECT_TRUE(log.empty());
    // Another 0.6 seconds outlasts the fade, so the new scene is running and the old listener is
    // off stage.
    director()->advance(0.6f);
    dispatcher()->tap({1, 1});
    EXPECT_EQ(log, (HookLog{"new.began", "new.ended"}));
}

}  // namespace
}  // namespace engine::test
