// How a host asks the engine for a move, and the policy it applies to the answer.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "game/game_record.h"
#include "game/move_policy.h"
#include "host/vertex.h"

namespace mcts_ai {

// A source of moves with get_best_move's contract: takes the position, the position before the
// opponent's last move, the side n and the colour to move; answers the index of an empty point
// where that colour may play, or -1. The real engine passes get_best_move; tests pass their own.
using Move_source = std::function<int32_t(const int32_t* board, const int32_t* prev_board,
                                          int32_t n, int32_t player)>;

// Answers the host's move for `colour`: pass_point when the opponent's last move was a pass and
// `colour` leads on area score with komi; otherwise the answer of `source` (given the current
// position and ko_reference), made pass_point when it is -1, fills one of the colour's own
// single-point eyes, or is not legal in the game (superko included). The game is unchanged.
// Cost: one call of source when it is asked, plus judge_move.
int32_t choose_engine_move(const Game_record& game, int32_t colour, const Move_source& source);

}  // namespace mcts_ai
