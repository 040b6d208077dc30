#include "rules/rules.h"

#include "rules/board.h"
#include "rules/memory.h"

namespace mcts_ai {

namespace {

// Walks the group of the stone at `start`, marking its stones and liberties with a fresh stamp,
// which it returns; gives the stone and liberty counts. Cost: four tests per stone.
int32_t walk_group(Rules_scratch& scratch, const int32_t* board, int32_t n, int32_t start,
                   int32_t& stones, int32_t& liberties) {
    const int64_t area = int64_t{n} * n;
    int32_t stamp = 0;
    int32_t* mark = marks_for_new_walk(scratch.marks, area, stamp);
    int32_t* queue = reserve_scratch(scratch.queue_x, area);
    const int32_t colour = board[start];
    int32_t read = 0;
    int32_t write = 0;
    queue[write++] = start;
    mark[start] = stamp;
    liberties = 0;
    while (read < write) {
        const int32_t stone = queue[read++];
        const int32_t x = stone % n;
        const int32_t y = stone / n;
        for_each_neighbour(n, x, y, [&](int32_t nx, int32_t ny) {
            const int32_t e = ny * n + nx;
            if (mark[e] == stamp) {
                return;
            }
            if (board[e] == colour) {
                mark[e] = stamp;
                queue[write++] = e;
            } else if (board[e] == empty_point) {
                mark[e] = stamp;
                ++liberties;
            }
        });
    }
    stones = write;
    return stamp;
}

// What a stone of `colour` at the empty point (x, y) would do, judged without placing it.
struct Move_trial {
    bool suicide = false;
    int32_t captured_stones = 0;  // stones of the adjacent opponent groups whose last liberty it is
    int32_t captured_point = -1;  // one of those stones
};

Move_trial try_move(Rules_scratch& scratch, const int32_t* board, int32_t n, int32_t x, int32_t y,
                    int32_t colour) {
    const int32_t opponent = opponent_of(colour);
    for (;;) {
        Move_trial trial;
        bool breathes = false;
        int32_t first_stamp = 0;
        // A walk that finds this trial's marks cleared stops, and the trial starts again.
        const bool judged = for_each_neighbour(n, x, y, [&](int32_t nx, int32_t ny) {
            const int32_t e = ny * n + nx;
            const int32_t v = board[e];
            if (v == empty_point) {
                breathes = true;
            } else if (v == opponent || (v == colour && !breathes)) {
                // A group already walked in this trial carries one of this trial's stamps.
                if (first_stamp != 0 && scratch.marks.buffer.cells[e] >= first_stamp) {
                    return true;
                }
                int32_t stones = 0;
                int32_t liberties = 0;
                const int32_t stamp = walk_group(scratch, board, n, e, stones, liberties);
                if (stamp < first_stamp) {
                    return false;  // the marks were cleared when their stamps ran out
                }
                first_stamp = first_stamp == 0 ? stamp : first_stamp;
                if (v == opponent && liberties == 1) {
                    trial.captured_stones += stones;
                    trial.captured_point = e;
                } else if (v == colour && liberties >= 2) {
                    breathes = true;
                }
            }
            return true;
        });
        if (!judged) {
            continue;
        }
        trial.suicide = !breathes && trial.captured_stones == 0;
        return trial;
    }
}

// True when the board after `colour` plays p and the single stone at q is captured equals
// prev_board in every cell.
bool recreates_position(const int32_t* board, const int32_t* prev_board, int32_t n, int32_t p,
                        int32_t q, int32_t colour) {
    const int64_t area = int64_t{n} * n;
    for (int64_t i = 0; i < area; ++i) {
        const int32_t after = i == p ? colour : i == q ? empty_point : board[i];
        if (after != prev_board[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool is_legal_move(Rules_scratch& scratch, const int32_t* board, const int32_t* prev_board,
                   int32_t n, int32_t x, int32_t y, int32_t colour) {
    if (!is_on_board(n, x, y) || board[y * n + x] != empty_point) {
        return false;
    }
    const Move_trial trial = try_move(scratch, board, n, x, y, colour);
    if (trial.suicide) {
        return false;
    }
    // Simple ko: only a capture of exactly one stone can recreate the position before the
    // opponent's last move; two or more stones captured are never a ko, whatever prev_board holds.
    return !(trial.captured_stones == 1 &&
             recreates_position(board, prev_board, n, y * n + x, trial.captured_point, colour));
}

void apply_move_force(Rules_scratch& scratch, int32_t* board, int32_t n, int32_t x, int32_t y,
                      int32_t colour) {
    board[y * n + x] = colour;
    const int32_t opponent = opponent_of(colour);
    for_each_neighbour(n, x, y, [&](int32_t nx, int32_t ny) {
        // A group touched from two sides is removed at the first; the second is then empty.
        if (board[ny * n + nx] == opponent) {
            int32_t stones = 0;
            int32_t liberties = 0;
            get_group_info(scratch, board, n, nx, ny, stones, liberties);
            if (liberties == 0) {
                remove_group(scratch, board, n, nx, ny, opponent);
            }
        }
    });
}

bool try_play_move_with_ko(Rules_scratch& scratch, int32_t* board, const int32_t* prev_board,
                           int32_t n, int32_t x, int32_t y, int32_t colour) {
    if (!is_legal_move(scratch, board, prev_board, n, x, y, colour)) {
        return false;
    }
    apply_move_force(scratch, board, n, x, y, colour);
    return true;
}

}  // namespace mcts_ai
