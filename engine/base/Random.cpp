// Per-thread 48-bit linear congruential numbers, the same as srand48/lrand48.
#include "engine/base/Random.h"

#include <cstdlib>

namespace engine {

namespace {

// srand48's state for a seed: its 32 bits above the fixed low word 0x330E. A thread that
// seeds nothing starts as srand48(0) would leave it.
thread_local RandomState tState{{0x330E, 0, 0}};
thread_local RandomState tEffectState{{0x330E, 0, 0}};

void seed(RandomState& state, long value) {
    const auto bits = static_cast<unsigned long>(value);
    state.x[0] = 0x330E;
    state.x[1] = static_cast<unsigned short>(bits & 0xFFFF);
    state.x[2] = static_cast<unsigned short>((bits >> 16) & 0xFFFF);
}

}  // namespace

void seedRandom(long value) {
    seed(tState, value);
}

long nextRandom() {
    // nrand48 steps the given state with lrand48's multiplier and increment.
    return nrand48(tState.x);
}

void seedEffectRandom(long value) {
    seed(tEffectState, value);
}

long nextEffectRandom() {
    return nrand48(tEffectState.x);
}

RandomState getRandomState() {
    return tState;
}

void setRandomState(const RandomState& state) {
    tState = state;
}

}  // namespace engine
