// The search loop behind the library's entry point.
#pragma once

#include <cstdint>

namespace mcts_ai {

constexpr int32_t num_iterations = 225;
constexpr int32_t max_rollout_moves = 30;
// A node is expanded only while at most this many records are in use, so at most 1999 are.
constexpr int32_t expansion_limit = 1998;
constexpr float draw_reward = 0.5F;

// Records of the pool in use by the calling thread's current or last search.
extern thread_local int32_t node_count;

// The reward at the reached record for a playout scored `score` for the colour to move there.
// It counts a win of the colour that moved into the record (its parent's player): 1.0 when the
// score is negative, 0.0 when positive, 0.5 when level. The backup then alternates it upward, so
// every child's wins are the wins of the colour choosing at its parent, and UCB1 there prefers the
// children best for the chooser.
float reward_for_score(int32_t score);

// For tests: the most memory a search may spend on keeping every record's analysed position
// (beyond it records keep only their boards); a negative value restores the default.
void set_position_budget(int64_t bytes);

// The entry point's whole contract (see the public header): validates the arguments, runs the
// 225-iteration search over the calling thread's pool and answers the most-visited root child's
// move, or -1. Leaves every list of the pool absent and no scratch storage held.
int32_t get_best_move(const int32_t* board, const int32_t* prev_board, int32_t board_size,
                      int32_t reserved, int32_t player) noexcept;

}  // namespace mcts_ai
