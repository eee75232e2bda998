// The action manager: lifetimes when actions remove their own node, stop themselves or others,
// or start new actions while stepping; pausing; tags.
#include "engine/core/ActionManager.h"

#include <gtest/gtest.h>

#include "TimeFixture.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"

namespace engine::test {
namespace {

using ActionManagerTest = TimeFixture;

// A tracked node on the running scene; only the scene holds it.
Node* addTracked(Scene* scene, bool* destroyed) {
    // The local handle is dropped on return, which leaves the scene as the owner. The raw pointer
    // returned must not be used once the node has left the scene.
    auto node = TrackedNode::make(destroyed);
    scene->addChild(node.get());
    return node.get();
}

TEST_F(ActionManagerTest, RemoveSelfAtTheEndOfASequenceFreesTheNode) {
    bool destroyed = false;
    Node* node = addTracked(mScene.get(), &destroyed);
    // The move lasts 0.1 s, which is six frames. RemoveSelf takes no time, so it must act in the
    // sixth frame together with the end of the move.
    node->runAction(Sequence::create(MoveBy::create(0.1f, Vec2(10, 0)), RemoveSelf::create()));
    frames(5);
    EXPECT_EQ(mScene->getChildrenCount(), 1u);
    frames(1);
    EXPECT_EQ(mScene->getChildrenCount(), 0u);
    // The flag proves more than the child count does: the action manager has let go of its target
    // as well, within that same frame.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(actions()->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerTest, CallThatRemovesItsTargetStopsTheTargetsOtherActions) {
    bool destroyed = false;
    Node* node = addTracked(mScene.get(), &destroyed);
    int laterSteps = 0;
    // The delay ends in frame 3, and the call then removes the node while its own sequence is
    // still being stepped. The move after it would keep the sequence running for another second if
    // the removal did not stop it.
    node->runAction(Sequence::create(DelayTime::create(0.05f),
                                     CallFunc::create([node] { node->removeFromParent(); }),
                                     MoveBy::create(1.0f, Vec2(10, 0))));
    // The inner sequence takes no time, so the repeat runs it once per step and the counter equals
    // the number of frames in which this action was stepped.
    node->runAction(
        RepeatForever::create(Sequence::create(CallFunc::create([&] { ++laterSteps; }))));
    frames(2);
    EXPECT_EQ(laterSteps, 2);
    frames(1);
    // The node was cleaned up mid-frame: its second action did not step again.
    EXPECT_EQ(laterSteps, 2);
    EXPECT_TRUE(destroyed);
    // Further frames after the removal would show up a leftover entry for the destroyed node.
    frames(3);
    EXPECT_EQ(actions()->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerTest, ScheduledCallbackThatRemovesItsNodeWhileActionsRun) {
    bool destroyed = false;
    Node* node = addTracked(mScene.get(), &destroyed);
    node->runAction(RepeatForever::create(RotateBy::create(0.1f, 90)));
    // Here the removal comes from the scheduler instead of from an action, while a rotation that
    // never ends by itself is still registered for the node.
    node->scheduleOnce([node](float) { node->removeFromParent(); }, 0.05f, "bye");
    frames(3);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(actions()->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(director()->getScheduler()->isScheduled("bye", node));
    frames(2);
}

TEST_F(ActionManagerTest, ActionStopsItselfAndAnotherWhileStepping) {
    auto node = addNode();
    int counted = 0;
    // Both handles are declared before the callback is built, since it captures them by reference
    // and looks them up when it fires. They also keep the two actions alive after being stopped.
    RefPtr<Action> first, second;
    first = Sequence::create(DelayTime::create(0.05f), CallFunc::create([&] {
                                 node->stopAction(second.get());
                                 node->stopAction(first.get());
                             }),
                             MoveBy::create(1.0f, Vec2(100, 0)));
    second = RepeatForever::create(Sequence::create(CallFunc::create([&] { ++counted; })));
    // The order of these two calls matters. `first` is stepped before `second`, so it stops
    // `second` in frame 3 before that one counts; the other way round the count would be 3.
    node->runAction(first.get());
    node->runAction(second.get());
    frames(10);
    // `second` stepped in frames 1 and 2; in frame 3 `first` came before it.
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // The move behind the call never started, so stopping a sequence from inside itself also drops
    // its remaining steps.
    EXPECT_NEAR(node->getPositionX(), 0.0f, 1e-3);
}

TEST_F(ActionManagerTest, ActionsStartedDuringTheUpdateActNowAndCountTimeFromTheNextFrame) {
    auto node = addNode();
    // The callbacks read `frame` by reference to learn when they ran, so the loops below must use
    // this same variable. A `doneAt` of -1 means the call never fired.
    int frame = 0, doneAt = -1;
    node->runAction(Sequence::create(DelayTime::create(0.05f), CallFunc::create([&] {
                                         node->runAction(Hide::create());
                                         node->runAction(Sequence::create(
                                             MoveBy::create(0.1f, Vec2(60, 0)),
                                             CallFunc::create([&] { doneAt = frame; })));
                                     })));
    // The delay runs out in frame 3. Hide takes effect within that frame, while the new move has
    // not yet advanced.
    for (frame = 1; frame <= 3; ++frame) director()->step(FRAME);
    EXPECT_FALSE(node->isVisible());
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.0f);
    for (; frame <= 12; ++frame) director()->step(FRAME);
    // The move's six frames are numbers 4 to 9. Had it been given the time of the frame it started
    // in, it would have finished in frame 8.
    EXPECT_EQ(doneAt, 9);
    EXPECT_FLOAT_EQ(node->getPositionX(), 60.0f);
}

TEST_F(ActionManagerTest, PausedTargetHoldsItsActions) {
    auto node = addNode();
    auto other = addNode();
    node->runAction(MoveBy::create(0.1f, Vec2(60, 0)));
    other->runAction(MoveBy::create(0.1f, Vec2(60, 0)));
    // Half of the six frames, so both nodes stand at 30 when one of them is paused.
    frames(3);
    node->pause();
    EXPECT_TRUE(actions()->isTargetPaused(node.get()));
    frames(10);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30.0f);
    EXPECT_FLOAT_EQ(other->getPositionX(), 60.0f);
    node->resume();
    // Three frames suffice because the pause kept the elapsed time: the move goes on from 30 and
    // does not start over.
    frames(3);
    EXPECT_FLOAT_EQ(node->getPositionX(), 60.0f);

    // A node not yet on the stage holds actions until it enters.
    RefPtr<Node> offstage = Node::create();
    offstage->runAction(MoveBy::create(0.1f, Vec2(60, 0)));
    frames(6);
    EXPECT_FLOAT_EQ(offstage->getPositionX(), 0.0f);
    mScene->addChild(offstage.get());
    // The whole 0.1 s is still to run, as the frames spent off stage did not count.
    frames(6);
    EXPECT_FLOAT_EQ(offstage->getPositionX(), 60.0f);
}

TEST_F(ActionManagerTest, TagsFindAndRemoveActions) {
    auto node = addNode();
    auto tagged = [](int tag) {
        Action* action = DelayTime::create(1.0f);
        action->setTag(tag);
        return action;
    };
    // `runAction` returns the action it was given. The pointer is kept to tell the first action
    // with tag 1 from the second.
    Action* firstOne = node->runAction(tagged(1));
    node->runAction(tagged(1));
    node->runAction(tagged(2));
    EXPECT_EQ(node->getActionByTag(1), firstOne);
    // This stops a single match, the earliest one. The second action with tag 1 stays and is what
    // the next lookup finds.
    node->stopActionByTag(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    EXPECT_NE(node->getActionByTag(1), firstOne);
    node->stopAllActionsByTag(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(node->getActionByTag(1), nullptr);
    EXPECT_NE(node->getActionByTag(2), nullptr);

    // Running an action twice (on its node or another), or nothing, is refused.
    auto other = addNode();
    std::vector<std::string> errors;
    // The sink writes to the local `errors`, so the previous one has to be put back before that
    // vector goes out of scope.
    LogSink previous = setLogSink([&](LogLevel level, const std::string& message) {
        if (level == LogLevel::ERROR) errors.push_back(message);
    });
    // Three refusals follow: the same action on its own node, the same action on another node, and
    // null. Each must log one error and leave the existing action with its target.
    actions()->addAction(node->getActionByTag(2), node.get(), false);
    other->runAction(node->getActionByTag(2));
    actions()->addAction(nullptr, node.get(), false);
    setLogSink(previous);
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(other->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(node->getActionByTag(2)->getTarget(), node.get());
}

TEST_F(ActionManagerTest, KeepsItsTargetAliveWhileItHasActions) {
    bool destroyed = false;
    {
        auto node = TrackedNode::make(&destroyed);
        // Adding the action directly with `false` lets it run although the node is not on the
        // stage. After the block ends, the manager's reference is what keeps the node alive.
        actions()->addAction(MoveBy::create(0.1f, Vec2(1, 0)), node.get(), false);
    }
    frames(5);
    EXPECT_FALSE(destroyed);
    frames(1);
    EXPECT_TRUE(destroyed);

    destroyed = false;
    {
        auto node = TrackedNode::make(&destroyed);
        // This action never ends by itself, so the node can be freed only by removing the action.
        // That must happen at once, without another frame.
        actions()->addAction(RepeatForever::create(DelayTime::create(1)), node.get(), false);
    }
    frames(1);
    actions()->removeAllActions();
    EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace engine::test
