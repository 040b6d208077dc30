// The features of a move that the learned move weights rate: its 3x3 shape with the liberties of
// the groups beside it, the tactics it plays (capture, escape from atari, atari, self-atari), its
// distances to the last two moves and to the edge, and the pass. One reader of them, for the
// learner that rates them from game records and for the searches that read the ratings.
//
// Terms:
// - feature group: one kind of feature; a move has at most one level of each (level 0: none).
// - liberty pattern: the eight cells around a point, 3 bits each at bits 3k..3k+2 for ring cell
//   k: 0 empty, 1 off the board, 2 to 4 an own stone whose group has 1, 2, 3+ liberties, 5 to 7
//   an opponent stone likewise. Only the four orthogonal neighbours carry liberties; a diagonal
//   stone reads as one of one liberty (2 or 5), since it is not beside the point's stone.
// - plain pattern: the same cells without liberties, 2 bits each: 0 empty, 1 own, 2 opponent,
//   3 off the board (a neighbourhood code seen from the mover).
// - shape: the cells around a point within distance D, the distance of (dx, dy) being
//   dx + dy + max(dx, dy) (so D = 3 is the 3x3 window), for the sizes D = 4 to 10 (12 to 72
//   cells); 2 bits a cell in shape order (by distance, then row, then column): 0 empty, 1 own,
//   2 opponent, 3 off the board. A shape's hash is the exclusive or of a key for each cell not
//   empty and one for its size.
// - canonical: the least code among the eight symmetric images of a pattern (for a shape, the
//   least as a number of 2 bits a cell, the first cell lowest). Patterns are always seen from
//   the mover, so that a pattern and its colour swap for the other mover are one.
#pragma once

#include <cstdint>

#include "rules/group_board.h"
#include "rules/ladder.h"

namespace mcts_ai {

// The feature groups besides the pattern, in the order of Move_features::levels.
enum Feature_group : int32_t {
    capture_group,
    escape_group,
    atari_group,
    self_atari_group,
    last_distance_group,
    second_distance_group,
    edge_group,
    feature_groups
};

// Levels of the capture group, the first that applies.
enum Capture_level : uint8_t {
    no_capture,
    capture_saving,  // a captured group touches an own group in atari
    capture_last,    // captures the stone of the last move
    capture_ko,      // takes one stone and is left alone with one liberty: a ko
    capture_one,     // any other capture of one stone
    capture_more,    // any other capture of two or more
    capture_levels
};

// Levels of the escape group: the move is the liberty of an own group in atari, and running
// there escapes a ladder or does not; "new" when the last move touches the group in atari.
enum Escape_level : uint8_t {
    no_escape,
    escape_new_safe,
    escape_new_caught,
    escape_old_safe,
    escape_old_caught,
    escape_levels
};

// Levels of the atari group: the move leaves an opponent group beside it with one liberty.
enum Atari_level : uint8_t {
    no_atari,
    atari_ladder,   // and the group is caught in a ladder
    atari_with_ko,  // not a ladder, while a ko is on the board
    atari_other,
    atari_levels
};

// Levels of the self-atari group, by the size of the group left in atari (no capture).
enum Self_atari_level : uint8_t {
    no_self_atari,
    self_atari_small,
    self_atari_large,
    self_atari_levels
};

// Distances d = dx + dy + max(dx, dy) to an earlier move: level d - 1 for d from 2 to 16, and
// distance_far beyond; no level when there is no such move or it was a pass.
constexpr int32_t distance_far = 16;
constexpr int32_t distance_levels = distance_far + 1;

// The line from the nearest edge, 1 to 4, and edge_far for the fifth line and beyond.
constexpr int32_t edge_far = 5;
constexpr int32_t edge_levels = edge_far + 1;

// The number of levels of each feature group, level 0 (none) included.
inline constexpr int32_t feature_levels[feature_groups] = {
    capture_levels,  escape_levels,   atari_levels, self_atari_levels,
    distance_levels, distance_levels, edge_levels};

// Shape sizes: size k takes the cells within distance smallest_shape + k.
constexpr int32_t shape_sizes = 7;
constexpr int32_t smallest_shape = 4;
constexpr int32_t max_shape_cells = 72;

// The cells of each shape size.
inline constexpr int32_t shape_cell_counts[shape_sizes] = {12, 20, 28, 36, 48, 60, 72};

// A shape's cells, 2 bits each, cell i at bits 2i and 2i + 1 of the 144-bit number the three
// words make, least significant word first.
struct Shape_cells {
    uint64_t words[3] = {0, 0, 0};
    friend bool operator==(const Shape_cells&, const Shape_cells&) = default;
};

// What a move's features depend on besides the board and the point.
struct Move_context {
    int32_t last_move = -1;         // the opponent's last move; -1 for none or a pass
    int32_t second_last_move = -1;  // the mover's move before it; -1 for none or a pass
    int32_t ko_point = -1;          // the point the mover may not retake at once, -1 for none
};

// The features of one move on the board.
struct Move_features {
    uint32_t liberty_pattern = 0;  // as the board shows it, not canonical
    uint32_t plain_pattern = 0;
    uint64_t shape_hashes[shape_sizes] = {};  // as the board shows them, by size
    uint8_t levels[feature_groups] = {};
};

// Storage for reading moves' features, reused from one call to the next: the ladder readings',
// and each point's shape cells for one board side.
struct Move_scratch {
    Ladder_scratch ladder;
    Scratch_buffer shape_points;  // max_shape_cells a point: the cells' points, -1 off the board
    int32_t shape_side = 0;       // the side shape_points holds, 0 for none
};

// Frees the storage of `scratch`, which keeps working and grows again at its next use.
void release_move_scratch(Move_scratch& scratch);

// Sets what the growth of every buffer of `scratch` does when storage cannot be obtained.
void set_storage_failure(Move_scratch& scratch, Storage_failure on_failure);

// The features of `colour` playing at the empty legal point p, after `context`; the ladder
// readings of an atari or an escape play in `scratch`. Reads only; allocates nothing once the
// scratch has met the board's side. Cost: O(1) reads of the point's neighbours and their
// groups and of its shape's cells, plus a ladder reading for a move beside a group with at
// most two liberties.
Move_features move_features(const Group_board& board, Move_scratch& scratch, int32_t p,
                            int32_t colour, const Move_context& context);

// The liberty pattern around the point p for `colour` to move. Cost: eight cell reads and four
// group reads.
uint32_t liberty_pattern_at(const Group_board& board, int32_t p, int32_t colour);

// The plain pattern around p for `colour` to move. Cost: O(1).
uint32_t plain_pattern_at(const Group_board& board, int32_t p, int32_t colour);

// The image of the liberty pattern `code` under symmetry s (0 to 7; 0 the identity). Cost:
// four table reads.
uint32_t transform_liberty_pattern(uint32_t code, int32_t s);

// The image of the plain pattern `code` under symmetry s (0 to 7). Cost: four table reads.
uint32_t transform_plain_pattern(uint32_t code, int32_t s);

// The canonical form of a liberty pattern and of a plain pattern. Cost: eight transforms.
uint32_t canonical_liberty_pattern(uint32_t code);
uint32_t canonical_plain_pattern(uint32_t code);

// The plain pattern of a liberty pattern: the same cells with their liberties dropped.
uint32_t plain_of_liberty_pattern(uint32_t code);

// The shape of size k around the point p for `colour` to move. Cost: its cells' reads.
Shape_cells shape_at(const Group_board& board, int32_t p, int32_t colour, int32_t k);

// The hash of every size of shape around p for `colour` to move, into `hashes`, smallest first:
// each equals shape_hash of shape_at for that size. Cost: max_shape_cells cell reads, with a
// bounds test each.
void shape_hashes_at(const Group_board& board, int32_t p, int32_t colour, uint64_t* hashes);

// shape_hashes_at through the shape cells' points of `scratch`, built when it holds another
// board side. Cost: max_shape_cells cell reads without bounds tests; O(n*n) when built.
void shape_hashes_at(const Group_board& board, Move_scratch& scratch, int32_t p, int32_t colour,
                     uint64_t* hashes);

// The hash of the shape `cells` of size k. Cost: O(its cells).
uint64_t shape_hash(const Shape_cells& cells, int32_t k);

// The image of the shape `cells` of size k under symmetry s (0 to 7). Cost: O(its cells).
Shape_cells transform_shape(const Shape_cells& cells, int32_t k, int32_t s);

// The canonical form of the shape `cells` of size k. Cost: eight transforms.
Shape_cells canonical_shape(const Shape_cells& cells, int32_t k);

// The distance level of the point p from the earlier move q (-1 for none) on a board of side n.
int32_t distance_level(int32_t p, int32_t q, int32_t n);

// The edge level of the point p on a board of side n.
int32_t edge_level(int32_t p, int32_t n);

}  // namespace mcts_ai
