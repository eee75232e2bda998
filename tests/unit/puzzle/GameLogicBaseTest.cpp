// The rules engine's base: score and label, rising digits, banner timing, formulas, bounds.
#include <gtest/gtest.h>

#include "Classes/puzzle/GameLogicBase.h"
#include "Classes/puzzle/Piece.h"
#include "PuzzleTestSupport.h"
#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"

namespace {

using puzzletest::PuzzleEnvironment;
using puzzletest::TestHost;

// The smallest rules: only what the base leaves abstract.
class MinimalLogic : public GameLogicBase {
  public:
    explicit MinimalLogic(PlayHost* host) : GameLogicBase(host) {}
    void setup() override {}
    std::string getHighScoreKey() override { return "key"; }
    // The two timer hooks only count calls, so a test can tell how often the base asked for its
    // timer without one running.
    void startRepeatTimer() override { ++timerStarts; }
    void stopRepeatTimer() override { ++timerStops; }
    // Looks the banner up on each call instead of keeping a pointer, which lets a test take the
    // banner away after the logic has been built.
    engine::Sprite* getTelopSprite() override { return playScene->member<engine::Sprite>("telop"); }
    int timerStarts = 0;
    int timerStops = 0;
};

class GameLogicBaseTest : public ::testing::Test {
  protected:
    PuzzleEnvironment env;
    TestHost host;
    // Declared after env and host, so it is destroyed before them and the host pointer it was
    // given stays valid for its whole life.
    engine::RefPtr<MinimalLogic> logic =
        engine::RefPtr<MinimalLogic>::adopt(new MinimalLogic(&host));

    // Collects the direct children of the play layer that are sprites, in child order. The digit
    // checks below rely on that order, and children of other kinds are skipped.
    std::vector<engine::Sprite*> layerSprites() {
        std::vector<engine::Sprite*> sprites;
        for (engine::Node* child : host.getPlayLayer()->getChildren()) {
            if (auto* sprite = dynamic_cast<engine::Sprite*>(child)) sprites.push_back(sprite);
        }
        return sprites;
    }
};

TEST_F(GameLogicBaseTest, StartPauseResumeDriveTheTimer) {
    logic->start();
    EXPECT_TRUE(logic->isPlaying);
    logic->pause();
    logic->resume();
    // start() and resume() each start the timer once, and pause() stops it once.
    EXPECT_EQ(logic->timerStarts, 2);
    EXPECT_EQ(logic->timerStops, 1);
}

TEST_F(GameLogicBaseTest, AddingZeroPointsUpdatesTheLabelAndShowsNoDigits) {
    // The score is set directly, which leaves the label alone; adding 0 points is what makes the
    // label read 40. The half second that follows outlasts the delay before digits appear, so an
    // empty layer is not just a check made too early.
    logic->scorePoint = 40;
    logic->scorePointAnimePos = engine::Vec2(100, 100);
    logic->addScorePoint(0, "drop_num_score_%d");
    env.advance(0.5);
    EXPECT_EQ(host.member<engine::Label>("pointLabel")->getString(), "40");
    EXPECT_TRUE(layerSprites().empty());
}

TEST_F(GameLogicBaseTest, RisingDigitsRunRightToLeftAfterAQuarterSecond) {
    logic->scorePointAnimePos = engine::Vec2(100, 200);
    logic->addScorePoint(120, "drop_num_score_%d");
    EXPECT_EQ(logic->scorePoint, 120);
    env.advance(0.2);
    EXPECT_TRUE(layerSprites().empty());
    env.advance(0.1);
    // The digits of 120 come in the order they are placed, so index 0 is the 0 at x 110, index 1
    // the 2 at 100 and index 2 the 1 at 90.
    std::vector<engine::Sprite*> digits = layerSprites();
    ASSERT_EQ(digits.size(), 3u);
    // Digit sprites are 10 points wide: the rightmost (the 0) sits one width right of the point.
    EXPECT_NEAR(digits[0]->getPositionX(), 110, 0.01);
    EXPECT_NEAR(digits[1]->getPositionX(), 100, 0.01);
    EXPECT_NEAR(digits[2]->getPositionX(), 90, 0.01);
    env.advance(1.3);
    EXPECT_TRUE(layerSprites().empty());
}

// A run that draws nothing scores the same and makes none of the effects that only show.
TEST_F(GameLogicBaseTest, NothingDrawnMeansNoRisingDigitsButTheSameScore) {
    // The switch sits on the shared director and would outlive this test, so it is turned on again
    // before the checks.
    engine::Director::getInstance()->setDrawingEnabled(false);
    logic->scorePointAnimePos = engine::Vec2(100, 200);
    logic->addScorePoint(120, "drop_num_score_%d");
    logic->messageAnime("Nice", engine::Vec2(100, 200));
    logic->imageNumAnime("drop_num_score_1", engine::Vec2(100, 200), 5);
    env.advance(0.5);
    engine::Director::getInstance()->setDrawingEnabled(true);
    EXPECT_EQ(logic->scorePoint, 120);
    EXPECT_EQ(host.member<engine::Label>("pointLabel")->getString(), "120");
    // Looks at every child, not only at sprites, so a message drawn by some other kind of node
    // would be noticed too.
    EXPECT_TRUE(host.getPlayLayer()->getChildren().empty());
}

TEST_F(GameLogicBaseTest, TelopRunsItsCallbackAfterTheBanner) {
    int done = 0;
    logic->telopDelay = 1.0f;
    logic->telop("telop_start_en", [&done] { ++done; });
    auto* telop = host.member<engine::Sprite>("telop");
    EXPECT_TRUE(telop->isVisible());
    // Read before time moves: telop() itself shows the banner and sets its starting scale.
    EXPECT_FLOAT_EQ(telop->getScale(), 0.7f);
    env.advance(1.3);  // 0.1 + 0.05 + 1.0 + 0.2 = 1.35
    EXPECT_EQ(done, 0);
    env.advance(0.1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(telop->getOpacity(), 0);
}

TEST_F(GameLogicBaseTest, TelopWithoutABannerStillCallsBack) {
    // With no banner to animate, the callback must still arrive, or whatever waits for it would
    // never go on.
    host.clearMember("telop");
    int done = 0;
    logic->telop("telop_start_en", [&done] { ++done; });
    env.advance(1.0);
    EXPECT_EQ(done, 1);
}

TEST_F(GameLogicBaseTest, Formulas) {
    // The expected values fit count x 100 plus (size - 3) squared x 100 for each group: five
    // pieces give 500 + 400, three give 300 + 0.
    EXPECT_EQ(logic->calcScorePoint(5, 100), 900);
    EXPECT_EQ(logic->calcScorePoint(3, 100), 300);
    // The groups hold null pointers, so the formula can use only their sizes. With 12 pieces in
    // all, the group of five adds 400, that of four 100 and that of three nothing.
    std::vector<std::vector<Piece*>> groups{std::vector<Piece*>(5), std::vector<Piece*>(3),
                                            std::vector<Piece*>(4)};
    EXPECT_EQ(logic->calcScorePoint(12, groups, 100), 1200 + 400 + 100);
    EXPECT_FLOAT_EQ(logic->calcPieceDownSec(0.05f, 1), 0.05f);
    // Above one, the time grows with the square root: doubling the second argument from 2 to 4
    // takes 0.245 to 0.346, about 1.41 times as long.
    EXPECT_NEAR(logic->calcPieceDownSec(0.05f, 2), 0.245, 0.001);
    EXPECT_NEAR(logic->calcPieceDownSec(0.05f, 4), 0.346, 0.001);
}

TEST_F(GameLogicBaseTest, BoundsUniteThePiecesDrawnRectangles) {
    EXPECT_EQ(GameLogicBase::calcBounds({}), engine::Rect::ZERO);
    Piece::pieceGroupNo = 20;
    // These sizes are static and shared by all pieces, so the test sets them before it creates
    // any.
    Piece::width = Piece::height = 40;
    engine::Vector<Piece*> pieces;
    Piece* a = Piece::create(0);
    a->setPosition(20, 20);
    Piece* b = Piece::create(1);
    b->setPosition(100, 60);
    // Scaled to 80 x 80 around (100, 60), b covers x 60 to 140 and y 20 to 100. With a covering 0
    // to 40 both ways, the union is 140 x 100 from the origin.
    b->setScale(2);
    pieces.pushBack(a);
    pieces.pushBack(b);
    EXPECT_EQ(GameLogicBase::calcBounds(pieces), engine::Rect(0, 0, 140, 100));
}

TEST_F(GameLogicBaseTest, EraseActionStopsThePieceAndShrinksIt) {
    Piece::pieceGroupNo = 20;
    Piece::width = Piece::height = 40;
    Piece* piece = Piece::create(0);
    host.getMember("playArea")->addChild(piece);
    // Left running, this move would have carried the piece 100 x 0.25 / 5 = 5 points by the check
    // below. An x of 0 shows that the erase action stopped it.
    piece->runAction(engine::MoveBy::create(5, engine::Vec2(100, 0)));
    piece->runAction(logic->pieceEraseAction(piece, 0.2f));
    env.advance(0.25);
    EXPECT_FLOAT_EQ(piece->getRotation(), 45);
    EXPECT_FLOAT_EQ(piece->getScale(), 0);
    EXPECT_EQ(piece->getPositionX(), 0);
}

}  // namespace
