// Last good replies with forgetting (Baier and Drake 2010), for the tree search's playouts to
// the end: per colour and previous move, and per colour and previous two moves, the reply that
// colour last played to them in a playout it won. A won playout stores the winner's replies; a lost
// one deletes the loser's replies it played, when they are the ones stored, so that replies that
// stop working are forgotten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mcts_ai {

// No reply stored.
constexpr int32_t no_reply = -1;
// A move not known: the one before the search's root position.
constexpr int32_t unknown_move = -2;

// One thread's replies and the moves of the playout it is playing, for one board area.
struct Last_good_replies {
    int32_t area = 0;
    // reply[(colour - 1) * (area + 1) + previous + 1]: a point or no_reply; a previous move of
    // -1 is a pass.
    std::vector<int32_t> reply;
    // reply2[(colour - 1) * (area + 1)^2 + (before + 1) * (area + 1) + previous + 1], the reply
    // to `previous` after `before`; 16 bits, since the tree search's boards have at most 625
    // points.
    std::vector<int16_t> reply2;
    // The moves since the search's root, tree and playout alike (a point or -1 for a pass),
    // alternating in colour from first_colour, and the move before the first.
    std::vector<int32_t> moves;
    int32_t move_count = 0;
    int32_t first_colour = 1;
    int32_t before_first = -1;
};

// Makes `replies` ready for boards of `area` points, with no reply stored: sized once per area,
// then cleared only by clear_replies. Cost: O(area) when the area changes, else nothing.
void prepare_replies(Last_good_replies& replies, int32_t area);

// Forgets every stored reply. Cost: O(area * area).
void clear_replies(Last_good_replies& replies);

// Starts the moves of a new playout, the first by `first_colour` after `before_first` (a point
// or -1). Cost: O(1).
void start_reply_moves(Last_good_replies& replies, int32_t first_colour, int32_t before_first);

// Records the next move (a point or -1 for a pass); moves past the room of prepare_replies
// (four per point) are not recorded. Cost: O(1), no allocation.
void record_reply_move(Last_good_replies& replies, int32_t move);

// The reply `colour` has stored to `previous` (a point or -1), or no_reply. Cost: O(1).
inline int32_t stored_reply(const Last_good_replies& replies, int32_t colour, int32_t previous) {
    const int32_t slot = (colour - 1) * (replies.area + 1) + previous + 1;
    return replies.reply[static_cast<size_t>(slot)];
}

// The reply `colour` has stored to `previous` after `before` (each a point or -1; before may be
// unknown_move), or no_reply. Cost: O(1).
inline int32_t stored_reply2(const Last_good_replies& replies, int32_t colour, int32_t before,
                             int32_t previous) {
    if (before == unknown_move) {
        return no_reply;
    }
    const int64_t side = replies.area + 1;
    const int64_t slot = ((colour - 1) * side + before + 1) * side + previous + 1;
    return replies.reply2[static_cast<size_t>(slot)];
}

// The move before the last recorded one: the one before the first move when one is recorded,
// unknown_move when none is. Cost: O(1).
inline int32_t move_before_last(const Last_good_replies& replies) {
    if (replies.move_count >= 2) {
        return replies.moves[static_cast<size_t>(replies.move_count - 2)];
    }
    return replies.move_count == 1 ? replies.before_first : unknown_move;
}

// Learns from the recorded moves of a playout that `winner` (1 or 2; 0 for a draw, which
// teaches nothing) won: each of the winner's stones becomes its reply to the move before it and
// to the two moves before it, and each of the loser's stones that is its stored reply to them
// is deleted there.
// Cost: O(recorded moves).
void learn_replies(Last_good_replies& replies, int32_t winner);

}  // namespace mcts_ai
