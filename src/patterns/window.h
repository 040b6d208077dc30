// The window: the 3x3 neighbourhood of a point as cell codes seen from the colour to move, and
// its nine-character text.
#pragma once

#include <array>
#include <cstdint>

namespace mcts_ai {

// Window codes, seen from the colour to move.
constexpr int32_t code_own = 1;
constexpr int32_t code_opponent = 2;
constexpr int32_t code_empty = 3;
constexpr int32_t code_off_board = 4;
constexpr int32_t code_other = 5;

// Element k holds the cell at column offset (k mod 3) - 1 and row offset (k div 3) - 1; the
// centre is element 4.
using Window = std::array<int32_t, 9>;

// Nine characters in column order: character p (0-based) is the cell at column offset
// (p div 3) - 1 and row offset (p mod 3) - 1, the transpose of the window's storage order.
using Window_text = std::array<char, 9>;

}  // namespace mcts_ai
