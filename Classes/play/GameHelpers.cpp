// Reports to the OS game service go through the host bridge, which unlocks an achievement only
// once its progress reaches 100 %.
#include "Classes/play/GameHelpers.h"

#include "Classes/account/MyHttpHelpers.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/MyUserDefault.h"
#include "bridge/MyOSService.h"
#include "engine/io/Json.h"

namespace GameHelpers {

// Turns counts into percentages for the achievement reports and keeps the running counts behind
// two of them in MyUserDefault. The stage and star reports walk a list of thresholds and send one
// progress value for each, skipping those at zero; the all-stages report has a single target. The
// counting functions add on every call, so each event must be passed in once.
double achievementPercent(int value, int threshold) {
    if (threshold < 1) return 0;
    // The cast keeps the fraction: 3 of 60 gives 5 percent, where integer division would give 0.
    const double percent = static_cast<double>(value) / threshold * 100.0;
    return percent > 100.0 ? 100.0 : percent;
}

void reportAchivementItemWithGameIndexClearedStageIndex(int gameIndex, int stageIndex) {
    if (gameIndex < 0 || stageIndex < 0) return;
    const auto lists = Constant::CLEAR_STAGE_ACHIVEMENTS();
    // The mode indexes the list directly, so a mode without an entry has to stop here.
    if (gameIndex >= static_cast<int>(lists.size())) return;
    for (const auto& [threshold, id] : lists[gameIndex]) {
        // The index is zero-based, so stage index 4 counts as five stages: 50 percent of a
        // threshold of 10, and 100 for a threshold of 5 or less.
        const double percent = achievementPercent(stageIndex + 1, threshold);
        if (percent <= 0) continue;
        MyOSService::reportOSAchievementItem(id, percent);
    }
}

void reportAchivementItemWithClearedStageIndex(int stageIndex) {
    reportAchivementItemWithGameIndexClearedStageIndex(0, stageIndex);
}

void reportAchivementItemAllGamesClear(const std::string& key, int totalStages) {
    MyUserDefault* store = MyUserDefault::getInstance();
    // Nothing here detects a repeat of the same stage; GameRecords::resultStep calls this only
    // when the stage was not cleared before.
    const int count = store->getIntegerForKey(key) + 1;
    store->setIntegerForKey(key, count);
    MyOSService::reportOSAchievementItem(Constant::ALL_COMPLETE_ACHIVEMENT_ID(),
                                         achievementPercent(count, totalStages));
}

int reportAchivementItemTotalStars(const std::string& key, int stars) {
    MyUserDefault* store = MyUserDefault::getInstance();
    const int total = store->getIntegerForKey(key) + stars;
    store->setIntegerForKey(key, total);
    for (const auto& [threshold, id] : Constant::TOTAL_STARS_ACHIVEMENTS()) {
        const double percent = achievementPercent(total, threshold);
        if (percent <= 0) continue;
        MyOSService::reportOSAchievementItem(id, percent);
    }
    return total;
}

std::pair<int, int> parseRegistRankingMyRank(const engine::Json* root) {
    const engine::Json* myBest = root != nullptr ? root->getItem("myBest") : nullptr;
    const engine::Json* ranks = myBest != nullptr ? myBest->getItem("ranks") : nullptr;
    // A null root, a missing "myBest" and a missing "ranks" all end here, with -1 standing for no
    // rank.
    if (ranks == nullptr) return {-1, 0};
    return {MyHelpers::Json_getInt(ranks, "ranking", -1),
            MyHelpers::Json_getInt(ranks, "score", 0)};
}

}  // namespace GameHelpers
