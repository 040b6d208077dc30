#include "host/engine_move.h"
#include "host/vertex.h"

#include "rules/board.h"

namespace mcts_ai {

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
