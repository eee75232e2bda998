// A tiny additive synthesiser: band-limited enough for bleeps and tunes, no filters.
#include "tools/sfx/SfxSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sfx {
namespace {

// Mixes the notes into one buffer of doubles and then scales the whole to the wanted peak. Each
// note runs its own oscillator phase, measured in cycles, and the envelope shapes its level over
// time. Since the notes are simply added, only the scaling at the end bounds the result, and voice
// gains matter only relative to one another.
constexpr double TWO_PI = 6.283185307179586;

// Gives the level `t` seconds into a note held for `held` seconds. The inner call passes held + 1,
// so it skips the release branch and the recursion ends after one step. The fall is squared: from
// 0.7, halfway through the release leaves 0.7 * 0.5 * 0.5 = 0.175.
double envelope(const Voice& v, double t, double held) {
    double level;
    if (t < v.attack) {
        level = v.attack > 0 ? t / v.attack : 1;
    } else if (t < v.attack + v.decay) {
        level = 1 - (1 - v.sustain) * (t - v.attack) / v.decay;
    } else {
        level = v.sustain;
    }
    if (t > held) {
        // Release from whatever level the note had reached when it was let go.
        double atRelease = envelope(v, held, held + 1);
        double r = v.release > 0 ? (t - held) / v.release : 1;
        level = r >= 1 ? 0 : atRelease * (1 - r) * (1 - r);
    }
    return level;
}

}  // namespace

std::vector<float> SfxSynth::render(const SfxRecipe& recipe, float peak) {
    // One sample more than the rounded-up length. A loop drops it again at the end and wraps its
    // notes at the length without it: 8 s gives 352801, then 352800.
    const size_t total = static_cast<size_t>(std::ceil(recipe.duration() * SAMPLE_RATE)) + 1;
    std::vector<double> mix(total, 0.0);
    uint32_t noise = 22222;  // fixed seed: the same recipe always gives the same file
    for (const Note& note : recipe.notes()) {
        if (note.fromHz <= 0) continue;
        const Voice& v = recipe.voices().at(note.voice);
        const double span = note.length + v.release;
        const size_t first = static_cast<size_t>(note.start * SAMPLE_RATE);
        const size_t count = static_cast<size_t>(span * SAMPLE_RATE);
        double phase = 0;
        double noiseValue = 0;
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / SAMPLE_RATE;
            const double glide = note.length > 0 ? std::min(t / note.length, 1.0) : 1;
            // Glides by ratio, not by difference, so the pitch moves evenly: halfway from 400 to
            // 1600 Hz is 800. During the release it stays at the target.
            double hz = note.fromHz * std::pow(note.toHz / note.fromHz, glide);
            if (v.vibratoHz > 0) hz *= 1 + v.vibratoDepth * std::sin(TWO_PI * v.vibratoHz * t);
            const double previous = phase;
            // Adding up the phase step by step keeps the wave unbroken while glide or vibrato
            // changes the frequency.
            phase += hz / SAMPLE_RATE;
            phase -= std::floor(phase);
            double s = 0;
            switch (v.wave) {
                case Wave::SINE:
                    s = std::sin(TWO_PI * phase);
                    break;
                case Wave::TRIANGLE:
                    s = 4 * std::abs(phase - 0.5) - 1;
                    break;
                case Wave::SQUARE:
                    s = phase < v.duty ? 0.8 : -0.8;
                    break;
                case Wave::SAW:
                    s = 2 * phase - 1;
                    break;
                case Wave::NOISE:
                    // A new random level each cycle: the pitch colours the noise.
                    if (phase < previous) {
                        noise = noise * 1664525u + 1013904223u;
                        noiseValue = (noise >> 8) / 8388608.0 - 1;
                    }
                    s = noiseValue;
                    break;
            }
            size_t at = first + i;
            if (recipe.isLoop()) {
                at %= total - 1;
            } else if (at >= total) {
                break;
            }
            mix[at] += s * v.gain * note.velocity * envelope(v, t, note.length);
        }
    }
    if (recipe.isLoop()) mix.pop_back();
    double loudest = 0;
    for (double s : mix) loudest = std::max(loudest, std::abs(s));
    std::vector<float> out(mix.size());
    const double scale = loudest > 0 ? peak / loudest : 0;
    for (size_t i = 0; i < mix.size(); ++i) out[i] = static_cast<float>(mix[i] * scale);
    // A loop gets no fade, since that would leave a dip at the seam.
    if (!recipe.isLoop() && out.size() > 64) {
        // A short fade at the very end so an effect never stops on a click.
        for (size_t i = 0; i < 64; ++i) out[out.size() - 1 - i] *= static_cast<float>(i) / 64;
    }
    return out;
}

}  // namespace sfx
