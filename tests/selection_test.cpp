#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "search/exact/node.h"
#include "search/exact/selection.h"

namespace mcts_ai {
namespace {

struct Child_stats {
    int32_t visits;
    float wins;
};

// A pool whose node 1 has the given children, nodes 2, 3, ...; returns the pool.
std::unique_ptr<Node_pool> pool_with_children(int32_t parent_visits,
                                              const std::vector<Child_stats>& children) {
    auto pool = std::make_unique<Node_pool>();
    (*pool)[1].visits = parent_visits;
    for (size_t k = 0; k < children.size(); ++k) {
        const int32_t index = static_cast<int32_t>(k) + 2;
        (*pool)[index].visits = children[k].visits;
        (*pool)[index].wins = children[k].wins;
        (*pool)[index].parent = 1;
        add_child((*pool)[1], index);
    }
    return pool;
}

struct Selection_case {
    const char* name;
    int32_t parent_visits;
    std::vector<Child_stats> children;
    int32_t expected;  // pool index
};

TEST(Selection, Ucb1Cases) {
    const std::vector<Selection_case> cases = {
        {"single child", 5, {{5, 2.0F}}, 2},
        {"unvisited child beats any score", 10, {{9, 9.0F}, {0, 0.0F}}, 3},
        {"first unvisited child wins", 10, {{5, 5.0F}, {0, 0.0F}, {0, 0.0F}}, 3},
        // With one parent visit the exploration term vanishes: the best ratio decides.
        {"parent visit 1 picks the best ratio", 1, {{2, 0.5F}, {4, 3.0F}, {1, 0.5F}}, 3},
        {"equal ratios go to the earliest", 1, {{2, 1.0F}, {4, 2.0F}}, 2},
        {"equal statistics go to the earliest", 10, {{3, 1.5F}, {3, 1.5F}}, 2},
        // 0.5 + 1.414*sqrt(ln 10 / 6) = 1.376 against 0.5 + 1.414*sqrt(ln 10 / 2) = 2.017.
        {"exploration favours the less visited", 10, {{6, 3.0F}, {2, 1.0F}}, 3},
        // 0.9 + 0.366 = 1.266 against 0.2 + 1.517 = 1.717 and 0.3 + 0.876 = 1.176.
        {"exploration against exploitation", 10, {{20, 18.0F}, {2, 0.4F}, {6, 1.8F}}, 3},
        // Parent visits 0: ln 0 is minus infinity and every visited child scores not-a-number.
        {"not-a-number never chosen, first unvisited wins", 0, {{2, 1.0F}, {0, 0.0F}}, 3},
        {"all not-a-number gives the first child", 0, {{2, 1.0F}, {3, 3.0F}}, 2},
    };
    for (const Selection_case& c : cases) {
        auto pool = pool_with_children(c.parent_visits, c.children);
        EXPECT_EQ(select_best_child_node(*pool, 1), c.expected) << c.name;
        for (Mcts_node& node : *pool) {
            release_list(node.children);
        }
    }
}

TEST(Selection, ScoreIsRoundedToSinglePrecisionBeforeComparing) {
    // The second child's ratio exceeds the first's by half a step of the score's single-precision
    // grid: in exact arithmetic it would win, after the roundings the two scores tie and the
    // earlier child is kept.
    auto pool = pool_with_children(4, {{4, 2.0F}, {4, 2.0000001F}});
    EXPECT_EQ(select_best_child_node(*pool, 1), 2);
    for (Mcts_node& node : *pool) {
        release_list(node.children);
    }
}

}  // namespace
}  // namespace mcts_ai
