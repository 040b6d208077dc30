// The per-thread random stream behind every random choice of the engine.
#pragma once

#include <cstdint>
#include <span>

namespace mcts_ai {

// A uniform single-precision number in [0, 1): 24 random bits times 2^-24. The calling thread's
// stream is seeded from the operating system's entropy source at its first draw.
float random_draw();

// The exact product k * r rounded once to single precision.
float rounded_product(int32_t k, float r);

// A 1-based position in 1..k (k >= 1) from one fresh draw r: k * r rounded once to single
// precision, truncated toward zero, plus 1, capped at k.
int32_t random_index(int32_t k);

// Test hooks; not part of the library's interface.

// Seeds the calling thread's stream, so that its draws repeat, and resets its draw count.
void seed_random_stream(uint64_t seed);

// Number of draws the calling thread has taken since its stream was seeded.
uint64_t random_draw_count();

// Makes the calling thread's next draws return `draws` in order (each in [0, 1)); afterwards the
// generator continues. Scripted draws count as draws. An empty span cancels a script.
void script_random_draws(std::span<const float> draws);

}  // namespace mcts_ai
