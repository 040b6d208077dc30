// The playout: a short pattern-guided continuation from a search leaf, scored by stone count.
//
// What is frozen here: everything in this header and playout.cpp, with random.h and weighted.h,
// is the exact search's playout. The differential tests hold it to the plain reference draw for
// draw (every move, every random draw, every score), so a change to it must keep get_best_move's
// answers and draws exactly. The tree search shares the position, play_move and the choice table,
// and adds its own policy on top in full_playout.cpp: next_move there picks each move of a
// playout to the end, and is where new playout knowledge for levels 1 to 10 goes.
//
// Verbs: a move is played (play_move: one stone and its consequences); a playout is rolled out
// (rollout, rollout_position: up to max_moves moves chosen by the choice table).
#pragma once

#include <cstdint>

#include "playout/choice_table.h"
#include "playout/random.h"
#include "rules/group_board.h"

namespace mcts_ai {

// The sets of a point's standing, as bit k of its standing and set k of a Playout_position: the
// playable points (where neither colour's stone would be suicide), and for each colour to move
// (index colour - 1) the capture and the escape points, together its tactical points.
constexpr int playable_set = 0;
constexpr int capture_set(int c) {
    return 1 + 2 * c;
}
constexpr int escape_set(int c) {
    return 2 + 2 * c;
}
constexpr int standing_sets = 5;

// A position ready for a playout or an expansion: its groups, every point's standing, both as a
// byte per point and as bit sets over the board index with their sizes, and its move classes. All
// in one block of storage, so that a copy is one block copy. The pattern weights are read off the
// neighbourhood codes only when a step makes a weighted choice.
struct Playout_position {
    Group_board groups;
    int32_t words = 0;
    uint64_t* sets[standing_sets] = {};
    int32_t counts[standing_sets] = {};
    uint8_t* standing = nullptr;
    // Per point, move_classes of its side key (0 for a stone): what candidate generation sorts
    // the points by. Kept by loads and play_move; a playout leaves them stale.
    uint8_t* move_classes = nullptr;
    int32_t* storage = nullptr;
    int64_t cells = 0;
};

// True when point p is in set `set` of `position`. Cost: O(1).
inline bool in_standing_set(const Playout_position& position, int set, int32_t p) {
    return ((position.sets[set][p >> 6] >> (p & 63)) & 1U) != 0;
}

// The point of set `set` of `position` at 1-based rank k (at most the set's count), in
// ascending order. Cost: the words before it plus k steps.
int32_t nth_in_standing_set(const Playout_position& position, int set, int32_t k);

// Cells of storage a Playout_position takes for `geometry`.
int64_t playout_position_cells(const Board_geometry& geometry);

// Lays `position` out in `storage` (room for playout_position_cells); its moves walk in
// `scratch`. Cost: O(1).
void attach_playout_position(Playout_position& position, const Board_geometry& geometry,
                             Group_walk_scratch& scratch, int32_t* storage);

// Loads the position `cells` (0, 1, 2) and judges every point. Cost: O(n*n).
void load_playout_position(Playout_position& position, const int32_t* cells);

// Copies `source` into `target`, both laid out for the same geometry. Cost: one block copy.
void copy_playout_position(Playout_position& target, const Playout_position& source);

// Plays `colour` at the empty point p as apply_move_force does, and judges again the points whose
// standing the move may change, listed in `changed` (prepared for the board's area); the move
// classes are kept too. Cost: proportional to those points.
void play_move(Playout_position& position, Changed_points& changed, int32_t p, int32_t colour);

// play_move for a playout: `changed` must have been prepared for the board's area (once for
// all the playout's moves), and the move classes are left stale. Cost: as play_move.
void play_playout_move(Playout_position& position, Changed_points& changed, int32_t p,
                       int32_t colour);

// Room for the playable points of a board and their weights, which a weighted choice lists.
struct Weighed_points {
    int32_t* points = nullptr;
    int32_t* weights = nullptr;
};

// The choice table for `mover` on `position` (at least one playable point), with last_move the
// previous move or -1: one draw from `stream` picks the row, one more the point, among the
// capture points, the escape points, the playable neighbours of last_move, the playable points
// weighted by their patterns (listed in `weighed`, room for the area), or all playable points.
// Returns the point. Cost: O(1) for the tactical and local rows, O(n*n) for the weighted one.
int32_t choose_playout_move(const Playout_position& position, int32_t mover, int32_t last_move,
                            Weighed_points& weighed, Random_stream& stream);

// The storage of the playouts, reused from one playout to the next.
struct Playout_scratch {
    Geometry_cache geometry;
    Group_walk_scratch walk;
    Scratch_buffer position_storage;
    Playout_position position;  // the position rollout analyses and plays on
    Scratch_buffer weighed;
    Changed_points changed;
    uint64_t moves_played = 0;  // by every playout so far; for measurements
};

// Frees the storage of `scratch`.
void release_playout_scratch(Playout_scratch& scratch);

// Plays at most max_moves moves from `board` (unchanged; cells 0, 1, 2 once a move is to be
// played), colours alternating from `player`, and returns the count of player's stones minus the
// opponent's on the final board. Stops early when the colour to move has no playable point. Each
// move played takes exactly two draws from `stream`. The groups and the points' standings are kept
// up to date move by move; only a weighted choice looks at every playable point. Cost: O(n*n) to
// start, then per move time proportional to the points it affects.
int32_t rollout(Playout_scratch& scratch, Random_stream& stream, const int32_t* board,
                int32_t board_size, int32_t player, int32_t max_moves, int32_t last_move);

// rollout from a position already analysed, played on `position` itself, which it changes (left
// unchanged when max_moves <= 0); the move classes are left stale.
int32_t rollout_position(Playout_scratch& scratch, Random_stream& stream,
                         Playout_position& position, int32_t player, int32_t max_moves,
                         int32_t last_move);

}  // namespace mcts_ai
