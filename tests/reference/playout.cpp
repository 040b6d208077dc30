/*
 * Plays a position out with random moves and scores it by the stones left on the board; empty
 * points count for neither side. rollout works on its own copy and repeats three steps:
 * scan_playout_candidates rebuilds the lists, choose_playout_move picks a point from them, and
 * apply_move_force plays it. The lists point into per-thread arrays that rollout reserves once and
 * each scan refills, so their contents hold only until the next scan.
 */
#include "reference/reference.h"

#include <algorithm>
#include <cstdlib>

#include "playout/random.h"
#include "rules/memory.h"

namespace mcts_ai::reference {

namespace {

thread_local Scratch_buffer playout_board_buffer;
thread_local Scratch_buffer legal_buffer;
thread_local Scratch_buffer capture_buffer;
thread_local Scratch_buffer escape_buffer;
thread_local Scratch_buffer local_buffer;
thread_local Scratch_buffer weights_buffer;
// The trial board needs its own buffer: the helpers overwrite it for each candidate while the
// playout board and the lists are still in use.
thread_local Scratch_buffer trial_buffer;

// True when `colour`'s stone at (x, y) keeps a liberty once the opponent groups it captures are
// taken off, judged on a trial copy of the board.
bool survives_placement(const int32_t* board, int32_t n, int32_t x, int32_t y, int32_t colour) {
    const int64_t area = int64_t{n} * n;
    int32_t* trial = reserve_scratch(trial_buffer, area);
    std::copy(board, board + area, trial);
    // Captures come off before the liberties are counted, so a stone with no empty neighbour
    // passes if it takes a group, whose points become its liberties.
    apply_move_force(trial, n, x, y, colour);
    int32_t stones = 0;
    int32_t liberties = 0;
    get_group_info(trial, n, x, y, stones, liberties);
    return liberties >= 1;
}

// Liberties of the group that `colour`'s stone at (x, y) would join, before any capture.
int32_t liberties_before_capture(const int32_t* board, int32_t n, int32_t x, int32_t y,
                                 int32_t colour) {
    const int64_t area = int64_t{n} * n;
    int32_t* trial = reserve_scratch(trial_buffer, area);
    std::copy(board, board + area, trial);
    // Only the stone is placed; opponent groups left without liberties stay on the trial board.
    trial[y * n + x] = colour;
    int32_t stones = 0;
    int32_t liberties = 0;
    get_group_info(trial, n, x, y, stones, liberties);
    return liberties;
}

int32_t liberties_of(const int32_t* board, int32_t n, int32_t x, int32_t y) {
    int32_t stones = 0;
    int32_t liberties = 0;
    get_group_info(board, n, x, y, stones, liberties);
    return liberties;
}

}  // namespace

void scan_playout_candidates(const int32_t* playout_board, int32_t n, int32_t mover,
                             int32_t last_move, Playout_lists& lists) {
    lists.legal_count = 0;
    lists.capture_count = 0;
    lists.escape_count = 0;
    lists.local_count = 0;
    const int32_t opponent = opponent_of(mover);
    const int32_t area = n * n;
    for (int32_t i = 0; i < area; ++i) {
        if (playout_board[i] != empty_point) {
            continue;
        }
        const int32_t x = i % n;
        const int32_t y = i / n;
        // Playable only if neither colour's stone here is suicide: the mover never fills a point
        // that is an eye for either side.
        if (!survives_placement(playout_board, n, x, y, mover) ||
            !survives_placement(playout_board, n, x, y, opponent)) {
            continue;
        }
        // move_weights is filled at this same index below, which keeps it parallel to legal_moves.
        const int32_t position = lists.legal_count;
        lists.legal_moves[lists.legal_count++] = i;
        if (last_move >= 0) {
            const int32_t lx = last_move % n;
            const int32_t ly = last_move / n;
            // Diagonal points are at distance 2 and do not count. With n = 9, last_move 40 is (4,
            // 4), and its local points are 31, 39, 41 and 49. A local point may also enter the
            // capture or escape list.
            if (std::abs(x - lx) + std::abs(y - ly) == 1) {
                lists.local_moves[lists.local_count++] = i;
            }
        }

        // Below 2, the point enters neither the capture nor the escape list, even if the stone
        // would take a group: a lone stone among four opponent stones has 0 here and gets a
        // pattern weight instead.
        const int32_t own_liberties = liberties_before_capture(playout_board, n, x, y, mover);
        bool capture = false;
        bool escape = false;
        for (int d = 0; d < 4; ++d) {
            const int32_t nx = x + neighbour_dx[d];
            const int32_t ny = y + neighbour_dy[d];
            if (!is_on_board(n, nx, ny)) {
                continue;
            }
            const int32_t neighbour = playout_board[ny * n + nx];
            if (neighbour == opponent) {
                // This is the board before the move, where the candidate point is itself a liberty
                // of the group: 1 means the stone captures it, 2 that it leaves it in atari.
                const int32_t liberties = liberties_of(playout_board, n, nx, ny);
                // Captures and ataris alike, if the new stone is not itself short of liberties.
                if ((liberties == 1 || liberties == 2) && own_liberties >= 2) {
                    capture = true;
                }
            } else if (neighbour == mover) {
                if (liberties_of(playout_board, n, nx, ny) == 1 && own_liberties >= 2) {
                    escape = true;
                }
            }
        }
        // Capture goes first, so a point that does both is listed only as a capture. Weight 0 does
        // not rule the point out of the weighted choice, since select_weighted_move counts weights
        // below 1 as 1.
        if (capture) {
            lists.capture_moves[lists.capture_count++] = i;
            lists.move_weights[position] = 0;
        } else if (escape) {
            lists.escape_moves[lists.escape_count++] = i;
            lists.move_weights[position] = 0;
        } else {
            // The window is centred on the candidate itself: (x + 1, y + 1) in 1-based terms.
            Window window{};
            get_pattern_3x3(playout_board, n, x + 1, y + 1, mover, window);
            const int32_t score = evaluate_pattern_3x3(window);
            // Scores of -3, 0 and 4 give weights 1, 1 and 5.
            lists.move_weights[position] = score >= 0 ? score + 1 : 1;
        }
    }
}

int32_t choose_playout_move(const Playout_lists& lists) {
    // The one value r is tested against each row in turn. When a row's list is empty, r is not
    // drawn again but goes on to the next test, so a low r with nothing to capture can still pick
    // an escape.
    const float r = random_draw();
    if (r < capture_threshold && lists.capture_count > 0) {
        // random_index counts from 1 and the arrays from 0, hence the - 1 here and below.
        return lists.capture_moves[random_index(lists.capture_count) - 1];
    }
    if (r < escape_threshold && lists.escape_count > 0) {
        return lists.escape_moves[random_index(lists.escape_count) - 1];
    }
    if (r < local_threshold && lists.local_count > 0) {
        return lists.local_moves[random_index(lists.local_count) - 1];
    }
    if (r < weighted_threshold) {
        const int32_t position =
            select_weighted_move(lists.legal_moves, lists.move_weights, lists.legal_count);
        return lists.legal_moves[position - 1];
    }
    // Needs at least one legal move; rollout makes sure of it by leaving its loop when the count
    // is 0.
    return lists.legal_moves[random_index(lists.legal_count) - 1];
}

int32_t rollout(const int32_t* board, int32_t board_size, int32_t player, int32_t max_moves,
                int32_t last_move, std::vector<int32_t>* moves_played) {
    const int32_t n = board_size;
    const int64_t area = int64_t{n} * n;
    int32_t* playout_board = reserve_scratch(playout_board_buffer, area);
    std::copy(board, board + area, playout_board);
    Playout_lists lists;
    lists.legal_moves = reserve_scratch(legal_buffer, area);
    lists.capture_moves = reserve_scratch(capture_buffer, area);
    lists.escape_moves = reserve_scratch(escape_buffer, area);
    lists.local_moves = reserve_scratch(local_buffer, area);
    lists.move_weights = reserve_scratch(weights_buffer, area);

    int32_t mover = player;
    int32_t previous = last_move;
    for (int32_t step = 1; step <= max_moves; ++step) {
        scan_playout_candidates(playout_board, n, mover, previous, lists);
        // The playable test asks about both colours, so when the mover has no point the other
        // colour has none either, and passing would change nothing.
        if (lists.legal_count == 0) {
            break;
        }
        const int32_t c = choose_playout_move(lists);
        apply_move_force(playout_board, n, c % n, c / n, mover);
        if (moves_played != nullptr) {
            moves_played->push_back(c);
        }
        // The next scan builds its local list around this point.
        previous = c;
        mover = opponent_of(mover);
    }

    // The sides are fixed by player, not by mover, which has alternated since; 40 stones against
    // 35 give 5.
    const int32_t opponent = opponent_of(player);
    int32_t score = 0;
    for (int64_t i = 0; i < area; ++i) {
        if (playout_board[i] == player) {
            ++score;
        } else if (playout_board[i] == opponent) {
            --score;
        }
    }
    return score;
}

}  // namespace mcts_ai::reference
