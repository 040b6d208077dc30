/*
 * mcts_ai: a Monte-Carlo tree search move engine for the game of Go.
 *
 * One function, get_best_move, answers where the colour to move should play.
 *
 * Board encoding. A position is n*n int32_t cells in row-major order: the point
 * at 0-based column x and row y has index y*n + x. A cell holds 0 (empty), 1 or
 * 2 (the two colours). The opponent of colour c is 3 - c. Row 0 is the first
 * row of the array; the library attaches no meaning to "top" or "bottom".
 *
 * Arguments.
 *   board       the current position (n*n cells); only read.
 *   prev_board  the position before the opponent's last move (n*n cells); only
 *               read, as the reference of the simple-ko rule: a move that
 *               captures exactly one stone and recreates prev_board is
 *               refused. After a pass, or at the start of a game, pass the
 *               current position again: it never forbids anything.
 *   board_size  the side n of the square board.
 *   reserved    not read; any value behaves the same.
 *   player      the colour to move, 1 or 2.
 *
 * Result: the index y*n + x of an empty point where player may legally play
 * (no suicide, no simple-ko retake), or -1. The answer is -1 when
 *   - player has no legal move, or
 *   - board_size is 0 or negative (no array is read when it is 0), or
 *   - player is neither 1 nor 2, or
 *   - board or prev_board is NULL while board_size > 0, or
 *   - any cell of either array holds a value other than 0, 1 or 2.
 * In those cases no search runs. Neither array is ever written.
 *
 * Process stops (the function does not return):
 *   - board_size >= 32768: the cell storage of such a board cannot be
 *     expressed; "Integer overflow when calculating the amount of memory to
 *     allocate" is written to standard error and the process exits with
 *     status 2.
 *   - memory exhausted: one line "Error allocating <bytes> bytes: <reason>" is
 *     written to standard error and the process exits with status 1.
 *
 * Work and randomness. A call runs a fixed search of 225 iterations, each a
 * playout of at most 30 moves; there is no time limit. Moves are drawn from a
 * per-thread random stream seeded once, at the thread's first draw, from the
 * operating system's entropy source, and never reset: two calls with the same
 * arguments may answer differently.
 *
 * Threads. The library starts no threads and takes no locks. Its search state
 * and its random stream are per thread, so several threads may call
 * get_best_move at the same time. A call must not be re-entered from within
 * itself (it calls nothing of the host's, so this cannot happen by accident).
 * Between calls the library holds no heap memory for the search.
 */
#ifndef MCTS_AI_H
#define MCTS_AI_H

#include <stdint.h>

#if defined(_WIN32)
#define MCTS_AI_EXPORT __declspec(dllexport)
#else
#define MCTS_AI_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

MCTS_AI_EXPORT int32_t get_best_move(const int32_t* board, const int32_t* prev_board,
                                     int32_t board_size, int32_t reserved, int32_t player);

#ifdef __cplusplus
}
#endif

#endif /* MCTS_AI_H */
