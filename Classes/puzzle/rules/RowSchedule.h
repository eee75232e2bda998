// The schedules of rising rows: counting added rows (piece types, special pieces, row interval),
// the sleeping pieces of a new row, and when a timed, refill or shot-driven row is due.
#pragma once

#include <vector>

#include "Classes/puzzle/rules/GameStage.h"
#include "Classes/puzzle/rules/PieceTypes.h"

namespace DropPiece::Rules {

// The counters the schedules advance; the rules keep them for the whole game.
struct RowProgress {
    int addRows = 0;        // rows added so far, the starting rows included
    int boardRowIndex = 0;  // next row of the starting board
    int numType = 0;        // ordinary types now in use
    int nextPlayAreaBombsIndex = 0;
    int nextIcesIndex = 0;               // shared by icesByRows and icesByScore
    std::vector<int> nextPlayAreaBombs;  // special types the next new rows receive
};

// Counts one added row and applies the schedules: the type count of the last numTypeSchedule
// entry reached, at most one playAreaBombs entry, and the addRowSecSchedule (written to
// `stage.addRowSec`, the engine's copy). True when numType changed (empty the type bag then).
bool addRowsPP(GameConst::GameStage& stage, RowProgress& progress);

// The special type of the next new row (taken from the queue), or PIECE_TYPE_NONE.
int takeRowSpecial(RowProgress& progress);

// How many pieces of the next new row sleep: the next icesByRows entry once its row count is
// reached, then (overriding) the next icesByScore entry once its score is reached.
int takeSleepingCount(const GameConst::GameStage& stage, RowProgress& progress, int scorePoint);

// The columns of a new row (its types, by column) that fall asleep: from `startCol` rightwards,
// wrapping, each column once, special pieces passed over, until `count` sleep.
std::vector<int> getSleepingColumns(const std::vector<int>& rowTypes, int count, int startCol);

// The clocks and flags that decide a timed or refill row.
struct RowTiming {
    double now = 0;
    double lastAddTime = 0;
    float addTimeMinusSec = 0;
    int piecesInPlay = 0;
    bool isBusy = false;      // an erase or settling runs
    bool isShooting = false;  // a shot is in flight
};

// A row is due by the timer (addRowSec - addTimeMinusSec elapsed) or as a refill (fewer than
// refillPieces in play and refillDelaySec elapsed); never while busy or shooting.
bool isRowDue(const GameConst::GameStage& stage, const RowTiming& timing);

// The speed-up takes another second off the row interval (stages without a time limit).
bool isSpeedUpDue(const GameConst::GameStage& stage, double now, double lastSpeedUpTime);

// Enough shots were made for a row (after settling).
bool isShotRowDue(const GameConst::GameStage& stage, int shootCountAddRow);

}  // namespace DropPiece::Rules
