#include "playout/random.h"

#include "playout/random_testing.h"

#include <chrono>
#include <random>

namespace mcts_ai {

namespace {

void pcg_seed(Random_stream& g, uint64_t seed, uint64_t sequence) {
    g.state = 0;
    g.increment = (sequence << 1U) | 1U;
    pcg_next(g);
    g.state += seed;
    pcg_next(g);
}

// SplitMix64's finaliser: spreads every input bit over the whole word.
uint64_t mix_bits(uint64_t word) {
    word = (word ^ (word >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    word = (word ^ (word >> 27U)) * 0x94d049bb133111ebULL;
    return word ^ (word >> 31U);
}

// 64 bits from the operating system's entropy source, or from its default random device. When
// neither can be read (no such source on the system), the stream falls back to the clock mixed
// with the stream's address and a per-word salt: seeds then still differ from stream to stream
// and from run to run, though not unpredictably.
uint64_t entropy_word(const Random_stream& s, uint64_t salt) {
    for (const char* token : {"getentropy", "default"}) {
        try {
            std::random_device device(token);
            return (uint64_t{device()} << 32U) | device();
        } catch (...) {
        }
    }
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return mix_bits(static_cast<uint64_t>(ticks) ^ mix_bits(reinterpret_cast<uintptr_t>(&s)) ^
                    mix_bits(salt));
}

void update_ready(Random_stream& s) {
    s.ready = s.seeded && s.script_position >= s.script_length;
}

}  // namespace

float first_or_scripted_draw(Random_stream& s) {
    if (s.script_position < s.script_length) {
        ++s.draws;
        const float draw = s.script[s.script_position++];
        update_ready(s);
        return draw;
    }
    if (!s.seeded) {
        const uint64_t seed = entropy_word(s, 1);
        const uint64_t sequence = entropy_word(s, 2);
        pcg_seed(s, seed, sequence);
        s.seeded = true;
    }
    update_ready(s);
    return random_draw(s);
}

void pcg_advance(Random_stream& g, uint64_t steps) {
    // n steps of s -> a s + c are s -> A s + C with A = a^n and C = c (a^(n-1) + ... + 1),
    // built by squaring one bit of n at a time.
    uint64_t multiplier = pcg_multiplier;
    uint64_t increment = g.increment;
    uint64_t total_multiplier = 1;
    uint64_t total_increment = 0;
    for (; steps > 0; steps >>= 1U) {
        if ((steps & 1U) != 0) {
            total_multiplier *= multiplier;
            total_increment = total_increment * multiplier + increment;
        }
        increment = (multiplier + 1) * increment;
        multiplier *= multiplier;
    }
    g.state = total_multiplier * g.state + total_increment;
}

float wide_rounded_product(int32_t k, float r) {
    // Rounding to double first could round twice, so long double (64 bits of mantissa or more)
    // holds the exact product and the one rounding is to single precision.
    return static_cast<float>(static_cast<long double>(k) * static_cast<long double>(r));
}

void seed_random_stream(Random_stream& s, uint64_t seed) {
    pcg_seed(s, seed, 0x9e3779b97f4a7c15ULL);
    s.seeded = true;
    s.draws = 0;
    update_ready(s);
}

void script_random_draws(Random_stream& s, std::span<const float> draws) {
    s.script = draws.data();
    s.script_length = draws.size();
    s.script_position = 0;
    update_ready(s);
}

}  // namespace mcts_ai
