#include "search/exact/node.h"

#include <algorithm>

#include "rules/memory.h"

namespace mcts_ai {

void make_present_list(Int_list& list, int32_t length, Storage_failure on_failure) {
    int32_t* storage = allocate_cells(length, on_failure);
    release_list(list);
    list.data = storage;
    list.length = length;
    list.capacity = length;
    list.present = true;
    list.owned = true;
}

void lend_list(Int_list& list, int32_t* storage, int32_t length, int32_t capacity, bool present) {
    release_list(list);
    list.data = storage;
    list.length = length;
    list.capacity = capacity;
    list.present = present;
    list.owned = false;
}

void release_list(Int_list& list) {
    if (list.owned) {
        release_cells(list.data);
    }
    list = Int_list{};
}

bool has_children(const Mcts_node& node) {
    return node.children.present && node.children.length >= 1;
}

bool has_untried_moves(const Mcts_node& node) {
    return node.untried_moves.present && node.untried_moves.length >= 1;
}

void add_child(Mcts_node& node, int32_t child, Storage_failure on_failure) {
    Int_list& children = node.children;
    if (children.length == children.capacity) {
        Int_list grown;
        make_present_list(grown, std::max(4, 2 * children.capacity), on_failure);
        std::copy(children.data, children.data + children.length, grown.data);
        grown.length = children.length;
        release_list(children);
        children = grown;
    }
    children.data[children.length++] = child;
    children.present = true;
}

void pop_untried_move(Mcts_node& node, int32_t& move) {
    move = node.untried_moves.data[--node.untried_moves.length];
}

}  // namespace mcts_ai
