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

// Two walls and nothing to fight over: black's area the three left columns (21 points), white's
// the four right ones (28). With komi 0.5 white leads by 7.5 and every empty point is someone's
// settled territory.
constexpr std::string_view walls_fixture = R"(
    . . X O . . .
    . . X O . . .
    . . X O . . .
    . . X O . . .
    . . X O . . .
    . . X O . . .
    . . X O . . .
)";

// Two walls a column apart: the middle column's seven points are neutral. With komi 0.5 white
// leads by 0.5 on the board as it stands, and black, to move, wins by taking four of them.
constexpr std::string_view dame_fixture = R"(
    . . X . O . .
    . . X . O . .
    . . X . O . .
    . . X . O . .
    . . X . O . .
    . . X . O . .
    . . X . O . .
)";
constexpr int32_t dame_column = 3;

// Black's corner lives only by the vital point of its straight three (vital_point): with it,
// two eyes and the eight points that put black ahead with komi -40; without it, white's stone
// there kills the corner. White's stones are one living group with single-point eyes, where
// black cannot play, so the corner's three points are black's only moves; they are black's
// area as area scoring counts it.
constexpr std::string_view vital_point_fixture = R"(
    . . . X O . O
    X X X X O O O
    O O O O O . O
    O . O O O O O
    O O O . O . O
    . O O O O O O
    O O . O O . O
)";
constexpr int32_t vital_point = 1;

// White owns the board but a strip of two open rows in the middle, far too little for black,
// who has no stone: black, to move, has lost by more than twenty points whatever it plays.
// White's stones are safe, with eyes in both of its areas.
constexpr std::string_view hopeless_fixture = R"(
    . O . O . O .
    O O O O O O O
    . . . . . . .
    . . . . . . .
    O O O O O O O
    . O . O . O .
    . . . O . . .
)";

}  // namespace mcts_ai::game_test
