// The game's configuration constants: game ids, sound names, server paths and keys, leaderboard
// ids, fonts. Values that differ per build are read through GameSettings.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Constant {

inline constexpr int GAME_ID_DROPPIECE = 8;

// Each area of the game adds its own nested namespace below (sounds, server paths, rankings,
// fonts, ...), keeping one place to look for every fixed value.

// Sounds by name; Sound turns a name into its file under "android/sound/".
namespace BGM {
inline constexpr const char* TOP = "bgm_common";
inline constexpr const char* PLAY_NORMAL = "bgm_02";
}  // namespace BGM

namespace SE {
inline constexpr const char* OK_L = "se_bpop_1";  // confirming taps
inline constexpr const char* OK_S = "se_bpop_2";  // closing, cancelling, going back
inline constexpr const char* PLAY_START = "se_start";
inline constexpr const char* GAMEOVER = "se_clear";
}  // namespace SE

namespace SE_BUBBLE {
inline constexpr const char* SP_GET = "se_sp_get";
inline constexpr const char* DAILYBONUS = "se_dailybonus";
inline constexpr const char* STAR = "se_star";
inline constexpr const char* RESULT_CLEAR = "se_result_clear";
inline constexpr const char* BPOP_2 = "se_bpop_2";
inline constexpr const char* BEEP = "se_beep";  // a refused action
inline constexpr const char* LIFE = "se_life";  // a life flies to the play button
}  // namespace SE_BUBBLE

// System font names of the labels; the engine falls back to its own font when one is missing.
inline const std::string defaultFontName = "GillSans-Bold";
inline const std::string defaultFontNameJa = "HiraKakuProN-W3";
inline const std::string defaultFontNameJaLarge = "HiraKakuProN-W6";

// The store page the update prompt sends the player to.
inline constexpr const char* APPSTORE_URL = "market://details?id=jp.co.brivano.pebblerun";

// The game server's game-data service. Base URL and access key are settings (read through
// GameSettings, defined with the HTTP helpers in game_account); the id salt too, and it must never
// change between versions that share stored data. Keys are never logged.
namespace WAPI {
std::string BASE_URL();    // setting "wapi.baseUrl"
std::string ACCESS_KEY();  // setting "wapi.accessKey"
std::string ID_SALT();     // setting "user.idSalt"
inline constexpr const char* WAPI_REG_USER = "/rest/wapi/ranking/@regist_user/";
inline constexpr const char* WAPI_STORE_USER = "/wapi_gamedata/storeGameUserData/";
inline constexpr const char* WAPI_LOAD_USER = "/wapi_gamedata/getGameUserData/";
inline constexpr const char* WAPI_GET_TIME = "/wapi_gamedata/getServerTime/";
inline constexpr const char* WAPI_LOAD_APP_PARAMS =
    "/common_contents/pebblerun/app_data/pebblerun.json";
inline constexpr const char* APPLI_ID = "43";
inline constexpr const char* GAME_LIFE_KEY = "2";
inline constexpr const char* GAME_OWN_ITEMS_KEY = "1";
}  // namespace WAPI

// The game server's ranking service (same server, second base URL).
namespace RANKING {
std::string BASE_URL();    // setting "ranking.baseUrl"
std::string ACCESS_KEY();  // setting "ranking.accessKey"
// Language, user id, board number, number of leading entries.
inline constexpr const char* PATH_FORMAT = "/ranking/%s/%s/%d/%d/leader_board_f/";
inline constexpr int LEADING_ENTRIES = 5;
// The picture path of a player who has none of their own.
inline constexpr const char* DEFAULT_IMAGE_URL = "/common/img/common/user_default.png";
inline constexpr const char* USER_ID_KEY = "rankingUserId";
inline constexpr const char* AGREE_KEY = "rankingAgreement";
// The game server's leader board of a stage: 311-315, 316-320 and 321-325 for the stages of
// modes 0, 1 and 2 of game 8; -1 (no board) for anything else, the tutorial included.
int getLeaderBoardId(int gameId, int gameIndex, int stageIndex);
}  // namespace RANKING

// The OS game service: a leaderboard per mode (its total score) and one of the total stars,
// achievements for clearing stages, clearing every stage and collecting stars. Identifiers are
// settings of the deployment (defined with the game's reporting helpers in game_play).
inline constexpr const char* OS_RANKING_BUTTON_FILE = "icon_top_googlegameservice";
std::string OS_LEADERBOARD_ID_TIMEATTACK();  // setting "os.leaderboard.timeattack"
std::string OS_LEADERBOARD_ID_LEVEL();       // setting "os.leaderboard.level"
std::string OS_LEADERBOARD_ID_RELAX();       // setting "os.leaderboard.relax"
std::string OS_LEADERBOARD_ID_STARS();       // setting "os.leaderboard.stars"
// (threshold, achievement id): the achievement is earned when the value reaches the threshold.
using OSAchievement = std::pair<int, std::string>;
// One list per mode 0-2, thresholds 1 and 5 (cleared stage index + 1); settings
// "os.achievement.clear.<mode>.<threshold>".
std::vector<std::vector<OSAchievement>> CLEAR_STAGE_ACHIVEMENTS();
// Every stage of the three modes cleared; setting "os.achievement.allComplete".
std::string ALL_COMPLETE_ACHIVEMENT_ID();
// Thresholds 100, 500 and 1000 stars; settings "os.achievement.stars.<threshold>".
std::vector<OSAchievement> TOTAL_STARS_ACHIVEMENTS();
// True exactly for game 8: only it reports to the OS game service.
bool isEnableOSRanking(int gameId);
// The leaderboard of mode 0, 1 or 2; "" for any other mode.
std::string getStageOSLeaderboardId(int gameIndex);

// Ad-spot ids of the cross-promotion ads (20 lower-case letters and digits each), settings of
// the ad service, empty until set. Only the top screen's pair is used.
std::string AST_ID_TOP_JA();     // setting "ad.spot.top.ja"
std::string AST_ID_TOP_WW();     // setting "ad.spot.top.ww"
std::string AST_ID_PLAY_JA();    // setting "ad.spot.play.ja"
std::string AST_ID_PLAY_WW();    // setting "ad.spot.play.ww"
std::string AST_ID_PAUSE_JA();   // setting "ad.spot.pause.ja"
std::string AST_ID_PAUSE_WW();   // setting "ad.spot.pause.ww"
std::string AST_ID_RESULT_JA();  // setting "ad.spot.result.ja"
std::string AST_ID_RESULT_WW();  // setting "ad.spot.result.ww"

}  // namespace Constant
