// Zobrist keys of the stones of a position: a position's hash is the exclusive or of the keys of
// its stones, so one stone more or less changes it by one key, and equal boards hash alike.
#pragma once

#include <cstdint>

namespace mcts_ai {

// The mixing step of splitmix64: a fixed, well-spread key for each (point, colour).
constexpr uint64_t zobrist_mix(uint64_t value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// The key of a stone of `colour` (1 or 2) on point p. Cost: O(1).
constexpr uint64_t zobrist_key(int32_t p, int32_t colour) {
    return zobrist_mix(static_cast<uint64_t>(p) * 3 + static_cast<uint64_t>(colour));
}

// The hash of `area` cells (0 empty, 1, 2): the keys of its stones combined. Cost: O(area).
inline uint64_t zobrist_hash(const int32_t* cells, int32_t area) {
    uint64_t hash = 0;
    for (int32_t p = 0; p < area; ++p) {
        if (cells[p] == 1 || cells[p] == 2) {
            hash ^= zobrist_key(p, cells[p]);
        }
    }
    return hash;
}

}  // namespace mcts_ai
