#include "host_boards.h"

#include <stdexcept>

namespace mcts_ai::host_test {

std::vector<int32_t> board_from_rows(const std::vector<std::string>& rows) {
    std::vector<int32_t> board;
    for (const std::string& row : rows) {
        for (const char c : row) {
            if (c == '.' || c == 'X' || c == 'O') {
                board.push_back(c == '.' ? 0 : c == 'X' ? black_stone : white_stone);
            }
        }
    }
    if (board.size() != rows.size() * rows.size()) {
        throw std::invalid_argument("board rows are not square");
    }
    return board;
}

Game_record game_from_rows(const std::vector<std::string>& rows, double komi) {
    const std::vector<int32_t> board = board_from_rows(rows);
    Game_record game = new_game(static_cast<int32_t>(rows.size()), komi);
    for (std::size_t i = 0; i < board.size(); ++i) {
        if (board[i] != 0) {
            add_setup_stone(game, board[i], static_cast<int32_t>(i));
        }
    }
    return game;
}

std::vector<std::string> rows_from_board(const std::vector<int32_t>& board, int32_t n) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < n; ++y) {
        std::string row;
        for (int32_t x = 0; x < n; ++x) {
            const int32_t cell = board[y * n + x];
            row += cell == 0 ? '.' : cell == black_stone ? 'X' : 'O';
        }
        rows.push_back(row);
    }
    return rows;
}

Move_verdict play_all(Game_record& game, const std::vector<std::string>& moves) {
    for (const std::string& move : moves) {
        const std::size_t space = move.find(' ');
        const auto colour = parse_colour(move.substr(0, space));
        const auto point = parse_vertex(move.substr(space + 1), game.size);
        if (!colour || !point) {
            throw std::invalid_argument("bad test move " + move);
        }
        const Move_verdict verdict = play_move(game, *colour, *point);
        if (verdict != Move_verdict::legal) {
            return verdict;
        }
    }
    return Move_verdict::legal;
}

std::vector<std::vector<int32_t>> positions_of(const Game_record& game) {
    std::vector<std::vector<int32_t>> positions;
    for (std::size_t i = 0; i <= game.moves.size(); ++i) {
        positions.push_back(position_after(game, i));
    }
    return positions;
}

}  // namespace mcts_ai::host_test
