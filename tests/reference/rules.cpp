/*
 * Plays Go moves on a row-major board of n by n cells, where (x, y) is cell y * n + x. One path
 * places a stone unconditionally and removes the neighbouring opponent groups left without
 * liberties. The other does the same but refuses occupied points, suicide and simple ko, restoring
 * the board on refusal. The legality query runs that second path on a copy, so both always agree.
 */
#include "reference/reference.h"

#include <algorithm>

#include "rules/memory.h"

namespace mcts_ai::reference {

namespace {
// Two buffers are needed because is_legal_move plays on its copy while try_play_move_with_ko
// writes a backup of that same copy; with one buffer the two would overlap.
thread_local Scratch_buffer backup_buffer;
thread_local Scratch_buffer legality_copy_buffer;
}  // namespace

// The caller must pass a point on the board: bounds are not checked, an occupied point is
// overwritten, and a stone left without liberties stays.
void apply_move_force(int32_t* board, int32_t n, int32_t x, int32_t y, int32_t colour) {
    board[y * n + x] = colour;
    const int32_t opponent = opponent_of(colour);
    for (int d = 0; d < 4; ++d) {
        const int32_t nx = x + neighbour_dx[d];
        const int32_t ny = y + neighbour_dy[d];
        // A group touched from two sides is removed at the first; the second is then empty.
        if (is_on_board(n, nx, ny) && board[ny * n + nx] == opponent) {
            int32_t stones = 0;
            int32_t liberties = 0;
            get_group_info(board, n, nx, ny, stones, liberties);
            if (liberties == 0) {
                remove_group(board, n, nx, ny, opponent);
            }
        }
    }
}

bool try_play_move_with_ko(int32_t* board, const int32_t* prev_board, int32_t n, int32_t x,
                           int32_t y, int32_t colour) {
    if (!is_on_board(n, x, y) || board[y * n + x] != empty_point) {
        return false;
    }
    const int64_t area = int64_t{n} * n;
    int32_t* backup = reserve_scratch(backup_buffer, area);
    std::copy(board, board + area, backup);

    board[y * n + x] = colour;
    const int32_t opponent = opponent_of(colour);
    int32_t captured_stones = 0;
    bool captured = false;
    for (int d = 0; d < 4; ++d) {
        const int32_t nx = x + neighbour_dx[d];
        const int32_t ny = y + neighbour_dy[d];
        if (is_on_board(n, nx, ny) && board[ny * n + nx] == opponent) {
            int32_t stones = 0;
            int32_t liberties = 0;
            get_group_info(board, n, nx, ny, stones, liberties);
            if (liberties == 0) {
                captured_stones += stones;
                remove_group(board, n, nx, ny, opponent);
                captured = true;
            }
        }
    }
    int32_t own_stones = 0;
    int32_t own_liberties = 0;
    // Counted after the removals, because a captured neighbour leaves a liberty beside the new
    // stone. Counting earlier would refuse captures as suicide.
    get_group_info(board, n, x, y, own_stones, own_liberties);
    if (own_liberties == 0 && !captured) {
        std::copy(backup, backup + area, board);
        return false;
    }
    // Simple ko: only a capture of exactly one stone can recreate the position before the
    // opponent's last move; two or more stones captured are never a ko, whatever prev_board holds.
    if (captured_stones == 1 && std::equal(board, board + area, prev_board)) {
        std::copy(backup, backup + area, board);
        return false;
    }
    return true;
}

bool is_legal_move(const int32_t* board, const int32_t* prev_board, int32_t n, int32_t x, int32_t y,
                   int32_t colour) {
    // Repeats the first test of try_play_move_with_ko so that a refused point costs no board copy.
    if (!is_on_board(n, x, y) || board[y * n + x] != empty_point) {
        return false;
    }
    const int64_t area = int64_t{n} * n;
    int32_t* copy = reserve_scratch(legality_copy_buffer, area);
    std::copy(board, board + area, copy);
    return try_play_move_with_ko(copy, prev_board, n, x, y, colour);
}

}  // namespace mcts_ai::reference
