// The playout: a short pattern-guided continuation from a search leaf, scored by stone count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rules/group_board.h"

namespace mcts_ai {

// Thresholds of the playout's choice table (compared as r < threshold in single precision).
constexpr float capture_threshold = 0.8F;
constexpr float escape_threshold = 0.9F;
constexpr float local_threshold = 0.91F;
constexpr float weighted_threshold = 0.99F;

// The candidate lists of one playout step, each in ascending index order. move_weights[k] is the
// weight of legal_moves[k]: 0 for capture and escape points, else the pattern weight (>= 1).
// The arrays belong to the caller and have room for n*n entries each.
struct Playout_lists {
    int32_t* legal_moves = nullptr;
    int32_t* capture_moves = nullptr;
    int32_t* escape_moves = nullptr;
    int32_t* local_moves = nullptr;
    int32_t* move_weights = nullptr;
    int32_t legal_count = 0;
    int32_t capture_count = 0;
    int32_t escape_count = 0;
    int32_t local_count = 0;
};

// Rebuilds every list of `lists` for `mover` on `playout_board` (read only, cells 0, 1, 2), with
// last_move the previous move or -1. A point is playable when neither colour's stone there would
// be suicide after its own captures; ko is not considered. Takes no draw. Cost: O(n*n).
void scan_playout_candidates(const int32_t* playout_board, int32_t n, int32_t mover,
                             int32_t last_move, Playout_lists& lists);

// The sets of a point's standing, as bit k of its standing and set k of a Playout_position: the
// playable points (where neither colour's stone would be suicide), and for each colour to move
// (index colour - 1) the capture and the escape points.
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
    // the points by. Kept by loads and play_in_playout_position; a playout leaves them stale.
    uint8_t* move_classes = nullptr;
    int32_t* storage = nullptr;
    int64_t cells = 0;
};

// Cells of storage a Playout_position takes for `geometry`.
int64_t playout_position_cells(const Board_geometry& geometry);

// Lays `position` out in `storage` (room for playout_position_cells). Cost: O(1).
void attach_playout_position(Playout_position& position, const Board_geometry& geometry,
                             int32_t* storage);

// Loads the position `cells` (0, 1, 2) and judges every point. Cost: O(n*n).
void load_playout_position(Playout_position& position, const int32_t* cells);

// Copies `source` into `target`, both laid out for the same geometry. Cost: one block copy.
void copy_playout_position(Playout_position& target, const Playout_position& source);

// Plays `colour` at the empty point p as apply_move_force does, and judges again the points whose
// standing the move may change. Cost: proportional to those points.
void play_in_playout_position(Playout_position& position, int32_t p, int32_t colour);

// Chooses the point to play from non-empty `lists` by the choice table: one draw picks the row,
// one more draw picks the entry. Returns a linear index from legal_moves.
int32_t choose_playout_move(const Playout_lists& lists);

// Plays at most max_moves moves from `board` (unchanged; cells 0, 1, 2 once a move is to be
// played), colours alternating from `player`, and returns the count of player's stones minus the
// opponent's on the final board. Stops early when the colour to move has no playable point. Each
// move played takes exactly two draws. When `moves_played` is given, the moves are appended to
// it. The groups and the points' standings are kept up to date move by move; only a weighted
// choice looks at every playable point. O(n*n) to start, then per move time proportional to the
// points it affects.
int32_t rollout(const int32_t* board, int32_t board_size, int32_t player, int32_t max_moves,
                int32_t last_move, std::vector<int32_t>* moves_played = nullptr);

// rollout from a position already analysed, played on `position` itself, which it changes (left
// unchanged when max_moves <= 0).
int32_t rollout_on(Playout_position& position, int32_t player, int32_t max_moves,
                   int32_t last_move);

// Moves played by the playouts of the calling thread so far; for measurements.
uint64_t playout_steps_played();

// Runs rollout's playout and, after every move, compares the kept groups and standings with a
// fresh analysis of the position. Returns an empty string when all agree, else the first
// difference. Takes the draws rollout takes. For tests.
std::string check_rollout_consistency(const int32_t* board, int32_t board_size, int32_t player,
                                      int32_t max_moves, int32_t last_move);

}  // namespace mcts_ai
