#include "search/candidates.h"

#include <algorithm>
#include <utility>

#include "playout/random.h"
#include "rules/board.h"
#include "rules/group_board.h"
#include "rules/memory.h"

namespace mcts_ai {

namespace {
thread_local Group_board_storage candidate_board_storage;
thread_local Scratch_buffer urgent_buffer;
thread_local Scratch_buffer list_buffer;
}  // namespace

int32_t collect_untried_moves(const int32_t* board, const int32_t* prev_board, int32_t n,
                              int32_t player, int32_t* moves) {
    Group_board groups;
    attach_group_board(groups, candidate_board_storage, board_geometry(n));
    load_group_board(groups, board);
    return collect_untried_moves_on(groups, prev_board, player, moves);
}

int32_t collect_untried_moves_on(const Group_board& groups, const int32_t* prev_board,
                                 int32_t player, int32_t* moves) {
    const Board_geometry& geometry = *groups.geometry;
    const int32_t area = geometry.area;
    const int32_t* board = groups.cells;
    int32_t* urgent_moves = reserve_scratch(urgent_buffer, area);
    const int32_t opponent = opponent_of(player);

    // Cells where the position differs from the ko reference: a one-stone capture recreates the
    // reference exactly when the two cells it changes are the only differences and match it.
    int32_t differences = 0;
    for (int32_t i = 0; i < area; ++i) {
        differences += board[i] != prev_board[i] ? 1 : 0;
    }

    int32_t quiet_count = 0;
    int32_t urgent_count = 0;
    for (int32_t i = 0; i < area; ++i) {
        if (board[i] != empty_point) {
            continue;
        }
        const int32_t* neighbours = geometry.neighbours + 4 * i;
        bool breathes = false;
        bool urgent = false;
        int32_t captured_stones = 0;
        int32_t captured_point = -1;
        int32_t captured_roots[4];
        int32_t captured_count = 0;
        for (int d = 0; d < 4; ++d) {
            // Off-board neighbours read 3 and belong to no group.
            const int32_t e = neighbours[d];
            const int32_t v = groups.cells[e];
            if (v == empty_point) {
                breathes = true;
                continue;
            }
            const int32_t r = groups.group[e];
            const int32_t liberties = groups.liberties[r];
            if (v == opponent) {
                // The stone leaves this group liberties - 1: captured at 0, in atari at 1. A
                // group beside i on two sides is captured once.
                urgent = urgent || liberties <= 2;
                if (liberties == 1 && std::find(captured_roots, captured_roots + captured_count,
                                                r) == captured_roots + captured_count) {
                    captured_roots[captured_count++] = r;
                    captured_stones += groups.group_size[r];
                    captured_point = r;
                }
            } else if (v == player) {
                urgent = urgent || liberties == 1;
                breathes = breathes || liberties >= 2;
            }
        }
        if (!breathes && captured_stones == 0) {
            continue;  // suicide
        }
        if (captured_stones == 1) {
            const int32_t q = captured_point;
            const int32_t remaining = differences - (board[i] != prev_board[i] ? 1 : 0) -
                                      (board[q] != prev_board[q] ? 1 : 0) +
                                      (prev_board[i] != player ? 1 : 0) +
                                      (prev_board[q] != empty_point ? 1 : 0);
            if (remaining == 0) {
                continue;  // ko retake
            }
        }
        if (urgent) {
            urgent_moves[urgent_count++] = i;
        } else {
            moves[quiet_count++] = i;
        }
    }

    // Fisher-Yates from the last position down, positions 1-based: exactly Q - 1 draws.
    for (int32_t k = quiet_count; k >= 2; --k) {
        const int32_t j = random_index(k);
        std::swap(moves[k - 1], moves[j - 1]);
    }
    std::copy(urgent_moves, urgent_moves + urgent_count, moves + quiet_count);
    return quiet_count + urgent_count;
}

void init_untried_moves(Mcts_node& node, const int32_t* board, const int32_t* prev_board, int32_t n,
                        int32_t player) {
    int32_t* moves = reserve_scratch(list_buffer, int64_t{n} * n);
    const int32_t count = collect_untried_moves(board, prev_board, n, player, moves);
    make_present_list(node.untried_moves, count);
    std::copy(moves, moves + count, node.untried_moves.data);
}

}  // namespace mcts_ai
