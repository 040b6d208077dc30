#include "playout/full_playout.h"

#include <algorithm>

#include "playout/last_good_reply.h"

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
// The eye spaces whose vital point a playout takes: enclosed empty regions of this many points.
constexpr int32_t nakade_min_points = 3;
constexpr int32_t nakade_max_points = 4;
// Only a move that captures this many stones or more is looked at for the eye space it leaves:
// reading the region beside every move cost a fifth of the playouts a second, and won nothing.
constexpr int32_t nakade_min_captured = 2;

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

// What a stone of `mover` at the empty point p would make: its group's liberties counted up to
// three (a capture counts as three: the captured stones' points open up) and, below three, the
// stones of its group.
struct Stone_outcome {
    int32_t liberties = 0;
    int32_t stones = 1;
};

// The Stone_outcome of `mover` at p: the empty neighbours of p with the liberties of the own
// groups beside it, p aside. Cost: four neighbour reads and their groups' counts.
Stone_outcome stone_outcome(const Group_board& board, int32_t p, int32_t mover) {
    constexpr int32_t enough = 3;
    const int32_t* neighbours = board.geometry->neighbours + 4 * p;
    Stone_outcome outcome;
    int32_t found[2] = {-1, -1};  // the first liberties found, while fewer than enough
    int32_t roots[4];
    int32_t root_count = 0;
    // Adds q to the liberties; false once there are enough.
    const auto add_liberty = [&](int32_t q) {
        if (q == p || q == found[0] || q == found[1]) {
            return true;
        }
        if (outcome.liberties < 2) {
            found[outcome.liberties] = q;
        }
        return ++outcome.liberties < enough;
    };
    for (int d = 0; d < 4; ++d) {
        // An off-board neighbour reads as cell 3, neither empty nor a stone.
        const int32_t e = neighbours[d];
        const int32_t cell = board.cells[e];
        if (cell == empty_point) {
            if (!add_liberty(e)) {
                return outcome;
            }
            continue;
        }
        if (cell != mover && cell != opponent_of(mover)) {
            continue;
        }
        const int32_t root = board.group[e];
        if (cell != mover) {
            if (board.liberties[root] == 1) {
                outcome.liberties = enough;
                return outcome;
            }
            continue;
        }
        if (std::find(roots, roots + root_count, root) != roots + root_count) {
            continue;
        }
        roots[root_count++] = root;
        outcome.stones += board.group_size[root];
        if (board.liberties[root] > 2) {
            outcome.liberties = enough;
            return outcome;
        }
        if (board.liberties[root] == 2 && (!add_liberty(board.known_liberties[2 * root]) ||
                                           !add_liberty(board.known_liberties[2 * root + 1]))) {
            return outcome;
        }
    }
    return outcome;
}

// True when `mover`'s stone at the playable point p would leave its group in atari with
// `min_stones` stones or more (see stone_outcome).
bool is_self_atari(const Group_board& board, int32_t p, int32_t mover, int32_t min_stones) {
    const Stone_outcome outcome = stone_outcome(board, p, mover);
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
            stone_outcome(board, liberty, mover).liberties >= escape_liberties) {
            escape = liberty;
        }
    }
    return escape;
}

// An enclosed empty region of at most nakade_max_points points: its points and the colours of
// the stones around it (bit colour - 1), or a size past nakade_max_points when it is larger or
// borders stones of both colours.
struct Eye_space {
    int32_t points[nakade_max_points + 1];
    int32_t size = 0;
    int32_t border_colours = 0;
};

// The empty region of `board` that holds the empty point `from`, read while it has at most
// nakade_max_points points and one colour's stones around it. Cost: a few neighbour reads per
// point, nothing allocated.
Eye_space eye_space_of(const Group_board& board, int32_t from) {
    Eye_space space;
    space.points[space.size++] = from;
    for (int32_t i = 0; i < space.size; ++i) {
        const int32_t* neighbours = board.geometry->neighbours + 4 * space.points[i];
        for (int d = 0; d < 4; ++d) {
            // An off-board neighbour reads as cell 3, neither empty nor a stone.
            const int32_t e = neighbours[d];
            const int32_t cell = board.cells[e];
            if (cell == 1 || cell == 2) {
                space.border_colours |= 1 << (cell - 1);
                if (space.border_colours == 3) {
                    space.size = nakade_max_points + 1;  // both colours: no one's eye space
                    return space;
                }
                continue;
            }
            if (cell != empty_point || std::find(space.points, space.points + space.size, e) !=
                                           space.points + space.size) {
                continue;
            }
            if (space.size == nakade_max_points) {
                ++space.size;  // too large: no eye space of ours
                return space;
            }
            space.points[space.size++] = e;
        }
    }
    return space;
}

// The vital point of an eye space of nakade_min_points to nakade_max_points points bordered by
// one colour's stones: the point beside every other one (the middle of a straight or bent
// three, the centre of a pyramid four): the owner's stone there makes two eyes, the other
// colour's leaves one. -1 when the region has none (a straight or square four, say).
int32_t vital_point_of(const Group_board& board, const Eye_space& space) {
    if (space.size < nakade_min_points || space.size > nakade_max_points ||
        (space.border_colours != 1 && space.border_colours != 2)) {
        return -1;
    }
    for (int32_t i = 0; i < space.size; ++i) {
        const int32_t* neighbours = board.geometry->neighbours + 4 * space.points[i];
        int32_t inside = 0;
        for (int d = 0; d < 4; ++d) {
            inside += std::find(space.points, space.points + space.size, neighbours[d]) !=
                              space.points + space.size
                          ? 1
                          : 0;
        }
        if (inside == space.size - 1) {
            return space.points[i];
        }
    }
    return -1;
}

// The empty neighbours of point p. Cost: four reads.
int32_t empty_neighbours(const Group_board& board, int32_t p) {
    const int32_t* neighbours = board.geometry->neighbours + 4 * p;
    int32_t count = 0;
    for (int d = 0; d < 4; ++d) {
        count += board.cells[neighbours[d]] == empty_point ? 1 : 0;
    }
    return count;
}

// The vital point of a small eye space beside the last move, one that move has just made by a
// stone or by a capture, for `mover` to take: the space is the opponent's (its stones alone
// border it), and a stone there leaves it one eye at most (nakade). A pyramid four is found
// from its leaves only, not from its centre. -1 when there is none, or it is
// the ko point, not playable, or a stone there would put two or more stones in atari. Cost: four
// small region reads.
int32_t nakade_point(const Playout_position& position, int32_t mover, int32_t last_move,
                     int32_t ko_point) {
    if (last_move < 0) {
        return -1;
    }
    const Group_board& board = position.groups;
    const int32_t* neighbours = board.geometry->neighbours + 4 * last_move;
    for (int d = 0; d < 4; ++d) {
        // A point of a three has at most two empty neighbours; most points beside a move have
        // three, and are passed over without reading their region.
        const int32_t e = neighbours[d];
        if (board.cells[e] != empty_point || empty_neighbours(board, e) > 2) {
            continue;
        }
        const int32_t vital = vital_point_of(board, eye_space_of(board, e));
        if (vital >= 0 && vital != ko_point && in_standing_set(position, playable_set, vital) &&
            !is_self_atari(board, vital, mover, self_atari_stones)) {
            return vital;
        }
    }
    return -1;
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

// True when `mover` may play the stored reply `reply` (a point or no_reply) now: a playable
// point other than the ko point where the stone puts no group of self_atari_stones or more in
// atari, as the choice table's stones must not. Cost: is_self_atari.
bool can_reply(const Playout_position& position, int32_t mover, int32_t reply, int32_t ko_point) {
    return reply >= 0 && reply != ko_point && in_standing_set(position, playable_set, reply) &&
           !is_self_atari(position.groups, reply, mover, self_atari_stones);
}

// The reply `mover` has stored in `replies` (none when null) to the last two moves, else to
// `last_move` alone (LGRF-2), when it can be played now (can_reply); -1 otherwise, and
// whenever the mover has a capture point. Cost: two table reads and can_reply's.
int32_t good_reply(const Playout_position& position, const Last_good_replies* replies,
                   int32_t mover, int32_t last_move, int32_t ko_point) {
    // The choice table's captures come first: a reply stored from another playout would take
    // their place, and stones that the table kills at once live on. In a decided game the
    // winner stores nearly every reply and forgets none, and the loser's invasions then live
    // often enough to blur the ownership the end of a game reads.
    if (replies == nullptr || position.counts[capture_set(mover - 1)] > 0) {
        return -1;
    }
    const int32_t reply2 = stored_reply2(*replies, mover, move_before_last(*replies), last_move);
    if (can_reply(position, mover, reply2, ko_point)) {
        return reply2;
    }
    const int32_t reply = stored_reply(*replies, mover, last_move);
    return can_reply(position, mover, reply, ko_point) ? reply : -1;
}

// The mover's next move: a hidden capture by the last two moves first, then most often the
// answer to an atari by the last move (atari_answer), then, when the last move captured stones
// (`last_captured`), the vital point of an eye space it left (nakade_point), then the last good
// reply to the last move (good_reply), then the choice table, with a uniform playable point instead
// of the ko point; -1 for a pass. This is the tree search's playout policy: heuristics for its
// playouts go here, not into the shared choice table, which the exact search's draws depend on.
int32_t next_move(const Playout_position& position, const Last_good_replies* replies, int32_t mover,
                  int32_t last_move, bool last_captured, int32_t own_last_move, int32_t ko_point,
                  Weighed_points& weighed, Random_stream& stream) {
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
    const int32_t vital = last_captured ? nakade_point(position, mover, last_move, ko_point) : -1;
    if (vital >= 0) {
        return vital;
    }
    // The atari answer comes first: a reply that won elsewhere rarely saves the group in atari.
    const int32_t reply = good_reply(position, replies, mover, last_move, ko_point);
    if (reply >= 0) {
        return reply;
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
                              int32_t ko_point, int32_t max_moves, uint8_t* first_mover,
                              Last_good_replies* replies) {
    const int32_t area = position.groups.geometry->area;
    prepare_changed_points(scratch.changed, area);
    int32_t* cells = reserve_scratch(scratch.weighed, 2 * int64_t{area});
    Weighed_points weighed{cells, cells + area};
    End_of_playout end;
    int32_t mover = player;
    int32_t previous = last_move;
    int32_t own_previous = -1;
    bool captured = false;  // by the previous move; not known for the move before the playout
    int32_t passes = 0;
    while (passes < 2 && end.moves < max_moves) {
        const int32_t p = next_move(position, replies, mover, previous, captured, own_previous,
                                    ko_point, weighed, stream);
        if (replies != nullptr) {
            record_reply_move(*replies, p);
        }
        if (p < 0) {
            ++passes;
            ko_point = -1;
            captured = false;
        } else {
            passes = 0;
            const int32_t candidate = ko_candidate(position.groups, p, mover);
            captured = stones_captured_by(position.groups, p, mover) >= nakade_min_captured;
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
