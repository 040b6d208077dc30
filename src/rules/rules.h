// Stone placement with captures, and the legality test: no suicide, simple ko. Every operation
// walks groups in the caller's Rules_scratch.
#pragma once

#include <cstdint>

#include "rules/board.h"

namespace mcts_ai {

// Puts `colour` at (x, y), whatever the cell held, and removes every adjacent opponent group left
// without liberties. The stone's own group is not examined, so a stone that captures nothing may
// stay with no liberty. The caller guarantees (x, y) is on the board. Cost: up to four group
// analyses.
void apply_move_force(Rules_scratch& scratch, int32_t* board, int32_t n, int32_t x, int32_t y,
                      int32_t colour);

// Plays `colour` at (x, y) if legal: on the board, on an empty point, not suicide, and not a ko
// retake (exactly one stone captured and the result equal to prev_board). True: the board holds
// the move with its captures. False: the board is exactly as before. Cost: walks of the adjacent
// groups; one pass over the board for the ko comparison, made only when exactly one stone would
// be captured.
bool try_play_move_with_ko(Rules_scratch& scratch, int32_t* board, const int32_t* prev_board,
                           int32_t n, int32_t x, int32_t y, int32_t colour);

// True when `colour` may play at (x, y) under the rules of try_play_move_with_ko, against
// prev_board as the ko reference. The board is never changed, nor copied. Cost: as
// try_play_move_with_ko without placing the stone.
bool is_legal_move(Rules_scratch& scratch, const int32_t* board, const int32_t* prev_board,
                   int32_t n, int32_t x, int32_t y, int32_t colour);

}  // namespace mcts_ai
