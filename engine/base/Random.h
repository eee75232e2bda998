// The game's random numbers: the sequence of srand48/lrand48, kept per thread so that games
// played side by side on threads each draw the numbers one game alone would draw.
#pragma once

namespace engine {

// As srand48(seed), for the calling thread.
void seedRandom(long seed);
// As lrand48(): a number in [0, 2^31), the next of the calling thread's sequence.
long nextRandom();

// A second sequence of the same kind for effects (particles): what is drawn never moves the
// game's own numbers, so a game plays the same whether it is drawn or not.
void seedEffectRandom(long seed);
long nextEffectRandom();

// The calling thread's place in its sequence, to put back after a look that must not move it.
struct RandomState {
    unsigned short x[3];
};
RandomState getRandomState();
void setRandomState(const RandomState& state);

}  // namespace engine
