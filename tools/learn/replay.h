// Replaying a game record move by move on a playout position, with what the move features and
// the tree's priors read at each move: the legal points, the last two moves, the ko point.
#pragma once

#include <cstdint>
#include <vector>

#include "host/sgf.h"
#include "patterns/move_features.h"
#include "playout/playout.h"
#include "rules/group_board.h"
#include "rules/memory.h"

namespace mcts_ai::learn {

// One position of a game, before its move.
struct Game_position {
    int32_t move_number = 0;  // 1 for the first move
    int32_t colour = 1;       // the colour to move
    int32_t played = -1;      // the point the game played, -1 for a pass
    Move_context context;
    bool opponent_passed = false;
    std::vector<int32_t> legal;  // the legal points but the pass, in board order
};

// The storage of a replay, kept from one game to the next.
struct Replay_board {
    Geometry_cache geometry;
    Group_walk_scratch walk;
    Scratch_buffer storage;
    Playout_position position;
    Changed_points changed;
    std::vector<int32_t> cells;
};

// The legal points of `colour` on `position`, but `ko_point`, into `legal`. Cost: O(n*n).
void legal_points(const Playout_position& position, int32_t colour, int32_t ko_point,
                  std::vector<int32_t>& legal);

// Replays `game` from its setup; before each move calls visit(position, game_position), then
// plays it. Stops at a move that is not legal in the position (positional superko aside) and
// answers false; true when every move was played. Cost: O(n*n) a move besides the visits.
template <typename Visit>
bool replay_game(Replay_board& replay, const Sgf_game& game, Visit&& visit);

// Loads the setup of `game` into `replay`; the start of replay_game.
void start_replay(Replay_board& replay, const Sgf_game& game);

// Plays the move of `at` on `replay.position` and moves `at` on to the next position; answers
// false when the move is not legal there.
bool play_replay_move(Replay_board& replay, Game_position& at, int32_t next_colour);

template <typename Visit>
bool replay_game(Replay_board& replay, const Sgf_game& game, Visit&& visit) {
    start_replay(replay, game);
    Game_position at;
    for (size_t k = 0; k < game.moves.size(); ++k) {
        at.move_number = static_cast<int32_t>(k) + 1;
        at.colour = game.moves[k].colour;
        at.played = game.moves[k].point;
        legal_points(replay.position, at.colour, at.context.ko_point, at.legal);
        visit(static_cast<const Playout_position&>(replay.position),
              static_cast<const Game_position&>(at));
        const int32_t next_colour = k + 1 < game.moves.size() ? game.moves[k + 1].colour : 0;
        if (!play_replay_move(replay, at, next_colour)) {
            return false;
        }
    }
    return true;
}

}  // namespace mcts_ai::learn
