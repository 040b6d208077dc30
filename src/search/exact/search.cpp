#include "search/exact/search.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "playout/playout.h"
#include "rules/memory.h"
#include "rules/rules.h"
#include "search/exact/candidates.h"
#include "search/exact/node.h"
#include "search/exact/search_testing.h"
#include "search/exact/selection.h"
#include "search/search_storage.h"

namespace mcts_ai {

namespace {

// Values outside the contract answer -1 before anything is searched; a side whose cells cannot
// be counted stops the process first, whatever the other arguments (or throws
// std::bad_array_new_length, as `on_failure` says).
bool arguments_are_valid(const int32_t* board, const int32_t* prev_board, int32_t n, int32_t player,
                         Storage_failure on_failure) {
    if (n <= 0) {
        return false;
    }
    // Every side from 32768 up, not only those whose square still fits 32 bits, stops here.
    if (int64_t{n} * n > max_cell_count) {
        if (on_failure == Storage_failure::throw_bad_alloc) {
            throw std::bad_array_new_length();
        }
        stop_on_size_overflow();
    }
    if (player != 1 && player != 2) {
        return false;
    }
    if (board == nullptr || prev_board == nullptr) {
        return false;
    }
    const int64_t area = int64_t{n} * n;
    const auto is_cell = [](int32_t v) { return v >= 0 && v <= 2; };
    return std::all_of(board, board + area, is_cell) &&
           std::all_of(prev_board, prev_board + area, is_cell);
}

// Room for `count` cells of `arena` that stays valid until the end of the search, 8-byte aligned.
int32_t* take_cells(Node_arena& arena, int64_t count) {
    arena.used += arena.used & 1;
    if (arena.block < 0 || arena.used + count > arena.blocks[arena.block].capacity) {
        const int64_t previous = arena.block < 0 ? 0 : arena.blocks[arena.block].capacity;
        ++arena.block;
        reserve_scratch(arena.blocks[arena.block],
                        std::max({count, 2 * previous, int64_t{1} << 16}));
        arena.used = 0;
    }
    int32_t* cells = arena.blocks[arena.block].cells + arena.used;
    arena.used += count;
    return cells;
}

// Lends `node` the cells of `board` as its board.
void lend_board(Mcts_node& node, int32_t* board, int64_t area) {
    lend_list(node.board, board, static_cast<int32_t>(area), static_cast<int32_t>(area), true);
}

// Gives node i its candidate list, read off `position` when given, else off `board`, and room
// for as many children as it has candidates, both in the arena. A list read off a position
// leaves its shuffle to the node's first expansion when the stream is ready (no scripted draw
// left). Cost: one candidate generation.
void init_untried_moves(Search_context& context, int32_t i, const Playout_position* position,
                        const int32_t* board, const int32_t* prev_board, int32_t n) {
    const int64_t area = int64_t{n} * n;
    Node_arena& arena = context.arena;
    Mcts_node& node = context.pool[i];
    // The list is written where the arena's free room starts, then exactly its length is kept.
    int32_t* moves = take_cells(arena, area);
    int32_t count = 0;
    Deferred_shuffle& deferred = context.shuffles[static_cast<size_t>(i)];
    deferred.quiet_count = 0;
    Random_stream& stream = context.stream;
    if (position == nullptr) {
        count = collect_untried_moves(context.candidates, stream, board, prev_board, n, node.player,
                                      moves);
    } else {
        int32_t quiet_count = 0;
        count = list_untried_moves(context.candidates, position->groups, position->move_classes,
                                   prev_board, node.player, moves, quiet_count);
        if (quiet_count >= 2 && stream.ready) {
            deferred = Deferred_shuffle{stream, quiet_count};
            skip_draws(stream, static_cast<uint64_t>(quiet_count - 1));
        } else {
            shuffle_quiet_moves(stream, moves, quiet_count);
        }
    }
    arena.used -= area - count;
    lend_list(node.untried_moves, moves, count, count, true);
    lend_list(node.children, take_cells(arena, count), 0, count, false);
}

// Runs the shuffle that init_untried_moves put off for node i, if any, on a copy of the
// generator it saved: the stream has skipped those draws already.
void run_deferred_shuffle(Search_context& context, int32_t i) {
    Deferred_shuffle& deferred = context.shuffles[static_cast<size_t>(i)];
    if (deferred.quiet_count > 0) {
        shuffle_quiet_moves(deferred.generator, context.pool[i].untried_moves.data,
                            deferred.quiet_count);
        deferred.quiet_count = 0;
    }
}

// The two ways a search stores its nodes' positions, behind the same four steps:
// set_up_root, reach_node (before a possible expansion), set_up_child and play_out_node.

// Every node keeps its analysed position once it is expanded or reached again; a new node's
// candidates are read off the leaf position its playout then runs on. For boards whose positions
// fit the context's position budget.
struct Kept_position_storage {
    Search_context& context;
    const int32_t* prev_board;
    int32_t n;
    const Board_geometry& geometry;
    int64_t cells;  // of one position
};

// Every node keeps only its board; each playout and each candidate list analyses its position
// afresh.
struct Board_storage {
    Search_context& context;
    const int32_t* prev_board;
    int32_t n;
};

// The kept position of node i, made on its first use from its parent's position and its move;
// the parent, once expanded, has its position kept already. Cost: one position copy and one move
// the first time, O(1) afterwards.
Playout_position& kept_position(Kept_position_storage& storage, int32_t i) {
    Search_context& context = storage.context;
    Playout_position& position = context.positions[static_cast<size_t>(i)];
    if (position.storage == nullptr) {
        Mcts_node& node = context.pool[i];
        const Playout_position& parent = kept_position(storage, node.parent);
        attach_playout_position(position, storage.geometry, context.playout.walk,
                                take_cells(context.arena, storage.cells));
        copy_playout_position(position, parent);
        play_move(position, context.playout.changed, node.move, context.pool[node.parent].player);
        lend_board(node, position.groups.cells, storage.geometry.area);
    }
    return position;
}

void set_up_root(Kept_position_storage& storage, const int32_t* board) {
    Search_context& context = storage.context;
    Playout_position& root = context.positions[1];
    attach_playout_position(root, storage.geometry, context.playout.walk,
                            take_cells(context.arena, storage.cells));
    load_playout_position(root, board);
    lend_board(context.pool[1], root.groups.cells, storage.geometry.area);
    init_untried_moves(context, 1, &root, nullptr, storage.prev_board, storage.n);
    attach_playout_position(context.leaf, storage.geometry, context.playout.walk,
                            take_cells(context.arena, storage.cells));
}

void set_up_root(Board_storage& storage, const int32_t* board) {
    Search_context& context = storage.context;
    const int64_t area = int64_t{storage.n} * storage.n;
    int32_t* root_board = take_cells(context.arena, area);
    std::copy(board, board + area, root_board);
    lend_board(context.pool[1], root_board, area);
    init_untried_moves(context, 1, nullptr, root_board, storage.prev_board, storage.n);
}

// The leaf starts as the reached node's position; an expansion plays its move there.
void reach_node(Kept_position_storage& storage, int32_t node) {
    copy_playout_position(storage.context.leaf, kept_position(storage, node));
}

void reach_node(Board_storage& /*storage*/, int32_t /*node*/) {}

// The new node's position is worked out on the leaf position, where its playout then runs; it
// is kept only if the node is reached again (its kept position is absent until then).
void set_up_child(Kept_position_storage& storage, int32_t parent, int32_t child) {
    Search_context& context = storage.context;
    play_move(context.leaf, context.playout.changed, context.pool[child].move,
              context.pool[parent].player);
    init_untried_moves(context, child, &context.leaf, nullptr, storage.prev_board, storage.n);
}

void set_up_child(Board_storage& storage, int32_t parent, int32_t child) {
    Search_context& context = storage.context;
    const int32_t n = storage.n;
    const int64_t area = int64_t{n} * n;
    const Mcts_node& from = context.pool[parent];
    Mcts_node& node = context.pool[child];
    int32_t* board = take_cells(context.arena, area);
    std::copy(from.board.data, from.board.data + area, board);
    apply_move_force(context.rules, board, n, node.move % n, node.move / n, from.player);
    lend_board(node, board, area);
    init_untried_moves(context, child, nullptr, board, storage.prev_board, n);
}

int32_t play_out_node(Kept_position_storage& storage, int32_t node) {
    Search_context& context = storage.context;
    const Mcts_node& reached = context.pool[node];
    return rollout_position(context.playout, context.stream, context.leaf, reached.player,
                            max_rollout_moves, reached.move);
}

int32_t play_out_node(Board_storage& storage, int32_t node) {
    Search_context& context = storage.context;
    const Mcts_node& reached = context.pool[node];
    return rollout(context.playout, context.stream, reached.board.data, storage.n, reached.player,
                   max_rollout_moves, reached.move);
}

// Descent: from the root, while a node has no untried move left and has children, to the
// child that UCB1 selects. Returns the node reached.
int32_t descend(const Node_pool& pool) {
    int32_t current = 1;
    while (!has_untried_moves(pool[current]) && has_children(pool[current])) {
        current = select_best_child_node(pool, current);
    }
    return current;
}

// Expansion of node `current`, which has untried moves: its last untried move becomes a new
// node, its child, with the position and candidates `storage` gives it. Returns the new node.
template <typename Storage>
int32_t expand(Storage& storage, int32_t current) {
    Search_context& context = storage.context;
    run_deferred_shuffle(context, current);
    int32_t m = -1;
    pop_untried_move(context.pool[current], m);
    const int32_t created = ++context.node_count;
    Mcts_node& parent = context.pool[current];
    Mcts_node& child = context.pool[created];
    child.player = 3 - parent.player;
    child.move = m;
    child.visits = 0;
    child.wins = 0.0F;
    child.parent = current;
    set_up_child(storage, current, created);
    add_child(parent, created, context.on_failure);
    return created;
}

// Backup: adds a visit and the reward to node `current` and every node above it, the reward
// taken as its complement at every step up.
void back_up(Node_pool& pool, int32_t current, float reward) {
    while (current != 0) {
        Mcts_node& node = pool[current];
        node.visits += 1;
        node.wins += reward;
        reward = 1.0F - reward;
        current = node.parent;
    }
}

// The final choice: the move of the root's most visited child, the earliest among equals; -1
// when the root has no child.
int32_t most_visited_move(const Node_pool& pool) {
    const Mcts_node& root = pool[1];
    int32_t best_visits = -1;
    int32_t result = -1;
    for (int32_t k = 0; k < root.children.length; ++k) {
        const Mcts_node& child = pool[root.children.data[k]];
        if (child.visits > best_visits) {
            best_visits = child.visits;
            result = child.move;
        }
    }
    return result;
}

// The search loop once the root is set up: num_iterations times descend, expand (the expansion
// limit is never reached: see max_records_used), play out and back up; then the final choice.
template <typename Storage>
int32_t run_iterations(Storage& storage) {
    Node_pool& pool = storage.context.pool;
    if (!has_untried_moves(pool[1])) {
        return -1;
    }
    for (int32_t iteration = 0; iteration < num_iterations; ++iteration) {
        int32_t current = descend(pool);
        reach_node(storage, current);
        if (has_untried_moves(pool[current])) {
            current = expand(storage, current);
        }
        back_up(pool, current, reward_for_score(play_out_node(storage, current)));
    }
    return most_visited_move(pool);
}

// The whole search on valid arguments: the root, the iterations and the release.
template <typename Storage>
int32_t search(Storage& storage, const int32_t* board, int32_t player) {
    Search_context& context = storage.context;
    Mcts_node& root = context.pool[1];
    root.player = player;
    root.move = -1;
    root.visits = 0;
    root.wins = 0.0F;
    root.parent = 0;
    context.node_count = 1;
    set_up_root(storage, board);
    const int32_t result = run_iterations(storage);
    release_search_storage(context);
    return result;
}

// The search on valid arguments, in the storage mode the context's position budget allows.
int32_t run_search(Search_context& context, const int32_t* board, const int32_t* prev_board,
                   int32_t n, int32_t player) {
    // Every search leaves the nodes it used released (no list present, no position kept) and
    // its arena empty, so nothing is cleared here.
    const Board_geometry& geometry = board_geometry(context.playout.geometry, n);
    const int64_t cells = playout_position_cells(geometry);
    if (cells * int64_t{sizeof(int32_t)} * max_records_used <= context.position_budget) {
        Kept_position_storage storage{context, prev_board, n, geometry, cells};
        return search(storage, board, player);
    }
    Board_storage storage{context, prev_board, n};
    return search(storage, board, player);
}

// Frees the context when its thread ends.
struct Thread_context {
    Search_context* context = nullptr;
    ~Thread_context() { delete context; }
};

// The one piece of per-thread state: where the entry point finds its thread's context, a
// pointer until the thread's first search.
thread_local Thread_context thread_context;

}  // namespace

Search_context& thread_search_context() {
    if (thread_context.context == nullptr) {
        errno = 0;
        thread_context.context = new (std::nothrow) Search_context;
        if (thread_context.context == nullptr) {
            stop_on_allocation_failure(sizeof(Search_context));
        }
    }
    return *thread_context.context;
}

void release_search_storage(Search_context& context) {
    // Only nodes 1..node_count were used; the pool is left with no list present.
    for (int32_t i = 1; i <= context.node_count; ++i) {
        Mcts_node& node = context.pool[i];
        release_list(node.board);
        release_list(node.children);
        release_list(node.untried_moves);
        context.positions[static_cast<size_t>(i)] = Playout_position{};
    }
    context.leaf = Playout_position{};
    for (Scratch_buffer& block : context.arena.blocks) {
        release_scratch(block);
    }
    context.arena.block = -1;
    context.arena.used = 0;
    release_playout_scratch(context.playout);
    release_candidate_scratch(context.candidates);
    release_rules_scratch(context.rules);
}

float reward_for_score(int32_t score) {
    if (score < 0) {
        return 1.0F;
    }
    if (score > 0) {
        return 0.0F;
    }
    return draw_reward;
}

void set_storage_failure(Search_context& context, Storage_failure on_failure) {
    context.on_failure = on_failure;
    for (Scratch_buffer& block : context.arena.blocks) {
        set_storage_failure(block, on_failure);
    }
    set_storage_failure(context.playout, on_failure);
    set_storage_failure(context.candidates, on_failure);
    set_storage_failure(context.rules, on_failure);
}

int32_t search_best_move(Search_context& context, const int32_t* board, const int32_t* prev_board,
                         int32_t board_size, int32_t player) {
    if (!arguments_are_valid(board, prev_board, board_size, player, context.on_failure)) {
        return -1;
    }
    try {
        return run_search(context, board, prev_board, board_size, player);
    } catch (...) {
        // Only a context that throws gets here; its next search finds it as after any other.
        release_search_storage(context);
        throw;
    }
}

int32_t get_best_move(const int32_t* board, const int32_t* prev_board, int32_t board_size,
                      int32_t /*reserved*/, int32_t player) noexcept {
    // The thread's context keeps Storage_failure::stop_process, so nothing is thrown here.
    if (!arguments_are_valid(board, prev_board, board_size, player,
                             Storage_failure::stop_process)) {
        return -1;
    }
    return run_search(thread_search_context(), board, prev_board, board_size, player);
}

}  // namespace mcts_ai
