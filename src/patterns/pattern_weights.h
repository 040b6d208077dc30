// The playout weight of every 3x3 neighbourhood, read from a table that the pattern matcher
// itself fills once.
#pragma once

#include <cstdint>

namespace mcts_ai {

// Number of neighbourhood codes: 2 bits for each of the eight cells around a point.
constexpr int32_t neighbourhood_codes = 1 << 16;

// A neighbourhood code describes the eight cells around a point in window order without the
// centre: cell k contributes 0 empty, 1 or 2 its colour, 3 off the board, at bits 2k and 2k+1.

// The same neighbourhood seen with the two colours exchanged.
constexpr int32_t swap_colours(int32_t code) {
    return ((code & 0x5555) << 1) | ((code & 0xAAAA) >> 1);
}

// For every neighbourhood code: the playout weight of an empty point there for colour 1 to move,
// that is evaluate_pattern_3x3 of its window plus 1, or 1 for a negative score (at most 63, so a
// byte holds it). For colour 2, look up swap_colours(code). Built on first use, thread-safely.
// Cost: O(1) after the first call.
const uint8_t* pattern_weight_table();

// The weight of an empty point with neighbourhood `code` for `mover` (1 or 2).
inline int32_t pattern_weight(const uint8_t* table, int32_t code, int32_t mover) {
    return table[mover == 1 ? code : swap_colours(code)];
}

}  // namespace mcts_ai
