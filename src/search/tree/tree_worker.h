// One thread's part of the tree search: its tree, its random stream and its storage.
#pragma once

#include <cstdint>
#include <vector>

#include "network/policy_network.h"
#include "patterns/move_features.h"
#include "playout/playout.h"
#include "playout/random.h"
#include "rules/board.h"
#include "rules/memory.h"
#include "search/tree/tree_node.h"

namespace mcts_ai {

// A tree position during one descent: the analysed board, its hash, and the ko point that the
// last move set for the colour to move.
struct Tree_walk {
    Playout_position position;
    uint64_t hash = 0;
    int32_t ko_point = -1;
    int32_t last_move = -1;
    int32_t to_move = 1;
    int32_t passes = 0;  // passes in a row up to here, the game's included
};

// Storage for the learned gammas of an expansion: the moves' features, the node's legal points
// and their gammas, grown to the largest board met and then reused, so that expansion allocates
// nothing once warm.
struct Expansion_scratch {
    Move_scratch moves;
    std::vector<int32_t> points;
    std::vector<float> gammas;
    Policy_scratch policy;  // the network's, and its probabilities by point
    std::vector<float> probabilities;
};

struct Tree_worker {
    // The tree, nodes[0] its root. Kept from one search to the next of the same game.
    std::vector<Tree_node> nodes;
    int64_t max_nodes = 0;
    bool ready = false;  // prepared for the current search, so its tree and counts are its
    // What the root stands for: the game's position after root_moves moves, with that hash.
    int32_t n = 0;
    int32_t root_to_move = 1;
    int64_t root_moves = -1;
    uint64_t root_hash = 0;
    double komi = 0.0;

    Random_stream stream;
    Playout_scratch playout;
    Scratch_buffer root_storage;
    Scratch_buffer walk_storage;
    Tree_walk root;             // the root position, loaded once per search
    Tree_walk walk;             // the position of the current descent
    std::vector<int32_t> path;  // node indices from the root
    std::vector<uint64_t> path_hashes;
    std::vector<uint8_t> first_mover;  // per point, for RAVE
    Rules_scratch rules;               // the walks of a terminal position's area count
    Expansion_scratch expansion;

    // This search's playouts: their count, the sum of their scores and point owners.
    int64_t playouts = 0;
    double score_sum = 0.0;
    std::vector<int32_t> black_owned;
    std::vector<int32_t> white_owned;
    // Per root move (slot move + 1: the pass, then the points), the playouts through it and
    // the sum of their scores, kept while the tree's root stays the same position.
    std::vector<int64_t> root_move_playouts;
    std::vector<double> root_move_scores;
};

}  // namespace mcts_ai
