// The play layout on both designs: every member the rules read is there with its kind, the
// buttons reach the screen's handlers, the well has the geometry the rules assume, and nothing of
// the top bar is cut by the screen's edge or covered by the cat; the tutorial's pointer stays on
// the screen at every step.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutReader.h"
#include "tests/flows/PlayFlowFixture.h"

namespace {

using flowtest::PlayFlowTest;
using flowtest::PlayFlowTest480;

// NODE is the loosest kind: it accepts whatever node is bound, so it serves members whose exact
// class does not matter here. The other three demand their class or one derived from it.
enum class Kind { SPRITE, LAYER_COLOR, LABEL, NODE };

// One expectation: the name under which the scene hands out the member, and the kind its node must
// have.
struct Member {
    const char* name;
    Kind kind;
};

// The list is built once, on the first call, and shared by both designs' tests. A member added to
// the layout is checked only after it gets an entry here.
const std::vector<Member>& members() {
    static const std::vector<Member> list = {
        {"telop", Kind::SPRITE},
        {"backBlack", Kind::LAYER_COLOR},
        {"background", Kind::SPRITE},
        {"backgroundBack", Kind::SPRITE},
        {"starGauge", Kind::SPRITE},
        {"nextBackGauge", Kind::SPRITE},
        {"nextBackGaugeBack", Kind::SPRITE},
        {"leftTree", Kind::SPRITE},
        {"rightTree", Kind::SPRITE},
        {"timeGaugeFrame", Kind::SPRITE},
        {"timeGauge", Kind::SPRITE},
        {"txtStage", Kind::SPRITE},
        {"txtMission", Kind::SPRITE},
        {"tutorialMessage", Kind::SPRITE},
        {"modeIcon", Kind::SPRITE},
        {"star1", Kind::SPRITE},
        {"star2", Kind::SPRITE},
        {"star3", Kind::SPRITE},
        {"bombGauge", Kind::SPRITE},
        {"timeGaugeBack", Kind::LAYER_COLOR},
        {"pointLabel", Kind::LABEL},
        {"movesLabel", Kind::LABEL},
        {"timeLabel", Kind::LABEL},
        {"titleLabel", Kind::LABEL},
        {"normaLabel1", Kind::LABEL},
        {"normaLabel2", Kind::LABEL},
        {"normaLabel3", Kind::LABEL},
        {"normaLabel4", Kind::LABEL},
        {"stageLabel1", Kind::LABEL},
        {"stageLabel2", Kind::LABEL},
        {"numLabel", Kind::LABEL},
        {"button1", Kind::NODE},
        {"chara", Kind::NODE},
        {"shootPos", Kind::NODE},
        {"bubbleArrow", Kind::NODE},
        {"movesBaloon", Kind::NODE},
        {"gaugeArrow", Kind::NODE},
        {"blockWallParent", Kind::NODE},
        {"bgAlert", Kind::NODE},
        {"gaugeBack", Kind::LAYER_COLOR},
        {"gauge", Kind::LAYER_COLOR},
        {"playArea", Kind::NODE},
        {"playArea35", Kind::NODE},
        {"bottomLine", Kind::NODE},
        {"topLine", Kind::NODE},
        {"ownItemsParent", Kind::NODE},
        {"scoreParent", Kind::NODE},
        {"timeParent", Kind::NODE},
        {"adParent", Kind::NODE},
    };
    return list;
}

// A missing member fails for every kind, because dynamic_cast of a null pointer gives null and
// NODE tests for null itself.
bool hasKind(engine::Node* node, Kind kind) {
    switch (kind) {
        case Kind::SPRITE:
            return dynamic_cast<engine::Sprite*>(node) != nullptr;
        case Kind::LAYER_COLOR:
            return dynamic_cast<engine::LayerColor*>(node) != nullptr;
        case Kind::LABEL:
            return dynamic_cast<engine::Label*>(node) != nullptr;
        case Kind::NODE:
            return node != nullptr;
    }
    return false;
}

// The layout bound without a rules engine, so that only the layout is judged.
PlayScene* openLayoutOnly() {
    // With this id the scene builds no rules engine; the tall design's test confirms that
    // getGameLogic() is null. The id is static, so it stays at 0 until something sets it again.
    PlayScene::gameId = 0;
    engine::Scene* scene = PlayScene::createScene();
    engine::Director::getInstance()->runWithScene(scene);
    engine::Director::getInstance()->advance(1.0f / 60);
    return PlayScene::getCurrentScene();
}

// A node's bounding box is in its parent's coordinates, so the origin is converted through the
// parent; a node without a parent keeps its box. Only the origin is converted, so the size holds
// as long as no ancestor scales or rotates. A box at (10, 20) in an unscaled parent standing at
// (100, 0) comes out at (110, 20) with its size unchanged.
engine::Rect worldBox(engine::Node* node) {
    engine::Rect box = node->getBoundingBox();
    if (node->getParent()) box.origin = node->getParent()->convertToWorldSpace(box.origin);
    return box;
}

// The helpers with ASSERT checks return void because a failed ASSERT leaves the function by a
// plain return. It ends only the helper, not the test that called it.
void expectEveryMemberBound(PlayScene* scene, const std::vector<std::string>& errors) {
    ASSERT_NE(scene, nullptr);
    for (const Member& member : members()) {
        engine::Node* node = scene->getMember(member.name);
        EXPECT_TRUE(hasKind(node, member.kind)) << member.name;
    }
    for (const std::string& error : errors) {
        // Only the sprite sheets of the art may be missing while it is being made.
        EXPECT_NE(error.find("spriteSheets"), std::string::npos) << error;
    }
}

// The well has 11 rows, but its box covers just rows 0 to 9. With a cell of 36 the box is 288 x
// 360 and runs from x 16 to 304; with a cell of 32 it is 256 x 320 and runs from x 32 to 288.
void expectWellGeometry(PlayScene* scene, engine::Node* well, float cell, float height) {
    engine::Rect area = worldBox(well);
    EXPECT_FLOAT_EQ(area.size.width, 8 * cell);
    EXPECT_FLOAT_EQ(area.size.height, 10 * cell);
    EXPECT_FLOAT_EQ(area.getMidX(), 160) << "the well is centred";
    // The banner is 50 points high, so the box must start at y 86 or higher with a cell of 36, and
    // at 82 or higher with a cell of 32.
    engine::Rect ad = worldBox(scene->getAdParent());
    EXPECT_EQ(ad, engine::Rect(0, 0, 320, 50));
    // The bottom row hangs one cell below the play area's box.
    EXPECT_GE(area.getMinY() - cell, ad.getMaxY()) << "the bottom row clears the banner";
    // Row 0, where the shooter stands, is the top row; the top bar starts above the well.
    for (const char* name : {"scoreParent", "timeParent", "star1", "modeIcon"}) {
        // The top bar has to fit between the well's top edge and the screen's. With the box at its
        // lowest allowed place that leaves 568 - 446 = 122 points on the tall design and 480 - 402
        // = 78 on the short one.
        engine::Rect box = worldBox(scene->getMember(name));
        EXPECT_GE(box.getMinY(), area.getMaxY()) << name << " overlaps the well";
        EXPECT_LE(box.getMaxY(), height) << name << " is off screen";
    }
    engine::Rect cat = worldBox(scene->getChara());
    // A box without width could still have its middle at the right height, so the size is checked
    // as well.
    EXPECT_GT(cat.size.width, 0);
    // Row 0 lies between 9 and 10 cells above the bottom of the box, so its centre is at 9.5
    // cells: 342 points with a cell of 36, 304 with a cell of 32.
    EXPECT_NEAR(cat.getMidY(), area.getMinY() + 9.5f * cell, 0.01f) << "the cat stands on row 0";
}

TEST_F(PlayFlowTest, TallDesignBindsEveryMemberAndShapesTheWell) {
    PlayScene* scene = openLayoutOnly();
    expectEveryMemberBound(scene, errors());
    ASSERT_NE(scene->getPlayArea(), nullptr);
    expectWellGeometry(scene, scene->getPlayArea(), 36, 568);
    EXPECT_EQ(scene->getGameLogic(), nullptr);
}

// The short design has its own member for the well, playArea35, with cells of 32 instead of 36.
TEST_F(PlayFlowTest480, ShortDesignBindsEveryMemberAndShapesTheSmallWell) {
    PlayScene* scene = openLayoutOnly();
    expectEveryMemberBound(scene, errors());
    ASSERT_NE(scene->getPlayArea35(), nullptr);
    expectWellGeometry(scene, scene->getPlayArea35(), 32, 480);
}

TEST_F(PlayFlowTest, TheSixButtonsReachTheScreen) {
    PlayScene* scene = openLayoutOnly();
    engine::Vector<engine::Node*> buttons;
    // The walk calls itself for each child, so it needs a std::function that it can capture by
    // reference; a lambda held in auto could not name itself.
    std::function<void(engine::Node*)> collect = [&](engine::Node* node) {
        if (dynamic_cast<engine::ControlButton*>(node)) buttons.pushBack(node);
        for (engine::Node* child : node->getChildren()) collect(child);
    };
    collect(scene->getScene());
    EXPECT_EQ(buttons.size(), 6u);
    for (const char* selector : {"onClickPause", "onClickDebug", "onClickUndo", "onClickHint",
                                 "onClickMenu", "onClickButton1"}) {
        EXPECT_TRUE(static_cast<bool>(scene->onResolveSelector(selector))) << selector;
    }
    // An unknown name must give an empty handler, otherwise the checks above would pass for
    // whatever name is asked.
    EXPECT_FALSE(static_cast<bool>(scene->onResolveSelector("onClickNothing")));
}

TEST_F(PlayFlowTest, AMemberOfTheWrongKindBindsAsNullWithAnAssertion) {
    PlayScene* scene = openLayoutOnly();
    ASSERT_NE(scene->getTelop(), nullptr);
    // Opening the layout may already have logged missing sprite sheets, and the exact counts below
    // need an empty list.
    clearErrors();
    // The return value tells whether the name is known, not whether the node fitted: "telop" is
    // claimed although a plain node is no sprite, and the member becomes null.
    EXPECT_TRUE(scene->onAssignMember(scene, "telop", engine::Node::create()));
    EXPECT_EQ(scene->getTelop(), nullptr);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("telop"), std::string::npos);
    EXPECT_FALSE(scene->onAssignMember(scene, "somethingElse", engine::Node::create()));
    EXPECT_EQ(errors().size(), 1u) << "unknown names are ignored quietly";
}

// The top bar and the cat, on either design.
void expectTopBarClearOfEdgesAndCat(PlayScene* scene, float height) {
    ASSERT_NE(scene, nullptr);
    const engine::Rect screen(0, 0, 320, height);
    auto inside = [&](engine::Node* node, const char* what) {
        const engine::Rect box = worldBox(node);
        EXPECT_GE(box.getMinX(), screen.getMinX() - 0.01f) << what;
        EXPECT_LE(box.getMaxX(), screen.getMaxX() + 0.01f) << what;
        EXPECT_GE(box.getMinY(), screen.getMinY() - 0.01f) << what;
        EXPECT_LE(box.getMaxY(), screen.getMaxY() + 0.01f) << what;
    };
    std::function<void(engine::Node*)> buttons = [&](engine::Node* node) {
        // A hidden button may stand anywhere, so its own box is skipped, but its children are
        // still visited.
        if (dynamic_cast<engine::ControlButton*>(node) && node->isVisible()) inside(node, "button");
        for (engine::Node* child : node->getChildren()) buttons(child);
    };
    buttons(scene->getScene());
    for (const char* name :
         {"timeGaugeFrame", "modeIcon", "star1", "star3", "scoreParent", "timeParent"}) {
        inside(scene->getMember(name), name);
    }
    // The cat of this design (the other design's waits off the screen).
    engine::Node* cat = nullptr;
    for (engine::Node* child : scene->getChara()->getChildren()) {
        if (worldBox(child).intersectsRect(screen)) cat = child;
    }
    ASSERT_NE(cat, nullptr);
    // y grows upwards, so the cat's top edge must not be higher than the lower edge of the gauge's
    // frame.
    EXPECT_LE(worldBox(cat).getMaxY(), worldBox(scene->getTimeGaugeFrame()).getMinY() + 0.01f)
        << "the cat reaches into the time gauge";
}

TEST_F(PlayFlowTest, TheTopBarIsOnScreenAndClearOfTheCat) {
    expectTopBarClearOfEdgesAndCat(openLayoutOnly(), 568);
}

TEST_F(PlayFlowTest480, TheTopBarIsOnScreenAndClearOfTheCat) {
    expectTopBarClearOfEdgesAndCat(openLayoutOnly(), 480);
}

// Plays the tutorial with the bot and checks the pointer, pulse included, at each of its steps.
template <class Design>
class PointerFixture : public Design {
  protected:
    // The count `checked` is both the number of steps seen and the threshold for the next: step 1
    // is measured while it is 0, then shots follow until the step index reaches 2. A measuring
    // round shoots nothing but uses up one of the 40 rounds. The members of Design need `this->`
    // because the base class depends on the template parameter.
    void expectPointerOnScreenAtEveryStep() {
        ASSERT_NE(this->openPlay(-1, 0), nullptr);
        ASSERT_TRUE(this->waitUntilPlaying());
        int checked = 0;
        for (int move = 0; move < 40 && checked < 3; ++move) {
            DropPiece::GameLogic* rules = this->logic();
            ASSERT_NE(rules, nullptr);
            if (rules->getTutorialStepIndex() > checked && rules->getTutorialPointer()) {
                engine::Sprite* pointer = rules->getTutorialPointer();
                const float scale = pointer->getScale();
                // The pointer is measured at scale 1.2, whatever moment of its pulse the frame
                // caught, and then gets its scale back so that the running game is not changed.
                pointer->setScale(1.2f);
                const engine::Rect box = worldBox(pointer);
                pointer->setScale(scale);
                EXPECT_GE(box.getMinX(), 0) << "step " << checked + 1;
                EXPECT_LE(box.getMaxX(), 320) << "step " << checked + 1;
                ++checked;
                continue;
            }
            const int col = this->bestColumn();
            // Without a piece to shoot, or once play has ended, no further step can come; the
            // count after the loop then reports the steps that are missing.
            if (col < 0 || !rules->isPlaying) break;
            this->shootColumn(col);
        }
        EXPECT_EQ(checked, 3) << "the tutorial did not show its three steps";
    }
};
using PointerTest = PointerFixture<PlayFlowTest>;
using PointerTest480 = PointerFixture<PlayFlowTest480>;

// TEST_F pastes the fixture's name into the name of the test class, so the template has to be used
// through an alias.
TEST_F(PointerTest, TheTutorialPointerStaysOnScreen) {
    expectPointerOnScreenAtEveryStep();
}

TEST_F(PointerTest480, TheTutorialPointerStaysOnScreen) {
    expectPointerOnScreenAtEveryStep();
}

}  // namespace
