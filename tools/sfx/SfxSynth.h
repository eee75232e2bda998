// Renders a sound recipe to mono samples.
#pragma once

#include <vector>

#include "tools/sfx/SfxRecipe.h"

namespace sfx {

class SfxSynth {
  public:
    static constexpr int SAMPLE_RATE = 44100;

    // Samples in -1..1, peak-normalised to `peak`. A loop is exactly its length, the tails of
    // notes that ring past its end folded back onto its start so it repeats without a click.
    static std::vector<float> render(const SfxRecipe& recipe, float peak);
};

}  // namespace sfx
