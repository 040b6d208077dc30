// The search behind the library's entry point: a fixed Monte-Carlo tree search on a search
// context, and the entry point's contract around it.
#pragma once

#include <cstdint>

#include "search/exact/search_constants.h"
#include "search/exact/search_context.h"

namespace mcts_ai {

// The reward at the reached node for a playout scored `score` for the colour to move there.
// It counts a win of the colour that moved into the node (its parent's player): 1.0 when the
// score is negative, 0.0 when positive, 0.5 when level. The backup then alternates it upward, so
// every child's wins are the wins of the colour choosing at its parent, and UCB1 there prefers the
// children best for the chooser.
float reward_for_score(int32_t score);

// The entry point's whole contract (see the public header) on `context`: validates the
// arguments, runs the 225-iteration search over the context's pool with the context's random
// stream, and answers the most-visited root child's move, or -1. Leaves every list of the pool
// absent and no storage held but the context itself. Memory that runs out, and a side whose
// cells cannot be counted, stop the process as get_best_move does, or, for a context set to
// Storage_failure::throw_bad_alloc, throw std::bad_alloc (std::bad_array_new_length for the
// side) with the context left as after a search. Cost: 225 playouts of at most 30 moves.
int32_t search_best_move(Search_context& context, const int32_t* board, const int32_t* prev_board,
                         int32_t board_size, int32_t player);

// search_best_move on the calling thread's context, obtained at the thread's first call that
// passes validation (a failure to obtain it stops the process with "Error allocating") and kept
// until the thread ends. The reserved argument is not read.
int32_t get_best_move(const int32_t* board, const int32_t* prev_board, int32_t board_size,
                      int32_t reserved, int32_t player) noexcept;

}  // namespace mcts_ai
