#include "playout/last_good_reply.h"

#include <algorithm>

namespace mcts_ai {

namespace {

// The moves recorded per point of the board: a playout plays at most three per point, and the
// tree's moves before it are far fewer than a point's worth.
constexpr int32_t recorded_moves_per_point = 4;

// Stores `move` in `stored` for the winner, or deletes it there for the loser when it is the
// one stored.
template <typename Entry>
void learn_reply(Entry& stored, int32_t move, bool won) {
    if (won) {
        stored = static_cast<Entry>(move);
    } else if (stored == move) {
        stored = static_cast<Entry>(no_reply);
    }
}

}  // namespace

void prepare_replies(Last_good_replies& replies, int32_t area) {
    if (replies.area == area && !replies.reply.empty()) {
        return;
    }
    replies.area = area;
    const size_t side = static_cast<size_t>(area) + 1;
    replies.reply.assign(2 * side, no_reply);
    replies.reply2.assign(2 * side * side, static_cast<int16_t>(no_reply));
    replies.moves.assign(static_cast<size_t>(recorded_moves_per_point) * area + 2, -1);
    replies.move_count = 0;
}

void clear_replies(Last_good_replies& replies) {
    std::fill(replies.reply.begin(), replies.reply.end(), no_reply);
    std::fill(replies.reply2.begin(), replies.reply2.end(), static_cast<int16_t>(no_reply));
}

void start_reply_moves(Last_good_replies& replies, int32_t first_colour, int32_t before_first) {
    replies.move_count = 0;
    replies.first_colour = first_colour;
    replies.before_first = before_first;
}

void record_reply_move(Last_good_replies& replies, int32_t move) {
    if (replies.move_count < static_cast<int32_t>(replies.moves.size())) {
        replies.moves[static_cast<size_t>(replies.move_count++)] = move;
    }
}

void learn_replies(Last_good_replies& replies, int32_t winner) {
    if (winner != 1 && winner != 2) {
        return;
    }
    const int64_t side = replies.area + 1;
    int32_t colour = replies.first_colour;
    int32_t before = unknown_move;
    int32_t previous = replies.before_first;
    for (int32_t i = 0; i < replies.move_count; ++i) {
        const int32_t move = replies.moves[static_cast<size_t>(i)];
        if (move >= 0) {
            learn_reply(replies.reply[static_cast<size_t>((colour - 1) * side + previous + 1)],
                        move, colour == winner);
            if (before != unknown_move) {
                const int64_t slot = ((colour - 1) * side + before + 1) * side + previous + 1;
                learn_reply(replies.reply2[static_cast<size_t>(slot)], move, colour == winner);
            }
        }
        before = previous;
        previous = move;
        colour = 3 - colour;
    }
}

}  // namespace mcts_ai
