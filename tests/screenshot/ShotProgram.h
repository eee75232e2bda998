// Shared by the screenshot tests' own drawing programs (account_popup_shot, item_popup_shot):
// their command line, the game's window and application run in virtual time up to the one
// screenshot, the title backdrop the popups are drawn over, and the player they are drawn for.
//
//   <program> --shot NAME --lang ja|en --size WxH --out PNG
#pragma once

#include <functional>
#include <string>

namespace engine {
class Scene;
}  // namespace engine

namespace shotprogram {

struct Args {
    std::string shot;
    std::string lang = "en";
    std::string size = "640x1136";
    std::string out = "shot.png";
};

// `--shot`, `--lang`, `--size` and `--out` from the command line; the shot is `defaultShot`
// unless given, the others as `Args` has them.
Args readArgs(int argc, char** argv, const std::string& defaultShot);

// The title screen's backdrop ("bg_top" of the common sheet) in a new scene.
engine::Scene* titleBackdrop();

// The player the pictures are drawn for: `life` lives on a server clock at 2026-12-24 18:00:00,
// a recovery period of 15 minutes two minutes and five seconds from its end.
void setUpPlayer(int life);

// Opens the game's window at `args.size` (resources from $DP_RESOURCE_DIR), runs the application
// in virtual time with the scene `firstScene` makes as its launch scene, and writes the screenshot
// `after` seconds in to `args.out`. The exit status for `main`; `program` names the program in
// its messages.
int run(const char* program, const Args& args, float after,
        const std::function<engine::Scene*()>& firstScene);

}  // namespace shotprogram
