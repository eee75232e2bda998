// The cross-promotion ad-spot ids: settings of the ad service (no built-in values).
#include "Classes/shell/Constant.h"
#include "Classes/shell/GameSettings.h"

namespace Constant {

// Each call looks its key up in GameSettings again and keeps nothing, so a caller gets whatever
// the settings hold at that moment. Choosing between the ja and ww variant of a place is left to
// the caller.
std::string AST_ID_TOP_JA() { return GameSettings::get("ad.spot.top.ja", ""); }
std::string AST_ID_TOP_WW() { return GameSettings::get("ad.spot.top.ww", ""); }
std::string AST_ID_PLAY_JA() { return GameSettings::get("ad.spot.play.ja", ""); }
std::string AST_ID_PLAY_WW() { return GameSettings::get("ad.spot.play.ww", ""); }
std::string AST_ID_PAUSE_JA() { return GameSettings::get("ad.spot.pause.ja", ""); }
std::string AST_ID_PAUSE_WW() { return GameSettings::get("ad.spot.pause.ww", ""); }
std::string AST_ID_RESULT_JA() { return GameSettings::get("ad.spot.result.ja", ""); }
std::string AST_ID_RESULT_WW() { return GameSettings::get("ad.spot.result.ww", ""); }

}  // namespace Constant
