// Expanding a node of the tree search: its legal moves, each with a prior from the playout
// policy's own judgement of the point and from its learned gamma (patterns/move_gammas.h).
#pragma once

#include <cstdint>
#include <vector>

#include "search/tree/tree_node.h"
#include "search/tree/tree_worker.h"

namespace mcts_ai {

// Appends to `nodes` the children of a node whose position is `walk`, for walk.to_move: every
// empty point where that colour may play (not suicide, not the ko point) other than its own
// single-point eyes, then the pass; each with prior visits and wins. Answers the index of the
// first child and sets `count`. The gammas are read in `scratch`, which allocates nothing once
// it has met the board's side. Cost: O(n*n) point tests, gammas and appends.
int32_t expand_children(std::vector<Tree_node>& nodes, const Tree_walk& walk,
                        Expansion_scratch& scratch, int32_t& count);

// Replaces the gammas' part of the prior of the children of `node` (expanded, at the position
// `walk`, whose second-last move was `second_last_move`) by the policy network's: each child's
// prior wins move by gamma_visits times the difference of the two standings. Marks the node.
// Cost: one network evaluation (policy_multiply_adds) and the gammas of the node's moves; the
// scratch allocates nothing once it has met the board's side.
void apply_network_prior(std::vector<Tree_node>& nodes, int32_t node, const Tree_walk& walk,
                         int32_t second_last_move, Expansion_scratch& scratch);

// A move's prior playouts, for the colour that plays it.
struct Move_prior {
    float visits = 0.0F;
    float wins = 0.0F;
};

// The priors expand_children gives `colour` playing at each of the `count` legal points in
// `points` of `walk`, into `priors_out`, so that tools can rank moves as the search first sees
// them. Reads only. Cost: the gammas of all the node's moves (a move's prior depends on the
// strongest), then one child's prior a point; the gammas are read in `scratch`.
void move_priors_of(const Tree_walk& walk, Expansion_scratch& scratch, int32_t colour,
                    const int32_t* points, int32_t count, Move_prior* priors_out);

// move_priors_of for the one point p. Cost: as move_priors_of.
Move_prior move_prior(const Tree_walk& walk, Expansion_scratch& scratch, int32_t p, int32_t colour);

}  // namespace mcts_ai
