// Character colours of starting boards.
#include "Classes/puzzle/rules/CharTypeMap.h"
#include "engine/base/Random.h"

#include <cstdlib>
#include <vector>

namespace DropPiece::Rules {

// Gives each new character a random type that no other character holds and remembers it, so later
// calls with that character repeat the answer until the map is cleared.
int CharTypeMap::getPieceTypeFromChar(wchar_t c, int numType) {
    if (auto it = mTypes.find(c); it != mTypes.end()) return it->second;
    std::vector<int> candidates;
    for (int type = 0; type < numType; ++type) {
        bool taken = false;
        for (const auto& [ch, t] : mTypes) {
            if (t == type) {
                taken = true;
                break;
            }
        }
        if (!taken) candidates.push_back(type);
    }
    if (candidates.empty()) return 0;
    // A single candidate draws no random number: with numType 3 and types 0 and 2 taken, 1 is
    // certain.
    const int type =
        candidates.size() == 1
            ? candidates.front()
            : candidates[static_cast<size_t>(engine::nextRandom()) % candidates.size()];
    mTypes[c] = type;
    return type;
}

}  // namespace DropPiece::Rules
