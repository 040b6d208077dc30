#include "host/engine_move.h"
#include "host/vertex.h"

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
    const int32_t x = point % n;
    const int32_t y = point / n;
    for (int d = 0; d < 4; ++d) {
        const int32_t nx = x + neighbour_dx[d];
        const int32_t ny = y + neighbour_dy[d];
        if (!is_on_board(n, nx, ny)) {
            continue;
        }
        if (board[ny * n + nx] != colour) {
            return false;
        }
        // A neighbouring group whose last liberty is this point is saved or joined to the
        // others by filling it (or, alone, dies either way): the point is no eye to keep.
        int32_t stones = 0;
        int32_t liberties = 0;
        get_group_info(scratch, board.data(), n, nx, ny, stones, liberties);
        if (liberties < 2) {
            return false;
        }
    }
    return true;
}

int32_t choose_engine_move(const Game_record& game, int32_t colour, const Move_source& source) {
    const std::vector<int32_t>& board = current_position(game);
    const int32_t n = game.size;
    if (!game.moves.empty() && game.moves.back().colour == opponent_of(colour) &&
        game.moves.back().point == pass_point) {
        // Passing back ends the game; worth it only when the area count already favours us.
        const double score = area_score(board, n, game.komi);
        if (colour == black_stone ? score > 0 : score < 0) {
            return pass_point;
        }
    }
    const int32_t answer = source(board.data(), ko_reference(game, colour).data(), n, colour);
    if (answer < 0 || answer >= n * n || fills_own_eye(board, n, answer, colour) ||
        judge_move(game, colour, answer) != Move_verdict::legal) {
        return pass_point;
    }
    return answer;
}

}  // namespace mcts_ai
