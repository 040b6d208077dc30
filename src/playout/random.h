// The random stream behind every random choice of the engine. Each search context holds one; the
// library's entry point gives every calling thread its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mcts_ai {

// The state of one stream: a PCG32 generator (XSH RR: 64-bit state, 32-bit output), its draw
// count, and the scripted draws of the test hooks (random_testing.h), which the stream does not
// own. `ready` holds once the generator is seeded and no scripted draw is left, so that a draw
// needs only the generator.
struct Random_stream {
    uint64_t state = 0;
    uint64_t increment = 0;
    uint64_t draws = 0;
    bool ready = false;
    bool seeded = false;
    const float* script = nullptr;
    size_t script_length = 0;
    size_t script_position = 0;
};

// Seeds `s` so that its draws repeat, and resets its draw count: the game library's seeded
// searches and the tests.
void seed_random_stream(Random_stream& s, uint64_t seed);

// random_draw's slow path: a scripted draw, or the first draw of an unseeded stream.
float first_or_scripted_draw(Random_stream& s);

// The multiplier of the generator's 64-bit linear congruential step.
constexpr uint64_t pcg_multiplier = 6364136223846793005ULL;

// One step of the generator: the next 32 random bits.
inline uint32_t pcg_next(Random_stream& g) {
    const uint64_t old = g.state;
    g.state = old * pcg_multiplier + g.increment;
    const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18U) ^ old) >> 27U);
    const uint32_t rotation = static_cast<uint32_t>(old >> 59U);
    return (xorshifted >> rotation) | (xorshifted << ((-rotation) & 31U));
}

// Moves the generator of `g` on by `steps` steps, as many calls of pcg_next would, in time
// proportional to the number of bits of `steps`.
void pcg_advance(Random_stream& g, uint64_t steps);

// Takes `count` draws from `s`, which is ready (no scripted draw left), without working them
// out: afterwards the stream is where it would be after `count` calls of random_draw. Cost:
// proportional to the number of bits of `count`.
inline void skip_draws(Random_stream& s, uint64_t count) {
    pcg_advance(s, count);
    s.draws += count;
}

// A uniform single-precision number in [0, 1) from `s`: 24 random bits times 2^-24. A stream
// that was never seeded is seeded from the operating system's entropy source at its first draw.
inline float random_draw(Random_stream& s) {
    if (!s.ready) {
        return first_or_scripted_draw(s);
    }
    ++s.draws;
    constexpr float two_to_minus_24 = 1.0F / 16777216.0F;
    return static_cast<float>(pcg_next(s) >> 8U) * two_to_minus_24;
}

// rounded_product for products above 2^29, which need more than a double's precision.
float wide_rounded_product(int32_t k, float r);

// The exact product k * r rounded once to single precision.
inline float rounded_product(int32_t k, float r) {
    // The exact product has up to 31 + 24 significant bits. Up to 2^29 it fits the 53 of a
    // double, so converting it rounds once.
    if (k <= (int32_t{1} << 29)) {
        return static_cast<float>(static_cast<double>(k) * static_cast<double>(r));
    }
    return wide_rounded_product(k, r);
}

// A 1-based position in 1..k (k >= 1) from one new draw r of `s`:
// k * r rounded once to single precision, truncated toward zero, plus 1, capped at k.
inline int32_t random_index(Random_stream& s, int32_t k) {
    const float r = random_draw(s);
    const float product = rounded_product(k, r);
    const int32_t index = static_cast<int32_t>(product) + 1;
    return index > k ? k : index;
}

}  // namespace mcts_ai
