/*
 * Runs the reference search as one loop over the calling thread's node pool. Each iteration
 * descends from the root at index 1, adds at most one child, scores the reached position with a
 * playout and backs the reward up through the parent links. Nodes refer to each other by pool
 * index, and index 0 ends the backup. Argument checks come first, so that only boards of bounded
 * size reach the copying code.
 */
#include "reference/reference.h"

#include <algorithm>

#include "rules/memory.h"

namespace mcts_ai::reference {

thread_local int32_t node_count = 0;

namespace {

// Values outside the contract answer -1 before anything is searched.
bool arguments_are_valid(const int32_t* board, const int32_t* prev_board, int32_t n,
                         int32_t player) {
    // Null pointers must be refused before the scan below reads any cell. The scan covers n*n
    // cells of both boards, so the caller has to bound n first.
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

void make_board_copy(Mcts_node& node, const int32_t* source, int64_t area) {
    make_present_list(node.board, static_cast<int32_t>(area));
    std::copy(source, source + area, node.board.data);
}

}  // namespace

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

    // Overwrites the lists without releasing them, which relies on the closing loop of the
    // previous search having left them all absent.
    for (Mcts_node& node : nodes) {
        node.board = Int_list{};
        node.children = Int_list{};
        node.untried_moves = Int_list{};
    }

    node_count = 1;
    Mcts_node& root = nodes[1];
    make_board_copy(root, board, area);
    root.player = player;
    root.move = -1;
    root.visits = 0;
    root.wins = 0.0F;
    root.parent = 0;
    init_untried_moves(root, board, prev_board, n, player);

    int32_t result = -1;
    if (has_untried_moves(root)) {
        for (int32_t iteration = 0; iteration < num_iterations; ++iteration) {
            int32_t current = 1;
            // Descends only through fully expanded nodes, stopping at one with moves left to try
            // or with no children.
            while (!has_untried_moves(nodes[current]) && has_children(nodes[current])) {
                current = select_best_child_node(nodes, current);
            }
            // Once the pool limit is reached, the playout starts from the selected node itself.
            if (has_untried_moves(nodes[current]) && node_count <= expansion_limit) {
                int32_t m = -1;
                pop_untried_move(nodes[current], m);
                ++node_count;
                const int32_t created = node_count;
                Mcts_node& parent = nodes[current];
                Mcts_node& child = nodes[created];
                // The child gets its own copy, so captures made by the move leave the parent's
                // board intact. With n = 9, m = 20 is x = 2, y = 2.
                make_board_copy(child, parent.board.data, area);
                apply_move_force(child.board.data, n, m % n, m / n, parent.player);
                child.player = 3 - parent.player;
                child.move = m;
                child.visits = 0;
                child.wins = 0.0F;
                child.parent = current;
                init_untried_moves(child, child.board.data, prev_board, n, child.player);
                add_child(parent, created);
                current = created;
            }
            const Mcts_node& reached = nodes[current];
            const int32_t score =
                rollout(reached.board.data, n, reached.player, max_rollout_moves, reached.move);
            float reward = reward_for_score(score);
            // Flipping the reward at each level credits alternating colours: a score of -3 adds 1
            // here, 0 to the parent and 1 to the grandparent.
            while (current != 0) {
                Mcts_node& node = nodes[current];
                node.visits += 1;
                node.wins += reward;
                reward = 1.0F - reward;
                current = node.parent;
            }
        }

        int32_t best_visits = -1;
        for (int32_t k = 0; k < root.children.length; ++k) {
            const Mcts_node& child = nodes[root.children.data[k]];
            // Strict comparison keeps the earliest created child on equal visits.
            if (child.visits > best_visits) {
                best_visits = child.visits;
                result = child.move;
            }
        }
        for (int32_t i = 1; i <= node_count; ++i) {
            release_list(nodes[i].board);
            release_list(nodes[i].children);
            release_list(nodes[i].untried_moves);
        }
    }
    // Also reached when the root has no legal move, where its board still needs releasing.
    for (Mcts_node& node : nodes) {
        release_list(node.board);
        release_list(node.children);
        release_list(node.untried_moves);
    }
    return result;
}

}  // namespace mcts_ai::reference
