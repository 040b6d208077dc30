/*
 * Manages the storage behind the nodes' lists. Each list owns one block sized to its length, so
 * adding or removing an element builds a new block, copies the rest and releases the old one.
 * Copying an Int_list copies only the pointer, so a block must keep a single owner.
 */
#include "reference/reference.h"

#include <algorithm>

#include "rules/memory.h"

namespace mcts_ai::reference {

thread_local Node_pool nodes;

void make_present_list(Int_list& list, int32_t length) {
    int32_t* storage = allocate_cells(length);
    release_cells(list.data);
    list.data = storage;
    list.length = length;
    list.present = true;
}

void release_list(Int_list& list) {
    release_cells(list.data);
    // Clearing the pointer keeps a later make_present_list from releasing the same block again.
    list.data = nullptr;
    list.length = 0;
    list.present = false;
}

bool has_children(const Mcts_node& node) {
    return node.children.present && node.children.length >= 1;
}

bool has_untried_moves(const Mcts_node& node) {
    return node.untried_moves.present && node.untried_moves.length >= 1;
}

void add_child(Mcts_node& node, int32_t child) {
    const int32_t length = node.children.present ? node.children.length : 0;
    Int_list temp;
    make_present_list(temp, length + 1);
    std::copy(node.children.data, node.children.data + length, temp.data);
    temp.data[length] = child;
    release_list(node.children);
    // The block changes hands here; Int_list has no destructor, so temp releases nothing when it
    // goes out of scope.
    node.children = temp;
}

void pop_untried_move(Mcts_node& node, int32_t& move) {
    const int32_t length = node.untried_moves.length;
    move = node.untried_moves.data[length - 1];
    Int_list temp;
    make_present_list(temp, length - 1);
    std::copy(node.untried_moves.data, node.untried_moves.data + (length - 1), temp.data);
    release_list(node.untried_moves);
    node.untried_moves = temp;
}

}  // namespace mcts_ai::reference
