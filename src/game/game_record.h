// The record of one game: size, komi, setup stones and every move, with the rules a host
// enforces (positional superko) and area scoring. A record keeps a hash of every position the
// game passed through but only a few of the boards: memory grows by a few bytes a move. Every
// function here that needs storage throws std::bad_alloc when memory runs out, the rules'
// walks included (their scratch is set to Storage_failure::throw_bad_alloc).
//
// Boards are the engine's: n*n int32 cells, index y*n + x, 0 empty, black_stone, white_stone, row
// 0 at the top. Moves are a colour and a point, or pass_point (see game/stones.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/stones.h"

namespace mcts_ai {

// One move of a game: who moved and where, pass_point for a pass.
struct Game_move {
    int32_t colour = black_stone;
    int32_t point = pass_point;
};

// Why a move may or may not be played.
enum class Move_verdict {
    legal,
    off_board,   // the point is neither pass_point nor on the board
    occupied,    // the point holds a stone
    suicide,     // the stone's group would have no liberty and it captures nothing
    repetition,  // the position after it equals an earlier position of this game (superko)
};

// The two ways a verdict is put in words: as a sentence of its own ("the move is suicide"), as
// the game library's status texts and the Python package's errors say it, or as the reason after
// "is illegal: " ("suicide"), as the SGF reader's errors say it.
enum class Verdict_wording { sentence, reason };

// Why `verdict` refuses a move, in `wording`; empty for a legal move. Cost: O(1).
const char* verdict_text(Move_verdict verdict, Verdict_wording wording);

// The largest komi either way that the host takes: GTP's komi command, an SGF record's KM and
// mcts-play's --komi all refuse more. No komi near it means anything on a 25x25 board, whose
// area is 625 points, and up to it every komi prints with six decimals (format_real) as text
// that the SGF reader takes back; far beyond, 999999999.9999999 rounds up to ten whole digits,
// which the reader refuses.
constexpr double max_komi = 1e6;

// Takes a komi; true when the hosts take it: finite, within max_komi either way, and a whole
// number of tenths (the double nearest one, as "6.5" or "-0.1" reads), the resolution that GTP's
// final_score and the SGF records show unchanged. GTP's komi, mcts-play's --komi and the Python
// package's Game refuse any other. Cost: O(1).
bool is_host_komi(double komi);

// The most moves a game may hold: GTP's play and genmove refuse more, and the SGF reader reads no
// longer main line, so every game the host holds is one it can write and read back. Far beyond
// any real game, it bounds a session's memory and the work of replaying a record.
constexpr std::size_t max_game_moves = 10000;

// One board in this many moves is kept in a record (see Game_record::snapshots): the others
// are replayed from it when needed, at most this many moves.
constexpr std::size_t snapshot_interval = 64;

// A game: read its fields freely, change it only through the functions below, which keep
// moves, hashes, captures and boards in step. Either colour may move at any turn. Position i of
// the game is the position after its first i moves: position 0 is the setup position (empty, or
// holding the setup stones), and a pass repeats the position before it.
struct Game_record {
    int32_t size = 19;
    double komi = 0.0;
    int32_t handicap = 0;  // handicap stones placed by place_handicap, 0 when none
    std::vector<Game_move> moves;
    std::vector<uint64_t> hashes;      // hashes[i] identifies position i, for quick superko tests
    std::vector<int32_t> captured;     // captured[i]: stones that moves[i] removed from the board
    std::vector<int32_t> current;      // the position after the last move
    std::vector<int32_t> before_last;  // the position before the last move; at the start, current
    // snapshots[k] is position k * snapshot_interval, for every such position the game has.
    std::vector<std::vector<int32_t>> snapshots;
};

// Takes a side n in 1..max_board_size and a komi; answers a game with an empty board and no
// moves. Cost: one board.
Game_record new_game(int32_t n, double komi);

// Answers the position after the last move (the setup position before any move). Cost: O(1).
const std::vector<int32_t>& current_position(const Game_record& game);

// Answers the position before the last move, or the setup position when there is none: the ko
// reference after an opponent's stone. Cost: O(1).
const std::vector<int32_t>& position_before_last_move(const Game_record& game);

// Answers the setup position: the board before the first move. Cost: O(1).
const std::vector<int32_t>& setup_position(const Game_record& game);

// Takes a count up to the number of moves; answers position `count`, the board after the first
// `count` moves. Cost: one board copy and the replay of fewer than snapshot_interval moves.
std::vector<int32_t> position_after(const Game_record& game, std::size_t count);

// Answers whether `colour` may play at point now: on the board, empty, not suicide, and not
// recreating any earlier position of the game; a pass is always legal. The game is unchanged.
// The record sets no bound on a game's length: hosts refuse moves past max_game_moves. Cost: one
// board copy and the move's captures, plus one hash comparison per earlier position (and when
// hashes agree, the replay of that position, as position_after, and a board comparison).
Move_verdict judge_move(const Game_record& game, int32_t colour, int32_t point);

// Plays the move when judge_move finds it legal and answers the verdict; any other verdict
// leaves the game exactly as it was. Cost: as judge_move, plus a board copy; the record grows by
// a move, a hash and a capture count, and by a board every snapshot_interval moves.
Move_verdict play_move(Game_record& game, int32_t colour, int32_t point);

// Takes back the last move, restoring the position before it with its captured stones; false,
// with nothing changed, when there is no move to take back. Cost: as position_after, to find
// the position before the new last move.
bool undo_move(Game_record& game);

// Answers how many stones of the opponent `colour` has captured in the moves so far. Cost: one
// pass over the moves.
int32_t captures_by(const Game_record& game, int32_t colour);

// True when no move has been played and the board holds no stone: what handicap placement
// needs. Cost: one pass over the board.
bool is_board_empty(const Game_record& game);

// Puts a setup stone of `colour` on an empty point before the first move, as SGF's AB and AW
// do; false, with nothing changed, when a move was played already, the point is off the board or
// holds a stone. Captures nothing: setup stones are placed as they are given. Cost: one pass
// over the board for the hash.
bool add_setup_stone(Game_record& game, int32_t colour, int32_t point);

// Places black handicap stones on the given points and records their count as the handicap;
// false, with nothing changed, unless the board is empty and the points are at least two,
// distinct, on the board and fewer than its points. Cost: one pass over the board per stone.
bool place_handicap(Game_record& game, const std::vector<int32_t>& points);

// Takes a side n and a stone count; answers GTP's fixed handicap points in GTP's order (the
// 4-4 points, or 3-3 points below 12x12, then for odd sides the edge midpoints and the centre),
// or nothing when the count is not defined for that side: 2..9 on odd sides from 9, 2..4 on
// even sides from 8 and on 7x7, none below 7. Cost: O(count).
std::vector<int32_t> fixed_handicap_points(int32_t n, int32_t count);

// Takes a board of side n and a komi; answers black's area minus white's area minus komi. A
// colour's area is its stones plus the empty regions whose bordering stones are all its own; a
// region bordering both colours, or none, counts for neither. Cost: one pass over the board.
double area_score(const std::vector<int32_t>& board, int32_t n, double komi);

// Answers a score from area_score as GTP and SGF write it: "B+3.5", "W+0.5", "0" for a draw;
// at most six decimals, trailing zeros dropped. Cost: O(1).
std::string format_score(double score);

// The decimals format_real keeps, and so the finest komi a record can hold.
constexpr std::size_t real_decimals = 6;  // "six" in the SGF reader's message

// Answers a komi or other real as SGF and GTP write it: "6.5", "0", "-3", at most
// real_decimals decimals. Cost: O(1).
std::string format_real(double value);

}  // namespace mcts_ai
