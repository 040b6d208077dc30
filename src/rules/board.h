// The board: n*n int32 cells, index y*n + x, 0 empty and 1, 2 the colours; groups and liberties.
#pragma once

#include <cstdint>

namespace mcts_ai {

constexpr int32_t empty_point = 0;

// The four orthogonal neighbours, always visited in this order: (x+1,y), (x-1,y), (x,y+1), (x,y-1).
constexpr int32_t neighbour_dx[4] = {+1, -1, 0, 0};
constexpr int32_t neighbour_dy[4] = {0, 0, +1, -1};

// The other colour of colour 1 or 2.
constexpr int32_t opponent_of(int32_t colour) {
    return 3 - colour;
}

// True when the 0-based point (x, y) lies on a board of side n.
constexpr bool is_on_board(int32_t n, int32_t x, int32_t y) {
    return x >= 0 && x < n && y >= 0 && y < n;
}

// Takes a board of side n and a point; gives the stone count and the distinct-liberty count of
// the group on (x, y), both 0 when the point is off the board or empty. Reads only. Cost: eight
// neighbour tests per stone of the group; nothing proportional to the board.
void get_group_info(const int32_t* board, int32_t n, int32_t x, int32_t y, int32_t& stones,
                    int32_t& liberties);

// Empties every point of the group on (x, y) when that point is on the board and holds exactly
// `colour`; otherwise changes nothing. Cost: four neighbour tests per stone of the group.
void remove_group(int32_t* board, int32_t n, int32_t x, int32_t y, int32_t colour);

}  // namespace mcts_ai
