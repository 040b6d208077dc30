// The plain engine: every operation in its straightforward form, kept as the yardstick that the
// library's exact search is checked and measured against. Built into the tests and the benchmark
// only. It keeps its own copy of every algorithm that the exact search does differently (rules,
// playout scan, candidates, node lists, selection, search loop) and shares the rest with it: the
// constants, the pattern reader and table, the random generator and the storage rules.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "patterns/pattern.h"
#include "patterns/pattern_table.h"
#include "playout/choice_table.h"
#include "playout/random.h"
#include "rules/board_constants.h"
#include "search/exact/search_constants.h"

namespace mcts_ai::reference {

// random
// The calling thread's stream, the one every random choice of the reference draws from: the
// same generator as the library's, apart from its streams.
Random_stream& random_stream();

// random_draw and random_index from the calling thread's stream.
float random_draw();
int32_t random_index(int32_t k);

// board
// Takes a board of side n and a point; gives the stone count and the distinct-liberty count of
// the group on (x, y), both 0 when the point is off the board or empty. Reads only. Cost: clears
// two n*n masks, then a constant number of neighbour tests per stone.
void get_group_info(const int32_t* board, int32_t n, int32_t x, int32_t y, int32_t& stones,
                    int32_t& liberties);

// Empties every point of the group on (x, y) when that point is on the board and holds exactly
// `colour`; otherwise changes nothing. Cost: clears one n*n mask, then four tests per stone.
void remove_group(int32_t* board, int32_t n, int32_t x, int32_t y, int32_t colour);

// rules
// Puts `colour` at (x, y), whatever the cell held, and removes every adjacent opponent group left
// without liberties. The stone's own group is not examined, so a stone that captures nothing may
// stay with no liberty. The caller guarantees (x, y) is on the board. Cost: up to four group
// analyses.
void apply_move_force(int32_t* board, int32_t n, int32_t x, int32_t y, int32_t colour);

// Plays `colour` at (x, y) if legal: on the board, on an empty point, not suicide, and not a ko
// retake (exactly one stone captured and the result equal to prev_board). True: the board holds
// the move with its captures. False: the board is exactly as before. Cost: one board copy plus
// group analyses; restoring and the ko comparison one more pass each.
bool try_play_move_with_ko(int32_t* board, const int32_t* prev_board, int32_t n, int32_t x,
                           int32_t y, int32_t colour);

// True when `colour` may play at (x, y) under the rules of try_play_move_with_ko, against
// prev_board as the ko reference. The board is never changed. Cost: a board copy more than
// try_play_move_with_ko.
bool is_legal_move(const int32_t* board, const int32_t* prev_board, int32_t n, int32_t x, int32_t y,
                   int32_t colour);

// weighted
// Returns a 1-based position in 1..num_moves drawn with probability proportional to its
// effective weight (the weight when >= 1, else 1). `moves` is not read. Takes exactly one draw,
// also for num_moves = 0, which returns 0. The caller keeps the total within 32 bits. Cost: two
// passes over the weights.
int32_t select_weighted_move(const int32_t* moves, const int32_t* weights, int32_t num_moves);

// playout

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

// Rebuilds every list of `lists` for `mover` on `playout_board` (read only), with last_move the
// previous move or -1. A point is playable when neither colour's stone there would be suicide
// after its own captures; ko is not considered. Takes no draw. Cost: for each empty point two
// board copies and a handful of group analyses.
void scan_playout_candidates(const int32_t* playout_board, int32_t n, int32_t mover,
                             int32_t last_move, Playout_lists& lists);

// Chooses the point to play from non-empty `lists` by the choice table: one draw picks the row,
// one more draw picks the entry. Returns a linear index from legal_moves.
int32_t choose_playout_move(const Playout_lists& lists);

// Plays at most max_moves moves from `board` (unchanged), colours alternating from `player`,
// and returns the count of player's stones minus the opponent's on the final board. Stops early
// when the colour to move has no playable point. Each move played takes exactly two draws. When
// `moves_played` is given, the moves are appended to it. Cost: one full scan per move.
int32_t rollout(const int32_t* board, int32_t board_size, int32_t player, int32_t max_moves,
                int32_t last_move, std::vector<int32_t>* moves_played = nullptr);

// node

// A list of int32 that is absent (no storage) or present with `length` >= 0 elements and storage
// for exactly that many. Absent and present-empty lists both have no elements.
struct Int_list {
    int32_t* data = nullptr;
    int32_t length = 0;
    bool present = false;
};

struct Mcts_node {
    Int_list board;      // n*n cells: the position at this node
    int32_t player = 0;  // colour to move here
    int32_t move = -1;   // move that led here from the parent; -1 at the root
    int32_t visits = 0;
    float wins = 0.0F;       // sum of the rewards backed up through this node
    int32_t parent = 0;      // pool index of the parent; 0 at the root
    Int_list children;       // pool indices, in creation order
    Int_list untried_moves;  // legal moves not yet expanded, taken from the end
};

// The pool: nodes 1..max_nodes, element 0 standing for "no node". One per thread, so that
// searches on different threads never share it.
using Node_pool = std::array<Mcts_node, max_nodes + 1>;
extern thread_local Node_pool nodes;

// Makes `list` present with `length` elements of unspecified value; the old storage, if any, is
// released. Stops the process when the storage cannot be obtained.
void make_present_list(Int_list& list, int32_t length);

// Releases the list's storage, if any, and marks it absent.
void release_list(Int_list& list);

// True exactly when `children` is present and holds at least one element.
bool has_children(const Mcts_node& node);

// True exactly when `untried_moves` is present and holds at least one element.
bool has_untried_moves(const Mcts_node& node);

// Appends `child` to `children`, rebuilding the list with storage for exactly its new length.
void add_child(Mcts_node& node, int32_t child);

// Removes the last element of a non-empty `untried_moves` into `move`, rebuilding the list;
// popping the only element leaves it present and empty.
void pop_untried_move(Mcts_node& node, int32_t& move);

// selection

// Returns the child of `node` (which has children) with the highest UCB1 score
// wins/visits + 1.414 * sqrt(ln(N) / visits), N the parent's visits; unvisited children score
// 999999. Ties go to the earliest child; a score that is not a number is never chosen. Reads only.
int32_t select_best_child_node(const Node_pool& pool, int32_t node);

// candidates
// Builds `node.untried_moves` (absent on entry, present on return) for `player` on `board`:
// every legal point (prev_board the ko reference), quiet moves first in shuffled order, then the
// urgent moves in increasing index. Urgent: next to an opponent group left with at most one
// liberty by the stone (nothing captured), or next to an own group in atari. Takes Q - 1 draws
// for Q >= 2 quiet moves, none otherwise. Neither board is written. Cost: a legality test and up
// to four group analyses per empty point.
void init_untried_moves(Mcts_node& node, const int32_t* board, const int32_t* prev_board, int32_t n,
                        int32_t player);

// search

// Nodes of the pool in use by the calling thread's current or last search.
extern thread_local int32_t node_count;

// The reward at the reached node for a playout scored `score` for the colour to move there.
// It counts a win of the colour that moved into the node (its parent's player): 1.0 when the
// score is negative, 0.0 when positive, 0.5 when level. The backup then alternates it upward, so
// every child's wins are the wins of the colour choosing at its parent, and UCB1 there prefers the
// children best for the chooser.
float reward_for_score(int32_t score);

// The entry point's whole contract (see the public header): validates the arguments, runs the
// 225-iteration search over the calling thread's pool and answers the most-visited root child's
// move, or -1. Leaves every list of the pool absent.
int32_t get_best_move(const int32_t* board, const int32_t* prev_board, int32_t board_size,
                      int32_t reserved, int32_t player) noexcept;

}  // namespace mcts_ai::reference
