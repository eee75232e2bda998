// The bot's evaluation of shots over plain boards.
#include "tools/sim/Bot.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "Classes/puzzle/rules/EraseList.h"
#include "Classes/puzzle/rules/Landing.h"
#include "Classes/puzzle/rules/PieceGroups.h"
#include "Classes/puzzle/rules/ScoreRules.h"
#include "Classes/puzzle/rules/Settling.h"
#include "engine/base/Random.h"

using DropPiece::Rules::Board;
using DropPiece::Rules::Cell;
using DropPiece::Rules::CellList;
using DropPiece::Rules::CellMask;

namespace {

// Picks a column, and whether to swap pieces first, by playing shots on copies of the board and
// scoring the outcome. forecastShot applies the landing, erases and chains, shotValue turns that
// into a gain, and positionValue rates the board left behind. The greedy bot takes the best sum;
// the look-ahead bot also plays the other piece after its best few candidates. Losing now ranks
// below being lost on the next shot, and both far below ordinary scores. Trials change their board
// in place, so each one starts from a fresh copy.
constexpr double FATAL = -1e9;
// A board the next shot cannot save is nearly as bad as losing now.
constexpr double DOOMED = -1e8;
// Swapping costs the swap animation's time: take it only when it buys something.
constexpr double SWAP_COST = 1.0;
// One plain erase of three is worth 100, whatever the stage's score unit.
constexpr double POINTS_SCALE = 100.0;
constexpr double ERASED_PIECE_VALUE = 10.0;
constexpr double PAIR_VALUE = 12.0;
constexpr double HEIGHT_COST = 1.5;
// Shots looked at further by the look-ahead bot (the best by their own worth).
constexpr size_t LOOKAHEAD_CANDIDATES = 6;

// Colour changes pick a random type with nextRandom: a forecast must not move the game's sequence.
class Rand48Guard {
  public:
    Rand48Guard() : mSaved(engine::getRandomState()) {}
    ~Rand48Guard() { engine::setRandomState(mSaved); }
    Rand48Guard(const Rand48Guard&) = delete;
    Rand48Guard& operator=(const Rand48Guard&) = delete;

  private:
    engine::RandomState mSaved;
};

CellMask occupiedMask(const Board& board) {
    CellMask mask;
    for (int row = 0; row < board.rows(); ++row) {
        for (int col = 0; col < board.columns(); ++col)
            mask.setIf(row, col, board.isOccupied(row, col));
    }
    return mask;
}

// Erases `cells` as the rules do: sleeping members wake, the others vanish and score.
void eraseCells(Board& board, const CellList& cells, bool chain, int numType,
                const DropPiece::GameConst::GameStage& stage, Bot::ShotForecast& out) {
    (void)numType;
    const DropPiece::Rules::EraseSplit split = DropPiece::Rules::splitSleeping(board, cells);
    for (const Cell& cell : split.woken) board.set(cell.row, cell.col, board.at(cell).type, 0);
    // Taken before the clearing, so the all-clear bonus can compare the counts on both sides of
    // the erase; woken pieces are in both.
    const int before = board.pieceCount();
    for (const Cell& cell : split.erased) board.clear(cell);
    const int n = static_cast<int>(split.erased.size());
    out.erased += n;
    out.points += DropPiece::Rules::calcEraseScore(stage, n, chain) +
                  DropPiece::Rules::calcAllClearBonus(stage, before, board.pieceCount());
}

}  // namespace

Bot::Bot(Strength strength, const DropPiece::GameConst::GameStage& stage, uint64_t seed)
    : mStrength(strength), mStage(stage), mRandom(seed) {}

std::optional<Bot::Strength> Bot::strengthOfName(const std::string& name) {
    if (name == "random" || name == "0") return Strength::RANDOM;
    if (name == "greedy" || name == "1") return Strength::GREEDY;
    if (name == "lookahead" || name == "2") return Strength::LOOKAHEAD;
    return std::nullopt;
}

const char* Bot::strengthName(Strength strength) {
    switch (strength) {
        case Strength::RANDOM:
            return "random";
        case Strength::GREEDY:
            return "greedy";
        case Strength::LOOKAHEAD:
            return "lookahead";
    }
    return "greedy";
}

// Leaves `board` as it stands once the shot has played out, ready for positionValue. A fatal shot
// returns before the piece is placed, so the board is unchanged. `chains` counts the erases set
// off by falling pieces, not the first one.
Bot::ShotForecast Bot::forecastShot(Board& board, int type, int col, int numType,
                                    const DropPiece::GameConst::GameStage& stage) {
    ShotForecast out;
    const int row = DropPiece::Rules::getLandingRow(board, col);
    if (row <= 0) {
        out.fatal = true;
        return out;
    }
    Rand48Guard keepTheGamesSequence;
    board.set(row, col, type, 0);
    CellList cells = DropPiece::Rules::getLandingErase(board, Cell{row, col}, numType).erase;
    if (cells.empty()) return out;
    eraseCells(board, cells, false, numType, stage, out);
    // Holds the cells occupied after the erase. Each fall takes out the cell it started from
    // before findChainErase sees the mask, and the mask is built anew after each chain because the
    // erase changed the board.
    CellMask unsettled = occupiedMask(board);
    CellList moved;
    for (;;) {
        const std::vector<DropPiece::Rules::Fall> falls = DropPiece::Rules::settleBoard(board);
        if (falls.empty()) break;
        moved.clear();
        for (const auto& fall : falls) unsettled.reset(fall.from);
        for (const auto& fall : falls) moved.push_back(fall.to);
        cells = DropPiece::Rules::findChainErase(board, moved, unsettled);
        if (cells.empty()) break;
        ++out.chains;
        eraseCells(board, cells, true, numType, stage, out);
        unsettled = occupiedMask(board);
    }
    return out;
}

// Higher is better. Row 0 is the top, so a column's height is the row count minus its first filled
// row. Heights are squared, so a level pile costs less: with 6 columns, two of height 4 cost 1.5 *
// 32 / 6 = 8, and one of height 8 costs 16.
double Bot::positionValue(const Board& board) const {
    int top = board.rows();
    double heights = 0;
    int pairs = 0;
    for (int col = 0; col < board.columns(); ++col) {
        int columnTop = board.rows();
        for (int row = 0; row < board.rows(); ++row) {
            const int type = board.getPieceType(row, col);
            if (type == DropPiece::Rules::PIECE_TYPE_NONE) continue;
            if (columnTop == board.rows()) columnTop = row;
            if (type < 0) continue;
            // Looking only right and down counts each pair once; three alike in a row make two
            // pairs, worth 24.
            pairs += board.getPieceType(row, col + 1) == type;
            pairs += board.getPieceType(row + 1, col) == type;
        }
        const int height = board.rows() - columnTop;
        heights += static_cast<double>(height) * height;
        if (columnTop < top) top = columnTop;
    }
    // Free rows above the pile: a row rising with a piece in row 1 ends the game.
    const int freeLines = top - 1;
    double danger = 0;
    if (freeLines <= 1) {
        danger = 5000;
    } else if (freeLines == 2) {
        danger = 1500;
    } else if (freeLines == 3) {
        danger = 400;
    } else if (freeLines == 4) {
        danger = 100;
    }
    return PAIR_VALUE * pairs - HEIGHT_COST * heights / board.columns() - danger;
}

// Reads mViewNumType, so decideBest must have stored the view's value first. Dividing by the score
// unit puts stages with different units on one scale, and the max avoids a division by zero. The
// worth of the resulting board is left for the caller to add.
double Bot::shotValue(Board& board, int type, int col) const {
    const ShotForecast shot = forecastShot(board, type, col, mViewNumType, mStage);
    if (shot.fatal) return FATAL;
    return POINTS_SCALE * shot.points / std::max(1, mStage.scoreUnit) +
           ERASED_PIECE_VALUE * shot.erased;
}

// Starts from DOOMED plus the board's worth, so when every column is fatal the result still lies
// above FATAL and the better of two doomed boards still ranks higher.
double Bot::bestFollowUp(const Board& board, int type) const {
    double best = DOOMED + positionValue(board);
    for (int col = 0; col < board.columns(); ++col) {
        Board next = board;
        const double gain = shotValue(next, type, col);
        if (gain <= FATAL) continue;
        best = std::max(best, gain + positionValue(next));
    }
    return best;
}

// Runs decideBest first, then with probability mMistakeRate puts another column in its place. At a
// rate of 0 no extra random number is drawn. The swap choice is kept, so the slip is tested with
// the piece that will be shot.
Bot::Decision Bot::decide(const View& view) {
    Decision decision = decideBest(view);
    if (mMistakeRate <= 0) return decision;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    if (chance(mRandom) >= mMistakeRate) return decision;
    // The slip: another column that does not end the game at once, when there is one.
    const int type = decision.swap ? view.nextType : view.shootType;
    std::vector<int> others;
    for (int col = 0; col < view.board.columns(); ++col) {
        if (col == decision.col) continue;
        Board board = view.board;
        if (!forecastShot(board, type, col, view.numType, mStage).fatal) others.push_back(col);
    }
    if (others.empty()) return decision;
    std::uniform_int_distribution<size_t> pick(0, others.size() - 1);
    decision.col = others[pick(mRandom)];
    return decision;
}

// Tries each column with the current piece and, when the waiting piece differs, with that one too:
// 7 columns give up to 14 candidates. The random bot returns before that, so it never swaps and
// may pick a fatal column.
Bot::Decision Bot::decideBest(const View& view) {
    const int columns = view.board.columns();
    mViewNumType = view.numType;
    if (mStrength == Strength::RANDOM) {
        std::uniform_int_distribution<int> pick(0, columns - 1);
        return Decision{pick(mRandom), false, 0};
    }
    const bool canSwap =
        view.nextType != DropPiece::Rules::PIECE_TYPE_NONE && view.nextType != view.shootType;
    std::vector<Decision> candidates;
    candidates.reserve(2 * static_cast<size_t>(columns));
    Board board = view.board;
    for (int swap = 0; swap <= (canSwap ? 1 : 0); ++swap) {
        const int type = swap ? view.nextType : view.shootType;
        for (int col = 0; col < columns; ++col) {
            board = view.board;
            Decision d{col, swap != 0, shotValue(board, type, col)};
            // Only a survivable shot gets the board's worth added. A fatal one stays at FATAL, or
            // just below it with the swap cost, which the look-ahead loop relies on to stop.
            if (d.value > FATAL) d.value += positionValue(board);
            if (swap) d.value -= SWAP_COST;
            candidates.push_back(d);
        }
    }
    // Earlier candidates win ties: the left column, and not swapping.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Decision& a, const Decision& b) { return a.value > b.value; });
    if (mStrength == Strength::GREEDY || view.nextType == DropPiece::Rules::PIECE_TYPE_NONE) {
        return candidates.front();
    }
    // Looking ahead: the best few shots by their own worth, each with the best follow-up of the
    // other piece (the waiting piece, or the shooter's after a swap).
    Decision best = candidates.front();
    // Any survivable candidate beats this. If even the first is fatal, the loop ends at once and
    // that first candidate is returned as the move.
    best.value = -std::numeric_limits<double>::infinity();
    const size_t considered = std::min(candidates.size(), LOOKAHEAD_CANDIDATES);
    for (size_t i = 0; i < considered; ++i) {
        const Decision& c = candidates[i];
        if (c.value <= FATAL) break;
        const int type = c.swap ? view.nextType : view.shootType;
        const int other = c.swap ? view.shootType : view.nextType;
        board = view.board;
        // Played again because the candidate kept only its value, not its board. The worth of the
        // board in between is left out, as bestFollowUp adds that of the board after the second
        // piece.
        double value = shotValue(board, type, c.col);
        value += bestFollowUp(board, other);
        if (c.swap) value -= SWAP_COST;
        if (value > best.value) best = Decision{c.col, c.swap, value};
    }
    return best;
}
