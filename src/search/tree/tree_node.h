// The nodes of the tree search's tree and the statistics its selection reads.
#pragma once

#include <cstdint>

namespace mcts_ai {

// One move of the tree. Its statistics count for the colour that made the move: wins and
// visits of the playouts through it, the prior folded in as virtual playouts, and the RAVE
// (all-moves-as-first) playouts in which that colour played the move's point first later on.
struct Tree_node {
    int32_t move = -1;         // a point, or -1 for a pass
    int32_t first_child = -1;  // children are contiguous; -1 until the node is expanded
    int32_t child_count = 0;
    int32_t playouts = 0;  // real playouts through the node, without the prior
    float visits = 0.0F;   // playouts plus prior visits
    float wins = 0.0F;
    float rave_visits = 0.0F;
    float rave_wins = 0.0F;
    float prior = 0.0F;          // the prior's win rate, for reports
    bool illegal = false;        // its move repeats a position (positional superko)
    bool network_prior = false;  // its children's gamma prior was replaced by the network's
};

// Real playouts before the network's prior, 0 for none: the build's MCTS_AI_NETWORK_PRIOR
// option (100 by default), which src/CMakeLists.txt defines only when it is above 0.
#ifdef MCTS_AI_NETWORK_PRIOR_AFTER
inline constexpr int32_t network_prior_after = MCTS_AI_NETWORK_PRIOR_AFTER;
#else
inline constexpr int32_t network_prior_after = 0;
#endif

// The smallest board side given the network's prior: the build's MCTS_AI_NETWORK_SIDE, else 13.
#ifdef MCTS_AI_NETWORK_SIDE
inline constexpr int32_t network_prior_side = MCTS_AI_NETWORK_SIDE;
#else
inline constexpr int32_t network_prior_side = 13;
#endif

// Tuning of the selection and the priors.
struct Tree_tuning {
    float rave_equivalence = 3000.0F;  // playouts at which RAVE and real values weigh alike
    float exploration = 0.0F;          // UCT term; RAVE and priors explore instead
    // Real playouts through a leaf before it is expanded: expand_after, or on large boards one
    // per expand_area_share points, so that the tree's memory grows alike on every board.
    int32_t expand_after = 2;
    int32_t expand_area_share = 40;
    // The policy network (src/network) as the prior of the children of a node once it has had
    // network_after real playouts, on boards of at least network_side: its probabilities take
    // the place of the gammas' in the prior. 0 (off) when built with MCTS_AI_NETWORK_PRIOR=0.
    int32_t network_after = network_prior_after;
    int32_t network_side = network_prior_side;
};

inline constexpr Tree_tuning tree_tuning{};

// Whether the expanded `node`, on a board of `side` points a side, is due the network's prior
// under `tuning`: the prior is on, the node has had network_after real playouts, the board is
// large enough and the node has not had it yet. Cost: O(1).
inline bool network_prior_due(const Tree_tuning& tuning, const Tree_node& node, int32_t side) {
    return tuning.network_after > 0 && !node.network_prior &&
           node.playouts >= tuning.network_after && side >= tuning.network_side;
}

// The value selection maximises for a child, from the chooser's side. Cost: O(1).
inline float selection_value(const Tree_node& child) {
    const float q = child.visits > 0.0F ? child.wins / child.visits : 0.5F;
    if (child.rave_visits <= 0.0F) {
        return q;
    }
    const float rq = child.rave_wins / child.rave_visits;
    const float n = child.visits;
    const float rn = child.rave_visits;
    const float beta = rn / (rn + n + n * rn / tree_tuning.rave_equivalence);
    return (1.0F - beta) * q + beta * rq;
}

}  // namespace mcts_ai
