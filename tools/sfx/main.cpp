// sfx: renders a sound recipe into an Ogg Vorbis file. Usage: sfx RECIPE OUTPUT.ogg
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/sfx/OggWriter.h"
#include "tools/sfx/SfxRecipe.h"
#include "tools/sfx/SfxSynth.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sfx RECIPE OUTPUT.ogg\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "sfx: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    sfx::SfxRecipe recipe;
    if (!recipe.parse(text.str(), argv[1])) {
        std::fprintf(stderr, "sfx: %s\n", recipe.error().c_str());
        return 1;
    }
    // Music sits a little below the effects so taps stay audible over it.
    std::vector<float> samples = sfx::SfxSynth::render(recipe, recipe.isLoop() ? 0.7f : 0.85f);
    std::string error;
    if (!sfx::OggWriter::write(samples, sfx::SfxSynth::SAMPLE_RATE, argv[2], error)) {
        std::fprintf(stderr, "sfx: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
