/*
 * Parses a text board, then copies its stones one by one into an empty game of the same size.
 */
#include "game_boards.h"

#include "test_boards.h"

namespace mcts_ai::game_test {

Game_record game_from_text(std::string_view text, double komi) {
    const testing::Test_board board = testing::parse_board(text);
    Game_record game = new_game(board.n, komi);
    for (std::size_t p = 0; p < board.cells.size(); ++p) {
        if (board.cells[p] != 0) {
            // The cell index doubles as the point: on 7x7, row 1, column 1 is 1 * 7 + 1 = 8.
            add_setup_stone(game, board.cells[p], static_cast<int32_t>(p));
        }
    }
    return game;
}

}  // namespace mcts_ai::game_test
