// The shuffle bag of shooter piece types: ten of each type, drawn at random without putting back,
// so that every colour comes round evenly.
#pragma once

#include <vector>

namespace DropPiece::Rules {

class TypeBag {
  public:
    static constexpr int COPIES_PER_TYPE = 10;

    // The next type: an empty bag is first refilled with 10 of each type 0 .. numType - 1, then an
    // entry is drawn (nextRandom modulo the bag's size) and removed. 0 when numType < 1.
    int draw(int numType);

    // Empties the bag (when the number of types changes).
    void clear() { mTypes.clear(); }

    int size() const { return static_cast<int>(mTypes.size()); }
    const std::vector<int>& contents() const { return mTypes; }

  private:
    std::vector<int> mTypes;
};

// A board piece's type: nextRandom modulo numType (0 when numType < 1).
int randomBoardType(int numType);

}  // namespace DropPiece::Rules
