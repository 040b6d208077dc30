// The ordered list of legal moves that a search node expands.
#pragma once

#include <cstdint>

#include "playout/random.h"
#include "rules/group_board.h"

namespace mcts_ai {

// The storage of candidate generation, reused from one list to the next.
struct Candidate_scratch {
    Geometry_cache geometry;
    Group_walk_scratch walk;
    Scratch_buffer board;    // the analysed position of collect_untried_moves
    Scratch_buffer urgent;   // the urgent moves until they follow the quiet ones
    Scratch_buffer classes;  // the points' move classes when the position keeps none
};

// Frees the storage of `scratch`.
void release_candidate_scratch(Candidate_scratch& scratch);

// Sets what the growth of every buffer of `scratch` does when storage cannot be obtained.
void set_storage_failure(Candidate_scratch& scratch, Storage_failure on_failure);

// Writes to `moves` (room for n*n) every point where `player` may legally play on `board`
// (prev_board the ko reference), quiet moves first in the order the shuffle's draws from `stream`
// give, then the urgent moves in increasing index, and returns their number. Urgent: next to an
// opponent group that the stone leaves with at most one liberty (nothing captured), or next to an
// own group in atari. Takes Q - 1 draws for Q >= 2 quiet moves, none otherwise. Neither board is
// written. Cost: one group analysis of the board, then constant time per empty point.
int32_t collect_untried_moves(Candidate_scratch& scratch, Random_stream& stream,
                              const int32_t* board, const int32_t* prev_board, int32_t n,
                              int32_t player, int32_t* moves);

// collect_untried_moves on a position whose groups are already analysed, with `classes` its
// points' move_classes when they are kept (0 for stones), else null, and without the shuffle and
// its draws: the quiet moves come first in increasing index, and their number is stored in
// `quiet_count`. Cost: constant time per point.
int32_t list_untried_moves(Candidate_scratch& scratch, const Group_board& groups,
                           const uint8_t* classes, const int32_t* prev_board, int32_t player,
                           int32_t* moves, int32_t& quiet_count);

// The shuffle of collect_untried_moves: puts the first quiet_count entries of `moves` in the
// order its draws from `stream` give (quiet_count - 1 draws for at least two moves, none
// otherwise). Cost: one draw per move.
void shuffle_quiet_moves(Random_stream& stream, int32_t* moves, int32_t quiet_count);

}  // namespace mcts_ai
