// The policy a game applies around an engine's answer: the ko reference the exact search is
// given, and the own single-point eyes an answer never fills.
#pragma once

#include <cstdint>
#include <vector>

#include "game/game_record.h"

namespace mcts_ai {

// Answers the ko reference for `colour` to move: the position before the opponent's last move
// when the last move is the opponent's stone, else the current position (after a pass, after
// the colour's own move, at the start), which forbids nothing. Cost: O(1).
const std::vector<int32_t>& ko_reference(const Game_record& game, int32_t colour);

// True when point is empty, each of its on-board neighbours holds a stone of `colour`, and none
// of those stones' groups is in atari: one of that colour's single-point eyes, which it never
// gains by filling. A point whose filling would save or connect a group in atari is no such
// eye. Cost: one group walk per neighbour, proportional to the groups' stones.
bool fills_own_eye(const std::vector<int32_t>& board, int32_t n, int32_t point, int32_t colour);

}  // namespace mcts_ai
