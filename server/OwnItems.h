// The owned-items record the game keeps under its items game key: "gameId_type_extra_count,"
// for each kind. The server takes only what the game can hold: special piece types -10..-2 and
// counts 0..999.
#pragma once

#include <string>

namespace OwnItems {

// The game key the game stores its owned items under.
inline constexpr int GAME_KEY = 1;
inline constexpr int MIN_TYPE = -10;
inline constexpr int MAX_TYPE = -2;
inline constexpr int MAX_COUNT = 999;

// True when `data` is a well-formed items record within those bounds; otherwise false with the
// reason in `why` (the piece's place and what is wrong with it).
bool check(const std::string& data, std::string& why);

}  // namespace OwnItems
