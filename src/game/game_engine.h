// The engine side of the game library: moves for a game at a strength level, and the ownership,
// dead stones and final score read off a search. The C interface (mcts_ai_game.h) and the hosts
// both work through these functions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/game_record.h"
#include "search/tree_search.h"

namespace mcts_ai {

struct Search_context;

// Levels: 0 is the exact fixed search of get_best_move with the host's mended policy; 1 to
// max_level the tree search with level_playouts(level) playouts per move.
constexpr int32_t min_level = 0;
constexpr int32_t max_level = 10;
// The level a host starts at: about one second per move on 9x9 on one core.
constexpr int32_t default_level = 5;

// The point generate_move answers for a resignation.
constexpr int32_t resign_point = -2;

// Playouts per move of a level in 1..max_level. Cost: O(1).
int64_t level_playouts(int32_t level);

// What a move is searched with. playouts and seconds, when set (> 0), replace the level's own
// playouts as limits (either or both); they do not apply to level 0.
struct Engine_settings {
    int32_t level = default_level;
    int64_t playouts = 0;
    double seconds = 0.0;
    int32_t threads = 1;
    uint64_t seed = 0;           // 0: from the system
    double resign_below = -1.0;  // resign when the win rate is below it; negative: never
    int64_t max_tree_bytes = 0;  // 0: default_tree_bytes
};

// Empty when `settings` are usable, else why not ("level must be 0 to 10", ...). Cost: O(1).
std::string settings_problem(const Engine_settings& settings);

struct Engine_report {
    int32_t point = pass_point;  // a legal point, pass_point or resign_point
    float win_rate = 0.5F;       // of the colour that moves; 0.5 at level 0
    int64_t playouts = 0;
    double seconds = 0.0;
    float mean_score = 0.0F;                 // black minus white minus komi; 0 at level 0
    std::vector<Tree_candidate> candidates;  // empty at level 0
};

// One game's engine: the exact search's context, the tree search's trees and the last
// ownership it read.
struct Game_engine {
    std::unique_ptr<Search_context> exact;
    Tree_search_state trees;
    Game_engine();
    Game_engine(Game_engine&&) noexcept;
    Game_engine& operator=(Game_engine&&) noexcept;
    ~Game_engine();
};

// The engine's move for `colour` in `game` (unchanged): always legal in the game under
// positional superko, or a pass or resignation. Throws std::bad_alloc when memory runs out.
// Cost: the search the settings ask for.
Engine_report generate_move(Game_engine& engine, const Game_record& game, int32_t colour,
                            const Engine_settings& settings);

// As generate_move, but never a pass while stones of the opponent that the search finds dead
// are left on the board, nor a resignation: the move GTP's kgs-genmove_cleanup asks for.
Engine_report generate_cleanup_move(Game_engine& engine, const Game_record& game, int32_t colour,
                                    const Engine_settings& settings);

// Per point, black's share minus white's share of the end positions of a search of `game`
// with `settings` (at level 0, of level 1's), in [-1, 1]. Cost: one search.
std::vector<float> estimate_ownership(Game_engine& engine, const Game_record& game,
                                      const Engine_settings& settings);

// The stones of the current position whose point the opponent owns in most playouts
// (ownership beyond one half), in ascending order. Cost: one search.
std::vector<int32_t> find_dead_stones(Game_engine& engine, const Game_record& game,
                                      const Engine_settings& settings);

// Black's area minus white's minus komi with `dead` removed from the board first. Cost: O(n*n).
double score_without_dead_stones(const Game_record& game, const std::vector<int32_t>& dead);

}  // namespace mcts_ai
