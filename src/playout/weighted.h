// Drawing one position from a list of integer weights.
#pragma once

#include <cstdint>

#include "playout/random.h"

namespace mcts_ai {

// Returns a 1-based position in 1..num_moves drawn from `stream` with probability proportional to
// its effective weight (the weight when >= 1, else 1), given the running sums of the effective
// weights: running[k] is the sum at positions 1..k+1, and the caller keeps the total within 32
// bits. The position picked is the first whose running sum exceeds the draw scaled to the total
// (the arithmetic of random_index without its +1 and its cap). Takes exactly one draw, also for
// num_moves = 0, which returns 0. Cost: one pass without branches.
int32_t select_weighted_move(Random_stream& stream, const int32_t* running, int32_t num_moves);

}  // namespace mcts_ai
