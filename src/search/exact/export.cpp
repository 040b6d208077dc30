#include "mcts_ai.h"

#include "search/exact/search.h"

// The C entry point. The engine reports failure only by stopping the process, never by
// throwing, and mcts_ai::get_best_move is noexcept, so no exception reaches a C caller.
extern "C" int32_t get_best_move(const int32_t* board, const int32_t* prev_board,
                                 int32_t board_size, int32_t reserved, int32_t player) {
    return mcts_ai::get_best_move(board, prev_board, board_size, reserved, player);
}
