// Child selection by UCB1 during the descent.
#pragma once

#include <cstdint>

#include "search/exact/search_constants.h"

#include "search/exact/node.h"

namespace mcts_ai {

// Returns the child of `node` (which has children) with the highest UCB1 score
// wins/visits + 1.414 * sqrt(ln(N) / visits), N the parent's visits; unvisited children score
// 999999. Ties go to the earliest child; a score that is not a number is never chosen. Reads only.
int32_t select_best_child_node(const Node_pool& pool, int32_t node);

}  // namespace mcts_ai
