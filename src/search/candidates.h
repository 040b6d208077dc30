// The ordered list of legal moves that a search node expands.
#pragma once

#include <cstdint>

#include "search/node.h"

namespace mcts_ai {

// Builds `node.untried_moves` (absent on entry, present on return) for `player` on `board`:
// every legal point (prev_board the ko reference), quiet moves first in shuffled order, then the
// urgent moves in increasing index. Urgent: next to an opponent group left with at most one
// liberty by the stone (nothing captured), or next to an own group in atari. Takes Q - 1 draws
// for Q >= 2 quiet moves, none otherwise. Neither board is written. Cost: a legality test and up
// to four group analyses per empty point.
void init_untried_moves(Mcts_node& node, const int32_t* board, const int32_t* prev_board, int32_t n,
                        int32_t player);

}  // namespace mcts_ai
