// Playouts to the end of the game, for the strong search: the playout policy's choice table,
// with the rules a finished game needs that the short playout leaves out. A colour never fills
// one of its own single-point eyes (the policy's playable points never include one), never
// retakes a ko at once, captures a group in atari whose last liberty the policy cannot choose
// (an eye of that group), and passes only when nothing else is left; two passes end the game.
#pragma once

#include <cstdint>

#include "playout/playout.h"
#include "playout/random.h"
#include "rules/group_board.h"

namespace mcts_ai {

// Before `colour` plays at the empty point p: the point of the lone opponent stone in atari
// beside p when it is the only opponent group in atari there, else -1. Only such a move can set
// a ko. Cost: four neighbour reads.
int32_t ko_candidate(const Group_board& board, int32_t p, int32_t colour);

// After the move at p whose ko_candidate was `candidate`: the point the move forbids the
// opponent to play at once, where the stone it captured stood, when its own stone is left alone
// with one liberty (a ko); -1 otherwise. Cost: O(1).
int32_t ko_point_after(const Group_board& board, int32_t p, int32_t candidate);

// The distinct opponent groups, by root, that `colour` playing at the empty point p would
// capture, written to `roots` (room for four); answers their count. Reads only. Cost: four
// neighbour reads.
int32_t captured_groups(const Group_board& board, int32_t p, int32_t colour, int32_t* roots);

// The stones that `colour` playing at the empty point p would capture. Reads only. Cost: four
// neighbour reads.
int32_t stones_captured_by(const Group_board& board, int32_t p, int32_t colour);

// True when the empty point p is one of `colour`'s single-point eyes: every on-board neighbour
// is a stone of that colour and none of their groups is in atari. Cost: four neighbour reads.
bool is_own_eye(const Group_board& board, int32_t p, int32_t colour);

// Where a playout to the end left the game.
struct End_of_playout {
    int32_t moves = 0;  // moves played, passes not counted
};

// Plays the game on `position` (changed; its move classes left stale) from `player` to move,
// after `last_move` (a point or -1) and with `ko_point` (-1 for none) forbidden to `player`,
// until two passes in a row or max_moves moves. When `first_mover` is given (a byte per point),
// every point not yet marked gets the colour that plays there first. Cost: per move as the
// short playout's, plus four neighbour reads per recent move.
End_of_playout rollout_to_end(Playout_scratch& scratch, Random_stream& stream,
                              Playout_position& position, int32_t player, int32_t last_move,
                              int32_t ko_point, int32_t max_moves, uint8_t* first_mover);

// Who owns point p of a board whose game has ended: the colour of its stone, or for an empty
// point the colour of all its on-board neighbours when they agree, else 0. Playouts to the end
// leave only single-point regions between stones, so this is the area count; larger empty
// regions count for neither. Cost: four neighbour reads.
int32_t final_owner(const Group_board& board, int32_t p);

}  // namespace mcts_ai
