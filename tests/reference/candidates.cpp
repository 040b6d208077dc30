/*
 * Splits the legal points of a position into quiet and urgent ones and stores them in a node's
 * list, quiet first. Because pop_untried_move takes from the end, the urgent moves are expanded
 * before the quiet ones, highest index first. The work arrays are per thread and reused from call
 * to call.
 */
#include "reference/reference.h"

#include <algorithm>
#include <utility>

#include "playout/random.h"
#include "rules/memory.h"

namespace mcts_ai::reference {

namespace {
thread_local Scratch_buffer quiet_buffer;
thread_local Scratch_buffer urgent_buffer;
thread_local Scratch_buffer trial_board_buffer;
}  // namespace

void init_untried_moves(Mcts_node& node, const int32_t* board, const int32_t* prev_board, int32_t n,
                        int32_t player) {
    const int64_t area = int64_t{n} * n;
    int32_t* quiet_moves = reserve_scratch(quiet_buffer, area);
    int32_t* urgent_moves = reserve_scratch(urgent_buffer, area);
    int32_t* trial = reserve_scratch(trial_board_buffer, area);
    const int32_t opponent = opponent_of(player);
    int32_t quiet_count = 0;
    int32_t urgent_count = 0;

    for (int32_t i = 0; i < area; ++i) {
        if (board[i] != empty_point) {
            continue;
        }
        const int32_t x = i % n;
        const int32_t y = i / n;
        if (!is_legal_move(board, prev_board, n, x, y, player)) {
            continue;
        }
        // The trial board shows the stone without its captures: a captured neighbour reads as a
        // group with 0 liberties, an atari as one with 1.
        std::copy(board, board + area, trial);
        trial[i] = player;
        bool urgent = false;
        for (int d = 0; d < 4; ++d) {
            const int32_t nx = x + neighbour_dx[d];
            const int32_t ny = y + neighbour_dy[d];
            if (!is_on_board(n, nx, ny)) {
                continue;
            }
            const int32_t j = ny * n + nx;
            int32_t stones = 0;
            int32_t liberties = 0;
            if (board[j] == opponent) {
                // The new stone has already taken a liberty here, so a group with 2 liberties on
                // the real board shows 1 and makes the move urgent.
                get_group_info(trial, n, nx, ny, stones, liberties);
                if (liberties <= 1) {
                    urgent = true;
                }
            } else if (board[j] == player) {
                // Own groups are read on the untouched board: on the trial board the new stone has
                // joined them and changed their liberties.
                get_group_info(board, n, nx, ny, stones, liberties);
                if (liberties == 1) {
                    urgent = true;
                }
            }
        }
        if (urgent) {
            urgent_moves[urgent_count++] = i;
        } else {
            quiet_moves[quiet_count++] = i;
        }
    }

    // Fisher-Yates from the last position down, positions 1-based: exactly Q - 1 draws.
    for (int32_t k = quiet_count; k >= 2; --k) {
        // j may equal k, which leaves the entry in place; without that case some orders could not
        // come out.
        const int32_t j = random_index(k);
        std::swap(quiet_moves[k - 1], quiet_moves[j - 1]);
    }

    // With no legal move the list becomes present with length 0, and has_untried_moves answers
    // false.
    make_present_list(node.untried_moves, quiet_count + urgent_count);
    std::copy(quiet_moves, quiet_moves + quiet_count, node.untried_moves.data);
    std::copy(urgent_moves, urgent_moves + urgent_count, node.untried_moves.data + quiet_count);
}

}  // namespace mcts_ai::reference
