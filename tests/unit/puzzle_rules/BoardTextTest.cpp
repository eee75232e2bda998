// Board characters: the ASCII form of the well, piece types and image names, and the characters
// of starting boards and shoot sequences.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "BoardFixtures.h"
#include "Classes/puzzle/rules/BoardGeometry.h"
#include "Classes/puzzle/rules/CharTypeMap.h"
#include "Classes/puzzle/rules/PieceTypes.h"
#include "Classes/puzzle/rules/StageCatalog.h"
#include "Classes/puzzle/rules/StartingBoard.h"
#include "engine/base/Random.h"
#include "tests/unit/LogRecorder.h"

using namespace DropPiece::Rules;
using fixtures::board;

namespace {

// Pins down the text form of the well and the numbers and names derived from it. Lines are parsed
// into a Board, read cell by cell and dumped again, so both directions are held to the same
// characters. Type numbers then lead to image names, and cells lead to positions and drawing
// order. The last tests follow a stage's characters: first to a kind of piece, then through
// CharTypeMap to a random colour, which is why a seed is set before each map. A log recorder must
// exist before the call whose errors it counts.
TEST(BoardText, EveryCharacterRoundTrips) {
    // Four lines fill the bottom of the 11 rows, so the first one is row 7. Digits are waking
    // types 0 to 9 and a to j the same types asleep: a at (8,2) is a sleeping 0, j at (9,3) a
    // sleeping 9.
    const std::vector<std::string> lines{"01234567", "89abcdef", "ghij.KHL", "VBXSTC#G"};
    const Board b = board(lines);
    EXPECT_EQ(b.at(7, 0), (Slot{0, 0}));
    EXPECT_EQ(b.at(8, 1), (Slot{9, 0}));
    EXPECT_EQ(b.at(8, 2), (Slot{0, PIECE_TYPE2_ASLEEP}));
    EXPECT_EQ(b.at(9, 3), (Slot{9, PIECE_TYPE2_ASLEEP}));
    EXPECT_TRUE(b.at(9, 4).isEmpty());
    // In the order of the characters K H L V B X S T C # G, which start after the dot at (9,4).
    const int specials[] = {-2, -3, -4, -5, -6, -7, -8, -9, -10, -20, -21};
    const Cell specialCells[] = {{9, 5},  {9, 6},  {9, 7},  {10, 0}, {10, 1}, {10, 2},
                                 {10, 3}, {10, 4}, {10, 5}, {10, 6}, {10, 7}};
    for (size_t i = 0; i < std::size(specials); ++i) {
        EXPECT_EQ(b.at(specialCells[i]).type, specials[i]) << i;
    }
    EXPECT_EQ(fixtures::bottomLines(b, 4), lines);
    EXPECT_EQ(dumpBoard(b).substr(0, 9), "........\n");
    // 4 x 8 cells less the one dot.
    EXPECT_EQ(b.pieceCount(), 31);
}

TEST(BoardText, SpacesAreBlankAndShortLinesLeaveTheRestEmpty) {
    const Board b = board({"1 1", "22"});
    EXPECT_EQ(fixtures::bottomLines(b, 2), (std::vector<std::string>{"1.1.....", "22......"}));
}

TEST(BoardText, CellsWithoutACharacterDumpAsBang) {
    // The dump has one character per cell, and digits end at 9. A cell it cannot express becomes a
    // bang, so such a dump does not bring the board back.
    Board b;
    b.set(10, 0, 12);                      // an ordinary type past 9
    b.set(10, 1, -6, PIECE_TYPE2_ASLEEP);  // a sleeping special
    b.set(10, 2, -15);                     // no such type
    EXPECT_EQ(fixtures::bottomLines(b, 1)[0], "!!!.....");
}

TEST(BoardText, BadTextIsReportedWithItsPlace) {
    struct Case {
        std::vector<std::string> lines;
        std::string expected;  // part of the logged error
    };
    const std::vector<Case> cases{
        {{"11", "1?1"}, "test: line 2 column 2: unknown board character 0x3f"},
        {{"123456789"}, "test: line 1 has 9 cells"},
        {std::vector<std::string>(12, "1"), "test: 12 lines"},
    };
    for (const Case& c : cases) {
        LogRecorder log;
        EXPECT_FALSE(parseBoard(c.lines, 8, 11, "test").has_value());
        // One error per board, however the text is wrong.
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find(c.expected), std::string::npos) << log.errors[0];
    }
}

TEST(BoardText, OversizedWellIsClampedAndReported) {
    LogRecorder log;
    // 20 columns become 15 and 0 rows become 1, with one error for each. Row 3 is then outside,
    // where set does nothing and a read gives PIECE_TYPE_NONE.
    Board b(20, 0);
    EXPECT_EQ(b.columns(), 15);
    EXPECT_EQ(b.rows(), 1);
    EXPECT_EQ(log.errors.size(), 2u);
    b.set(3, 3, 1);  // outside: ignored
    EXPECT_EQ(b.getPieceType(3, 3), PIECE_TYPE_NONE);
    EXPECT_EQ(b.getPieceType(-1, 0), PIECE_TYPE_NONE);
}

TEST(PieceTypes, SpecialTypesAreMinusTenToMinusTwo) {
    for (int type = -25; type <= 12; ++type) {
        // The loop also covers both neighbours of the range, -11 and -1, and the blocks -20 and
        // -21, which do not count as special.
        EXPECT_EQ(isSpecialType(type), type >= -10 && type <= -2) << type;
    }
}

TEST(PieceTypes, ImageNames) {
    struct Case {
        int type, group;
        const char* name;
    };
    for (const Case& c :
         {Case{0, 20, "block20_01"}, Case{11, 20, "block20_12"}, Case{0, 2, "block2_01.png"},
          Case{5, 2, "block2_06.png"}, Case{-2, 20, "block_sp_colorchange"},
          Case{-10, 2, "block_sp_colorchange"}, Case{-3, 20, "block_sp_line_horizontal"},
          Case{-4, 20, "block1_bomb2.png"}, Case{-5, 20, "block_sp_line_vertical"},
          Case{-6, 20, "block_sp_bomb1"}, Case{-7, 20, "block_sp_bomb2"},
          Case{-8, 20, "block_sp_colorbomb"}, Case{-9, 20, "block_sp_line_diagonal.png"},
          Case{-20, 20, "block_obstacle_01"}, Case{-21, 20, "block_goal"},
          // Numbers outside the art: still one name each, at least two digits wide.
          Case{-1, 20, "block20_00"}, Case{-11, 20, "block20_-10"}, Case{-12, 20, "block20_-11"},
          Case{-15, 3, "block3_-14.png"}, Case{8, -1, "block-1_09.png"},
          Case{2147483647, 20, "block20_2147483648"}}) {
        // Ordinary names hold type + 1, padded to two characters: -1 gives 00, 8 gives 09 and -15
        // gives -14. For the largest int the sum is 2147483648, so it must be formed in a wider
        // type than int.
        EXPECT_EQ(getTypeFileName(c.type, c.group), c.name) << c.type << " in set " << c.group;
        EXPECT_EQ(getTypeFileName(c.type, c.group, true), c.name);
    }
}

TEST(BoardGeometry, CellCentresAndDrawingOrder) {
    const float w = 40, h = 40;
    // With 11 rows, y is (10 - row) * 40 - 20 and x is col * 40 + 20. Row 9 is thus centred at 20,
    // row 10 at -20 and row 0 at 380.
    EXPECT_EQ(getPointPiece(9, 0, w, h, 11), (engine::Vec2{20, 20}));     // half a cell above
    EXPECT_EQ(getPointPiece(10, 7, w, h, 11), (engine::Vec2{300, -20}));  // hidden row below
    EXPECT_EQ(getPointPiece(0, 3, w, h, 11), (engine::Vec2{140, 380}));
    // Rows further down are drawn first, even when their column is higher. Within a row the order
    // grows to the right.
    EXPECT_LT(getPieceZOrder(10, 7, 8, 11), getPieceZOrder(9, 0, 8, 11));
    EXPECT_LT(getPieceZOrder(9, 0, 8, 11), getPieceZOrder(9, 1, 8, 11));
}

TEST(CharTypes, TutorialBoardGetsOneColourPerCharacter) {
    const DropPiece::GameConst::GameStage tutorial(0);
    for (long seed : {1L, 2L, 3L, 99L}) {
        engine::seedRandom(seed);
        CharTypeMap map;
        std::set<int> types;
        for (wchar_t c : std::wstring(L"１２３")) {
            types.insert(map.getPieceTypeFromChar(c, tutorial.numType));
        }
        // Three characters share three colours, so a full set proves that no colour was given
        // twice, whichever order the seed brings.
        EXPECT_EQ(types, (std::set<int>{0, 1, 2})) << "seed " << seed;
        // Asking again keeps the colour.
        const int two = map.getPieceTypeFromChar(L'２', tutorial.numType);
        for (const std::wstring& row : tutorial.initBoard) {
            for (wchar_t c : row) {
                if (c == L'２') {
                    EXPECT_EQ(map.getPieceTypeFromChar(c, tutorial.numType), two);
                }
            }
        }
        // A fourth character finds no colour left: type 0, not remembered.
        EXPECT_EQ(map.getPieceTypeFromChar(L'４', tutorial.numType), 0);
        EXPECT_EQ(map.types().count(L'４'), 0u);
    }
}

TEST(CharTypes, ColoursVaryBetweenGames) {
    std::set<int> firstColours;
    for (long seed = 1; seed <= 20; ++seed) {
        engine::seedRandom(seed);
        CharTypeMap map;
        firstColours.insert(map.getPieceTypeFromChar(L'１', 3));
    }
    // The seeds are fixed, so the result is the same on each run. Each of the three colours must
    // come first for at least one of the 20 seeds.
    EXPECT_EQ(firstColours.size(), 3u);
}

TEST(StartingBoard, CharactersOfTheStartingBoard) {
    DropPiece::GameConst::GameStage stage(0);
    stage.initBoard = {L"１ ？\u3000２", L"３"};
    EXPECT_EQ(getStartingBoardChar(stage, 0, 0), (BoardChar{BoardCharKind::MAPPED, L'１'}));
    EXPECT_EQ(getStartingBoardChar(stage, 0, 1).kind, BoardCharKind::NO_PIECE);
    EXPECT_EQ(getStartingBoardChar(stage, 0, 2).kind, BoardCharKind::RANDOM);
    EXPECT_EQ(getStartingBoardChar(stage, 0, 3).kind, BoardCharKind::NO_PIECE);
    EXPECT_EQ(getStartingBoardChar(stage, 0, 4), (BoardChar{BoardCharKind::MAPPED, L'２'}));
    EXPECT_EQ(getStartingBoardChar(stage, 1, 1).kind, BoardCharKind::NO_PIECE);  // short row
    EXPECT_EQ(getStartingBoardChar(stage, 2, 0).kind, BoardCharKind::NO_PIECE);  // past the end

    const DropPiece::GameConst::GameStage relax(301);
    // This stage answers with random pieces in both cells asked, in contrast to the missing rows
    // above, which stay empty.
    EXPECT_EQ(getStartingBoardChar(relax, 0, 5).kind, BoardCharKind::RANDOM);
    EXPECT_EQ(getStartingBoardChar(relax, 7, 7).kind, BoardCharKind::RANDOM);
}

TEST(StartingBoard, ShootSequenceGivesAPieceForEveryCharacter) {
    DropPiece::GameConst::GameStage stage(0);
    EXPECT_EQ(getShootSequenceChar(stage, 0), (BoardChar{BoardCharKind::MAPPED, L'１'}));
    EXPECT_EQ(getShootSequenceChar(stage, 3), (BoardChar{BoardCharKind::MAPPED, L'３'}));
    // The tutorial's sequence has four characters, so index 4 is past its end.
    EXPECT_EQ(getShootSequenceChar(stage, 4).kind, BoardCharKind::NO_PIECE);
    stage.shootSequence = L"？ ";
    EXPECT_EQ(getShootSequenceChar(stage, 0).kind, BoardCharKind::RANDOM);
    // A space is an ordinary character here and gets a colour, while on a starting board it leaves
    // the cell empty. A shot cannot be left out.
    EXPECT_EQ(getShootSequenceChar(stage, 1).kind, BoardCharKind::MAPPED);
}

}  // namespace
