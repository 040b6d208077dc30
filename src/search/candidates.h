// The ordered list of legal moves that a search node expands.
#pragma once

#include <cstdint>

#include "playout/random.h"
#include "rules/group_board.h"
#include "search/node.h"

namespace mcts_ai {

// Writes to `moves` (room for n*n) every point where `player` may legally play on `board`
// (prev_board the ko reference), quiet moves first in shuffled order, then the urgent moves in
// increasing index, and returns their number. Urgent: next to an opponent group that the stone
// leaves with at most one liberty (nothing captured), or next to an own group in atari. Takes
// Q - 1 draws for Q >= 2 quiet moves, none otherwise. Neither board is written. Cost: one group
// analysis of the board, then constant time per empty point.
int32_t collect_untried_moves(const int32_t* board, const int32_t* prev_board, int32_t n,
                              int32_t player, int32_t* moves);

// collect_untried_moves on a position whose groups are already analysed, with `classes` its
// points' move_classes when they are kept (0 for stones), else null. Cost: constant time
// per point.
int32_t collect_untried_moves_on(const Group_board& groups, const uint8_t* classes,
                                 const int32_t* prev_board, int32_t player, int32_t* moves);

// collect_untried_moves_on without the shuffle and its draws: the quiet moves come first in
// increasing index, and their number is stored in `quiet_count`.
int32_t list_untried_moves_on(const Group_board& groups, const uint8_t* classes,
                              const int32_t* prev_board, int32_t player, int32_t* moves,
                              int32_t& quiet_count);

// The shuffle of collect_untried_moves: puts the first quiet_count entries of `moves` in the
// order its draws from `stream` give (quiet_count - 1 draws for at least two moves, none
// otherwise). Cost: one draw per move.
void shuffle_quiet_moves(Random_stream& stream, int32_t* moves, int32_t quiet_count);

// Builds `node.untried_moves` in storage of its own (absent on entry, present on return) from
// collect_untried_moves.
void init_untried_moves(Mcts_node& node, const int32_t* board, const int32_t* prev_board, int32_t n,
                        int32_t player);

}  // namespace mcts_ai
