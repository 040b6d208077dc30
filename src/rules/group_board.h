// A board with its groups and liberty counts kept up to date move by move: the representation the
// playout and candidate generation work on, instead of analysing groups afresh for every point.
//
// The terms used here (root, side key, standing, ...) are defined in docs/developing.md, Glossary.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "rules/memory.h"

namespace mcts_ai {

// Neighbour tables of one board side, shared by every Group_board of that side.
struct Board_geometry {
    int32_t n = 0;
    int32_t area = 0;
    // 4 per point, in the neighbour order (x+1,y), (x-1,y), (x,y+1), (x,y-1); -1 off the board.
    const int32_t* neighbours = nullptr;
    // 8 per point, the 3x3 window without its centre in window order (row offset -1 first, each
    // row from column offset -1 to +1); -1 off the board.
    const int32_t* ring = nullptr;
};

// The neighbour tables of the last side asked for, with their storage.
struct Geometry_cache {
    Board_geometry geometry;
    Scratch_buffer neighbours;
    Scratch_buffer ring;
};

// Returns the tables for side n (n >= 1), built into `cache` when it holds another side (or
// none), and valid until the cache is asked for another side or released. Cost: O(n*n) when
// built, O(1) otherwise.
const Board_geometry& board_geometry(Geometry_cache& cache, int32_t n);

// Frees the tables of `cache`.
void release_geometry_cache(Geometry_cache& cache);

// Scratch storage for the walks of a board's updates; the boards that share one never update at
// the same time.
struct Group_walk_scratch {
    Stamp_marks marks;
    Scratch_buffer work;     // queues and captured stones
    Scratch_buffer touched;  // groups a move changed
};

// Frees the storage of `scratch`.
void release_group_walk_scratch(Group_walk_scratch& scratch);

// Set what the growth of every buffer of the holder does when storage cannot be obtained.
void set_storage_failure(Geometry_cache& cache, Storage_failure on_failure);
void set_storage_failure(Group_walk_scratch& scratch, Storage_failure on_failure);

// A position with its groups. Every stone belongs to exactly one group, named by its root stone;
// each group knows its stones (a circular list), its size, its distinct liberties, and, while it
// has at most two liberties, which points they are. Cells hold 0, 1 or 2 only. The off-board
// neighbour -1 may be looked up in cells (3), group (-2), liberties (0) and known_liberties, and
// its neighbourhood is a spare slot that nothing reads.
struct Group_board {
    const Board_geometry* geometry = nullptr;
    int32_t* cells = nullptr;            // 0 empty, 1, 2
    int32_t* group = nullptr;            // root of the point's group; -1 for an empty point
    int32_t* next_stone = nullptr;       // next stone of the same group, circularly
    int32_t* group_size = nullptr;       // by root
    int32_t* liberties = nullptr;        // by root: distinct empty neighbours of the group
    int32_t* known_liberties = nullptr;  // 2 by root: the liberty points while liberties <= 2
    // By root, the state side_key records for a stone of the group; at -1 (the group of an empty
    // point) the state of an empty neighbour, at -2 (the off-board neighbour's) that of the edge.
    int32_t* side_state = nullptr;
    // Per point, its eight surrounding cells in ring order, 2 bits each (bits 2k, 2k+1 for ring
    // cell k): 0 empty, 1 or 2 a stone of that colour, 3 off the board.
    int32_t* neighbourhood = nullptr;
    // The walk scratch handed over when the board is attached.
    Group_walk_scratch* scratch = nullptr;
};

// What side_key records of one neighbour, a state from 0 to 9: 0 empty, 1 off the board, and
// 2 + 4 (colour - 1) + L for a stone whose group has L liberties, capped at 3.
constexpr int32_t side_states = 10;

// Keys of side_key: the four neighbours' states as the digits of a base-10 number, so that the
// tables read by the key stay small enough to sit in the nearest cache.
constexpr int32_t side_keys = side_states * side_states * side_states * side_states;

// The cell (0 empty, 1 or 2 a stone, 3 off the board) and the capped liberties of neighbour d
// recorded in `key`.
constexpr void side_neighbour(int32_t key, int d, int32_t& cell, int32_t& liberties) {
    for (int k = 0; k < d; ++k) {
        key /= side_states;
    }
    const int32_t state = key % side_states;
    cell = state == 0 ? 0 : state == 1 ? 3 : 1 + (state - 2) / 4;
    liberties = state < 2 ? 0 : (state - 2) % 4;
}

// The state of a cell (0 empty, 1 or 2 a stone, 3 off the board) before its liberties are added.
inline constexpr int32_t side_state_base[4] = {0, 2, 6, 1};

// The side key of point q: the state of each neighbour d, in the neighbour order, as digit d.
// Cost: four neighbour reads.
inline int32_t side_key(const Group_board& board, int32_t q) {
    const int32_t* neighbours = board.geometry->neighbours + 4 * q;
    // Empty and off-board neighbours have the groups -1 and -2, whose states are kept as well.
    const auto state = [&board](int32_t e) { return board.side_state[board.group[e]]; };
    return state(neighbours[0]) +
           side_states *
               (state(neighbours[1]) +
                side_states * (state(neighbours[2]) + side_states * state(neighbours[3])));
}

// What the side key of an empty point tells about a stone of either colour there (the nibble at
// 4 (colour - 1)): `legal_unless_ko`, it breathes (an empty neighbour or an own group that keeps
// a liberty) or captures; `urgent_move`, it captures or ataris an opponent group (that group has
// at most two liberties) or joins an own group in atari; `captures_stones`, an opponent group
// beside it is in atari, so that a capture of one stone may retake a ko.
constexpr uint8_t legal_unless_ko = 1;
constexpr uint8_t urgent_move = 2;
constexpr uint8_t captures_stones = 4;

// The classes of every side key, built when the library is loaded.
extern const std::array<uint8_t, side_keys> move_class_table;

// Both colours' classes for the side key `key`. Cost: one table read.
inline uint8_t move_classes(int32_t key) {
    return move_class_table[static_cast<size_t>(key)];
}

// Cells of storage that the arrays of a Group_board take for `geometry`: all its state lives
// there, so copying that storage copies the board.
int64_t group_board_cells(const Board_geometry& geometry);

// Lays the arrays of `board` out in `storage` (room for group_board_cells), without reading a
// position; its updates walk in `scratch`. Cost: O(1).
void attach_group_board(Group_board& board, const Board_geometry& geometry,
                        Group_walk_scratch& scratch, int32_t* storage);

// Lays `board` out in `storage`, grown as needed. Cost: O(1) amortised.
void attach_group_board(Group_board& board, const Board_geometry& geometry,
                        Group_walk_scratch& scratch, Scratch_buffer& storage);

// Loads the position `cells` (area cells of 0, 1, 2) and analyses all its groups. Cost: O(n*n).
void load_group_board(Group_board& board, const int32_t* cells);

// Points whose playout standing may have changed with a move, each listed once.
struct Changed_points {
    int32_t* points = nullptr;  // room for area + 1 entries, in `storage`
    int32_t count = 0;
    // Per point: the move's stamp when listed. Each move takes a new stamp from `marks`, which
    // clears them whenever their storage is new.
    Stamp_marks marks;
    Scratch_buffer storage;
};

// Makes room in `changed` for the points of a board of `area` points. Cost: O(1) amortised.
void prepare_changed_points(Changed_points& changed, int32_t area);

// Frees the storage of `changed`.
void release_changed_points(Changed_points& changed);

// Sets what the growth of the buffers of `changed` does when storage cannot be obtained.
void set_storage_failure(Changed_points& changed, Storage_failure on_failure);

// Plays `colour` at the empty point p like apply_move_force: places the stone, merges it with its
// own neighbours and removes the adjacent opponent groups left without liberties. When `changed`
// is given it receives p, its empty neighbours, every captured point, and the liberties before
// and after the move of every group whose liberty count was or is at most 2: the only points
// whose side neighbours, or the liberty count of a group beside them, crossed a threshold that
// playability, capture or escape tests look at. Cost: O(1) per neighbour plus the stones of merged
// and captured groups and of groups left with at most two liberties. Built with
// MCTS_AI_CHECK_BOARDS, it runs check_group_board after the move and, at a difference, writes the
// report to standard error and aborts.
void place_stone(Group_board& board, int32_t p, int32_t colour, Changed_points* changed);

// Checks every field against an analysis of the cells from scratch, and the off-board slots
// (index -1, and -2 of known_liberties and side_state) against what neighbour loops expect there;
// returns an empty string when they agree, else a description of the first difference. For tests
// and MCTS_AI_CHECK_BOARDS builds. Cost: O(n*n), plus for each group its stones times its
// liberties.
std::string check_group_board(const Group_board& board);

}  // namespace mcts_ai
