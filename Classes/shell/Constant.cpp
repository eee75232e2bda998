// The constants that are settings of the build: the game server's base URLs and keys, its stage
// ranking boards, and the OS game service's leaderboard and achievement identifiers.
#include "Classes/shell/Constant.h"

#include <string>
#include <utility>
#include <vector>

#include "Classes/shell/GameSettings.h"

// Game server: base URLs and keys. The desktop build points both base URLs at the local
// reference server.
namespace Constant {
namespace WAPI {
std::string BASE_URL() {
    return GameSettings::get("wapi.baseUrl", "http://127.0.0.1:8380");
}
std::string ACCESS_KEY() {
    return GameSettings::get("wapi.accessKey", "Qm2rTz8wLp5sVx1N");
}
std::string ID_SALT() {
    return GameSettings::get("user.idSalt", "p7k2m9x4q");
}
}  // namespace WAPI

namespace RANKING {
std::string BASE_URL() {
    return GameSettings::get("ranking.baseUrl", "http://127.0.0.1:8380");
}
std::string ACCESS_KEY() {
    return GameSettings::get("ranking.accessKey", "a3c5d1e0b9f27d6c");
}
}  // namespace RANKING
}  // namespace Constant

// Board numbers of the game server's stage rankings, and the OS game service's leaderboard and
// achievement identifiers, which are settings of the deployment. The built-in identifiers are
// placeholders of the service's 18-character form; a release build sets the real ones.
namespace Constant {

namespace RANKING {
int getLeaderBoardId(int gameId, int gameIndex, int stageIndex) {
    // An index past the mode's five stages would land on another mode's boards.
    if (gameId != GAME_ID_DROPPIECE || stageIndex < 0 || stageIndex > 4) return -1;
    switch (gameIndex) {
        case 0:
            return 311 + stageIndex;
        case 1:
            return 316 + stageIndex;
        case 2:
            return 321 + stageIndex;
        default:
            return -1;
    }
}
}  // namespace RANKING

std::string OS_LEADERBOARD_ID_TIMEATTACK() {
    return GameSettings::get("os.leaderboard.timeattack", "DPLBTIMEATTACK0000");
}
std::string OS_LEADERBOARD_ID_LEVEL() {
    return GameSettings::get("os.leaderboard.level", "DPLBLEVEL000000000");
}
std::string OS_LEADERBOARD_ID_RELAX() {
    return GameSettings::get("os.leaderboard.relax", "DPLBRELAX000000000");
}
std::string OS_LEADERBOARD_ID_STARS() {
    return GameSettings::get("os.leaderboard.stars", "DPLBSTARS000000000");
}

std::vector<std::vector<OSAchievement>> CLEAR_STAGE_ACHIVEMENTS() {
    struct Default {
        const char* setting;
        int threshold;
        const char* id;
    };
    static constexpr Default DEFAULTS[3][2] = {
        {{"os.achievement.clear.0.1", 1, "DPACCLEAR0T1000000"},
         {"os.achievement.clear.0.5", 5, "DPACCLEAR0T5000000"}},
        {{"os.achievement.clear.1.1", 1, "DPACCLEAR1T1000000"},
         {"os.achievement.clear.1.5", 5, "DPACCLEAR1T5000000"}},
        {{"os.achievement.clear.2.1", 1, "DPACCLEAR2T1000000"},
         {"os.achievement.clear.2.5", 5, "DPACCLEAR2T5000000"}},
    };
    std::vector<std::vector<OSAchievement>> lists;
    for (const auto& mode : DEFAULTS) {
        std::vector<OSAchievement> list;
        for (const Default& d : mode) {
            list.emplace_back(d.threshold, GameSettings::get(d.setting, d.id));
        }
        lists.push_back(std::move(list));
    }
    return lists;
}

std::string ALL_COMPLETE_ACHIVEMENT_ID() {
    return GameSettings::get("os.achievement.allComplete", "DPACALLCOMPLETE000");
}

std::vector<OSAchievement> TOTAL_STARS_ACHIVEMENTS() {
    return {
        {100, GameSettings::get("os.achievement.stars.100", "DPACSTARS100000000")},
        {500, GameSettings::get("os.achievement.stars.500", "DPACSTARS500000000")},
        {1000, GameSettings::get("os.achievement.stars.1000", "DPACSTARS100000001")},
    };
}

bool isEnableOSRanking(int gameId) {
    return gameId == GAME_ID_DROPPIECE;
}

std::string getStageOSLeaderboardId(int gameIndex) {
    switch (gameIndex) {
        case 0:
            return OS_LEADERBOARD_ID_TIMEATTACK();
        case 1:
            return OS_LEADERBOARD_ID_LEVEL();
        case 2:
            return OS_LEADERBOARD_ID_RELAX();
        default:
            return "";
    }
}

// Ad spots of the cross-promotion ads: settings of the ad service, no built-in values.
std::string AST_ID_TOP_JA() {
    return GameSettings::get("ad.spot.top.ja", "");
}
std::string AST_ID_TOP_WW() {
    return GameSettings::get("ad.spot.top.ww", "");
}
std::string AST_ID_PLAY_JA() {
    return GameSettings::get("ad.spot.play.ja", "");
}
std::string AST_ID_PLAY_WW() {
    return GameSettings::get("ad.spot.play.ww", "");
}
std::string AST_ID_PAUSE_JA() {
    return GameSettings::get("ad.spot.pause.ja", "");
}
std::string AST_ID_PAUSE_WW() {
    return GameSettings::get("ad.spot.pause.ww", "");
}
std::string AST_ID_RESULT_JA() {
    return GameSettings::get("ad.spot.result.ja", "");
}
std::string AST_ID_RESULT_WW() {
    return GameSettings::get("ad.spot.result.ww", "");
}

}  // namespace Constant
