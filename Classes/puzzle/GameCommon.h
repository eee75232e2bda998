// Texts shared by every screen that shows special pieces: their localised names and descriptions.
#pragma once

#include <string>
#include <utility>

namespace GameCommon::GameConst {

// (name, description) of a special piece type, looked up once per process; two empty strings
// for a type without an entry.
std::pair<std::string, std::string> getPieceInfo(int type);

}  // namespace GameCommon::GameConst
