// The node tree: drawing order, colour cascade, stage hooks, pausing, cleanup and lifetimes.
#include "SceneFixture.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/core/ActionManager.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Node.h"

namespace engine::test {
namespace {

using TreeTest = SceneTest;

// Writes its name to a shared list when drawn.
class DrawProbe : public Node {
  public:
    static DrawProbe* create(const std::string& name, std::vector<std::string>* drawn) {
        auto* probe = new DrawProbe();
        probe->setName(name);
        probe->mDrawn = drawn;
        probe->autorelease();
        return probe;
    }
    void draw(Renderer&, const AffineTransform&, uint32_t) override {
        mDrawn->push_back(getName());
    }

  private:
    std::vector<std::string>* mDrawn = nullptr;
};

TEST_F(TreeTest, ChildrenDrawByZThenInsertionOrder) {
    std::vector<std::string> drawn;
    Node* root = DrawProbe::create("root", &drawn);
    root->addChild(DrawProbe::create("a", &drawn), 0);
    root->addChild(DrawProbe::create("b", &drawn), -1);
    root->addChild(DrawProbe::create("c", &drawn), 0);
    root->addChild(DrawProbe::create("d", &drawn), 1);
    root->addChild(DrawProbe::create("e", &drawn), 0);
    NullRenderer renderer;
    root->visit(renderer, AffineTransform::IDENTITY);
    EXPECT_EQ(drawn, (std::vector<std::string>{"b", "root", "a", "c", "e", "d"}));

    // Reordering to the same z moves a node behind its equals' latest arrival.
    drawn.clear();
    root->getChildByName("a")->setLocalZOrder(0);
    root->getChildByName("d")->setLocalZOrder(-2);
    root->visit(renderer, AffineTransform::IDENTITY);
    EXPECT_EQ(drawn, (std::vector<std::string>{"d", "b", "root", "c", "e", "a"}));

    // Invisible nodes skip their subtree.
    drawn.clear();
    Node* c = root->getChildByName("c");
    c->addChild(DrawProbe::create("c1", &drawn));
    c->setVisible(false);
    root->visit(renderer, AffineTransform::IDENTITY);
    EXPECT_EQ(drawn, (std::vector<std::string>{"d", "b", "root", "e", "a"}));
}

TEST_F(TreeTest, LookupAndRemovalByTagAndName) {
    Node* root = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    root->addChild(a, 0, 7);
    root->addChild(b, 0, "bee");
    EXPECT_EQ(root->getChildByTag(7), a);
    EXPECT_EQ(root->getChildByName("bee"), b);
    EXPECT_EQ(root->getChildByTag(8), nullptr);
    EXPECT_EQ(root->getChildByName(""), nullptr);

    root->removeChildByTag(7);
    EXPECT_EQ(root->getChildByTag(7), nullptr);
    EXPECT_EQ(a->getParent(), nullptr);
    b->removeFromParent();
    EXPECT_EQ(root->getChildrenCount(), 0u);

    // A node with a parent, or the root itself, cannot be added again.
    Node* c = Node::create();
    root->addChild(c);
    Node* other = Node::create();
    other->addChild(c);
    EXPECT_EQ(c->getParent(), root);
    c->addChild(root);
    EXPECT_EQ(root->getParent(), nullptr);
}

TEST_F(TreeTest, OpacityAndColourCascadeThroughEnabledParents) {
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    child->setOpacity(128);
    grandchild->setOpacity(200);

    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    // The child does not cascade, so the grandchild keeps its own.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 200);
    child->setCascadeOpacityEnabled(true);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 200 * 64 / 255);

    // Fading the top reaches the whole cascading chain; switching it off restores the child.
    parent->setOpacity(0);
    EXPECT_EQ(child->getDisplayedOpacity(), 0);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 0);
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getOpacity(), 128);

    parent->setCascadeColorEnabled(true);
    parent->setColor({255, 128, 0});
    child->setColor({128, 255, 255});
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 128, 0));
    EXPECT_EQ(child->getColor(), Color3B(128, 255, 255));

    // A child added later picks up the cascade at once.
    Node* late = Node::create();
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedColor(), Color3B(255, 128, 0));
}

TEST_F(TreeTest, StageHooksRunInOrderAndLateChildrenEnterAtOnce) {
    auto* scene = Logged<Scene>::create("scene", &log);
    auto* child = Logged<Node>::create("child", &log);
    scene->addChild(child);
    EXPECT_FALSE(child->isRunning());
    show(scene);
    EXPECT_EQ(log, (HookLog{"scene.onEnter", "child.onEnter", "scene.onEnterTransitionDidFinish",
                            "child.onEnterTransitionDidFinish"}));
    EXPECT_TRUE(child->isRunning());

    log.clear();
    auto* late = Logged<Node>::create("late", &log);
    child->addChild(late);
    EXPECT_EQ(log, (HookLog{"late.onEnter", "late.onEnterTransitionDidFinish"}));
    EXPECT_TRUE(late->isRunning());

    log.clear();
    child->removeFromParentAndCleanup(true);
    EXPECT_EQ(log, (HookLog{"child.onExitTransitionDidStart", "late.onExitTransitionDidStart",
                            "child.onExit", "late.onExit", "child.cleanup", "late.cleanup"}));
    EXPECT_FALSE(late->isRunning());
}

TEST_F(TreeTest, NodesArePausedUntilTheyEnterAndCleanupStopsEverythingBelow) {
    Scene* scene = Scene::create();
    show(scene);
    // Held here: off stage nothing else keeps it past the frame's autorelease.
    RefPtr<Node> parent(Node::create());
    Node* child = Node::create();
    parent->addChild(child);
    int ticks = 0;
    child->schedule([&](float) { ++ticks; }, "tick");
    child->runAction(MoveBy::create(1, {60, 0}));

    director()->advance(0.1f);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(child->getPositionX(), 0);

    scene->addChild(parent.get());
    director()->advance(0.1f);
    EXPECT_GT(ticks, 0);
    EXPECT_GT(child->getPositionX(), 0);

    // A paused node stands still; resumed, it goes on.
    child->pause();
    int pausedAt = ticks;
    float x = child->getPositionX();
    director()->advance(0.1f);
    EXPECT_EQ(ticks, pausedAt);
    EXPECT_EQ(child->getPositionX(), x);
    child->resume();
    director()->advance(0.1f);
    EXPECT_GT(ticks, pausedAt);

    // Removing with cleanup stops the descendants' timers and actions.
    parent->removeFromParentAndCleanup(true);
    EXPECT_FALSE(child->isScheduled("tick"));
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);

    // Without cleanup they survive the move and continue once back on stage.
    Node* mover = Node::create();
    scene->addChild(mover);
    mover->runAction(MoveBy::create(1, {60, 0}));
    mover->retain();
    mover->removeFromParentAndCleanup(false);
    EXPECT_EQ(mover->getNumberOfRunningActions(), 1u);
    scene->addChild(mover);
    mover->release();
    director()->advance(0.1f);
    EXPECT_GT(mover->getPositionX(), 0);
}

TEST_F(TreeTest, NodeMayRemoveItselfFromItsOwnCallbackOrAction) {
    Scene* scene = Scene::create();
    show(scene);

    // Only the scene holds these nodes: removing them releases the last reference mid-callback.
    Node* timed = Node::create();
    scene->addChild(timed);
    int calls = 0;
    timed->schedule(
        [&, timed](float) {
            ++calls;
            timed->removeFromParent();
            timed->setPosition(1, 1);  // still alive until the callback returns
        },
        0.05f, "bye");

    Node* acting = Node::create();
    scene->addChild(acting);
    acting->runAction(CallFuncN::create([](Node* n) { n->removeFromParent(); }));

    // A node that removes its parent, which holds the only reference to both.
    Node* holder = Node::create();
    Node* inner = Node::create();
    holder->addChild(inner);
    scene->addChild(holder);
    inner->scheduleOnce([holder](float) { holder->removeFromParent(); }, 0.02f, "up");

    director()->advance(0.2f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(TreeTest, UserObjectIsRetained) {
    Node* node = Node::create();
    Node* payload = Node::create();
    node->setUserObject(payload);
    node->retain();
    AutoreleasePool::getInstance().clear();
    EXPECT_EQ(payload->getReferenceCount(), 1u);
    EXPECT_EQ(node->getUserObject(), payload);
    node->release();
}

}  // namespace
}  // namespace engine::test
