// The board as the terminal game shows it: the drawing with its coordinates, star points and
// last-move marker, and the count of each colour's area that its score is made of.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game_record.h"

namespace mcts_ai {

// Takes a board side; answers the star points drawn on it: on 9x9 and 13x13 the four corner
// points and the centre, on 19x19 the nine 4-4, 4-10 and 10-10 points; none on other sides.
// Cost: O(1).
std::vector<int32_t> star_points(int32_t n);

// Draws the position of `game`: column letters above and below, row numbers at both sides
// (GTP's, 1 at the bottom), 'X' black, 'O' white, '.' empty, '+' an empty star point, and the
// last move (when it is a stone) between parentheses. Every point has a slot on either side for
// the parentheses and the row numbers stand a space apart from the outer slots, so a marked
// stone on the edge never touches a label. The stones at the points of `dead` are drawn in lower
// case, 'x' and 'o'. Cost: O(n*n), times the count of dead points.
std::string draw_board(const Game_record& game, const std::vector<int32_t>& dead = {});

// One board's area by colour, index 0 black and 1 white: the stones of each, and its
// territory, the empty points of regions that border its stones alone.
struct Area_count {
    std::array<int32_t, 2> stones{};
    std::array<int32_t, 2> territory{};
};

// Takes a board of side n; answers each colour's stones and territory, the two parts of its
// area as area_score counts it (a region bordering both colours, or none, is nobody's). Cost:
// O(n*n), one walk over each empty region.
Area_count count_area(const std::vector<int32_t>& board, int32_t n);

}  // namespace mcts_ai
