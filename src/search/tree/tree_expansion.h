// Expanding a node of the tree search: its legal moves, each with a prior from the playout
// policy's own judgement of the point.
#pragma once

#include <cstdint>
#include <vector>

#include "search/tree/tree_node.h"
#include "search/tree/tree_worker.h"

namespace mcts_ai {

// Appends to `nodes` the children of a node whose position is `walk`, for walk.to_move: every
// empty point where that colour may play (not suicide, not the ko point) other than its own
// single-point eyes, then the pass; each with prior visits and wins. Answers the index of the
// first child and sets `count`. Cost: O(n*n) point tests and appends.
int32_t expand_children(std::vector<Tree_node>& nodes, const Tree_walk& walk, int32_t& count);

// A move's prior playouts, for the colour that plays it.
struct Move_prior {
    float visits = 0.0F;
    float wins = 0.0F;
};

// The prior expand_children gives `colour` playing at the legal point p of `walk`, so that tools
// can rank moves as the search first sees them. Reads only. Cost: as one child's expansion, a
// few neighbour reads and at most 24 cells.
Move_prior move_prior(const Tree_walk& walk, int32_t p, int32_t colour);

}  // namespace mcts_ai
