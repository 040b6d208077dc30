#include "playout/playout.h"

#include <algorithm>
#include <bit>

#include "patterns/pattern_weights.h"
#include "playout/random.h"
#include "playout/weighted.h"
#include "rules/board.h"
#include "rules/group_board.h"
#include "rules/memory.h"
#include "rules/rules.h"

namespace mcts_ai {

namespace {

// Whether a point is playable and, for each colour to move (index c - 1), its pattern weight.
struct Point_standing {
    bool playable = false;
    int32_t weight[2] = {0, 0};
};

// A point is playable when a stone of either colour there keeps a liberty after its own
// captures: it has an empty neighbour, an own group beside it keeps another liberty, or an
// opponent group beside it has q as its last liberty. Constant time.
void judge_point(const Group_board& board, const uint8_t* weights, int32_t q,
                 Point_standing& standing) {
    standing = Point_standing{};
    if (board.cells[q] != empty_point) {
        return;
    }
    const int32_t* neighbours = board.geometry->neighbours + 4 * q;
    bool breathes = false;
    // By cell value (index 1 and 2 are read): a group beside q with 1, with at least 2 liberties.
    bool one[4] = {};
    bool at_least_two[4] = {};
    for (int d = 0; d < 4; ++d) {
        // Off-board neighbours read 3 with 0 liberties, empty ones 0: no branch on the cell.
        const int32_t e = neighbours[d];
        const int32_t v = board.cells[e];
        const int32_t liberties = board.liberties[board.group[e]];
        breathes |= v == empty_point;
        one[v] |= liberties == 1;
        at_least_two[v] |= liberties >= 2;
    }
    standing.playable =
        (breathes || at_least_two[1] || one[2]) && (breathes || at_least_two[2] || one[1]);
    if (standing.playable) {
        const int32_t code = board.neighbourhood[q];
        standing.weight[0] = pattern_weight(weights, code, 1);
        standing.weight[1] = pattern_weight(weights, code, 2);
    }
}

// G >= 2: the stone of `colour` at the empty point q, merged with its own neighbours and before
// any capture, has at least two liberties.
bool reaches_two_liberties(const Group_board& board, int32_t q, int32_t colour) {
    const int32_t* neighbours = board.geometry->neighbours + 4 * q;
    int32_t first = -1;
    for (int d = 0; d < 4; ++d) {
        const int32_t e = neighbours[d];
        int32_t liberty = -1;
        const int32_t v = board.cells[e];
        if (v == empty_point) {
            liberty = e;
        } else if (v == colour) {
            const int32_t r = board.group[e];
            const int32_t liberties = board.liberties[r];
            if (liberties >= 3) {
                return true;  // two of them besides q
            }
            if (liberties == 2) {
                // One of the two is q itself.
                const int32_t* known = board.known_liberties + 2 * r;
                liberty = known[0] == q ? known[1] : known[0];
            }
        }
        if (liberty >= 0) {
            if (first >= 0 && liberty != first) {
                return true;
            }
            first = liberty;
        }
    }
    return false;
}

bool test_bit(const uint64_t* bits, int32_t i) {
    return (bits[i >> 6] >> (i & 63)) & 1U;
}

// The index of the k-th set bit (1-based k, at most the number of set bits), in ascending order.
int32_t nth_set_bit(const uint64_t* bits, int32_t words, int32_t k) {
    for (int32_t w = 0; w < words; ++w) {
        const int32_t count = std::popcount(bits[w]);
        if (k > count) {
            k -= count;
            continue;
        }
        uint64_t word = bits[w];
        for (int32_t j = 1; j < k; ++j) {
            word &= word - 1;
        }
        return w * 64 + std::countr_zero(word);
    }
    return -1;
}

// The weights are summed in blocks of this many points, for the weighted choice: an update
// touches one block sum, a search scans the block sums and then one block.
constexpr int32_t weight_block = 32;

// Adds `point` to the ascending list unless it is there; lists hold a few points.
void insert_sorted(int32_t* list, int32_t& count, int32_t point) {
    int32_t k = count;
    while (k > 0 && list[k - 1] > point) {
        --k;
    }
    if (k > 0 && list[k - 1] == point) {
        return;
    }
    for (int32_t j = count; j > k; --j) {
        list[j] = list[j - 1];
    }
    list[k] = point;
    ++count;
}

// The capture points for `colour`, ascending: playable liberties of the opponent groups with one
// or two liberties where G >= 2 (captures and ataris). Cost: a constant per short group.
int32_t capture_points(const Group_board& board, const Standings& s, int32_t colour,
                       int32_t* points) {
    const int32_t opponent = opponent_of(colour);
    const int32_t* groups = board.short_groups + (opponent - 1) * board.geometry->area;
    int32_t count = 0;
    for (int32_t k = 0; k < board.short_count[opponent - 1]; ++k) {
        const int32_t g = groups[k];
        const int32_t liberties = board.liberties[g];
        for (int32_t j = 0; j < liberties; ++j) {
            const int32_t x = board.known_liberties[2 * g + j];
            if (test_bit(s.playable, x) && reaches_two_liberties(board, x, colour)) {
                insert_sorted(points, count, x);
            }
        }
    }
    return count;
}

// The escape points for `colour`, ascending: playable last liberties of its own groups in atari
// where G >= 2, unless they are capture points. Cost: a constant per short group.
int32_t escape_points(const Group_board& board, const Standings& s, int32_t colour,
                      const int32_t* captures, int32_t capture_count, int32_t* points) {
    const int32_t* groups = board.short_groups + (colour - 1) * board.geometry->area;
    int32_t count = 0;
    for (int32_t k = 0; k < board.short_count[colour - 1]; ++k) {
        const int32_t g = groups[k];
        if (board.liberties[g] != 1) {
            continue;
        }
        const int32_t x = board.known_liberties[2 * g];
        if (test_bit(s.playable, x) && !std::binary_search(captures, captures + capture_count, x) &&
            reaches_two_liberties(board, x, colour)) {
            insert_sorted(points, count, x);
        }
    }
    return count;
}

// The stones of `player` minus those of the other colour; other values count nothing.
int32_t stone_difference(const int32_t* cells, int32_t area, int32_t player) {
    const int32_t opponent = opponent_of(player);
    int32_t score = 0;
    for (int32_t i = 0; i < area; ++i) {
        score += cells[i] == player ? 1 : cells[i] == opponent ? -1 : 0;
    }
    return score;
}

// Judges every point of `board` afresh. Cost: O(n*n).
void judge_all_points(Standings& s, const Group_board& board, const uint8_t* weights) {
    std::fill(s.playable, s.playable + s.words, uint64_t{0});
    s.playable_count = 0;
    const int32_t blocks = (s.area + weight_block - 1) / weight_block;
    for (int c = 0; c < 2; ++c) {
        s.total_weight[c] = 0;
        std::fill(s.block_sum[c], s.block_sum[c] + blocks, 0);
    }
    Point_standing standing;
    for (int32_t q = 0; q < s.area; ++q) {
        judge_point(board, weights, q, standing);
        s.playable[q >> 6] |= uint64_t{standing.playable} << (q & 63);
        s.playable_count += standing.playable ? 1 : 0;
        for (int c = 0; c < 2; ++c) {
            s.weight[c][q] = standing.weight[c];
            s.total_weight[c] += standing.weight[c];
            s.block_sum[c][q / weight_block] += standing.weight[c];
        }
    }
}

// Judges point q again and updates what it stands in. Cost: O(1).
void rejudge_point(Standings& s, const Group_board& board, const uint8_t* weights, int32_t q) {
    if (board.cells[q] != empty_point && !test_bit(s.playable, q)) {
        return;  // a stone that was not playable before: it is in no set and weighs 0
    }
    Point_standing standing;
    judge_point(board, weights, q, standing);
    // Updates without branches: the outcome of each test is hard to predict.
    const int32_t word = q >> 6;
    const uint64_t bit = uint64_t{1} << (q & 63);
    const bool old = (s.playable[word] & bit) != 0;
    s.playable[word] ^= old != standing.playable ? bit : 0;
    s.playable_count += static_cast<int32_t>(standing.playable) - static_cast<int32_t>(old);
    for (int c = 0; c < 2; ++c) {
        const int32_t delta = standing.weight[c] - s.weight[c][q];
        s.weight[c][q] = standing.weight[c];
        s.total_weight[c] += delta;
        s.block_sum[c][q / weight_block] += delta;
    }
}

// Updates the pattern weights of point q, whose neighbourhood code is all that changed.
void reweigh_point(Standings& s, const Group_board& board, const uint8_t* weights, int32_t q) {
    if (!test_bit(s.playable, q)) {
        return;
    }
    const int32_t code = board.neighbourhood[q];
    for (int c = 0; c < 2; ++c) {
        const int32_t delta = pattern_weight(weights, code, c + 1) - s.weight[c][q];
        s.weight[c][q] += delta;
        s.total_weight[c] += delta;
        s.block_sum[c][q / weight_block] += delta;
    }
}

// The playable orthogonal neighbours of last_move, in ascending index order; none for -1.
int32_t local_points(const Standings& s, int32_t n, int32_t last_move, int32_t* points) {
    if (last_move < 0) {
        return 0;
    }
    const int32_t lx = last_move % n;
    const int32_t ly = last_move / n;
    const int32_t dx[4] = {0, -1, +1, 0};
    const int32_t dy[4] = {-1, 0, 0, +1};
    int32_t count = 0;
    for (int d = 0; d < 4; ++d) {
        const int32_t x = lx + dx[d];
        const int32_t y = ly + dy[d];
        if (is_on_board(n, x, y) && test_bit(s.playable, y * n + x)) {
            points[count++] = y * n + x;
        }
    }
    return count;
}

// The weighted choice over every playable point: capture and escape points (`tactical`,
// ascending) weigh 1, the others their pattern weight. Returns the lowest point whose running
// sum exceeds the threshold drawn, or the last playable point when the threshold reaches the
// total, as the walk over the list does.
int32_t choose_weighted(const Standings& s, int32_t c, const int32_t* tactical,
                        int32_t tactical_count) {
    const int32_t* weight = s.weight[c];
    int32_t total = s.total_weight[c];
    for (int32_t k = 0; k < tactical_count; ++k) {
        total -= weight[tactical[k]] - 1;
    }
    int32_t t = static_cast<int32_t>(rounded_product(total, random_draw()));
    int32_t next = 0;  // the first tactical point not yet passed
    for (int32_t start = 0; start < s.area; start += weight_block) {
        const int32_t end = std::min(s.area, start + weight_block);
        int32_t sum = s.block_sum[c][start / weight_block];
        int32_t after = next;
        while (after < tactical_count && tactical[after] < end) {
            sum -= weight[tactical[after]] - 1;
            ++after;
        }
        if (t >= sum) {
            t -= sum;
            next = after;
            continue;
        }
        for (int32_t q = start; q < end; ++q) {
            int32_t w = weight[q];
            if (next < tactical_count && tactical[next] == q) {
                w = 1;
                ++next;
            }
            t -= w;
            if (t < 0) {
                return q;
            }
        }
    }
    return nth_set_bit(s.playable, s.words, s.playable_count);
}

// The choice table for `mover` over the kept standings, with the capture and escape points found
// when a row needs them: the same rows, the same draws and the same points as
// choose_playout_move over the lists that the scan would build.
int32_t choose_from_standings(const Group_board& board, const Standings& s, int32_t mover,
                              int32_t last_move, int32_t* work) {
    const int32_t n = board.geometry->n;
    const int c = mover - 1;
    const float r = random_draw();
    if (r >= weighted_threshold) {
        return nth_set_bit(s.playable, s.words, random_index(s.playable_count));
    }
    int32_t* captures = work;
    const int32_t capture_count = capture_points(board, s, mover, captures);
    if (r < capture_threshold && capture_count > 0) {
        return captures[random_index(capture_count) - 1];
    }
    int32_t* escapes = work + capture_count;
    const int32_t escape_count = escape_points(board, s, mover, captures, capture_count, escapes);
    if (r < escape_threshold && escape_count > 0) {
        return escapes[random_index(escape_count) - 1];
    }
    if (r < local_threshold) {
        int32_t local[4];
        const int32_t local_count = local_points(s, n, last_move, local);
        if (local_count > 0) {
            return local[random_index(local_count) - 1];
        }
    }
    // Weighted choice: merge the two ascending lists.
    int32_t* tactical = escapes + escape_count;
    const int32_t tactical_count =
        static_cast<int32_t>(std::merge(captures, captures + capture_count, escapes,
                                        escapes + escape_count, tactical) -
                             tactical);
    return choose_weighted(s, c, tactical, tactical_count);
}

// Compares kept standings with a fresh judgement of every point; empty when they agree.
std::string compare_standings(const Standings& s, const Group_board& board,
                              const uint8_t* weights) {
    int32_t playable = 0;
    int32_t totals[2] = {0, 0};
    int32_t block_totals[2] = {0, 0};
    Point_standing standing;
    for (int32_t q = 0; q < s.area; ++q) {
        judge_point(board, weights, q, standing);
        playable += standing.playable ? 1 : 0;
        if (test_bit(s.playable, q) != standing.playable) {
            return "playability of point " + std::to_string(q);
        }
        for (int c = 0; c < 2; ++c) {
            totals[c] += standing.weight[c];
            if (s.weight[c][q] != standing.weight[c]) {
                return "weight of point " + std::to_string(q) + " for colour " +
                       std::to_string(c + 1);
            }
            block_totals[c] += standing.weight[c];
            if ((q + 1) % weight_block == 0 || q + 1 == s.area) {
                if (block_totals[c] != s.block_sum[c][q / weight_block]) {
                    return "weight sum of the block of point " + std::to_string(q);
                }
                block_totals[c] = 0;
            }
        }
    }
    if (playable != s.playable_count) {
        return "playable count";
    }
    for (int c = 0; c < 2; ++c) {
        if (totals[c] != s.total_weight[c]) {
            return "total weight for colour " + std::to_string(c + 1);
        }
    }
    for (int32_t w = s.words * 64 - 1; w >= s.area; --w) {
        if (test_bit(s.playable, w)) {
            return "a bit beyond the board is set";
        }
    }
    return "";
}

thread_local Group_board_storage playout_board_storage;
thread_local Scratch_buffer working_position_buffer;
thread_local Playout_position working_position;
thread_local Scratch_buffer changed_points_buffer;
thread_local Scratch_buffer changed_diagonal_buffer;
thread_local Scratch_buffer changed_mark_buffer;
thread_local Scratch_buffer tactical_buffer;

// Points whose standing a move may change, in per-thread storage.
Changed_points& changed_points(int32_t area) {
    thread_local Changed_points changed;
    int32_t* points = reserve_scratch(changed_points_buffer, area);
    changed.diagonal = reserve_scratch(changed_diagonal_buffer, area);
    int32_t* before = changed.mark;
    changed.mark = reserve_scratch(changed_mark_buffer, area);
    if (changed.mark != before || changed.points != points) {
        std::fill(changed.mark, changed.mark + area, 0);
        changed.stamp = 0;
    }
    changed.points = points;
    return changed;
}

// The position a playout works on, laid out for `geometry`.
Playout_position& working_position_for(const Board_geometry& geometry) {
    attach_playout_position(
        working_position, geometry,
        reserve_scratch(working_position_buffer, playout_position_cells(geometry)));
    return working_position;
}

}  // namespace

void scan_playout_candidates(const int32_t* playout_board, int32_t n, int32_t mover,
                             int32_t last_move, Playout_lists& lists) {
    Playout_position& position = working_position_for(board_geometry(n));
    load_playout_position(position, playout_board);
    const Standings& s = position.standings;
    lists.capture_count = capture_points(position.groups, s, mover, lists.capture_moves);
    lists.escape_count = escape_points(position.groups, s, mover, lists.capture_moves,
                                       lists.capture_count, lists.escape_moves);
    lists.local_count = 0;
    lists.legal_count = 0;
    for (int32_t q = 0; q < s.area; ++q) {
        if (!test_bit(s.playable, q)) {
            continue;
        }
        const bool tactical =
            std::binary_search(lists.capture_moves, lists.capture_moves + lists.capture_count, q) ||
            std::binary_search(lists.escape_moves, lists.escape_moves + lists.escape_count, q);
        lists.move_weights[lists.legal_count] = tactical ? 0 : s.weight[mover - 1][q];
        lists.legal_moves[lists.legal_count++] = q;
    }
    lists.local_count = local_points(s, n, last_move, lists.local_moves);
}

int32_t choose_playout_move(const Playout_lists& lists) {
    const float r = random_draw();
    if (r < capture_threshold && lists.capture_count > 0) {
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
    return lists.legal_moves[random_index(lists.legal_count) - 1];
}

int64_t standings_cells(int32_t area) {
    const int64_t words = (area + 63) / 64;
    const int64_t blocks = (area + weight_block - 1) / weight_block;
    return 2 * words + 2 * int64_t{area} + 2 * blocks;
}

void attach_standings(Standings& s, int32_t area, int32_t* storage) {
    s.area = area;
    s.words = (area + 63) / 64;
    s.playable = reinterpret_cast<uint64_t*>(storage);
    int32_t* weights = storage + 2 * s.words;
    s.weight[0] = weights;
    s.weight[1] = weights + area;
    const int32_t blocks = (area + weight_block - 1) / weight_block;
    s.block_sum[0] = weights + 2 * area;
    s.block_sum[1] = weights + 2 * area + blocks;
}

int64_t playout_position_cells(const Board_geometry& geometry) {
    // Rounded to an even count so that the standings' bit sets stay 8-byte aligned.
    const int64_t board_cells = (group_board_cells(geometry) + 1) & ~int64_t{1};
    return board_cells + standings_cells(geometry.area);
}

void attach_playout_position(Playout_position& position, const Board_geometry& geometry,
                             int32_t* storage) {
    const int64_t board_cells = (group_board_cells(geometry) + 1) & ~int64_t{1};
    position.storage = storage;
    position.cells = playout_position_cells(geometry);
    attach_group_board(position.groups, geometry, storage);
    attach_standings(position.standings, geometry.area, storage + board_cells);
}

void load_playout_position(Playout_position& position, const int32_t* cells) {
    load_group_board(position.groups, cells);
    judge_all_points(position.standings, position.groups, pattern_weight_table());
}

void copy_playout_position(Playout_position& target, const Playout_position& source) {
    std::copy(source.storage, source.storage + source.cells, target.storage);
    const Standings& from = source.standings;
    Standings& to = target.standings;
    to.playable_count = from.playable_count;
    to.total_weight[0] = from.total_weight[0];
    to.total_weight[1] = from.total_weight[1];
}

void play_in_playout_position(Playout_position& position, int32_t p, int32_t colour) {
    const Board_geometry& geometry = *position.groups.geometry;
    Changed_points& changed = changed_points(geometry.area);
    play_on_group_board(position.groups, p, colour, &changed);
    const uint8_t* weights = pattern_weight_table();
    for (int32_t k = 0; k < changed.count; ++k) {
        rejudge_point(position.standings, position.groups, weights, changed.points[k]);
    }
    for (int32_t k = 0; k < changed.diagonal_count; ++k) {
        const int32_t q = changed.diagonal[k];
        if (changed.mark[q] != changed.stamp) {
            reweigh_point(position.standings, position.groups, weights, q);
        }
    }
}

namespace {

thread_local uint64_t steps_played = 0;

// The playout itself on `position`, which it changes; with `fault` given, every move is followed
// by a full consistency check.
int32_t play_out(Playout_position& position, int32_t player, int32_t max_moves, int32_t last_move,
                 std::vector<int32_t>* moves_played, std::string* fault) {
    const Standings& standings = position.standings;
    // Room for the capture and escape points of one step and their merged list.
    int32_t* work = reserve_scratch(tactical_buffer, 4 * int64_t{standings.area});
    int32_t mover = player;
    int32_t previous = last_move;
    for (int32_t step = 1; step <= max_moves; ++step) {
        if (standings.playable_count == 0) {
            break;
        }
        const int32_t c = choose_from_standings(position.groups, standings, mover, previous, work);
        play_in_playout_position(position, c, mover);
        ++steps_played;
        if (moves_played != nullptr) {
            moves_played->push_back(c);
        }
        if (fault != nullptr && fault->empty()) {
            *fault = check_group_board(position.groups);
            if (fault->empty()) {
                *fault = compare_standings(standings, position.groups, pattern_weight_table());
            }
            if (!fault->empty()) {
                *fault = "after move " + std::to_string(step) + " at " + std::to_string(c) + ": " +
                         *fault;
            }
        }
        previous = c;
        mover = opponent_of(mover);
    }
    return stone_difference(position.groups.cells, position.groups.geometry->area, player);
}

int32_t play_out_from_board(const int32_t* board, int32_t n, int32_t player, int32_t max_moves,
                            int32_t last_move, std::vector<int32_t>* moves_played,
                            std::string* fault) {
    if (max_moves <= 0) {
        // Nothing is played, so the board need not be analysed (nor hold only 0, 1 and 2).
        return stone_difference(board, n * n, player);
    }
    Playout_position& position = working_position_for(board_geometry(n));
    load_playout_position(position, board);
    return play_out(position, player, max_moves, last_move, moves_played, fault);
}

}  // namespace

int32_t rollout(const int32_t* board, int32_t board_size, int32_t player, int32_t max_moves,
                int32_t last_move, std::vector<int32_t>* moves_played) {
    return play_out_from_board(board, board_size, player, max_moves, last_move, moves_played,
                               nullptr);
}

int32_t rollout_from(const Playout_position& start, int32_t player, int32_t max_moves,
                     int32_t last_move) {
    if (max_moves <= 0) {
        return stone_difference(start.groups.cells, start.groups.geometry->area, player);
    }
    Playout_position& position = working_position_for(*start.groups.geometry);
    copy_playout_position(position, start);
    return play_out(position, player, max_moves, last_move, nullptr, nullptr);
}

uint64_t playout_steps_played() {
    return steps_played;
}

std::string check_rollout_consistency(const int32_t* board, int32_t board_size, int32_t player,
                                      int32_t max_moves, int32_t last_move) {
    std::string fault;
    play_out_from_board(board, board_size, player, max_moves, last_move, nullptr, &fault);
    return fault;
}

}  // namespace mcts_ai
