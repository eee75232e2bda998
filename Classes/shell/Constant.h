// The game's configuration constants: game ids, sound names, server paths and keys, leaderboard
// ids, fonts. Values that differ per build are read through GameSettings.
#pragma once

#include <string>

namespace Constant {

inline constexpr int GAME_ID_DROPPIECE = 8;

// Each area of the game adds its own nested namespace below (sounds, server paths, rankings,
// fonts, ...), keeping one place to look for every fixed value.

}  // namespace Constant
