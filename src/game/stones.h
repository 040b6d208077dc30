// The colours and the pass as the game library and its hosts encode them, and the widest board
// a game may have.
#pragma once

#include <cstdint>

namespace mcts_ai {

// The colours as the engine encodes them.
constexpr int32_t black_stone = 1;
constexpr int32_t white_stone = 2;

// The point of a pass, in moves and vertex conversions; no point of any board has it.
constexpr int32_t pass_point = -1;

// The widest board a game may have: GTP's vertices name 25 columns.
constexpr int32_t max_board_size = 25;

}  // namespace mcts_ai
