// Reading ladders on a group board: a group in atari runs along its last liberty, the chaser
// ataris it again from one side or the other, until it is caught (one liberty left after
// running) or escapes (three liberties, or a chasing group in atari it can capture).
//
// The reading plays its moves on an overlay of the board's cells held in a Ladder_scratch, and
// takes them back on its way up: the board itself is never changed, and a call allocates
// nothing once the scratch has grown to the board's size.
#pragma once

#include <cstdint>

#include "rules/group_board.h"
#include "rules/memory.h"

namespace mcts_ai {

// The most positions one reading visits. A ladder across a 19x19 board takes about 80 moves and
// each chasing move tried that fails at once takes one more; past the bound the runner is taken
// to escape, since a reading cut short proves no capture.
constexpr int32_t ladder_node_limit = 500;

// Storage for ladder readings, reused from one call to the next; one reading at a time.
struct Ladder_scratch {
    Stamp_marks overlay_marks;  // per point: the reading's stamp where the overlay holds its cell
    Scratch_buffer overlay;     // the cells the reading changed
    Stamp_marks walk_marks;     // the stones and liberties one group walk has seen
    Stamp_marks group_marks;    // the groups one search for chasers in atari has seen
    Scratch_buffer queue;       // a group walk's stones
    Scratch_buffer undo;        // pairs (point, former cell) of the moves read so far
};

// Frees the storage of `scratch`, which keeps working and grows again at its next use.
void release_ladder_scratch(Ladder_scratch& scratch);

// Sets what the growth of every buffer of `scratch` does when storage cannot be obtained.
void set_storage_failure(Ladder_scratch& scratch, Storage_failure on_failure);

// True when the group of `stone`, which has exactly one liberty, is caught in a ladder with its
// owner to move: it cannot capture a chasing group in atari beside it, and running on its
// liberty leaves it one liberty, or two that the chaser takes in turn until it is caught, within
// `node_limit` positions. Reads only. Cost: per position read, walks of the runner and of the
// groups beside it; at most node_limit positions.
bool ladder_captures(const Group_board& board, Ladder_scratch& scratch, int32_t stone,
                     int32_t node_limit = ladder_node_limit);

// True when `colour` playing at the empty point p (a legal move) leaves an opponent group beside
// it with one liberty that ladder_captures then reads as caught: an atari that works as a
// ladder. Cost: the move on the overlay and at most one reading per opponent group beside p.
bool is_ladder_atari(const Group_board& board, Ladder_scratch& scratch, int32_t p, int32_t colour,
                     int32_t node_limit = ladder_node_limit);

// When `colour` plays at the empty point p (a legal move): true when the group the stone joins
// is then safe from a ladder, with three or more liberties, or two and no chasing sequence of
// ataris catches it within `node_limit` positions; false with one liberty or when the chase
// catches it. For an escape from atari by running. Cost: as is_ladder_atari.
bool escapes_ladder(const Group_board& board, Ladder_scratch& scratch, int32_t p, int32_t colour,
                    int32_t node_limit = ladder_node_limit);

}  // namespace mcts_ai
