#include "playout/random.h"

#include <random>
#include <vector>

namespace mcts_ai {

namespace {

// PCG32 (XSH RR): 64-bit state, 32-bit output.
struct Pcg32 {
    uint64_t state = 0;
    uint64_t increment = 0;
};

constexpr uint64_t pcg_multiplier = 6364136223846793005ULL;

uint32_t pcg_next(Pcg32& g) {
    const uint64_t old = g.state;
    g.state = old * pcg_multiplier + g.increment;
    const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18U) ^ old) >> 27U);
    const uint32_t rotation = static_cast<uint32_t>(old >> 59U);
    return (xorshifted >> rotation) | (xorshifted << ((-rotation) & 31U));
}

void pcg_seed(Pcg32& g, uint64_t seed, uint64_t sequence) {
    g.state = 0;
    g.increment = (sequence << 1U) | 1U;
    pcg_next(g);
    g.state += seed;
    pcg_next(g);
}

struct Random_stream {
    Pcg32 generator;
    bool seeded = false;
    uint64_t draws = 0;
    std::vector<float> script;
    size_t script_position = 0;
};

thread_local Random_stream stream;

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
    return reinterpret_cast<uintptr_t>(&stream);
}

}  // namespace

float random_draw() {
    Random_stream& s = stream;
    ++s.draws;
    if (s.script_position < s.script.size()) {
        return s.script[s.script_position++];
    }
    if (!s.seeded) {
        const uint64_t seed = entropy_word();
        const uint64_t sequence = entropy_word();
        pcg_seed(s.generator, seed, sequence);
        s.seeded = true;
    }
    constexpr float two_to_minus_24 = 1.0F / 16777216.0F;
    return static_cast<float>(pcg_next(s.generator) >> 8U) * two_to_minus_24;
}

float rounded_product(int32_t k, float r) {
    // The exact product has up to 31 + 24 significant bits. Up to 2^29 it fits the 53 of a double;
    // beyond, rounding to double first could round twice, so long double (64 bits of mantissa or
    // more) holds it. Either way the one rounding is to single precision.
    if (k <= (int32_t{1} << 29)) {
        return static_cast<float>(static_cast<double>(k) * static_cast<double>(r));
    }
    return static_cast<float>(static_cast<long double>(k) * static_cast<long double>(r));
}

int32_t random_index(int32_t k) {
    const float r = random_draw();
    const float product = rounded_product(k, r);
    const int32_t index = static_cast<int32_t>(product) + 1;
    return index > k ? k : index;
}

void seed_random_stream(uint64_t seed) {
    pcg_seed(stream.generator, seed, 0x9e3779b97f4a7c15ULL);
    stream.seeded = true;
    stream.draws = 0;
}

uint64_t random_draw_count() {
    return stream.draws;
}

void script_random_draws(std::span<const float> draws) {
    stream.script.assign(draws.begin(), draws.end());
    stream.script_position = 0;
}

}  // namespace mcts_ai
