// Actions in virtual time: handover in sequences, jump arcs, easing curves, composite totals,
// reverses and frame animations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TimeFixture.h"
#include "engine/actions/Actions.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

namespace engine::test {
namespace {

using ActionTest = TimeFixture;

TEST_F(ActionTest, CallAfterAMoveFiresInTheFrameThatReachesTheMoveEnd) {
    // The expected frame is the duration in frames, rounded up: 0.03 s is 1.8 frames, so the call
    // comes in frame 2.
    struct Case {
        float duration;
        int expectedFrame;
    };
    // 0.03 s is the flight of a piece over one row: under two frames.
    for (const Case c : {Case{0.2f, 12}, Case{0.03f, 2}, Case{0.5f, 30}, Case{FRAME, 1}}) {
        SCOPED_TRACE(c.duration);
        auto node = addNode();
        int frame = 0, firedAt = -1;
        float xAtCall = -1;
        node->runAction(
            Sequence::create(MoveBy::create(c.duration, Vec2(100, 0)), CallFunc::create([&] {
                                 // The position is read inside the callback, which shows that the
                                 // move was already on its end when the call ran, not merely by
                                 // the end of the frame.
                                 firedAt = frame;
                                 xAtCall = node->getPositionX();
                             })));
        // Three extra frames are stepped because a second firing would overwrite `firedAt` with a
        // later number.
        for (frame = 1; frame <= c.expectedFrame + 3; ++frame) director()->step(FRAME);
        EXPECT_EQ(firedAt, c.expectedFrame);
        EXPECT_FLOAT_EQ(xAtCall, 100.0f);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionTest, JumpPeaksAtTheMiddleOfEachArcAndLandsOnTheDelta) {
    auto node = addNode();
    node->setPosition(10, 20);
    // At half time the node has covered half the distance, 10+50 = 60, and stands at the full jump
    // height, 20+50 = 70.
    node->runAction(JumpBy::create(1.0f, Vec2(100, 0), 50, 1));
    frames(30);
    EXPECT_NEAR(node->getPositionX(), 60.0f, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 70.0f, 1e-3);
    frames(30);
    EXPECT_TRUE(node->getPosition().fuzzyEquals(Vec2(110, 20)));

    // Two jumps: peaks at a quarter and three quarters, down in the middle.
    auto twice = addNode();
    // The arcs are added to the straight line towards the target. At a quarter of the time that is
    // the height 30 plus a quarter of 40; at half time the height is 0 and just the 20 of the line
    // is left.
    twice->runAction(JumpTo::create(1.0f, Vec2(0, 40), 30, 2));
    frames(15);
    EXPECT_NEAR(twice->getPositionY(), 30.0f + 10.0f, 1e-3);
    frames(15);
    EXPECT_NEAR(twice->getPositionY(), 20.0f, 1e-3);
    frames(30);
    EXPECT_TRUE(twice->getPosition().fuzzyEquals(Vec2(0, 40)));
}

TEST_F(ActionTest, EasingCurvesAtKnownPoints) {
    struct Case {
        const char* name;
        ActionEase* ease;
        float t;
        float expected;
    };
    // A new inner action for each curve, so that no two eases share one. Its duration does not
    // matter, because `ease` is called directly and no frame is stepped.
    auto inner = [] { return DelayTime::create(1.0f); };
    // The expected values follow from the curve formulas. For rate 2, easing in gives 0.5 squared
    // = 0.25 and easing out the square root of 0.25 = 0.5. The "in" and "out" forms mirror each
    // other as 1 - f(1 - t), so bounce in at 0.5 is 1 - 0.765625 = 0.234375.
    const std::vector<Case> cases = {
        {"in 2", EaseIn::create(inner(), 2), 0.5f, 0.25f},
        {"out 2", EaseOut::create(inner(), 2), 0.25f, 0.5f},
        {"in-out 2, first half", EaseInOut::create(inner(), 2), 0.25f, 0.125f},
        {"in-out 2, second half", EaseInOut::create(inner(), 2), 0.75f, 0.875f},
        {"sine in", EaseSineIn::create(inner()), 0.5f, 1.0f - std::sqrt(0.5f)},
        {"sine out", EaseSineOut::create(inner()), 0.5f, std::sqrt(0.5f)},
        {"sine in-out", EaseSineInOut::create(inner()), 0.25f, (1.0f - std::sqrt(0.5f)) / 2},
        {"exponential in", EaseExponentialIn::create(inner()), 0.5f, 0.03125f},
        {"exponential out", EaseExponentialOut::create(inner()), 0.5f, 0.96875f},
        {"back in dips below 0", EaseBackIn::create(inner()), 0.5f, -0.0876975f},
        {"back out overshoots", EaseBackOut::create(inner()), 0.5f, 1.0876975f},
        {"bounce out", EaseBounceOut::create(inner()), 0.5f, 0.765625f},
        {"bounce out, last bounce", EaseBounceOut::create(inner()), 0.95f, 0.984531f},
        {"bounce in", EaseBounceIn::create(inner()), 0.5f, 0.234375f},
        {"elastic out", EaseElasticOut::create(inner(), 0.3f), 0.5f, 1.015625f},
        {"elastic in", EaseElasticIn::create(inner(), 0.3f), 0.5f, -0.015625f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.ease->ease(c.t), c.expected, 1e-4);
        // Both ends are held to a tighter margin than the middle. A curve that did not begin at 0
        // and end at 1 would make an eased action jump at its start or stop short of its target.
        EXPECT_NEAR(c.ease->ease(0.0f), 0.0f, 1e-6);
        EXPECT_NEAR(c.ease->ease(1.0f), 1.0f, 1e-6);
    }
}

TEST_F(ActionTest, EasedMoveFollowsTheCurveAndEndsOnTheTarget) {
    auto node = addNode();
    // With rate 2, half the time gives a quarter of the way: 0.5 squared times 100 is 25.
    node->runAction(EaseIn::create(MoveTo::create(1.0f, Vec2(100, 0)), 2));
    frames(30);
    EXPECT_NEAR(node->getPositionX(), 25.0f, 1e-3);
    frames(30);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);

    // An overshooting curve goes past the end and comes back to it.
    auto bouncy = addNode();
    bouncy->runAction(EaseElasticOut::create(MoveTo::create(1.0f, Vec2(100, 0)), 0.3f));
    float furthest = 0;
    // The position is sampled after every frame, since the overshoot is passed on the way and
    // cannot be seen in the final position.
    for (int i = 0; i < 60; ++i) {
        frames(1);
        furthest = std::max(furthest, bouncy->getPositionX());
    }
    EXPECT_GT(furthest, 100.0f);
    EXPECT_FLOAT_EQ(bouncy->getPositionX(), 100.0f);
}

TEST_F(ActionTest, CompositeDurationsAndTotals) {
    // A sequence adds its parts up, and the instant call adds nothing: 0.2 + 0.3 + 0. The trailing
    // nullptr is accepted as the end of the list.
    EXPECT_FLOAT_EQ(Sequence::create(MoveBy::create(0.2f, Vec2()), DelayTime::create(0.3f),
                                     CallFunc::create([] {}), nullptr)
                        ->getDuration(),
                    0.5f);
    // A spawn lasts as long as its longest part, while a repeat multiplies the duration by its
    // rounds.
    EXPECT_FLOAT_EQ(Spawn::create(DelayTime::create(0.2f), DelayTime::create(0.5f))->getDuration(),
                    0.5f);
    EXPECT_FLOAT_EQ(Repeat::create(DelayTime::create(0.2f), 3)->getDuration(), 0.6f);

    // Three rounds of (move 10, count): 30 across, three counts, done after 0.3 s.
    auto node = addNode();
    int count = 0;
    node->runAction(Repeat::create(
        Sequence::create(MoveBy::create(0.1f, Vec2(10, 0)), CallFunc::create([&] { ++count; })),
        3));
    // Rounds end in frames 6, 12 and 18, so one frame before the end just two have been counted.
    frames(17);
    EXPECT_EQ(count, 2);
    frames(1);
    EXPECT_EQ(count, 3);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    // One long frame runs every round.
    auto longFrame = addNode();
    int rounds = 0;
    longFrame->runAction(Repeat::create(
        Sequence::create(MoveBy::create(0.1f, Vec2(10, 0)), CallFunc::create([&] { ++rounds; })),
        3));
    // One second is far more than the 0.3 s needed. No round may be skipped or run twice, and the
    // time left over is simply dropped.
    director()->step(1.0f);
    EXPECT_EQ(rounds, 3);
    EXPECT_FLOAT_EQ(longFrame->getPositionX(), 30.0f);

    // A spawn runs both moves on their own clocks.
    auto both = addNode();
    both->runAction(
        Spawn::create(MoveBy::create(0.2f, Vec2(100, 0)), MoveBy::create(0.4f, Vec2(0, 100))));
    // After 0.2 s the first move is complete and the second is halfway, hence (100,50). The
    // shorter move must then hold its end while the longer one goes on.
    frames(12);
    EXPECT_TRUE(both->getPosition().fuzzyEquals(Vec2(100, 50), 1e-3f));
    frames(12);
    EXPECT_TRUE(both->getPosition().fuzzyEquals(Vec2(100, 100), 1e-3f));
}

TEST_F(ActionTest, RepeatForeverCarriesLeftoverTimeIntoTheNextRound) {
    auto node = addNode();
    int calls = 0;
    auto* forever = RepeatForever::create(
        Sequence::create(MoveBy::create(0.1f, Vec2(1, 0)), CallFunc::create([&] { ++calls; })));
    node->runAction(forever);
    // Sixty frames are one second, or ten rounds of 0.1 s. Time lost at the end of rounds would
    // show up as a missing call or a shorter distance.
    frames(60);
    EXPECT_EQ(calls, 10);
    EXPECT_NEAR(node->getPositionX(), 10.0f, 1e-3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    // A frame of 0.25 s: two more rounds and half of the next.
    director()->step(0.25f);
    // The counts go from 10 to 12, and the remaining 0.05 s moves the node by half a unit, to
    // 12.5.
    EXPECT_EQ(calls, 12);
    EXPECT_NEAR(node->getPositionX(), 12.5f, 1e-3);
}

TEST_F(ActionTest, ReversesUndoAndIrreversibleOnesAreNull) {
    auto node = addNode();
    node->setPosition(5, 5);
    auto* move = MoveBy::create(0.2f, Vec2(30, 40));
    // `reverse` creates a separate action with the opposite delta, so both can sit in one
    // sequence. The node goes from (5,5) to (35,45) and back.
    node->runAction(Sequence::create(move, move->reverse()));
    frames(12);
    EXPECT_TRUE(node->getPosition().fuzzyEquals(Vec2(35, 45)));
    frames(12);
    EXPECT_TRUE(node->getPosition().fuzzyEquals(Vec2(5, 5)));

    // A reversed sequence runs the reversed steps backwards.
    auto scaled = addNode();
    // The reverse has to undo the scaling first and then the move. There and back take 0.2 s each,
    // 24 frames together.
    auto* there = Sequence::create(MoveBy::create(0.1f, Vec2(10, 0)), ScaleBy::create(0.1f, 2.0f));
    scaled->runAction(Sequence::create(there, there->reverse()));
    frames(24);
    EXPECT_TRUE(scaled->getPosition().fuzzyEquals(Vec2(0, 0)));
    EXPECT_FLOAT_EQ(scaled->getScale(), 1.0f);

    // MoveTo knows its target but not where it will start, so there is nothing to go back to. One
    // such step makes the reverse of the whole sequence null, and callers have to check for that
    // before running it.
    EXPECT_EQ(MoveTo::create(1, Vec2())->reverse(), nullptr);
    EXPECT_EQ(Sequence::create(MoveBy::create(1, Vec2()), MoveTo::create(1, Vec2()))->reverse(),
              nullptr);
    // Undoing a scale by 0 would need a factor of 1/0, so this one has no reverse either.
    EXPECT_EQ(ScaleBy::create(1, 0.0f)->reverse(), nullptr);
}

TEST_F(ActionTest, PropertyActionsReachTheirEnds) {
    auto node = addNode();
    node->setRotation(350);
    // The four parts all last 0.1 s, so the spawn is halfway after three frames and complete after
    // six.
    node->runAction(Spawn::create(RotateTo::create(0.1f, 10), FadeOut::create(0.1f),
                                  TintTo::create(0.1f, Color3B(0, 128, 255)),
                                  ScaleTo::create(0.1f, 2.0f, 3.0f)));
    frames(3);
    // The short way round: upwards from 350 through 360.
    EXPECT_NEAR(node->getRotation(), 360.0f, 1e-3);
    frames(3);
    // The final angle may be stored as 370 or as 10, which are the same direction. It is brought
    // into one turn before the comparison.
    EXPECT_NEAR(std::fmod(node->getRotation() + 360.0f, 360.0f), 10.0f, 1e-3);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_EQ(node->getColor(), Color3B(0, 128, 255));
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3.0f);
}

TEST_F(ActionTest, InstantsActInOrderWithinOneStep) {
    auto node = addNode();
    std::vector<std::string> seen;
    // None of these steps takes time, so the sequence must finish in a single frame. The two
    // callbacks record the visibility between the steps: hidden after Hide, shown again after
    // ToggleVisibility.
    node->runAction(Sequence::create(
        Hide::create(), CallFunc::create([&] { seen.push_back(node->isVisible() ? "v" : "h"); }),
        ToggleVisibility::create(), Place::create(Vec2(7, 8)), CallFuncN::create([&](Node* target) {
            seen.push_back(target == node.get() && target->isVisible() ? "target shown" : "?");
        })));
    frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"h", "target shown"}));
    EXPECT_EQ(node->getPosition(), Vec2(7, 8));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, CloneRunsIndependentlyOfTheOriginal) {
    auto* original = Sequence::create(MoveBy::create(0.1f, Vec2(10, 0)), ScaleTo::create(0.1f, 2));
    auto a = addNode();
    auto b = addNode();
    a->runAction(original);
    frames(6);
    // The original has just finished its move. The clone must start from the beginning: six frames
    // later `b` has moved but not scaled, while `a` has finished scaling.
    b->runAction(original->clone());
    frames(6);
    EXPECT_FLOAT_EQ(a->getScale(), 2.0f);
    EXPECT_FLOAT_EQ(b->getPositionX(), 10.0f);
    EXPECT_FLOAT_EQ(b->getScale(), 1.0f);
}

TEST_F(ActionTest, AnimateShowsEachFrameForItsUnitsAndRestoresTheOriginal) {
    RefPtr<Texture2D> texture = Texture2D::create(64, 16);
    std::vector<RefPtr<SpriteFrame>> cells;
    for (int i = 0; i < 4; ++i) {
        cells.emplace_back(SpriteFrame::create(texture.get(), Rect(16.0f * i, 0, 16, 16), false,
                                               Vec2(), Size(16, 16)));
    }
    RefPtr<Sprite> sprite = Sprite::createWithSpriteFrame(cells[0].get());
    // The sprite has to be on the running scene, because actions are held back until their node
    // enters the stage.
    mScene->addChild(sprite.get());

    auto* animation = Animation::create();
    animation->addFrame(AnimationFrame::create(cells[1].get(), 1));
    animation->addFrame(AnimationFrame::create(cells[2].get(), 2));
    animation->addFrame(AnimationFrame::create(cells[3].get(), 1));
    // The frames last 1 + 2 + 1 = 4 units of 0.1 s. Two loops of 0.4 s make the 0.8 s checked
    // below.
    animation->setDelayPerUnit(0.1f);
    animation->setLoops(2);
    animation->setRestoreOriginalFrame(true);
    auto* animate = Animate::create(animation);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.8f);
    sprite->runAction(animate);

    // 0.1 s per unit: frame 1 until 0.1, frame 2 until 0.3, frame 3 until 0.4, then again.
    const std::vector<std::pair<int, SpriteFrame*>> expected = {
        {3, cells[1].get()},  {9, cells[2].get()},  {21, cells[3].get()},
        {27, cells[1].get()}, {33, cells[2].get()}, {45, cells[3].get()}};
    int frame = 0;
    // The checkpoints lie well inside each cell's time, so rounding at a boundary cannot change
    // the result: frame 9 is 0.15 s, between 0.1 and 0.3. They must be in ascending order, as each
    // entry steps just the difference from the one before.
    for (const auto& [at, cell] : expected) {
        frames(at - frame);
        frame = at;
        SCOPED_TRACE(at);
        EXPECT_EQ(sprite->getSpriteFrame(), cell);
    }
    frames(48 - frame);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    // The cell shown before the animation comes back because restoring was switched on above.
    EXPECT_EQ(sprite->getSpriteFrame(), cells[0].get());
}

}  // namespace
}  // namespace engine::test
