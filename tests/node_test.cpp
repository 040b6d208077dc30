/*
 * Checks the node's child and untried-move lists: telling absent, empty and filled lists apart,
 * appending a child, and popping moves until none remain. Lists are built from vectors and read
 * back as vectors for comparison, and each test hands its lists to release_list before it ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "search/exact/node.h"

namespace mcts_ai {
namespace {

std::vector<int32_t> elements(const Int_list& list) {
    // An absent list counts as zero elements without its length being read, so a default node
    // compares equal to an empty vector.
    return std::vector<int32_t>(list.data, list.data + (list.present ? list.length : 0));
}

// The list must be made present at its full length first, because the copy writes straight into
// its data. The caller releases the result.
Int_list list_of(const std::vector<int32_t>& values) {
    Int_list list;
    make_present_list(list, static_cast<int32_t>(values.size()));
    std::copy(values.begin(), values.end(), list.data);
    return list;
}

TEST(NodeLists, AbsentAndEmptyListsHaveNoElements) {
    Mcts_node node;
    EXPECT_FALSE(has_children(node));
    EXPECT_FALSE(has_untried_moves(node));
    node.children = list_of({});
    node.untried_moves = list_of({});
    EXPECT_TRUE(node.children.present);
    EXPECT_FALSE(has_children(node));
    EXPECT_FALSE(has_untried_moves(node));
    release_list(node.children);
    release_list(node.untried_moves);
    node.children = list_of({7});
    node.untried_moves = list_of({3});
    EXPECT_TRUE(has_children(node));
    EXPECT_TRUE(has_untried_moves(node));
    release_list(node.children);
    release_list(node.untried_moves);
    EXPECT_FALSE(node.children.present);
    EXPECT_EQ(node.children.data, nullptr);
}

TEST(NodeLists, AddChildAppendsAtTheEnd) {
    Mcts_node absent;
    add_child(absent, 5);
    EXPECT_EQ(elements(absent.children), (std::vector<int32_t>{5}));

    Mcts_node two;
    two.children = list_of({2, 3});
    add_child(two, 4);
    EXPECT_EQ(elements(two.children), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(two.children.length, 3);

    Mcts_node empty;
    empty.children = list_of({});
    add_child(empty, 9);
    EXPECT_EQ(elements(empty.children), (std::vector<int32_t>{9}));
    // Pointers make the release act on the nodes themselves, not on copies.
    for (Mcts_node* node : {&absent, &two, &empty}) {
        release_list(node->children);
    }
}

TEST(NodeLists, PopYieldsFromTheEndAndLeavesAPresentEmptyList) {
    Mcts_node node;
    node.untried_moves = list_of({11, 12, 13});
    std::vector<int32_t> popped;
    while (has_untried_moves(node)) {
        // No list value is -1, so a pop that left move unwritten would show in popped.
        int32_t move = -1;
        pop_untried_move(node, move);
        popped.push_back(move);
        if (popped.size() == 1) {
            EXPECT_EQ(elements(node.untried_moves), (std::vector<int32_t>{11, 12}));
        }
    }
    EXPECT_EQ(popped, (std::vector<int32_t>{13, 12, 11}));
    EXPECT_TRUE(node.untried_moves.present);
    EXPECT_EQ(node.untried_moves.length, 0);
    release_list(node.untried_moves);
}

}  // namespace
}  // namespace mcts_ai
