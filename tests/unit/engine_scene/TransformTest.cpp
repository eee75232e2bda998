// Node transforms and space conversions, checked against points worked out by hand.
#include <functional>

#include "SceneFixture.h"
#include "engine/core/Touch.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"

namespace engine::test {
namespace {

using TransformFixture = SceneTest;

// The 1e-3 margin absorbs the float residue that turning and skewing leave behind. Each axis is
// checked on its own, so a failure says whether x or y was off.
void expectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << "x";
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << "y";
}

// One row of the table: `setUp` configures a fresh, parentless node, and `local` must map to
// `world`. Without a parent, parent space and world space are the same.
struct TransformCase {
    const char* name;
    std::function<void(Node*)> setUp;
    Vec2 local;
    Vec2 world;
};

TEST_F(TransformFixture, NodeToParentMatchesHandWorkedPoints) {
    // Each row is checked in both directions, so its transform must be invertible. A row with a
    // scale of 0 could not pass the way back.
    const TransformCase cases[] = {
        {"translate only", [](Node* n) { n->setPosition(10, 20); }, {1, 2}, {11, 22}},
        // anchor (0.5,0.5) of 40x20: local (0,0) is 20 left and 10 below the position
        {"anchored",
         [](Node* n) {
             n->setContentSize({40, 20});
             n->setAnchorPoint({0.5f, 0.5f});
             n->setPosition(100, 50);
         },
         {0, 0},
         {80, 40}},
        // (-20,-10) turned 90 degrees clockwise is (-10,20)
        {"rotated clockwise about the anchor",
         [](Node* n) {
             n->setContentSize({40, 20});
             n->setAnchorPoint({0.5f, 0.5f});
             n->setPosition(100, 50);
             n->setRotation(90);
         },
         {0, 0},
         {90, 70}},
        {"rotated, far corner",
         [](Node* n) {
             // The corner (40,20) lies (20,10) from the anchor. A clockwise quarter turn takes
             // (x,y) to (y,-x), giving (10,-20), and adding the position gives (110,30).
             n->setContentSize({40, 20});
             n->setAnchorPoint({0.5f, 0.5f});
             n->setPosition(100, 50);
             n->setRotation(90);
         },
         {40, 20},
         {110, 30}},
        {"scaled per axis",
         [](Node* n) {
             // With no content size the anchor has no offset, so each axis is plain arithmetic:
             // 5*2+10 = 20 and 5*3+10 = 25.
             n->setPosition(10, 10);
             n->setScale(2, 3);
         },
         {5, 5},
         {20, 25}},
        // scale applies around the anchor: (10-5)*2 + 50
        {"scaled about the anchor",
         [](Node* n) {
             n->setContentSize({10, 10});
             n->setAnchorPoint({0.5f, 0.5f});
             n->setPosition(50, 50);
             n->setScale(2);
         },
         {10, 10},
         {60, 60}},
        {"skew x leans verticals", [](Node* n) { n->setSkewX(45); }, {0, 10}, {10, 10}},
        {"skew y leans horizontals", [](Node* n) { n->setSkewY(45); }, {10, 0}, {10, 10}},
        // skew happens before scale and rotation: (0,10) -> (10,10) -> (20,10) -> (10,-20)
        {"skew, scale, rotate",
         [](Node* n) {
             // The uneven scale makes the order visible. Scaling before skewing would take (0,10)
             // to (10,10) and end at (10,-10) instead of (10,-20).
             n->setSkewX(45);
             n->setScale(2, 1);
             n->setRotation(90);
         },
         {0, 10},
         {10, -20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new node for each row keeps the settings of one case from leaking into the next.
        Node* node = Node::create();
        c.setUp(node);
        expectNear(node->getNodeToParentTransform().apply(c.local), c.world);
        expectNear(node->getParentToNodeTransform().apply(c.world), c.local);
    }
}

TEST_F(TransformFixture, NestedConversionsGoBothWays) {
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    Node* child = Node::create();
    // The size has no effect on the expected points, because a plain node's anchor is its bottom
    // left corner. The child therefore turns about its own (0,0).
    child->setContentSize({10, 10});
    child->setPosition(10, 0);
    child->setRotation(90);
    parent->addChild(child);

    // child (5,0) -> turned (0,-5) -> placed (10,-5) -> parent scale (20,-10) -> (120,90)
    expectNear(child->convertToWorldSpace({5, 0}), {120, 90});
    expectNear(child->convertToNodeSpace({120, 90}), {5, 0});
    // The matrix getters must agree with the convert helpers, so the same pair of points is used
    // for both.
    expectNear(child->getNodeToWorldTransform().apply({5, 0}), {120, 90});
    expectNear(child->getWorldToNodeTransform().apply({120, 90}), {5, 0});

    // Changing the parent afterwards is seen by the child's conversions.
    parent->setPosition(0, 0);
    // With the parent at the origin just its scale is left: (10,-5) doubled is (20,-10). A stale
    // cached transform would still give (120,90).
    expectNear(child->convertToWorldSpace({5, 0}), {20, -10});
}

TEST_F(TransformFixture, AnchorRelativeConversionsAndTouches) {
    Node* node = Node::create();
    node->setContentSize({40, 20});
    node->setAnchorPoint({0.5f, 0.5f});
    node->setPosition(100, 50);

    // The AR variants measure from the anchor point rather than the bottom left corner, so their
    // origin falls on the node's position.
    expectNear(node->convertToWorldSpaceAR({0, 0}), {100, 50});
    expectNear(node->convertToNodeSpaceAR({100, 50}), {0, 0});
    // The point is (10,5) away from the anchor. Measured from the corner it would be (30,15).
    expectNear(node->convertToNodeSpaceAR({110, 55}), {10, 5});

    // The touch is placed on the node's bottom left corner, (100-20, 50-10). That is (0,0) in node
    // space and (-20,-10) from the anchor.
    Touch* touch = Touch::create(3, {80, 40});
    expectNear(node->convertTouchToNodeSpace(touch), {0, 0});
    expectNear(node->convertTouchToNodeSpaceAR(touch), {-20, -10});
}

TEST_F(TransformFixture, LayersAndScenesPlaceTheirBottomLeftCorner) {
    Layer* layer = Layer::create();
    EXPECT_EQ(layer->getContentSize(), Size(320, 480));
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // The anchor is the centre, yet the position is expected to place the corner. Layers ignore
    // the anchor when they are positioned.
    layer->setPosition(10, 20);
    expectNear(layer->convertToWorldSpace({0, 0}), {10, 20});

    // The same settings on a plain node put the anchor at the position instead.
    Node* node = Node::create();
    node->setContentSize({320, 480});
    node->setAnchorPoint({0.5f, 0.5f});
    node->setPosition(10, 20);
    // Half the size is taken off the position: 10-160 = -150 and 20-240 = -220.
    expectNear(node->convertToWorldSpace({0, 0}), {-150, -220});

    // The anchor still centres rotation: half a turn keeps the layer where it was.
    layer->setRotation(180);
    // The layer's centre is (10+160, 20+240) = (170,260). Half a turn about it swaps opposite
    // corners, so (10,20) goes to (330,500).
    expectNear(layer->convertToWorldSpace({0, 0}), {330, 500});
    expectNear(layer->convertToWorldSpace({320, 480}), {10, 20});

    Scene* scene = Scene::create();
    scene->setPosition(5, 5);
    expectNear(scene->convertToWorldSpace({0, 0}), {5, 5});
}

TEST_F(TransformFixture, BoundingBoxIsInParentSpaceAroundTheTransformedContent) {
    Node* node = Node::create();
    node->setContentSize({40, 20});
    node->setAnchorPoint({0.5f, 0.5f});
    node->setPosition(100, 50);
    Rect box = node->getBoundingBox();
    EXPECT_EQ(box, Rect(80, 40, 40, 20));

    node->setRotation(90);
    box = node->getBoundingBox();
    // The quarter turn swaps the sides, giving a box 20 wide and 40 high still centred on
    // (100,50). Its lower corner is (100-10, 50-20).
    EXPECT_NEAR(box.getMinX(), 90, 1e-3f);
    EXPECT_NEAR(box.getMinY(), 30, 1e-3f);
    EXPECT_NEAR(box.size.width, 20, 1e-3f);
    EXPECT_NEAR(box.size.height, 40, 1e-3f);

    // Not affected by the parent's own transform.
    Node* parent = Node::create();
    parent->setPosition(1000, 1000);
    parent->setScale(3);
    parent->addChild(node);
    // Had the parent's transform been applied, the left edge would be 90*3+1000 = 1270.
    EXPECT_NEAR(node->getBoundingBox().getMinX(), 90, 1e-3f);
}

}  // namespace
}  // namespace engine::test
