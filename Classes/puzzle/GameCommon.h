// Texts shared by every screen that shows special pieces: their localised names and descriptions.
#pragma once

#include <array>
#include <string>
#include <utility>

namespace GameCommon::GameConst {

// The result screen asks for a store review after the clear of these stage numbers (stage
// index + 1; none in this game) and at these counts of cleared games.
inline constexpr std::array<int, 0> REVIEW_STAGES{};
inline constexpr std::array<int, 2> REVIEW_CLEAR_COUNTS{3, 20};

// (name, description) of a special piece type, looked up once per process; two empty strings
// for a type without an entry.
std::pair<std::string, std::string> getPieceInfo(int type);

}  // namespace GameCommon::GameConst
