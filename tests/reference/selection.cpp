#include "reference/reference.h"

#include <cmath>

namespace mcts_ai::reference {

int32_t select_best_child_node(const Node_pool& pool, int32_t node) {
    const Mcts_node& parent = pool[node];
    int32_t chosen = parent.children.data[0];
    float best = initial_best_value;
    // L = ln(N) in double, rounded to single precision; with N = 0 it is minus infinity.
    const float log_parent_visits =
        static_cast<float>(std::log(static_cast<double>(parent.visits)));
    for (int32_t k = 0; k < parent.children.length; ++k) {
        const int32_t c = parent.children.data[k];
        const Mcts_node& child = pool[c];
        float score = unvisited_value;
        if (child.visits != 0) {
            const double visits = static_cast<double>(child.visits);
            const float ratio = static_cast<float>(static_cast<double>(child.wins) / visits);
            const float exploration =
                static_cast<float>(std::sqrt(static_cast<double>(log_parent_visits) / visits) *
                                   static_cast<double>(exploration_constant));
            score = ratio + exploration;
        }
        // A not-a-number score fails this comparison and never replaces the best.
        if (score > best) {
            best = score;
            chosen = c;
        }
    }
    return chosen;
}

}  // namespace mcts_ai::reference
