// Playouts to the end of the game, for the tree search: the playout policy's choice table,
// with the rules a finished game needs that the short playout leaves out, and the tree's own
// knowledge. A colour never fills one of its own single-point eyes (the policy's playable points
// never include one), never retakes a ko at once, captures a group in atari whose last liberty
// the policy cannot choose (an eye of that group), most often answers an atari by the last move
// (a capture that saves the group, or an extension to three liberties), draws again a stone
// that would put two or more of its stones in atari, and passes only when nothing else is left
// but such stones (the shared liberties of a seki); two passes end the game.
#pragma once

#include <cstdint>

#include "playout/playout.h"
#include "playout/random.h"
#include "rules/group_board.h"

namespace mcts_ai {

// Where a playout to the end left the game.
struct End_of_playout {
    int32_t moves = 0;  // moves played, passes not counted
};

// Plays the game on `position` (changed; its move classes left stale) from `player` to move,
// after `last_move` (a point or -1) and with `ko_point` (-1 for none) forbidden to `player`,
// until two passes in a row or max_moves moves. When `first_mover` is given (a byte per point),
// every point not yet marked gets the colour that plays there first. Cost: per move as the
// short playout's, plus four neighbour reads per recent move.
End_of_playout rollout_to_end(Playout_scratch& scratch, Random_stream& stream,
                              Playout_position& position, int32_t player, int32_t last_move,
                              int32_t ko_point, int32_t max_moves, uint8_t* first_mover);

}  // namespace mcts_ai
