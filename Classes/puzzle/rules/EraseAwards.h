// The awards an erase earns: special pieces queued for the shooter (erase size, points, erasing
// shots in a row) and the bomb gauge that turns the shooter's piece into a bomb.
#pragma once

#include <vector>

#include "Classes/puzzle/rules/GameStage.h"
#include "Classes/puzzle/rules/PieceTypes.h"

namespace DropPiece::Rules {

// The counters the awards read and reset; the rules keep them between erases.
struct AwardCounters {
    int feverEraseCount = 0;     // pieces erased since the bomb gauge was last emptied
    int continueEraseCount = 0;  // shots in a row that erased something
    int pointBomb = 0;           // points since the last point award
};

struct EraseAwards {
    std::vector<int> nextShootTypes;      // to append to the shooter's queue, in this order
    int gaugeBombType = PIECE_TYPE_NONE;  // the shooter's piece becomes this type, or NONE
};

// The special types queued for an erase of `erased` pieces: those of the first eraseSizeBombs
// entry whose size <= erased; none when the erase held a special piece.
std::vector<int> getEraseSizeBombs(const GameConst::GameStage& stage, int erased, bool heldSpecial);

// Applies one erase to the counters: `erased` pieces vanished (sleepers not counted), `points`
// were scored for it (bonus included). Queues the erase-size, point and chain awards and fills
// the bomb gauge; a full gauge empties (the surplus is lost) and picks one of bombGaugeTypes at
// random (nextRandom).
EraseAwards awardErase(const GameConst::GameStage& stage, AwardCounters& counters, int erased,
                       bool heldSpecial, int points);

}  // namespace DropPiece::Rules
