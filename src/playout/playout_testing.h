// Test hooks of the playout: the candidate lists a step chooses from, a recorded playout, and a
// playout checked against a fresh analysis after every move. Not used by the engine itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playout/playout.h"

namespace mcts_ai {

// The candidates of one playout step, each list in ascending index order. move_weights[k] is the
// weight of legal_moves[k]: 0 for capture and escape points, else the pattern weight (>= 1).
struct Playout_candidates {
    std::vector<int32_t> legal_moves;
    std::vector<int32_t> capture_moves;
    std::vector<int32_t> escape_moves;
    std::vector<int32_t> local_moves;
    std::vector<int32_t> move_weights;
};

// The working position of `scratch` loaded with `board` (side n, cells 0, 1, 2), as a playout
// starts from it; valid until the scratch's next playout. Cost: O(n*n).
Playout_position& load_working_position(Playout_scratch& scratch, const int32_t* board, int32_t n);

// The candidates for `mover` on `position`, with last_move the previous move or -1, read off the
// standings the playout keeps. Takes no draw. Cost: O(n*n).
Playout_candidates playout_candidates(Playout_scratch& scratch, const Playout_position& position,
                                      int32_t mover, int32_t last_move);

// rollout, appending every move played to `moves_played`.
int32_t rollout_recording(Playout_scratch& scratch, Random_stream& stream, const int32_t* board,
                          int32_t board_size, int32_t player, int32_t max_moves, int32_t last_move,
                          std::vector<int32_t>& moves_played);

// Runs rollout's playout and, after every move, compares the kept groups and standings with a
// fresh analysis of the position. Returns an empty string when all agree, else the first
// difference. Takes the draws rollout takes.
std::string check_rollout_consistency(Playout_scratch& scratch, Random_stream& stream,
                                      const int32_t* board, int32_t board_size, int32_t player,
                                      int32_t max_moves, int32_t last_move);

}  // namespace mcts_ai
