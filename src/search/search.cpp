#include "search/search.h"

#include <algorithm>
#include <array>

#include "playout/playout.h"
#include "rules/memory.h"
#include "rules/rules.h"
#include "search/candidates.h"
#include "search/node.h"
#include "search/selection.h"

namespace mcts_ai {

thread_local int32_t node_count = 0;

namespace {

// Values outside the contract answer -1 before anything is searched.
bool arguments_are_valid(const int32_t* board, const int32_t* prev_board, int32_t n,
                         int32_t player) {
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

// Storage for the nodes' boards and lists during one search, taken in order and given back all
// at once: blocks that double in size, so a search obtains storage a few times, not per node.
struct Node_arena {
    static constexpr int max_blocks = 40;
    Scratch_buffer blocks[max_blocks];
    int block = -1;
    int64_t used = 0;
};

thread_local Node_arena thread_arena;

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

// Each record's position with its groups and playout standings, by pool index: a search creates
// at most one record per iteration besides the root. Most records are never expanded, so a
// record's position is kept only once it is first needed (storage nullptr until then).
using Kept_positions = std::array<Playout_position, num_iterations + 2>;
thread_local Kept_positions thread_positions;

// The position a new record's candidates are read from and its playout is played on.
thread_local Playout_position thread_leaf_position;

// A record's candidate shuffle, put off until the record is first expanded: most records never
// are. The draws it takes are skipped when the list is made, so every later draw is the same;
// `generator` is the stream as the shuffle's first draw would find it.
struct Deferred_shuffle {
    Random_stream generator;
    int32_t quiet_count = 0;  // 0 when nothing is left to shuffle
};
using Deferred_shuffles = std::array<Deferred_shuffle, num_iterations + 2>;
thread_local Deferred_shuffles thread_shuffles;

// The calling thread's search storage, found once per search (see opaque_reference).
struct Search_state {
    Node_pool& pool;
    Node_arena& arena;
    Kept_positions& positions;
    Playout_position& leaf;
    Deferred_shuffles& shuffles;
    Random_stream& stream;
};

// Keeping every record's analysed position costs about ten times a board per record; above this
// many bytes for a whole search the records keep only their boards, as the plain design does,
// and each playout analyses its position afresh. Same results either way.
constexpr int64_t default_position_budget = int64_t{256} << 20;
thread_local int64_t position_budget = default_position_budget;

// Gives record i its candidate list, read off `position` when given, else off `board`, and room
// for as many children as it has candidates. A list read off a position leaves its shuffle to
// the record's first expansion when the stream is ready (no scripted draw left).
void set_up_record(Search_state& state, int32_t i, const Playout_position* position,
                   const int32_t* board, const int32_t* prev_board, int32_t n, int64_t area) {
    Node_arena& arena = state.arena;
    Mcts_node& record = state.pool[i];
    // The list is written where the arena's free room starts, then exactly its length is kept.
    int32_t* moves = take_cells(arena, area);
    int32_t count = 0;
    Deferred_shuffle& deferred = state.shuffles[static_cast<size_t>(i)];
    deferred.quiet_count = 0;
    if (position == nullptr) {
        count = collect_untried_moves(board, prev_board, n, record.player, moves);
    } else {
        int32_t quiet_count = 0;
        count = list_untried_moves_on(position->groups, position->move_classes, prev_board,
                                      record.player, moves, quiet_count);
        Random_stream& stream = state.stream;
        if (quiet_count >= 2 && stream.ready) {
            deferred = Deferred_shuffle{stream, quiet_count};
            skip_draws(stream, static_cast<uint64_t>(quiet_count - 1));
        } else {
            shuffle_quiet_moves(stream, moves, quiet_count);
        }
    }
    arena.used -= area - count;
    lend_list(record.untried_moves, moves, count, count, true);
    lend_list(record.children, take_cells(arena, count), 0, count, false);
}

// Runs the shuffle that set_up_record put off for record i, if any, on a copy of the generator
// it saved: the thread's stream has skipped those draws already.
void run_deferred_shuffle(Search_state& state, int32_t i) {
    Deferred_shuffle& deferred = state.shuffles[static_cast<size_t>(i)];
    if (deferred.quiet_count > 0) {
        shuffle_quiet_moves(deferred.generator, state.pool[i].untried_moves.data,
                            deferred.quiet_count);
        deferred.quiet_count = 0;
    }
}

// Lends `record` the cells of `board` as its board.
void lend_board(Mcts_node& record, int32_t* board, int64_t area) {
    lend_list(record.board, board, static_cast<int32_t>(area), static_cast<int32_t>(area), true);
}

// The kept position of record i (not the root), made on its first use from its parent's position
// and its move; the parent, once expanded, has its position kept already. Cost: one position copy
// and one move the first time, O(1) afterwards.
Playout_position& kept_position(Search_state& state, int32_t i, const Board_geometry& geometry,
                                int64_t cells) {
    Playout_position& position = state.positions[static_cast<size_t>(i)];
    if (position.storage == nullptr) {
        Mcts_node& record = state.pool[i];
        const Playout_position& parent = kept_position(state, record.parent, geometry, cells);
        attach_playout_position(position, geometry, take_cells(state.arena, cells));
        copy_playout_position(position, parent);
        play_in_playout_position(position, record.move, state.pool[record.parent].player);
        lend_board(record, position.groups.cells, geometry.area);
    }
    return position;
}

}  // namespace

void set_position_budget(int64_t bytes) {
    position_budget = bytes < 0 ? default_position_budget : bytes;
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

int32_t get_best_move(const int32_t* board, const int32_t* prev_board, int32_t board_size,
                      int32_t /*reserved*/, int32_t player) noexcept {
    const int32_t n = board_size;
    if (n <= 0) {
        return -1;
    }
    const int64_t area = int64_t{n} * n;
    // Every side from 32768 up, not only those whose square still fits 32 bits, stops here.
    if (area > max_cell_count) {
        stop_on_size_overflow();
    }
    if (!arguments_are_valid(board, prev_board, n, player)) {
        return -1;
    }

    Search_state state{opaque_reference(nodes),
                       opaque_reference(thread_arena),
                       opaque_reference(thread_positions),
                       opaque_reference(thread_leaf_position),
                       opaque_reference(thread_shuffles),
                       opaque_reference(random_stream)};
    Node_pool& pool = state.pool;
    Node_arena& arena = state.arena;
    Playout_position& leaf_position = state.leaf;
    Kept_positions& positions = state.positions;
    // Every call leaves the records it used released (no list present), so nothing is cleared here.
    arena.block = -1;
    arena.used = 0;

    // Counted here and published in node_count when the search ends.
    int32_t records = 1;
    Mcts_node& root = pool[1];
    root.player = player;
    root.move = -1;
    root.visits = 0;
    root.wins = 0.0F;
    root.parent = 0;
    const Board_geometry& geometry = board_geometry(n);
    const int64_t position_cells = playout_position_cells(geometry);
    const bool keep_positions =
        position_cells * int64_t{sizeof(int32_t)} * (num_iterations + 1) <= position_budget;
    if (keep_positions) {
        attach_playout_position(positions[1], geometry, take_cells(arena, position_cells));
        load_playout_position(positions[1], board);
        lend_board(root, positions[1].groups.cells, area);
        set_up_record(state, 1, &positions[1], nullptr, prev_board, n, area);
        attach_playout_position(leaf_position, geometry, take_cells(arena, position_cells));
    } else {
        int32_t* root_board = take_cells(arena, area);
        std::copy(board, board + area, root_board);
        lend_board(root, root_board, area);
        set_up_record(state, 1, nullptr, root_board, prev_board, n, area);
    }

    int32_t result = -1;
    if (has_untried_moves(root)) {
        for (int32_t iteration = 0; iteration < num_iterations; ++iteration) {
            int32_t current = 1;
            while (!has_untried_moves(pool[current]) && has_children(pool[current])) {
                current = select_best_child_node(pool, current);
            }
            // The leaf starts as the reached record's position; an expansion plays its move there.
            if (keep_positions) {
                copy_playout_position(leaf_position,
                                      kept_position(state, current, geometry, position_cells));
            }
            if (has_untried_moves(pool[current]) && records <= expansion_limit) {
                run_deferred_shuffle(state, current);
                int32_t m = -1;
                pop_untried_move(pool[current], m);
                ++records;
                const int32_t created = records;
                Mcts_node& parent = pool[current];
                Mcts_node& child = pool[created];
                child.player = 3 - parent.player;
                child.move = m;
                child.visits = 0;
                child.wins = 0.0F;
                child.parent = current;
                if (keep_positions) {
                    // The new record's position is worked out on the leaf position, where its
                    // playout then runs; it is kept only if the record is expanded later.
                    positions[created].storage = nullptr;
                    play_in_playout_position(leaf_position, m, parent.player);
                    set_up_record(state, created, &leaf_position, nullptr, prev_board, n, area);
                } else {
                    int32_t* child_board = take_cells(arena, area);
                    std::copy(parent.board.data, parent.board.data + area, child_board);
                    apply_move_force(child_board, n, m % n, m / n, parent.player);
                    lend_board(child, child_board, area);
                    set_up_record(state, created, nullptr, child_board, prev_board, n, area);
                }
                add_child(parent, created);
                current = created;
            }
            const Mcts_node& reached = pool[current];
            const int32_t score = keep_positions ? rollout_on(leaf_position, reached.player,
                                                              max_rollout_moves, reached.move)
                                                 : rollout(reached.board.data, n, reached.player,
                                                           max_rollout_moves, reached.move);
            float reward = reward_for_score(score);
            while (current != 0) {
                Mcts_node& record = pool[current];
                record.visits += 1;
                record.wins += reward;
                reward = 1.0F - reward;
                current = record.parent;
            }
        }

        int32_t best_visits = -1;
        for (int32_t k = 0; k < root.children.length; ++k) {
            const Mcts_node& child = pool[root.children.data[k]];
            if (child.visits > best_visits) {
                best_visits = child.visits;
                result = child.move;
            }
        }
    }
    node_count = records;
    // Only records 1..node_count were used; the pool is left with no list present.
    for (int32_t i = 1; i <= records; ++i) {
        release_list(pool[i].board);
        release_list(pool[i].children);
        release_list(pool[i].untried_moves);
    }
    release_thread_scratch();
    return result;
}

}  // namespace mcts_ai
