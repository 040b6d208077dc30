// Tactics on a group board, read off its groups and liberties without changing it: what a move
// would capture, whether it sets a ko, a colour's single-point eyes, and who owns a point of a
// finished game. The tree search's playouts to the end and its expansion use them.
#pragma once

#include <cstdint>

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

// What a stone of `colour` at the empty point p would make: the liberties of the group it joins,
// counted up to `enough` (2 or 3; a capture counts as `enough`, the captured stones' points
// opening up), and, below `enough`, that group's stones, p's included.
struct Stone_outcome {
    int32_t liberties = 0;
    int32_t stones = 1;
};

// The Stone_outcome of a `colour` stone at p, `enough` being 2 or 3: p's empty neighbours with
// the liberties of the own groups beside it, p aside. Reads only. Cost: four neighbour reads and
// the known liberties of the own groups beside p.
Stone_outcome stone_outcome(const Group_board& board, int32_t p, int32_t colour, int32_t enough);

// When `colour` playing at the empty point p captures nothing and leaves the group its stone
// joins with exactly one liberty, a self-atari: that group's size (the stone and the own groups
// it joins); else 0, for a capture, a move keeping two or more liberties and a suicide. Reads
// only. Cost: four neighbour reads and the known liberties of the own groups beside p.
int32_t self_atari_size(const Group_board& board, int32_t p, int32_t colour);

// True when the empty point p is one of `colour`'s single-point eyes: every on-board neighbour
// is a stone of that colour and none of their groups is in atari. Cost: four neighbour reads.
bool is_own_eye(const Group_board& board, int32_t p, int32_t colour);

// Who owns point p of a board whose game has ended: the colour of its stone, or for an empty
// point the colour of all its on-board neighbours when they agree, else 0. Playouts to the end
// leave only single-point regions between stones, so this is the area count; larger empty
// regions count for neither. Cost: four neighbour reads.
int32_t final_owner(const Group_board& board, int32_t p);

}  // namespace mcts_ai
