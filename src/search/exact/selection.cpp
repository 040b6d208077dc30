#include "search/exact/selection.h"

#include <cmath>

namespace mcts_ai {

int32_t select_best_child_node(const Node_pool& pool, int32_t node) {
    const Mcts_node& parent = pool[node];
    int32_t chosen = parent.children.data[0];
    float best = initial_best_value;
    // L = ln(N) in double, rounded to single precision; with N = 0 it is minus infinity.
    const float log_parent_visits =
        static_cast<float>(std::log(static_cast<double>(parent.visits)));
    // With L fixed, the exploration term depends on a child's visits alone, and most children
    // share a handful of visit counts: each count's term is worked out once per call, kept by the
    // count modulo the table's size (0, which is never looked up, marks an empty entry).
    constexpr int32_t remembered = 32;
    int32_t remembered_visits[remembered] = {};
    float remembered_exploration[remembered];
    for (int32_t k = 0; k < parent.children.length; ++k) {
        const int32_t c = parent.children.data[k];
        const Mcts_node& child = pool[c];
        float score = unvisited_value;
        if (child.visits != 0) {
            const double visits = static_cast<double>(child.visits);
            const float ratio = static_cast<float>(static_cast<double>(child.wins) / visits);
            const size_t slot = static_cast<uint32_t>(child.visits) % remembered;
            if (remembered_visits[slot] != child.visits) {
                remembered_visits[slot] = child.visits;
                remembered_exploration[slot] =
                    static_cast<float>(std::sqrt(static_cast<double>(log_parent_visits) / visits) *
                                       static_cast<double>(exploration_constant));
            }
            score = ratio + remembered_exploration[slot];
        }
        // A not-a-number score fails this comparison and never replaces the best.
        if (score > best) {
            best = score;
            chosen = c;
        }
    }
    return chosen;
}

}  // namespace mcts_ai
