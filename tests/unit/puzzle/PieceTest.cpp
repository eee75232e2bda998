// Pieces: image names by image set, creation, recycling, and their saved form.
#include <gtest/gtest.h>

#include "Classes/puzzle/Piece.h"
#include "PuzzleTestSupport.h"
#include "engine/scene/Sprite.h"

namespace {

using puzzletest::PuzzleEnvironment;

// Checks Piece through its static settings and its engine node state. The image set and the cell
// size are static members of Piece, so they outlive a test. SetUp therefore writes them before
// each test, and a test that needs another set or size overwrites them afterwards. The environment
// is a member of the fixture, so the headless engine and its blank frames exist before SetUp runs
// and before a piece asks for its image. Saved pieces go from a vector of pieces to engine values
// and back without a scene.
class PieceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Piece::pieceGroupNo = 20;
        Piece::width = Piece::height = 40;
    }
    void TearDown() override { Piece::pieceGroupNo = 2; }
    PuzzleEnvironment env;
};

TEST_F(PieceTest, ImageNamesFollowTheImageSet) {
    struct Case {
        int group;
        int type;
        const char* name;
    } cases[] = {{20, 0, "block20_01"},
                 {20, 11, "block20_12"},
                 {2, 0, "block2_01.png"},
                 {20, -2, "block_sp_colorchange"},
                 {20, -10, "block_sp_colorchange"},
                 {20, -4, "block1_bomb2.png"},
                 {20, -21, "block_goal"}};
    for (const Case& c : cases) {
        // The set is read at the time of the call, so it can change from case to case. Set 20
        // gives ordinary types a frame name, set 2 gives them a file name ending in .png, and
        // special types ignore the set.
        Piece::pieceGroupNo = c.group;
        EXPECT_EQ(Piece::getTypeFileName(c.type, false), c.name) << c.group << "/" << c.type;
        EXPECT_EQ(Piece::getTypeFileName(c.type, true), c.name) << c.group << "/" << c.type;
    }
}

TEST_F(PieceTest, CreateFitsTheCellAndStartsAwake) {
    Piece::width = Piece::height = 20;  // frames are 40 x 40
    for (int type : {0, 3, -6, -4}) {   // frames and an image file
        Piece* piece = Piece::create(type);
        ASSERT_NE(piece, nullptr) << type;
        EXPECT_EQ(piece->type, type);
        // Scale times content size is the drawn size, so the check holds for an image of whatever
        // size. A 40 unit frame in a 20 unit cell needs a scale of 0.5.
        EXPECT_FLOAT_EQ(piece->getScaleX() * piece->getContentSize().width, 20.0f);
        EXPECT_FLOAT_EQ(piece->getScaleY() * piece->getContentSize().height, 20.0f);
        EXPECT_FALSE(piece->touchable);
        EXPECT_EQ(piece->row, 0);
        EXPECT_EQ(piece->col, 0);
        EXPECT_EQ(piece->type2, 0);
    }
}

TEST_F(PieceTest, CreateWithoutItsImageGivesNull) {
    puzzletest::LogRecorder log;
    EXPECT_EQ(Piece::create(-20 + 1), nullptr);  // block20_-18: no such frame
    Piece::pieceGroupNo = 7;                     // block7_01.png: no such file
    EXPECT_EQ(Piece::create(0), nullptr);
    EXPECT_TRUE(log.contains("block7_01.png"));
}

TEST_F(PieceTest, ChangeTypeKeepsPlaceScaleAndChildren) {
    Piece* piece = Piece::create(0);
    piece->setPosition(12, 34);
    // 0.7 differs from the fitted scale of 1 (40 unit frame, 40 unit cell), so a changeType that
    // fitted the piece again would show.
    piece->setScale(0.7f);
    piece->addChild(engine::Sprite::create());
    piece->changeType(-8);
    EXPECT_EQ(piece->type, -8);
    EXPECT_EQ(piece->getPosition(), engine::Vec2(12, 34));
    EXPECT_FLOAT_EQ(piece->getScale(), 0.7f);
    EXPECT_EQ(piece->getChildrenCount(), 1u);
}

TEST_F(PieceTest, RecycleMakesAUsedPieceFresh) {
    Piece* piece = Piece::create(1);
    // Each property is moved away from its fresh value first, so one that the reset forgets fails
    // its check below.
    piece->type2 = 1;
    piece->setRotation(45);
    piece->setScale(0);
    piece->setVisible(false);
    piece->setOpacity(10);
    piece->addChild(engine::Sprite::create());
    piece->resetAtRecycle();
    EXPECT_FALSE(piece->isAsleep());
    EXPECT_EQ(piece->getRotation(), 0);
    EXPECT_FLOAT_EQ(piece->getScale(), 1.0f);
    EXPECT_TRUE(piece->isVisible());
    EXPECT_EQ(piece->getOpacity(), 255);
    EXPECT_EQ(piece->getChildrenCount(), 0u);
}

TEST_F(PieceTest, SavedFormRoundTripsAndMissingKeysReadAsZero) {
    engine::Vector<Piece*> pieces;
    Piece* a = Piece::create(2);
    a->row = 9;
    a->col = 3;
    a->type2 = 1;
    Piece* b = Piece::create(-5);
    // Row and column -1 lie outside the well and must come back unchanged, not clamped to 0.
    b->row = b->col = -1;
    pieces.pushBack(a);
    pieces.pushBack(b);
    engine::ValueVector saved = Piece::toValueVector(pieces);
    // The third entry holds nothing but a type, so its row and type2 must read as 0.
    saved.push_back(engine::Value(engine::ValueMap{{"type", engine::Value(1)}}));

    engine::Vector<Piece*> restored;
    Piece::restorePieceVector(saved, restored);
    ASSERT_EQ(restored.size(), 3u);
    EXPECT_EQ(restored.at(0)->type, 2);
    EXPECT_EQ(restored.at(0)->row, 9);
    EXPECT_EQ(restored.at(0)->col, 3);
    EXPECT_EQ(restored.at(0)->type2, 1);
    EXPECT_EQ(restored.at(1)->type, -5);
    EXPECT_EQ(restored.at(1)->row, -1);
    EXPECT_EQ(restored.at(2)->row, 0);
    EXPECT_EQ(restored.at(2)->type2, 0);
    // A restored piece belongs to the vector alone; adding it to a node is left to the caller.
    EXPECT_EQ(restored.at(0)->getParent(), nullptr);
}

TEST_F(PieceTest, RestoreSkipsPiecesThatCannotBeDrawn) {
    puzzletest::LogRecorder log;
    // Type 77 asks for block20_78, while the blank art ends at block20_12. The entry is dropped
    // and leaves no null behind, so the piece of type 0 moves up to index 0.
    engine::ValueVector saved{engine::Value(engine::ValueMap{{"type", engine::Value(77)}}),
                              engine::Value(engine::ValueMap{{"type", engine::Value(0)}})};
    engine::Vector<Piece*> restored;
    Piece::restorePieceVector(saved, restored);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored.at(0)->type, 0);
}

}  // namespace
