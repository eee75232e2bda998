// Awards of an erase.
#include "Classes/puzzle/rules/EraseAwards.h"
#include "engine/base/Random.h"

#include <cstdlib>

namespace DropPiece::Rules {

// Turns one erase into rewards. awardErase adds the erase to the caller's counters, then checks
// each award against its threshold and resets the counter that reached it. In the size table the
// first entry that fits wins, so larger sizes must come first: with {10, -6} before {6, -3}, 12
// pieces give -6.
std::vector<int> getEraseSizeBombs(const GameConst::GameStage& stage, int erased,
                                   bool heldSpecial) {
    if (heldSpecial) return {};
    for (const std::vector<int>& entry : stage.eraseSizeBombs) {
        if (!entry.empty() && entry[0] <= erased) {
            return std::vector<int>(entry.begin() + 1, entry.end());
        }
    }
    return {};
}

EraseAwards awardErase(const GameConst::GameStage& stage, AwardCounters& counters, int erased,
                       bool heldSpecial, int points) {
    EraseAwards awards;
    // An erase that held a special piece loses only the size award; it still counts for the gauge
    // and the points.
    counters.feverEraseCount += erased;
    awards.nextShootTypes = getEraseSizeBombs(stage, erased, heldSpecial);
    counters.pointBomb += points;

    if (stage.bombGaugeCount > 0 && counters.feverEraseCount >= stage.bombGaugeCount &&
        !stage.bombGaugeTypes.empty()) {
        // With a gauge of 45, a count of 43 plus 4 erased gives 47 and restarts at 0, not 2.
        counters.feverEraseCount = 0;
        awards.gaugeBombType = stage.bombGaugeTypes[static_cast<size_t>(engine::nextRandom()) %
                                                    stage.bombGaugeTypes.size()];
    }
    if (stage.pointBombScore > 0 && !stage.pointBombTypes.empty() &&
        counters.pointBomb >= stage.pointBombScore) {
        counters.pointBomb = 0;
        awards.nextShootTypes.insert(awards.nextShootTypes.end(), stage.pointBombTypes.begin(),
                                     stage.pointBombTypes.end());
    }
    // The chain counter is only read and reset here; the caller must count the shots.
    if (stage.continueEraseBombCount > 0 && !stage.continueEraseBombTypes.empty() &&
        counters.continueEraseCount >= stage.continueEraseBombCount) {
        counters.continueEraseCount = 0;
        awards.nextShootTypes.insert(awards.nextShootTypes.end(),
                                     stage.continueEraseBombTypes.begin(),
                                     stage.continueEraseBombTypes.end());
    }
    return awards;
}

}  // namespace DropPiece::Rules
