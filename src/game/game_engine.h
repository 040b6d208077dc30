// The engine side of the game library: moves for a game at a strength level, and the ownership,
// dead stones and final score read off a search. The C interface (mcts_ai_game.h) and the hosts
// both work through these functions.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/game_record.h"
#include "search/tree/tree_search.h"

namespace mcts_ai {

struct Search_context;

// Levels: 0 is the exact search of get_best_move with the host's mended policy; 1 to
// max_level the tree search with level_playouts(level) playouts per move.
constexpr int32_t min_level = 0;
constexpr int32_t max_level = 10;
// The level a host starts at: about one second per move on 9x9 on one core.
constexpr int32_t default_level = 8;

// The point generate_move answers for a resignation.
constexpr int32_t resign_point = -2;

// Playouts per move of a level in 1..max_level. Cost: O(1).
int64_t level_playouts(int32_t level);

// The longest a move may be given: far beyond any game's clock, and within what the clock
// of the search counts exactly.
constexpr double max_move_seconds = 1e6;

// Engine_settings::resign_below's default, which no win rate is: resign below
// default_resign_below from min_resign_level up, never below it (resign_threshold).
constexpr double resign_by_level = 2.0;
// The win rate the default resigns below. A game the search gives a tenth of a chance, move
// after move, is lost against any opponent who does not hand it back.
constexpr double default_resign_below = 0.1;
// The lowest level whose default resigns. Below it the searches are short enough (6,000
// playouts and fewer) for a fight they misread to show as a lost game now and then: in
// self-play on 9x9 the default rule would have resigned a game the side went on to win in about
// one of eight such games at levels 1 to 4, one of twenty from level 5 up. Those levels are
// also the ones beginners play, who give a lost game back more often still.
constexpr int32_t min_resign_level = 5;
// How many of its own moves in a row the engine finds its win rate below resign_below before
// it resigns, by default: one low search can be a misreading the next move's corrects.
constexpr int32_t default_resign_moves = 3;

// What a move is searched with. playouts and seconds, when set (> 0), replace the level's own
// playouts as limits (either or both); they do not apply to level 0's move.
struct Engine_settings {
    int32_t level = default_level;
    int64_t playouts = 0;
    double seconds = 0.0;
    int32_t threads = 1;
    uint64_t seed = 0;  // 0: from the system
    // Resign once the win rate has been below it for resign_moves own moves in a row (levels 1
    // to max_level); negative or 0: never; resign_by_level: the level's default.
    double resign_below = resign_by_level;
    int32_t resign_moves = default_resign_moves;  // 1 or more
    int64_t max_tree_bytes = 0;                   // 0: default_tree_bytes
    // When given, a tree search ends soon after it turns true, with the move it has found so
    // far: how a host interrupts a search from another thread. Level 0's move is never cut.
    const std::atomic<bool>* stop = nullptr;
    // A tree search ends once its move can no longer change (Tree_search_limits): what a host
    // sets for a game on a clock.
    bool stop_when_decided = false;
};

// The tree search's limits of a move with `settings` at `level` (1..max_level): the settings'
// playouts and seconds when either is set, else the level's playouts; their threads, seed,
// memory cap, stop and stop_when_decided. Cost: O(1).
Tree_search_limits tree_limits(const Engine_settings& settings, int32_t level);

// Empty when `settings` are usable, else why not ("level must be 0 to 10", ...). Cost: O(1).
std::string settings_problem(const Engine_settings& settings);

// The win rate below which `settings` resign, negative for never: their resign_below, or for
// resign_by_level default_resign_below from min_resign_level up and -1 below it. Cost: O(1).
double resign_threshold(const Engine_settings& settings);

struct Engine_report {
    int32_t point = pass_point;  // a legal point, pass_point or resign_point
    float win_rate = 0.5F;       // of the colour that moves; 0.5 at level 0
    int64_t playouts = 0;
    double seconds = 0.0;
    float mean_score = 0.0F;                 // black minus white minus komi; 0 at level 0
    std::vector<Tree_candidate> candidates;  // empty at level 0
    // Per point, black's share minus white's share of the search's end positions, in [-1, 1];
    // empty at level 0.
    std::vector<float> ownership;
};

// One move of the engine found below its resignation threshold: the game's move count when it
// was searched, and the hash of the position then, by which a later search knows whether the
// game it is asked about still holds that position.
struct Low_move {
    std::size_t move_count = 0;
    uint64_t hash = 0;
};

// One game's engine: the exact search's context, made at its first use, with the seed its
// stream was seeded with (0: from the system), the tree search's trees, and for black ([0])
// and white ([1]) the engine's own moves in a row, the last one last, found below the
// resignation threshold.
struct Game_engine {
    std::unique_ptr<Search_context> exact;
    uint64_t exact_seed = 0;
    Tree_search_state trees;
    std::array<std::vector<Low_move>, 2> low_moves;
    Game_engine();
    Game_engine(Game_engine&&) noexcept;
    Game_engine& operator=(Game_engine&&) noexcept;
    ~Game_engine();
};

// get_best_move's answer for a bare position, without a game around it: the cells of a board of
// side n, its ko reference and the colour to move, as get_best_move takes them. The search runs
// on an exact search context of the calling thread's own, apart from get_best_move's: seed 0
// with its stream seeded from the system (once, and again after a seeded call), any other seed
// with its stream seeded from `seed` first, as level 0 seeds its own, so that the call repeats.
// Throws std::bad_alloc where get_best_move would stop the process: when memory runs out
// (std::bad_array_new_length for a side of 32768 or more). Cost: the 225-iteration search.
int32_t seeded_best_move(const int32_t* board, const int32_t* prev_board, int32_t n, int32_t player,
                         uint64_t seed);

// The engine's move for `colour` (black_stone or white_stone) in `game` (unchanged), with
// `settings` that settings_problem finds usable: always legal in the game under positional
// superko, or a pass or resignation. Level 0 searches on engine.exact, seeding its stream from
// settings.seed when that differs from engine.exact_seed (0: from the system at its next draw);
// the stream goes on from call to call. Levels 1 to max_level take the tree search's move but
// at the end of a game (game_ending.h): after the opponent's pass they pass when that wins on
// the score without the dead stones; ahead, they play no stone that only fills settled
// territory where another candidate wins as often, or a pass does in a decided game; a hopeless
// search's pass becomes its most visited stone unless the opponent has just passed; and they
// resign once the win rate has been below resign_threshold for settings.resign_moves own moves
// in a row, counted in engine.low_moves over the positions of `game`, so that an undo or
// another game starts the count again. Throws std::bad_alloc when memory runs out. Cost: the
// search the settings ask for.
Engine_report generate_move(Game_engine& engine, const Game_record& game, int32_t colour,
                            const Engine_settings& settings);

// As generate_move, but never a pass while stones of the opponent that the search finds dead
// are left on the board, nor a resignation: the move GTP's kgs-genmove_cleanup asks for.
Engine_report generate_cleanup_move(Game_engine& engine, const Game_record& game, int32_t colour,
                                    const Engine_settings& settings);

// Per point, black's share minus white's share of the end positions of a search of `game`
// for its colour to move (game_colour_to_move) with `settings`, in [-1, 1]. At level 0 the
// search is level 1's, whose playouts settings.playouts and settings.seconds replace when set.
// Throws std::bad_alloc when memory runs out. Cost: one search.
std::vector<float> estimate_ownership(Game_engine& engine, const Game_record& game,
                                      const Engine_settings& settings);

// The stones of the current position whose point the opponent owns in most playouts of a
// search as estimate_ownership's (ownership toward the opponent: negative under a black stone,
// positive under a white one), in ascending order. Throws std::bad_alloc when memory runs
// out. Cost: one search.
std::vector<int32_t> find_dead_stones(Game_engine& engine, const Game_record& game,
                                      const Engine_settings& settings);

// The colour whose turn it is: the other colour than the last move's, white first in a handicap
// game, else black. Cost: O(1).
int32_t game_colour_to_move(const Game_record& game);

// Black's area minus white's minus komi with the stones on `dead` removed from the board first
// (points off the board are ignored). Cost: O(n*n) and O(dead).
double score_without_dead_stones(const Game_record& game, const std::vector<int32_t>& dead);

}  // namespace mcts_ai
