// Positions taken from seeded random games, for comparing the engine with its plain reference.
#pragma once

#include <cstdint>
#include <vector>

#include "test_boards.h"

namespace mcts_ai::testing {

struct Game_position {
    Test_board board;
    Test_board previous;  // the position before the last move: the ko reference
    int32_t to_move = 1;
    int32_t last_move = -1;  // -1 after a pass or at the start
};

// Plays seeded random games with legal moves only (ko and suicide refused, passes now and then)
// on a board of side n, and keeps `count` positions spread over them: openings, captures, ko
// shapes and nearly full boards all occur. The same seed gives the same positions.
std::vector<Game_position> random_game_positions(int32_t n, int32_t count, uint64_t seed);

}  // namespace mcts_ai::testing
