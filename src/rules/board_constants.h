// The board encoding: cells, colours and the neighbour order every part of the engine, and its
// reference, shares.
#pragma once

#include <cstdint>
#include <type_traits>

namespace mcts_ai {

// A cell holds 0 for an empty point, or the colour 1 or 2 of its stone.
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

// Calls visit(nx, ny) for each neighbour (nx, ny) of (x, y) that lies on a board of side n, in
// the neighbour order above. A visit that answers a bool stops the walk by answering false;
// answers false when a visit stopped it, else true. Cost: four bounds tests and the visits.
template <typename Visit>
constexpr bool for_each_neighbour(int32_t n, int32_t x, int32_t y, Visit&& visit) {
    for (int d = 0; d < 4; ++d) {
        const int32_t nx = x + neighbour_dx[d];
        const int32_t ny = y + neighbour_dy[d];
        if (!is_on_board(n, nx, ny)) {
            continue;
        }
        if constexpr (std::is_void_v<std::invoke_result_t<Visit&, int32_t, int32_t>>) {
            visit(nx, ny);
        } else if (!visit(nx, ny)) {
            return false;
        }
    }
    return true;
}

}  // namespace mcts_ai
