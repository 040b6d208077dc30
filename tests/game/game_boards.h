// Games set up from the ASCII boards of the tests (test_boards.h): 'X' black, 'O' white.
#pragma once

#include <string_view>

#include "game/game_record.h"

namespace mcts_ai::game_test {

// A game whose setup position is `text` (parse_board's format), with `komi` and no moves.
Game_record game_from_text(std::string_view text, double komi);

// A living black area on the left, a living white one on the right, and one white stone (at
// dead_white_stone) inside black's: black owns the board's four left columns, white the three
// right ones, once the stone is taken off.
constexpr std::string_view dead_stone_fixture = R"(
    . . . X O . O
    . O . X O O O
    X X X X O . O
    . . . X O O O
    . . . X O . O
    . . . X O O O
    . . . X O . O
)";
constexpr int32_t dead_white_stone = 1 * 7 + 1;

}  // namespace mcts_ai::game_test
