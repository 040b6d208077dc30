#include "playout/full_playout.h"

#include <algorithm>

#include "rules/board_constants.h"
#include "rules/group_tactics.h"

namespace mcts_ai {

namespace {

// A playout's stone that would leave a group of at least this many stones in atari is drawn
// again, up to self_atari_redraws times.
constexpr int32_t self_atari_stones = 2;
constexpr int32_t self_atari_redraws = 3;
// An escape from atari is played when it gives the group this many liberties (see atari_answer),
// with this chance (the share of draws below it).
constexpr int32_t escape_liberties = 3;
constexpr float atari_answer_chance = 0.9F;

// A capture for `mover` beside point q: the last liberty of an opponent group in atari that
// the choice table cannot pick (it is no playable point), other than the ko point; -1 if none.
int32_t hidden_capture_near(const Playout_position& position, int32_t q, int32_t mover,
                            int32_t ko_point) {
    if (q < 0) {
        return -1;
    }
    const Group_board& board = position.groups;
    const int32_t opponent = opponent_of(mover);
    const int32_t* neighbours = board.geometry->neighbours + 4 * q;
    for (int d = 0; d < 4; ++d) {
        // An off-board neighbour reads as cell 3.
        const int32_t e = neighbours[d];
        if (board.cells[e] != opponent) {
            continue;
        }
        const int32_t root = board.group[e];
        if (board.liberties[root] != 1) {
            continue;
        }
        const int32_t liberty = board.known_liberties[2 * root];
        if (liberty != ko_point && !in_standing_set(position, playable_set, liberty)) {
            return liberty;
        }
    }
    return -1;
}

// Any capture of a group in atari on the whole board that the choice table cannot pick; -1 if
// none. Looked for only when the mover would otherwise pass. Cost: O(n*n).
int32_t any_hidden_capture(const Playout_position& position, int32_t mover, int32_t ko_point) {
    const int32_t area = position.groups.geometry->area;
    for (int32_t q = 0; q < area; ++q) {
        if (position.groups.cells[q] == mover) {
            const int32_t capture = hidden_capture_near(position, q, mover, ko_point);
            if (capture >= 0) {
                return capture;
            }
        }
    }
    return -1;
}

// The hidden capture the last two moves may have made: the opponent's last stone put its own
// group in atari, or the mover's last stone put an opponent group beside it in atari.
int32_t recent_hidden_capture(const Playout_position& position, int32_t mover, int32_t last_move,
                              int32_t own_last_move, int32_t ko_point) {
    const Group_board& board = position.groups;
    if (last_move >= 0 && board.cells[last_move] != empty_point) {
        const int32_t root = board.group[last_move];
        if (board.liberties[root] == 1) {
            const int32_t liberty = board.known_liberties[2 * root];
            if (liberty != ko_point && !in_standing_set(position, playable_set, liberty)) {
                return liberty;
            }
        }
    }
    return hidden_capture_near(position, own_last_move, mover, ko_point);
}

// True when `mover`'s stone at the playable point p would leave its group in atari with
// `min_stones` stones or more (see stone_outcome).
bool is_self_atari(const Group_board& board, int32_t p, int32_t mover, int32_t min_stones) {
    const Stone_outcome outcome = stone_outcome(board, p, mover, 2);
    return outcome.liberties < 2 && outcome.stones >= min_stones;
}

// The last liberty of an opponent group in atari that touches the own group of `root`, other
// than the ko point; -1 if none. Cost: the group's stones and their neighbours.
int32_t saving_capture(const Playout_position& position, int32_t root, int32_t mover,
                       int32_t ko_point) {
    const Group_board& board = position.groups;
    const int32_t opponent = opponent_of(mover);
    int32_t stone = root;
    do {
        const int32_t* neighbours = board.geometry->neighbours + 4 * stone;
        for (int d = 0; d < 4; ++d) {
            const int32_t e = neighbours[d];
            if (board.cells[e] == opponent && board.liberties[board.group[e]] == 1) {
                const int32_t liberty = board.known_liberties[2 * board.group[e]];
                if (liberty != ko_point) {
                    return liberty;
                }
            }
        }
        stone = board.next_stone[stone];
    } while (stone != root);
    return -1;
}

// The answer of `mover` to an opponent's `last_move` that put a group of mover's beside it in
// atari: a capture of an opponent group in atari touching that group, else its liberty when a
// stone there gives it escape_liberties or more (fewer is mostly a ladder); -1 for none, or
// when the answer would be `ko_point`. Cost: the neighbours of the last move and of the groups
// in atari, walked stone by stone.
int32_t atari_answer(const Playout_position& position, int32_t mover, int32_t last_move,
                     int32_t ko_point) {
    if (last_move < 0) {
        return -1;
    }
    const Group_board& board = position.groups;
    const int32_t* neighbours = board.geometry->neighbours + 4 * last_move;
    int32_t escape = -1;
    for (int d = 0; d < 4; ++d) {
        const int32_t e = neighbours[d];
        if (board.cells[e] != mover || board.liberties[board.group[e]] != 1) {
            continue;
        }
        const int32_t capture = saving_capture(position, board.group[e], mover, ko_point);
        if (capture >= 0) {
            return capture;
        }
        const int32_t liberty = board.known_liberties[2 * board.group[e]];
        if (escape < 0 && liberty != ko_point && in_standing_set(position, playable_set, liberty) &&
            stone_outcome(board, liberty, mover, escape_liberties).liberties >= escape_liberties) {
            escape = liberty;
        }
    }
    return escape;
}

// The first playable point where a stone of `mover` puts no group of self_atari_stones or more
// in atari; -1 if none. Looked for only when the draws keep finding such stones, as at the end
// of a game, where playing one would give up the group and start a cycle of captures.
// Cost: O(n*n).
int32_t first_safe_point(const Playout_position& position, int32_t mover) {
    const int32_t area = position.groups.geometry->area;
    for (int32_t q = 0; q < area; ++q) {
        if (in_standing_set(position, playable_set, q) &&
            !is_self_atari(position.groups, q, mover, self_atari_stones)) {
            return q;
        }
    }
    return -1;
}

// The choice table's move for `mover`, drawn again up to self_atari_redraws times while it
// would put a group of self_atari_stones or more in atari: such a stone almost always throws
// the group away, where a single stone's atari may be a throw-in or a nakade. Cost: a draw of
// the choice table and is_self_atari per try.
int32_t table_move(const Playout_position& position, int32_t mover, int32_t last_move,
                   Weighed_points& weighed, Random_stream& stream) {
    int32_t choice = choose_playout_move(position, mover, last_move, weighed, stream);
    for (int32_t redraw = 0; redraw < self_atari_redraws; ++redraw) {
        if (!is_self_atari(position.groups, choice, mover, self_atari_stones)) {
            return choice;
        }
        choice = choose_playout_move(position, mover, last_move, weighed, stream);
    }
    return is_self_atari(position.groups, choice, mover, self_atari_stones)
               ? first_safe_point(position, mover)
               : choice;
}

// The mover's next move: a hidden capture by the last two moves first, then most often the
// answer to an atari by the last move (atari_answer), then the choice table,
// with a uniform playable point instead of the ko point; -1 for a pass. This is the tree search's
// playout policy: heuristics for its playouts go here, not into the shared choice table, which
// the exact search's draws depend on.
int32_t next_move(const Playout_position& position, int32_t mover, int32_t last_move,
                  int32_t own_last_move, int32_t ko_point, Weighed_points& weighed,
                  Random_stream& stream) {
    const int32_t capture =
        recent_hidden_capture(position, mover, last_move, own_last_move, ko_point);
    if (capture >= 0) {
        return capture;
    }
    // The same answer as the mover's own last move is left out: captures that answer each
    // other's ataris there would otherwise cycle to the playout's move bound.
    const int32_t answer = atari_answer(position, mover, last_move, ko_point);
    if (answer >= 0 && answer != own_last_move && random_draw(stream) < atari_answer_chance) {
        return answer;
    }
    const int32_t playable = position.counts[playable_set];
    if (playable == 0) {
        return any_hidden_capture(position, mover, ko_point);
    }
    const int32_t choice = table_move(position, mover, last_move, weighed, stream);
    if (choice < 0) {
        return any_hidden_capture(position, mover, ko_point);
    }
    if (choice != ko_point) {
        return choice;
    }
    if (playable == 1) {
        return any_hidden_capture(position, mover, ko_point);
    }
    // Any other playable point, uniformly: rank among the playable points without the ko.
    const int32_t rank = random_index(stream, playable - 1);
    const int32_t point = nth_in_standing_set(position, playable_set, rank);
    return point >= ko_point ? nth_in_standing_set(position, playable_set, rank + 1) : point;
}

}  // namespace

End_of_playout rollout_to_end(Playout_scratch& scratch, Random_stream& stream,
                              Playout_position& position, int32_t player, int32_t last_move,
                              int32_t ko_point, int32_t max_moves, uint8_t* first_mover) {
    const int32_t area = position.groups.geometry->area;
    prepare_changed_points(scratch.changed, area);
    int32_t* cells = reserve_scratch(scratch.weighed, 2 * int64_t{area});
    Weighed_points weighed{cells, cells + area};
    End_of_playout end;
    int32_t mover = player;
    int32_t previous = last_move;
    int32_t own_previous = -1;
    int32_t passes = 0;
    while (passes < 2 && end.moves < max_moves) {
        const int32_t p =
            next_move(position, mover, previous, own_previous, ko_point, weighed, stream);
        if (p < 0) {
            ++passes;
            ko_point = -1;
        } else {
            passes = 0;
            const int32_t candidate = ko_candidate(position.groups, p, mover);
            play_playout_move(position, scratch.changed, p, mover);
            ko_point = ko_point_after(position.groups, p, candidate);
            if (first_mover != nullptr && first_mover[p] == 0) {
                first_mover[p] = static_cast<uint8_t>(mover);
            }
            ++end.moves;
        }
        own_previous = previous;
        previous = p;
        mover = opponent_of(mover);
    }
    scratch.moves_played += static_cast<uint64_t>(end.moves);
    return end;
}

}  // namespace mcts_ai
