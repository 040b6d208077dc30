// Drawing one position from a list of integer weights.
#pragma once

#include <cstdint>

#include "playout/random.h"

namespace mcts_ai {

// Returns a 1-based position in 1..num_moves drawn with probability proportional to its
// effective weight (the weight when >= 1, else 1). `moves` is not read. Takes exactly one draw,
// also for num_moves = 0, which returns 0. The caller keeps the total within 32 bits. Cost: two
// passes over the weights.
int32_t select_weighted_move(const int32_t* moves, const int32_t* weights, int32_t num_moves);

// select_weighted_move given the running sums of the effective weights instead of the weights:
// running[k] is the sum of the effective weights at positions 1..k+1. Takes the same one draw,
// from `stream`, the calling thread's stream, and returns the same position. Cost: one pass
// without branches.
int32_t select_by_running_weights(Random_stream& stream, const int32_t* running, int32_t num_moves);

}  // namespace mcts_ai
