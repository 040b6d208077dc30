// The fixed size and rules of the search: every constant of the search loop, the node pool and
// child selection.
#pragma once

#include <cstdint>

namespace mcts_ai {

// Nodes in the pool, numbered from 1 (0 stands for no node).
constexpr int32_t max_nodes = 2000;
constexpr int32_t num_iterations = 225;
constexpr int32_t max_rollout_moves = 30;
// A node is expanded only while at most this many nodes are in use, so at most 1999 are.
constexpr int32_t expansion_limit = 1998;
// The reward of a playout that ends level.
constexpr float draw_reward = 0.5F;

// Child selection by UCB1: the exploration constant, the score every child beats, and the score
// of a child never visited.
constexpr float exploration_constant = 1.414F;
constexpr float initial_best_value = -99999.0F;
constexpr float unvisited_value = 999999.0F;

}  // namespace mcts_ai
