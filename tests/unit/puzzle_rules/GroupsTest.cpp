// Groups of three or more, the erase list of a landing, sleeping members, and the chain erase
// after settling.
#include <gtest/gtest.h>

#include "BoardFixtures.h"
#include "Classes/puzzle/rules/EraseList.h"
#include "Classes/puzzle/rules/PieceGroups.h"

using namespace DropPiece::Rules;
using fixtures::board;
using fixtures::marks;

namespace {

TEST(Groups, GrowsUpLeftRightDownFromTheStart) {
    const Board b = board({"..1.....", ".111....", "..1....."});
    // Start (9,2): up (8,2), left (9,1), right (9,3), down (10,2).
    EXPECT_EQ(getSamePieceList(b, Cell{9, 2}), (CellList{{9, 2}, {8, 2}, {9, 1}, {9, 3}, {10, 2}}));
}

TEST(Groups, ConnectsOnlyUpDownLeftRightAndOneType) {
    const Board b = board({
        "1.1.2...",
        ".1..22..",
        "11112.3.",
    });
    EXPECT_EQ(marks(b, getSamePieceList(b, Cell{10, 0}), 3),
              (std::vector<std::string>{"........", ".x......", "xxxx...."}));
    EXPECT_EQ(getSamePieceList(b, Cell{8, 2}).size(), 1u);  // diagonal neighbour only
    EXPECT_EQ(getSamePieceList(b, Cell{8, 4}).size(), 4u);
    EXPECT_TRUE(getSamePieceList(b, Cell{8, 7}).empty());  // empty cell
    EXPECT_TRUE(getSamePieceList(b, Cell{-1, 0}).empty());
}

TEST(Groups, SleepingPiecesBelongToGroups) {
    const Board bridged = board({"1b1b1..."});  // 'b' is type 1 asleep: one group of five
    const Board apart = board({"1a1a1..."});    // 'a' is type 0 asleep: no bridge
    EXPECT_EQ(getSamePieceList(bridged, Cell{10, 0}).size(), 5u);
    EXPECT_EQ(getSamePieceList(apart, Cell{10, 0}).size(), 1u);
    EXPECT_EQ(getSamePieceList(apart, Cell{10, 1}).size(), 1u);
}

TEST(Groups, FindsEveryGroupOfThreeOrMore) {
    const Board b = board({
        "22.33...",
        "21.33...",
        "0111.44.",
    });
    const std::vector<CellList> groups = findGroups(b);
    ASSERT_EQ(groups.size(), 3u);  // the lone 0 and the pair of 4s are no groups
    EXPECT_EQ(marks(b, groups[0], 3),
              (std::vector<std::string>{"xx......", "x.......", "........"}));
    EXPECT_EQ(groups[1].size(), 4u);  // the 3s
    EXPECT_EQ(marks(b, groups[2], 3),
              (std::vector<std::string>{"........", ".x......", ".xxx...."}));  // an L
}

TEST(Landing, LShapeOfThreeErasesAndTwoAloneStay) {
    struct Case {
        std::vector<std::string> lines;
        Cell landed;
        size_t erased;
    };
    const std::vector<Case> cases{
        {{"1.......", "11......"}, {9, 0}, 3},  // L: above one, beside another
        {{".1......", "11......"}, {9, 1}, 3}, {{"1.......", "12......"}, {9, 0}, 0},  // two alone
        {{"11......", "22......"}, {9, 1}, 0}, {{"111.....", "22......"}, {9, 2}, 3},
    };
    for (const Case& c : cases) {
        Board b = board(c.lines);
        EXPECT_EQ(getLandingErase(b, c.landed, 3).erase.size(), c.erased)
            << c.lines[0] << "/" << c.lines[1];
    }
}

TEST(Landing, GroupWithSleepersErasesTheAwakeAndWakesTheRest) {
    Board b = board({"1bb11..."});
    const BombEffect effect = getLandingErase(b, Cell{10, 4}, 3);
    ASSERT_EQ(effect.erase.size(), 5u);
    const EraseSplit split = splitSleeping(b, effect.erase);
    EXPECT_EQ(split.erased.size(), 3u);
    EXPECT_EQ(split.woken, (CellList{{10, 2}, {10, 1}}));
}

TEST(Landing, LandedSpecialTriggersItselfInsteadOfGrouping) {
    // Three bombs in a row: the landed one at (10,2) erases its own area, which does not reach
    // (10,0); a group would have taken it.
    Board b = board({"BBB....."});
    const BombEffect effect = getLandingErase(b, Cell{10, 2}, 3);
    EXPECT_EQ(marks(b, effect.erase, 1), (std::vector<std::string>{".xx....."}));
}

TEST(Landing, ShotOnASpecialTriggersItEvenWithoutAGroup) {
    Board b = board({"2.......", "V.......", "1......."});
    const BombEffect effect = getLandingErase(b, Cell{8, 0}, 3);
    EXPECT_EQ(marks(b, effect.erase, 3),
              (std::vector<std::string>{"x.......", "x.......", "x......."}));
}

TEST(Landing, TypeEraserBelowTakesTheLandedType) {
    Board b = board({
        "2.......",
        "S.1.....",
        "1.2.1.2.",
    });
    const BombEffect effect = getLandingErase(b, Cell{8, 0}, 3);
    EXPECT_EQ(marks(b, effect.erase, 3),
              (std::vector<std::string>{"x.......", "x.......", "..x...x."}));
}

TEST(Landing, PieceInAGroupAndOnATypeEraserIsErasedOnce) {
    Board b = board({
        "22......",
        "S2......",
        "2.......",
    });
    // The landed 2 at (8,0) completes a group of three and triggers the S below it, whose type
    // is that of the landed piece: every 2 goes, each once, then the S.
    const BombEffect effect = getLandingErase(b, Cell{8, 0}, 3);
    EXPECT_FALSE(fixtures::hasDuplicates(effect.erase));
    EXPECT_EQ(effect.erase.size(), 5u);
    EXPECT_EQ(marks(b, effect.erase, 3),
              (std::vector<std::string>{"xx......", "xx......", "x......."}));
}

TEST(Chain, OnlyGroupsTouchingAPieceThatStayedAreErased) {
    // After settling: the 1s at (9,0),(9,1) fell onto the 1 at (10,0) that stayed; the 2s all
    // fell together.
    const Board b = board({
        "222.....",
        "11......",
        "13......",
    });
    const CellList moved{{8, 0}, {8, 1}, {8, 2}, {9, 0}, {9, 1}};
    CellMask unsettled;
    unsettled.set(10, 0);
    unsettled.set(10, 1);
    const CellList chain = findChainErase(b, moved, unsettled);
    EXPECT_EQ(marks(b, chain, 3), (std::vector<std::string>{"........", "xx......", "x......."}));
}

TEST(Chain, SpecialsOfOneTypeFormAPlainGroup) {
    const Board b = board({"BBB....."});
    CellMask unsettled;
    unsettled.set(10, 0);
    const CellList chain = findChainErase(b, CellList{{10, 2}}, unsettled);
    EXPECT_EQ(chain.size(), 3u);
}

TEST(Chain, SeveralMovedPiecesOfOneGroupListItOnce) {
    const Board b = board({"1111...."});
    CellMask unsettled;
    unsettled.set(10, 3);
    const CellList chain = findChainErase(b, CellList{{10, 0}, {10, 1}, {10, 2}}, unsettled);
    EXPECT_EQ(chain.size(), 4u);
    EXPECT_FALSE(fixtures::hasDuplicates(chain));
    EXPECT_TRUE(findChainErase(b, CellList{{10, 0}}, CellMask{}).empty());
}

}  // namespace
