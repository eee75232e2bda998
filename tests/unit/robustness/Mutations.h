// Deterministic damage to a valid sample: a fixed, seeded list of broken variants of a file that
// every data reader of the game is run over (truncations, byte noise, type swaps, huge numbers,
// deep nesting, bad UTF-8, very long texts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace robustness {

enum class Syntax { JSON, XML_PLIST, LINES };

struct Mutation {
    // Says what was done, for the failure message ("truncate@120", "flip@33", ...).
    std::string name;
    std::string bytes;
    // True when the damage leaves no way for the text to be valid (a document cut before its
    // end, an empty file): the reader must then fail and say so.
    bool surelyInvalid = false;
};

// About `budget` variants of `seed` (a few more or less), the same list for the same arguments.
std::vector<Mutation> mutate(const std::string& seed, Syntax syntax, uint32_t rngSeed,
                             size_t budget = 300);

}  // namespace robustness
