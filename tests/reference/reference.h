// The plain engine: every operation exactly as the design describes it, kept as the yardstick
// that the library's fast engine is checked and measured against. Built into the tests and the
// benchmark only; it shares the library's random stream and storage rules.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mcts_ai::reference {

// board
constexpr int32_t empty_point = 0;

// The four orthogonal neighbours, always visited in this order: (x+1,y), (x-1,y), (x,y+1), (x,y-1).
constexpr int32_t neighbour_dx[4] = {+1, -1, 0, 0};
constexpr int32_t neighbour_dy[4] = {0, 0, +1, -1};

// The other colour of colour 1 or 2.
constexpr int32_t opponent_of(int32_t colour) {
    return 3 - colour;
}

// True when the 0-based point (x, y) lies on a board of side n.
constexpr bool is_on_board(int32_t n, int32_t x, int32_t y) {
    return x >= 0 && x < n && y >= 0 && y < n;
}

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

// pattern
// Window codes, seen from the colour to move.
constexpr int32_t code_own = 1;
constexpr int32_t code_opponent = 2;
constexpr int32_t code_empty = 3;
constexpr int32_t code_off_board = 4;
constexpr int32_t code_other = 5;

// Element k holds the cell at column offset (k mod 3) - 1 and row offset (k div 3) - 1; the
// centre is element 4.
using Window = std::array<int32_t, 9>;

// Nine characters in column order: character p (0-based) is the cell at column offset
// (p div 3) - 1 and row offset (p mod 3) - 1, the transpose of the window's storage order.
using Window_text = std::array<char, 9>;

// Fills all nine cells of `window` around the 1-based column x and row y (1..n is on the board;
// the centre itself need not be). Cells off the board read 4; player 1 or 2 decides which
// stones read 1 (own) and 2 (opponent); values other than 0, 1, 2 read 5. Cost: nine reads.
void get_pattern_3x3(const int32_t* board, int32_t n, int32_t x, int32_t y, int32_t player,
                     Window& window);

// Writes the image of `input` under symmetry 1..8 into `output` (all nine cells): 1 identity,
// 2 quarter turn, 3 half turn, 4 quarter turn back, 5 row mirror, 6 anti-diagonal mirror,
// 7 column mirror, 8 transpose.
void transform_board(const Window& input, Window& output, int32_t symmetry);

// Writes the nine-character text of `window`: '1' to '4' for codes 1 to 4, '?' for any other.
void board_to_string(Window_text& text, const Window& window);

// True when every pattern character is '?' or equals the text's character at that position.
bool match_strings(const Window_text& text, const char* pattern);

// True when `pattern` (nine characters) matches `window` under at least one of the eight
// symmetries, tried in the order 1..8. Cost: at most eight transforms, texts and comparisons.
bool match_any_symmetry(const Window& window, const char* pattern);

// pattern_table
struct Pattern_row {
    const char*
        text;  // nine characters in window-text order: '1' own, '2' opponent, '3' empty, '?'
    int32_t weight;
};

// Each row stands for all eight of its rotations and mirror images.
constexpr std::array<Pattern_row, 12> pattern_table{{
    {"?2??1?333", +20},   // ??3 / 213 / ??3: own centre pushed from one side, open on the other
    {"13???????", +15},   // 1?? / 3?? / ???
    {"?1?????3?", +10},   // ??? / 1?3 / ???
    {"1????????", +5},    // 1?? / ??? / ???
    {"?11??????", -50},   // ??? / 1?? / 1??
    {"1?1?3?1?1", +15},   // 1?1 / ?3? / 1?1
    {"131??????", +10},   // 1?? / 3?? / 1??
    {"1???3????", +12},   // 1?? / ?3? / ???
    {"1?3??????", +10},   // 1?? / ??? / 3??
    {"111?3????", +12},   // 1?? / 13? / 1??
    {"?1?111?1?", -100},  // ?1? / 111 / ?1?: own stone surrounded by own stones
    {"?2?212?3?", -100},  // ?2? / 213 / ?2?: own stone with one liberty left
}};

// The sum of the weights of every table row that matches `window` under some symmetry; each row
// counts once. Lies in -250..+109. Cost: twelve match_any_symmetry tests.
int32_t evaluate_pattern_3x3(const Window& window);

// weighted
// Returns a 1-based position in 1..num_moves drawn with probability proportional to its
// effective weight (the weight when >= 1, else 1). `moves` is not read. Takes exactly one draw,
// also for num_moves = 0, which returns 0. The caller keeps the total within 32 bits. Cost: two
// passes over the weights.
int32_t select_weighted_move(const int32_t* moves, const int32_t* weights, int32_t num_moves);

// playout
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
constexpr int32_t max_nodes = 2000;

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

// The pool: records 1..max_nodes, element 0 standing for "no record". One per thread, so that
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
constexpr float exploration_constant = 1.414F;
constexpr float initial_best_value = -99999.0F;
constexpr float unvisited_value = 999999.0F;

// Returns the child of record `node` (which has children) with the highest UCB1 score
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
constexpr int32_t num_iterations = 225;
constexpr int32_t max_rollout_moves = 30;
// A node is expanded only while at most this many records are in use, so at most 1999 are.
constexpr int32_t expansion_limit = 1998;
constexpr float draw_reward = 0.5F;

// Records of the pool in use by the calling thread's current or last search.
extern thread_local int32_t node_count;

// The reward at the reached record for a playout scored `score` for the colour to move there.
// It counts a win of the colour that moved into the record (its parent's player): 1.0 when the
// score is negative, 0.0 when positive, 0.5 when level. The backup then alternates it upward, so
// every child's wins are the wins of the colour choosing at its parent, and UCB1 there prefers the
// children best for the chooser.
float reward_for_score(int32_t score);

// The entry point's whole contract (see the public header): validates the arguments, runs the
// 225-iteration search over the calling thread's pool and answers the most-visited root child's
// move, or -1. Leaves every list of the pool absent and no scratch storage held.
int32_t get_best_move(const int32_t* board, const int32_t* prev_board, int32_t board_size,
                      int32_t reserved, int32_t player) noexcept;

}  // namespace mcts_ai::reference
