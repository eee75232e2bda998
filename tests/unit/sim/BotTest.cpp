// The bot's foresight of a shot and its choice of column and swap, over small boards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Classes/puzzle/rules/BoardText.h"
#include "Classes/puzzle/rules/GameStage.h"
#include "engine/base/Random.h"
#include "tools/sim/Bot.h"

namespace {

using DropPiece::Rules::Board;

Board boardOf(const std::vector<std::string>& bottom) {
    std::optional<Board> board = DropPiece::Rules::parseBoard(bottom);
    EXPECT_TRUE(board.has_value());
    return board.value_or(Board());
}

// Stage 101's units: 100 points a piece, chains as shots.
DropPiece::GameConst::GameStage stage101() {
    return DropPiece::GameConst::GameStage(101);
}

struct ForecastCase {
    const char* name;
    std::vector<std::string> bottom;
    int type;
    int col;
    bool fatal;
    int erased;
    int points;
    int chains;
    std::vector<std::string> after;  // bottom rows of the board afterwards
};

TEST(BotForecastTest, PlaysLandingEraseSleepAndChainsAsTheRules) {
    const ForecastCase cases[] = {
        {"no group", {"01.."}, 1, 2, false, 0, 0, 0, {"011."}},
        {"an L of three erases", {"0...", "01.."}, 0, 1, false, 3, 100, 0, {"....", ".1.."}},
        {"a sleeping member wakes and stays",
         {"a0..", "112."},
         0,
         2,
         false,
         2,
         100,
         0,
         {"0...", "112."}},
        // The 1 above column 0 falls onto the 1s once the 0s under it go: a chain of three, and
        // the well is empty (stage 101's all-clear bonus is 1000).
        {"settling completes a chain",
         {"1...", "0...", "011."},
         0,
         1,
         false,
         6,
         100 + 200 + 1000,
         1,
         {"........"}},
        {"a full column ends the game",
         {"0", "1", "0", "1", "0", "1", "0", "1", "0", "1"},
         0,
         0,
         true,
         0,
         0,
         0,
         {}},
        // Landing on row 8 of column 1, the bomb takes rows 7 to 10 of columns 0 to 2.
        {"a bomb landing clears its area",
         {"1010", "0101"},
         -6,
         1,
         false,
         7,
         500,
         0,
         {"...0", "...1"}},
    };
    for (const ForecastCase& c : cases) {
        SCOPED_TRACE(c.name);
        Board board = boardOf(c.bottom);
        const Bot::ShotForecast shot = Bot::forecastShot(board, c.type, c.col, 2, stage101());
        EXPECT_EQ(shot.fatal, c.fatal);
        EXPECT_EQ(shot.erased, c.erased);
        EXPECT_EQ(shot.points, c.points);
        EXPECT_EQ(shot.chains, c.chains);
        if (!c.after.empty()) {
            // An all-empty expectation means an empty well (with its all-clear bonus counted in
            // points above when the well held more than one piece).
            EXPECT_EQ(DropPiece::Rules::dumpBoard(board),
                      DropPiece::Rules::dumpBoard(boardOf(c.after)));
        }
    }
}

TEST(BotForecastTest, AColourChangeForecastLeavesTheGamesRandomSequenceAlone) {
    // A colour change on a special below picks a random ordinary type with nextRandom.
    Board board = boardOf({"C...", "B101"});
    engine::seedRandom(77);
    const long expected = (engine::seedRandom(77), engine::nextRandom());
    engine::seedRandom(77);
    Bot::forecastShot(board, -10, 0, 3, stage101());
    EXPECT_EQ(engine::nextRandom(), expected);
}

TEST(BotDecisionTest, TakesTheShotThatErasesAndSwapsOnlyWhenTheWaitingPieceDoes) {
    Bot bot(Bot::Strength::GREEDY, stage101(), 1);
    Bot::View view;
    view.numType = 4;
    view.board = boardOf({"20......", "20....11"});

    view.shootType = 1;
    view.nextType = 2;
    Bot::Decision d = bot.decide(view);
    EXPECT_EQ(d.col, 5) << "the 1 completes the pair at the right";
    EXPECT_FALSE(d.swap);

    view.shootType = 3;
    view.nextType = 2;
    d = bot.decide(view);
    EXPECT_TRUE(d.swap) << "only the waiting 2 erases something";
    EXPECT_EQ(d.col, 0);

    view.nextType = DropPiece::Rules::PIECE_TYPE_NONE;
    EXPECT_FALSE(bot.decide(view).swap) << "no waiting piece, no swap";
}

TEST(BotDecisionTest, ACasualPlayerSlipsIntoOtherColumnsButNeverAFatalOne) {
    Bot::View view;
    view.numType = 4;
    // Column 0 is full to row 1: a slip there would end the game.
    view.board = boardOf({"1.......", "2.......", "3.......", "1.......", "2.......", "3.......",
                          "1.......", "2.......", "3.......", "20....11"});
    view.shootType = 1;
    view.nextType = DropPiece::Rules::PIECE_TYPE_NONE;
    Bot steady(Bot::Strength::GREEDY, stage101(), 7);
    const int best = steady.decide(view).col;
    ASSERT_EQ(best, 5);

    Bot always(Bot::Strength::GREEDY, stage101(), 7);
    always.setMistakeRate(1.0);
    Bot sometimes(Bot::Strength::GREEDY, stage101(), 7);
    sometimes.setMistakeRate(0.25);
    int slips = 0;
    for (int i = 0; i < 200; ++i) {
        const int col = always.decide(view).col;
        EXPECT_NE(col, best);
        EXPECT_NE(col, 0) << "a slip never takes the fatal column";
        slips += sometimes.decide(view).col != best ? 1 : 0;
    }
    EXPECT_GT(slips, 25);
    EXPECT_LT(slips, 80);
}

TEST(BotDecisionTest, KeepsOutOfAColumnThatWouldEndTheGame) {
    // Column 0 is filled to row 1: shooting there loses, even though it would make a pair.
    std::vector<std::string> rows(10, "0.......");
    rows.back() = "0......1";
    for (Bot::Strength strength : {Bot::Strength::GREEDY, Bot::Strength::LOOKAHEAD}) {
        Bot bot(strength, stage101(), 1);
        Bot::View view{boardOf(rows), 0, 1, 2};
        EXPECT_NE(bot.decide(view).col, 0) << Bot::strengthName(strength);
    }
}

TEST(BotDecisionTest, TheRandomBotFollowsItsSeedAndStaysInTheWell) {
    Bot::View view{boardOf({"01010101"}), 0, 1, 2};
    Bot a(Bot::Strength::RANDOM, stage101(), 9), b(Bot::Strength::RANDOM, stage101(), 9);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        const int col = a.decide(view).col;
        EXPECT_EQ(col, b.decide(view).col);
        ASSERT_GE(col, 0);
        ASSERT_LT(col, 8);
        seen.insert(col);
    }
    EXPECT_EQ(seen.size(), 8u);
}

TEST(BotDecisionTest, StrengthNamesRoundTrip) {
    for (Bot::Strength s :
         {Bot::Strength::RANDOM, Bot::Strength::GREEDY, Bot::Strength::LOOKAHEAD}) {
        EXPECT_EQ(Bot::strengthOfName(Bot::strengthName(s)), s);
    }
    EXPECT_EQ(Bot::strengthOfName("2"), Bot::Strength::LOOKAHEAD);
    EXPECT_FALSE(Bot::strengthOfName("clever").has_value());
}

}  // namespace
