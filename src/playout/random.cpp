#include "playout/random.h"

#include <random>
#include <vector>

namespace mcts_ai {

thread_local constinit Random_stream random_stream;

namespace {

// The scripted draws of the calling thread; the stream points into them.
thread_local std::vector<float> script_storage;

void pcg_seed(Random_stream& g, uint64_t seed, uint64_t sequence) {
    g.state = 0;
    g.increment = (sequence << 1U) | 1U;
    pcg_next(g);
    g.state += seed;
    pcg_next(g);
}

uint64_t entropy_word() {
    // The operating system's entropy source; the default device as a fallback.
    try {
        std::random_device device("getentropy");
        return (uint64_t{device()} << 32U) | device();
    } catch (...) {
    }
    try {
        std::random_device device;
        return (uint64_t{device()} << 32U) | device();
    } catch (...) {
    }
    return reinterpret_cast<uintptr_t>(&random_stream);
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
        const uint64_t seed = entropy_word();
        const uint64_t sequence = entropy_word();
        pcg_seed(s, seed, sequence);
        s.seeded = true;
    }
    update_ready(s);
    return random_draw();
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

void seed_random_stream(uint64_t seed) {
    pcg_seed(random_stream, seed, 0x9e3779b97f4a7c15ULL);
    random_stream.seeded = true;
    random_stream.draws = 0;
    update_ready(random_stream);
}

uint64_t random_draw_count() {
    return random_stream.draws;
}

void script_random_draws(std::span<const float> draws) {
    script_storage.assign(draws.begin(), draws.end());
    random_stream.script = script_storage.data();
    random_stream.script_length = script_storage.size();
    random_stream.script_position = 0;
    update_ready(random_stream);
}

}  // namespace mcts_ai
