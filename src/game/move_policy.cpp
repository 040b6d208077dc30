#include "game/move_policy.h"

#include "rules/board.h"

namespace mcts_ai {

const std::vector<int32_t>& ko_reference(const Game_record& game, int32_t colour) {
    const std::size_t count = game.moves.size();
    if (count > 0 && game.moves.back().colour == opponent_of(colour) &&
        game.moves.back().point != pass_point) {
        return position_before_last_move(game);
    }
    return current_position(game);
}

bool fills_own_eye(const std::vector<int32_t>& board, int32_t n, int32_t point, int32_t colour) {
    if (point < 0 || point >= n * n || board[point] != empty_point) {
        return false;
    }
    Rules_scratch scratch;
    set_storage_failure(scratch, Storage_failure::throw_bad_alloc);
    const int32_t x = point % n;
    const int32_t y = point / n;
    return for_each_neighbour(n, x, y, [&](int32_t nx, int32_t ny) {
        if (board[ny * n + nx] != colour) {
            return false;
        }
        // A neighbouring group whose last liberty is this point is saved or joined to the
        // others by filling it (or, alone, dies either way): the point is no eye to keep.
        int32_t stones = 0;
        int32_t liberties = 0;
        get_group_info(scratch, board.data(), n, nx, ny, stones, liberties);
        return liberties >= 2;
    });
}

}  // namespace mcts_ai
