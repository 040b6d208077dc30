// The search-tree node, its growable integer lists, and the node pool.
#pragma once

#include <array>
#include <cstdint>

#include "rules/memory.h"
#include "search/exact/search_constants.h"

namespace mcts_ai {

// A list of int32 that is absent or present with `length` >= 0 elements; absent and present-empty
// lists both have no elements. Its storage, room for `capacity` elements, is its own when `owned`
// (obtained by make_present_list or by growing), or lent by the search's per-call arena, sized
// so that the search never outgrows it.
struct Int_list {
    int32_t* data = nullptr;
    int32_t length = 0;
    int32_t capacity = 0;
    bool present = false;
    bool owned = false;
};

struct Mcts_node {
    Int_list board;      // n*n cells: the position at this node, once the search keeps it
    int32_t player = 0;  // colour to move here
    int32_t move = -1;   // move that led here from the parent; -1 at the root
    int32_t visits = 0;
    float wins = 0.0F;       // sum of the rewards backed up through this node
    int32_t parent = 0;      // pool index of the parent; 0 at the root
    Int_list children;       // pool indices, in creation order
    Int_list untried_moves;  // legal moves not yet expanded, taken from the end
};

// The pool: nodes 1..max_nodes, element 0 standing for "no node". Each search context has its
// own, so that searches on different contexts never share it.
using Node_pool = std::array<Mcts_node, max_nodes + 1>;

// Makes `list` present with `length` elements of unspecified value in storage of its own; the old
// storage, if owned, is released. Storage that cannot be obtained stops the process, or throws
// with the list as it was, as `on_failure` says.
void make_present_list(Int_list& list, int32_t length,
                       Storage_failure on_failure = Storage_failure::stop_process);

// Makes `list` use `capacity` elements at `storage`, which the caller keeps alive, holding
// `length` elements; `present` says whether the list counts as present. No allocation.
void lend_list(Int_list& list, int32_t* storage, int32_t length, int32_t capacity, bool present);

// Releases the list's storage if it owns it, and marks it absent.
void release_list(Int_list& list);

// True exactly when `children` is present and holds at least one element.
bool has_children(const Mcts_node& node);

// True exactly when `untried_moves` is present and holds at least one element.
bool has_untried_moves(const Mcts_node& node);

// Appends `child` to `children`, which becomes present. Cost: O(1), unless the storage is full,
// when it moves to owned storage of twice the room, which, when it cannot be obtained, stops the
// process or throws with the node as it was, as `on_failure` says.
void add_child(Mcts_node& node, int32_t child,
               Storage_failure on_failure = Storage_failure::stop_process);

// Removes the last element of a non-empty `untried_moves` into `move`; popping the only element
// leaves the list present and empty. Cost: O(1).
void pop_untried_move(Mcts_node& node, int32_t& move);

}  // namespace mcts_ai
