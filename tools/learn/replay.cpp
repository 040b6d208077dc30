/*
 * Steps a playout position through a game record: the setup is loaded once, then each move is
 * checked against the legal points and played. Game_position carries the last moves and the ko
 * point from one move to the next. The legal list must be made for the current position before
 * play_replay_move, which searches it.
 */
#include "replay.h"

#include <algorithm>

#include "rules/board_constants.h"
#include "rules/group_tactics.h"

namespace mcts_ai::learn {

void legal_points(const Playout_position& position, int32_t colour, int32_t ko_point,
                  std::vector<int32_t>& legal) {
    const Group_board& board = position.groups;
    // Each colour has its own four bits of a point's move classes: shift 0 for colour 1, 4 for
    // colour 2.
    const uint32_t shift = 4U * static_cast<uint32_t>(colour - 1);
    legal.clear();
    for (int32_t p = 0; p < board.geometry->area; ++p) {
        if (board.cells[p] == empty_point && p != ko_point &&
            ((position.move_classes[p] >> shift) & legal_unless_ko) != 0) {
            legal.push_back(p);
        }
    }
}

void start_replay(Replay_board& replay, const Sgf_game& game) {
    const Board_geometry& geometry = board_geometry(replay.geometry, game.size);
    int32_t* storage = reserve_scratch(replay.storage, playout_position_cells(geometry));
    attach_playout_position(replay.position, geometry, replay.walk, storage);
    prepare_changed_points(replay.changed, geometry.area);
    replay.cells.assign(static_cast<size_t>(geometry.area), empty_point);
    for (const int32_t p : game.black_setup) {
        replay.cells[static_cast<size_t>(p)] = 1;
    }
    for (const int32_t p : game.white_setup) {
        replay.cells[static_cast<size_t>(p)] = 2;
    }
    load_playout_position(replay.position, replay.cells.data());
}

bool play_replay_move(Replay_board& replay, Game_position& at, int32_t next_colour) {
    Move_context next;
    // The next mover's second-last move is its own last one: this position's last move, when
    // the colours alternate.
    next.second_last_move = at.context.last_move;
    if (at.played >= 0) {
        // The search relies on the ascending order in which legal_points lists them.
        if (!std::binary_search(at.legal.begin(), at.legal.end(), at.played)) {
            return false;
        }
        // The candidate is taken from the board before the move and settled on the board after it,
        // so these three calls must keep their order.
        const int32_t candidate = ko_candidate(replay.position.groups, at.played, at.colour);
        play_move(replay.position, replay.changed, at.played, at.colour);
        next.last_move = at.played;
        next.ko_point = ko_point_after(replay.position.groups, at.played, candidate);
    }
    at.opponent_passed = at.played < 0;
    if (next_colour == at.colour) {
        // Two moves of one colour in a row: the one before is no longer the opponent's.
        next.second_last_move = next.last_move;
        // The ko point barred only the opponent, who is not the one to move now.
        next.last_move = -1;
        next.ko_point = -1;
    }
    at.context = next;
    return true;
}

}  // namespace mcts_ai::learn
