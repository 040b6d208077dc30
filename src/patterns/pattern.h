// The 3x3 neighbourhood of a point as a window of cell codes, and pattern matching under the
// eight symmetries of the square.
#pragma once

#include <cstdint>

#include "patterns/window.h"

namespace mcts_ai {

// Fills all nine cells of `window` around the 1-based column x and row y (1..n is on the board;
// the centre itself need not be). Cells off the board read 4; player 1 or 2 decides which
// stones read 1 (own) and 2 (opponent); values other than 0, 1, 2 read 5. Cost: nine reads.
void get_pattern_3x3(const int32_t* board, int32_t n, int32_t x, int32_t y, int32_t player,
                     Window& window);

// Writes the image of `input` under symmetry 1..8 into `output` (all nine cells): 1 identity,
// 2 quarter turn, 3 half turn, 4 quarter turn back, 5 row mirror, 6 anti-diagonal mirror,
// 7 column mirror, 8 transpose.
void transform_board(const Window& input, Window& output, int32_t symmetry);

// Writes the nine-character text of `window`: '1' to '4' for codes 1 to 4, '?' for any other.
void board_to_string(Window_text& text, const Window& window);

// True when every pattern character is '?' or equals the text's character at that position.
bool match_strings(const Window_text& text, const char* pattern);

// True when `pattern` (nine characters) matches `window` under at least one of the eight
// symmetries, tried in the order 1..8. Cost: at most eight transforms, texts and comparisons.
bool match_any_symmetry(const Window& window, const char* pattern);

}  // namespace mcts_ai
