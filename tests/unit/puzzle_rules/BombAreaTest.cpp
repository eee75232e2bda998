// Areas of the special pieces, at the centre and at the edges of the well, the colour change and
// the type eraser.
#include <gtest/gtest.h>

#include <cstdlib>

#include "BoardFixtures.h"
#include "Classes/puzzle/rules/BombArea.h"
#include "engine/base/Random.h"

using namespace DropPiece::Rules;
using fixtures::board;
using fixtures::marks;

namespace {

using Lines = std::vector<std::string>;

// A full well of type 1 with one special piece.
Board fullWellWith(char special, Cell at) {
    Board b = board(Lines(11, "11111111"));
    // slotOfBoardChar gives an optional that is read without a check, so the character must be a
    // known one. The special piece replaces the 1 at its cell.
    b.set(at, *slotOfBoardChar(special));
    return b;
}

// Expected rows run from row 0 at the top to row 10, as marks returns them. The cell is given as
// row, column.
struct AreaCase {
    const char* name;
    char special;
    Cell at;
    Lines expected;  // all 11 rows
};

// GoogleTest finds this by its name and the argument's namespace, and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const AreaCase& c, std::ostream* os) {
    *os << c.name;
}

class BombAreas : public ::testing::TestWithParam<AreaCase> {};

TEST_P(BombAreas, EraseTheirArea) {
    const AreaCase& c = GetParam();
    Board b = fullWellWith(c.special, c.at);
    const BombEffect effect = getBombPieces(b, c.at, 3);
    EXPECT_EQ(marks(b, effect.erase, 11), c.expected);
    // marks would write a repeated cell as one x, so duplicates need a check of their own.
    EXPECT_FALSE(fixtures::hasDuplicates(effect.erase));
    EXPECT_TRUE(effect.retyped.empty());
}

// Not even the special piece itself is marked, so these types stay on the board when asked for
// their area.
const Lines NOTHING(11, "........");

// The small bomb reaches one row up, two rows down and one column to each side: at (5,3) it takes
// rows 4 to 7 and columns 2 to 4. The large bomb reaches three cells each way, so there it takes
// rows 2 to 8 and columns 0 to 6. Both are cut off at the edges; at (10,7) the small one keeps
// rows 9 and 10. The bottom row piece also takes its own cell when it lies higher up.
INSTANTIATE_TEST_SUITE_P(
    Specials, BombAreas,
    ::testing::Values(
        AreaCase{"BombCentre",
                 'B',
                 {5, 3},
                 {"........", "........", "........", "........", "..xxx...", "..xxx...",
                  "..xxx...", "..xxx...", "........", "........", "........"}},
        AreaCase{"BombTopLeft",
                 'B',
                 {0, 0},
                 {"xx......", "xx......", "xx......", "........", "........", "........",
                  "........", "........", "........", "........", "........"}},
        AreaCase{"BombBottomRight",
                 'B',
                 {10, 7},
                 {"........", "........", "........", "........", "........", "........",
                  "........", "........", "........", "......xx", "......xx"}},
        AreaCase{"BombOneAboveBottom",
                 'B',
                 {9, 0},
                 {"........", "........", "........", "........", "........", "........",
                  "........", "........", "xx......", "xx......", "xx......"}},
        AreaCase{"LargeBombCentre",
                 'X',
                 {5, 3},
                 {"........", "........", "xxxxxxx.", "xxxxxxx.", "xxxxxxx.", "xxxxxxx.",
                  "xxxxxxx.", "xxxxxxx.", "xxxxxxx.", "........", "........"}},
        AreaCase{"LargeBombBottomLeft",
                 'X',
                 {10, 0},
                 {"........", "........", "........", "........", "........", "........",
                  "........", "xxxx....", "xxxx....", "xxxx....", "xxxx...."}},
        AreaCase{"LargeBombTopRight",
                 'X',
                 {0, 7},
                 {"....xxxx", "....xxxx", "....xxxx", "....xxxx", "........", "........",
                  "........", "........", "........", "........", "........"}},
        AreaCase{"BottomRowFromAbove",
                 'L',
                 {3, 5},
                 {"........", "........", "........", ".....x..", "........", "........",
                  "........", "........", "........", "........", "xxxxxxxx"}},
        AreaCase{"BottomRowFromIt",
                 'L',
                 {10, 2},
                 {"........", "........", "........", "........", "........", "........",
                  "........", "........", "........", "........", "xxxxxxxx"}},
        AreaCase{"Row",
                 'H',
                 {4, 6},
                 {"........", "........", "........", "........", "xxxxxxxx", "........",
                  "........", "........", "........", "........", "........"}},
        AreaCase{"Column",
                 'V',
                 {4, 0},
                 {"x.......", "x.......", "x.......", "x.......", "x.......", "x.......",
                  "x.......", "x.......", "x.......", "x.......", "x......."}},
        AreaCase{"CrossDoesNothing", 'K', {5, 3}, NOTHING},
        AreaCase{"TiltDoesNothing", 'T', {5, 3}, NOTHING}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BombArea, AreasTakeOnlyOccupiedCells) {
    // The three lines are rows 8 to 10. The bomb at (9,1) covers nine cells inside the well, of
    // which four hold a piece, its own included.
    Board b = board({"1.......", ".B......", "2.3....."});
    const BombEffect effect = getBombPieces(b, Cell{9, 1}, 3);
    EXPECT_EQ(effect.erase, (CellList{{8, 0}, {9, 1}, {10, 0}, {10, 2}}));  // top row first
    // The list for the bottom row also skips empty cells and starts with the piece itself, since
    // it lies in a higher row.
    EXPECT_EQ(getLowPieceList(b, Cell{9, 1}), (CellList{{9, 1}, {10, 0}, {10, 2}}));
}

TEST(ColourChange, BlockTakesTheTypeBelowAndWakes) {
    Board b = board({
        "00000000",
        "01234501",
        "012C4501",
        "0a22G501",
        "01234501",
    });
    // The piece below, at (9,3), is a 2, so the block of rows 6 to 10 and columns 1 to 5 turns to
    // 2, the C included. The new types are written to the board itself, while retyped lists the
    // changed cells. The sleeping a at (9,1) comes out as a waking 2, and the goal at (9,4) stays.
    const BombEffect effect = getBombPieces(b, Cell{8, 3}, 6);
    EXPECT_TRUE(effect.erase.empty());
    EXPECT_EQ(effect.retyped.size(), 24u);  // 5 x 5 block less the goal
    EXPECT_EQ(fixtures::bottomLines(b, 5), (Lines{
                                               "02222200",
                                               "02222201",
                                               "02222201",
                                               "0222G201",
                                               "02222201",
                                           }));
}

TEST(ColourChange, WithoutAPieceBelowTheFirstPieceOfTheBlockDecides) {
    Board b = board({"..3.....", ".1......", "...C...."});
    // The C lies in the bottom row, so nothing can be below it. The search goes row by row: the 3
    // at (8,2) comes before the 1 at (9,1), although the 1 is further left.
    getBombPieces(b, Cell{10, 3}, 4);
    // The block is rows 8-10, columns 1-5; its first piece is the 3 at (8,2).
    EXPECT_EQ(fixtures::bottomLines(b, 3), (Lines{"..3.....", ".3......", "...3...."}));
}

TEST(ColourChange, SpecialColourBecomesARandomOrdinaryType) {
    for (long seed : {1L, 5L, 42L}) {
        engine::seedRandom(seed);
        Board b = board({"C1......", "B2......"});
        // The piece below the C is a B, and a special type must not spread over the block. The
        // third argument is the number of ordinary types, so the random one lies between 0 and 2.
        const BombEffect effect = getBombPieces(b, Cell{9, 0}, 3);
        ASSERT_EQ(effect.retyped.size(), 4u);
        const int type = effect.retyped[0].type;
        EXPECT_GE(type, 0);
        EXPECT_LT(type, 3);
        // The type is drawn once for the whole block, so the four cells must agree with the first
        // and with the board.
        for (const Retype& r : effect.retyped) EXPECT_EQ(b.at(r.cell).type, type);
    }
}

TEST(TypeEraser, TypeComesFromTriggerBelowOrFirstOrdinaryPiece) {
    struct Case {
        const char* name;
        Lines lines;
        std::optional<int> trigger;
        std::optional<int> fallback;
        Lines expected;
    };
    // The S is at (0,1). A trigger of 2 wins over the 1 below. A negative trigger skips the piece
    // below as well: the first ordinary piece, the 2 at (0,0), decides although a 1 lies under the
    // S. When the piece below is special, the caller's fallback comes before the first ordinary
    // piece: the same board erases the 2s with a fallback of 2 and the 1 without it.
    const std::vector<Case> cases{
        {"trigger", {"2S..", "1122"}, 2, {}, {"xx..", "..xx"}},
        {"below", {"2S..", "1122"}, {}, {}, {".x..", "xx.."}},
        {"negative trigger falls back to the board", {"2S..", "V122"}, -6, {}, {"xx..", "..xx"}},
        {"special below falls back to the board", {".S..", "1V22"}, {}, {}, {".x..", "x..."}},
        {"caller's fallback", {".S..", "1V22"}, {}, 2, {".x..", "..xx"}},
        {"nothing ordinary: nothing erased", {".S..", "BVC."}, {}, {}, {"....", "...."}},
    };
    for (const Case& c : cases) {
        Board b = board(c.lines, 4, 2);
        const BombEffect effect = getBombPieces(b, Cell{0, 1}, 3, c.trigger, c.fallback);
        EXPECT_EQ(marks(b, effect.erase, 2), c.expected) << c.name;
        // With no type to erase, the list is empty and the S stays too. Otherwise the S is erased
        // along with the others and stands last in the list, behind pieces from lower rows.
        if (!effect.erase.empty()) {
            EXPECT_EQ(effect.erase.back(), (Cell{0, 1})) << c.name;
        }
    }
}

TEST(TypeEraser, SleepingPiecesOfTheTypeAreListed) {
    // The type is 1, from the piece below the S. The b is a 1 asleep and is erased like the waking
    // ones, and the S again closes the list.
    Board b = board({"S...", "1b1."}, 4, 2);
    EXPECT_EQ(getBombPieces(b, Cell{0, 0}, 3).erase, (CellList{{1, 0}, {1, 1}, {1, 2}, {0, 0}}));
}

}  // namespace
