// The colours of the characters of a starting board or shoot sequence: equal characters get
// equal types, different characters different types (while types last), chosen anew each game.
#pragma once

#include <map>

namespace DropPiece::Rules {

class CharTypeMap {
  public:
    // The type of `c`: the one it already has, else a random type among 0 .. numType - 1 that no
    // other character has (nextRandom modulo the count), stored; 0 (not stored) when none is left.
    int getPieceTypeFromChar(wchar_t c, int numType);

    void clear() { mTypes.clear(); }
    const std::map<wchar_t, int>& types() const { return mTypes; }

  private:
    std::map<wchar_t, int> mTypes;
};

}  // namespace DropPiece::Rules
