#include "search/tree/tree_expansion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "network/policy_network.h"
#include "patterns/move_gammas.h"
#include "patterns/pattern_weights.h"
#include "playout/full_playout.h"
#include "rules/board_constants.h"
#include "rules/group_board.h"
#include "rules/group_tactics.h"

namespace mcts_ai {

namespace {

// Prior playouts of a move, as visits and wins for the colour that plays it.
struct Prior {
    float visits = 0.0F;
    float wins = 0.0F;
    void add(float v, float w) {
        visits += v;
        wins += w;
    }
};

// Every move starts even: ten playouts at half a win.
constexpr float even_visits = 10.0F;
// A capture, by the stones it takes; an escape from atari.
constexpr float capture_one = 15.0F;
constexpr float capture_many = 30.0F;
constexpr float escape_atari = 15.0F;
// A move near the last one, by Manhattan distance 1, 2 and 3 from it: most good moves answer it.
constexpr float near_last_move[4] = {0.0F, 24.0F, 22.0F, 8.0F};
// A 3x3 pattern of the playout policy, up to this weight for its strongest patterns.
constexpr float pattern_bonus = 10.0F;
constexpr int32_t strong_pattern_weight = 40;
// A stone put in atari by its own move, and a lone move on the first two lines.
constexpr float self_atari = 10.0F;
constexpr float empty_edge = 10.0F;

// True when a stone stands within Manhattan distance 3 of p. Cost: at most 24 reads.
bool stone_nearby(const Group_board& board, int32_t p) {
    const int32_t n = board.geometry->n;
    const int32_t x = p % n;
    const int32_t y = p / n;
    for (int32_t dy = -3; dy <= 3; ++dy) {
        for (int32_t dx = -3 + std::abs(dy); dx <= 3 - std::abs(dy); ++dx) {
            const int32_t qx = x + dx;
            const int32_t qy = y + dy;
            if (qx >= 0 && qy >= 0 && qx < n && qy < n && board.cells[qy * n + qx] != 0) {
                return true;
            }
        }
    }
    return false;
}

// The line of p from the nearest edge, 1 for the edge itself.
int32_t line_of(int32_t p, int32_t n) {
    const int32_t x = p % n;
    const int32_t y = p / n;
    return 1 + std::min(std::min(x, n - 1 - x), std::min(y, n - 1 - y));
}

// The prior of `colour` playing at the legal point p of `walk`.
Prior point_prior(const Tree_walk& walk, int32_t p, int32_t colour) {
    const Playout_position& position = walk.position;
    const Group_board& board = position.groups;
    Prior prior;
    prior.add(even_visits, even_visits / 2.0F);
    const int32_t captured = stones_captured_by(board, p, colour);
    if (captured > 0) {
        const float bonus = captured > 1 ? capture_many : capture_one;
        prior.add(bonus, bonus);
    } else if (stone_outcome(board, p, colour, 2).liberties < 2) {
        prior.add(self_atari, 0.0F);
    }
    if (in_standing_set(position, escape_set(colour - 1), p)) {
        prior.add(escape_atari, escape_atari);
    }
    const int32_t weight = pattern_weight(pattern_weight_table(), board.neighbourhood[p], colour);
    if (weight > 1) {
        const float bonus = pattern_bonus *
                            static_cast<float>(std::min(weight, strong_pattern_weight)) /
                            static_cast<float>(strong_pattern_weight);
        prior.add(bonus, bonus);
    }
    const int32_t n = board.geometry->n;
    if (walk.last_move >= 0) {
        const int32_t distance =
            std::abs(walk.last_move % n - p % n) + std::abs(walk.last_move / n - p / n);
        if (distance <= 3) {
            prior.add(near_last_move[distance], near_last_move[distance]);
        }
    }
    if (n >= 7 && line_of(p, n) <= 2 && !stone_nearby(board, p)) {
        prior.add(empty_edge, 0.0F);
    }
    return prior;
}

// The learned gammas join the hand-set prior as gamma_visits more virtual playouts, won as
// often as the move's standing among the node's moves: 1 for the strongest gamma, falling
// linearly in log gamma to 0 at gamma_decades decades below it. At equal time on 9x9 this beat
// the hand-set prior alone by more than a prior of the gammas alone did (docs/engines.md).
constexpr float gamma_visits = 40.0F;
constexpr float gamma_decades = 3.0F;

float gamma_standing(float gamma, float max_gamma) {
    const float decades = std::log10(gamma / max_gamma);
    return std::clamp(1.0F + decades / gamma_decades, 0.0F, 1.0F);
}

// The network's probabilities stand alike, by decades below the node's most probable move;
// a point the network gives nothing stands at 0.
float network_standing(float probability, float max_probability) {
    return probability > 0.0F ? gamma_standing(probability, max_probability) : 0.0F;
}

// The legal points of `walk` for its mover that expansion gives children, in board order.
void legal_children(const Tree_walk& walk, std::vector<int32_t>& points) {
    const Group_board& board = walk.position.groups;
    const int32_t colour = walk.to_move;
    const uint32_t shift = 4U * static_cast<uint32_t>(colour - 1);
    points.clear();
    for (int32_t p = 0; p < board.geometry->area; ++p) {
        if (board.cells[p] != empty_point || p == walk.ko_point) {
            continue;
        }
        const uint32_t classes = walk.position.move_classes[p] >> shift;
        if ((classes & legal_unless_ko) == 0 || is_own_eye(board, p, colour)) {
            continue;
        }
        points.push_back(p);
    }
}

// The gammas of walk.to_move at scratch.points into scratch.gammas; answers the largest, or 0
// for no points.
float gammas_at(const Tree_walk& walk, Expansion_scratch& scratch) {
    const Move_context context{walk.last_move, -1, walk.ko_point};
    scratch.gammas.resize(scratch.points.size());
    move_gammas_of(move_gammas(), walk.position.groups, scratch.moves, walk.to_move, context,
                   scratch.points.data(), static_cast<int32_t>(scratch.points.size()),
                   scratch.gammas.data());
    float largest = 0.0F;
    for (const float g : scratch.gammas) {
        largest = std::max(largest, g);
    }
    return largest;
}

// The prior of walk.to_move at p: the hand-set one and the gamma's share.
Prior joint_prior(const Tree_walk& walk, int32_t p, float gamma, float max_gamma) {
    Prior prior = point_prior(walk, p, walk.to_move);
    prior.add(gamma_visits, gamma_visits * gamma_standing(gamma, max_gamma));
    return prior;
}

Tree_node child_with(int32_t move, const Prior& prior) {
    Tree_node child;
    child.move = move;
    child.visits = prior.visits;
    child.wins = prior.wins;
    child.prior = prior.visits > 0.0F ? prior.wins / prior.visits : 0.0F;
    return child;
}

}  // namespace

void apply_network_prior(std::vector<Tree_node>& nodes, int32_t node, const Tree_walk& walk,
                         int32_t second_last_move, Expansion_scratch& scratch) {
    Tree_node& parent = nodes[static_cast<size_t>(node)];
    parent.network_prior = true;
    const Group_board& board = walk.position.groups;
    scratch.probabilities.resize(static_cast<size_t>(board.geometry->area));
    policy_probabilities(builtin_policy_network(), board, walk.to_move, walk.last_move,
                         second_last_move, walk.ko_point, scratch.policy,
                         scratch.probabilities.data());
    // The children are the legal points in board order, then the pass; their gammas again.
    legal_children(walk, scratch.points);
    const float largest_gamma = gammas_at(walk, scratch);
    float largest = 0.0F;
    for (const int32_t p : scratch.points) {
        largest = std::max(largest, scratch.probabilities[static_cast<size_t>(p)]);
    }
    const size_t count = std::min(scratch.points.size(), static_cast<size_t>(parent.child_count));
    for (size_t k = 0; k < count; ++k) {
        Tree_node& child = nodes[static_cast<size_t>(parent.first_child) + k];
        if (child.move != scratch.points[k]) {
            continue;
        }
        const float probability = scratch.probabilities[static_cast<size_t>(child.move)];
        const float change = network_standing(probability, largest) -
                             gamma_standing(scratch.gammas[k], largest_gamma);
        // The prior's visits stay; its wins, and so its win rate, move.
        const float prior_visits = child.visits - static_cast<float>(child.playouts);
        child.wins = std::max(0.0F, child.wins + gamma_visits * change);
        if (prior_visits > 0.0F) {
            child.prior += gamma_visits * change / prior_visits;
        }
    }
}

void move_priors_of(const Tree_walk& walk, Expansion_scratch& scratch, int32_t colour,
                    const int32_t* points, int32_t count, Move_prior* priors_out) {
    Tree_walk as_mover = walk;
    as_mover.to_move = colour;
    legal_children(as_mover, scratch.points);
    const float largest = gammas_at(as_mover, scratch);
    const Move_context context{walk.last_move, -1, walk.ko_point};
    for (int32_t k = 0; k < count; ++k) {
        const float gamma = move_gamma(move_gammas(), walk.position.groups, scratch.moves,
                                       points[k], colour, context);
        const Prior prior = joint_prior(as_mover, points[k], gamma, largest);
        priors_out[k] = Move_prior{prior.visits, prior.wins};
    }
}

Move_prior move_prior(const Tree_walk& walk, Expansion_scratch& scratch, int32_t p,
                      int32_t colour) {
    Move_prior prior;
    move_priors_of(walk, scratch, colour, &p, 1, &prior);
    return prior;
}

int32_t expand_children(std::vector<Tree_node>& nodes, const Tree_walk& walk,
                        Expansion_scratch& scratch, int32_t& count) {
    const int32_t first = static_cast<int32_t>(nodes.size());
    legal_children(walk, scratch.points);
    const float largest = gammas_at(walk, scratch);
    for (size_t k = 0; k < scratch.points.size(); ++k) {
        const int32_t p = scratch.points[k];
        nodes.push_back(child_with(p, joint_prior(walk, p, scratch.gammas[k], largest)));
    }
    // The pass starts as a sure loss, so that it is chosen only once the moves are judged
    // worse than it; after the opponent's pass it ends the game and is scored exactly.
    Prior pass;
    pass.add(even_visits, 0.0F);
    nodes.push_back(child_with(-1, pass));
    count = static_cast<int32_t>(nodes.size()) - first;
    return first;
}

}  // namespace mcts_ai
