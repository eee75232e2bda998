// The game's reports to the OS game service (stage clears, all stages cleared, stars collected)
// and the reading of the player's entry in a ranking reply.
#pragma once

#include <string>
#include <utility>

namespace engine {
class Json;
}

namespace GameHelpers {

// The stage-clear achievements of mode `gameIndex` (0-2) for cleared stage `stageIndex`.
void reportAchivementItemWithGameIndexClearedStageIndex(int gameIndex, int stageIndex);
// The same for mode 0.
void reportAchivementItemWithClearedStageIndex(int stageIndex);
// Adds one to the count under `key` and reports the all-stages achievement for that count out of
// `totalStages`.
void reportAchivementItemAllGamesClear(const std::string& key, int totalStages);
// Adds `stars` to the total under `key`, reports the star achievements and returns the total.
int reportAchivementItemTotalStars(const std::string& key, int stars);

// Progress in percent of `value` towards `threshold`, capped at 100 (0 for a threshold below 1).
double achievementPercent(int value, int threshold);

// The player's (rank, score) in a ranking reply: "myBest" -> "ranks" -> "ranking" and "score";
// (-1, 0) when the reply has no such entry.
std::pair<int, int> parseRegistRankingMyRank(const engine::Json* root);

}  // namespace GameHelpers
