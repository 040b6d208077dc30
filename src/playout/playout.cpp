#include "playout/playout.h"

#include <algorithm>
#include <array>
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

// What the playout's scan would decide for one point, for either colour to move (index c - 1).
struct Point_standing {
    bool playable = false;
    bool capture[2] = {false, false};
    bool escape[2] = {false, false};
    int32_t weight[2] = {0, 0};  // the weight the weighted choice counts: 0 when not playable
};

// The side key of an empty point: for each neighbour d, in the neighbour order, four bits at
// 4d: its cell (0 empty, 1 or 2 a stone, 3 off the board) and, above it, the liberties of its
// group capped at 3 (0 for no group).
constexpr int32_t side_keys = 1 << 16;

// What the side key decides, per colour to move c (the nibble at 4 (c - 1)): bit 0, an opponent
// group beside it has one or two liberties; bit 1, an own group beside it is in atari; bits 2-3,
// whether G, the liberties of the stone merged with its own neighbours before any capture,
// reaches 2: 0 no, 1 yes, 2 it depends on which points the liberties are. A whole entry of
// not_playable marks a point that neither colour may fill.
constexpr uint8_t not_playable = 0xFF;
constexpr uint8_t g_yes = 1;
constexpr uint8_t g_depends = 2;

std::array<uint8_t, side_keys> build_side_table() {
    std::array<uint8_t, side_keys> table{};
    for (int32_t key = 0; key < side_keys; ++key) {
        int32_t empties = 0;
        bool one[3] = {};
        bool at_least_two[3] = {};
        bool at_least_three[3] = {};
        bool one_or_two[3] = {};
        int32_t two[3] = {};
        for (int d = 0; d < 4; ++d) {
            const int32_t cell = (key >> (4 * d)) & 3;
            const int32_t liberties = (key >> (4 * d + 2)) & 3;
            if (cell == empty_point) {
                ++empties;
            } else if (cell != 3) {
                one[cell] |= liberties == 1;
                at_least_two[cell] |= liberties >= 2;
                at_least_three[cell] |= liberties == 3;
                one_or_two[cell] |= liberties == 1 || liberties == 2;
                two[cell] += liberties == 2 ? 1 : 0;
            }
        }
        // A stone survives with an empty neighbour, an own group that keeps a liberty, or a
        // capture.
        const bool playable = (empties > 0 || at_least_two[1] || one[2]) &&
                              (empties > 0 || at_least_two[2] || one[1]);
        if (!playable) {
            table[static_cast<size_t>(key)] = not_playable;
            continue;
        }
        uint8_t entry = 0;
        for (int32_t colour = 1; colour <= 2; ++colour) {
            uint8_t g = 0;
            if (empties >= 2 || at_least_three[colour]) {
                g = g_yes;
            } else if (std::min(empties, 1) + two[colour] >= 2) {
                g = g_depends;  // the other liberties of two-liberty groups may coincide
            }
            const uint8_t nibble = static_cast<uint8_t>((one_or_two[3 - colour] ? 1 : 0) |
                                                        (one[colour] ? 2 : 0) | (g << 2));
            entry |= static_cast<uint8_t>(nibble << (4 * (colour - 1)));
        }
        table[static_cast<size_t>(key)] = entry;
    }
    return table;
}

// Built from the rules above when the library is loaded (well under a millisecond), so the hot
// path reads a plain table without asking whether it exists yet.
const std::array<uint8_t, side_keys> side_table = build_side_table();

// G >= 2 worked out from the liberty points: at most one empty neighbour, and two-liberty own
// groups whose other liberties may coincide with it or with each other.
bool reaches_two_liberties(const Group_board& board, int32_t q, int32_t colour) {
    const int32_t* neighbours = board.geometry->neighbours + 4 * q;
    int32_t first = -1;
    for (int d = 0; d < 4; ++d) {
        const int32_t e = neighbours[d];
        int32_t liberty = -1;
        const int32_t v = board.cells[e];
        if (v == empty_point) {
            liberty = e;
        } else if (v == colour && board.liberties[board.group[e]] == 2) {
            // One of the two is q itself.
            const int32_t* known = board.known_liberties + 2 * board.group[e];
            liberty = known[0] == q ? known[1] : known[0];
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

// Decides a point's standing from the groups beside it, in constant time: a table read by the
// side key settles playability and nearly always G; the tests are those of the full scan.
void judge_point(const Group_board& board, const uint8_t* weights, int32_t q,
                 Point_standing& standing) {
    standing = Point_standing{};
    if (board.cells[q] != empty_point) {
        return;
    }
    const int32_t* neighbours = board.geometry->neighbours + 4 * q;
    int32_t key = 0;
    for (int d = 0; d < 4; ++d) {
        // Off-board neighbours read 3 and empty ones 0, with no group and 0 liberties.
        const int32_t e = neighbours[d];
        const int32_t liberties = std::min(board.liberties[board.group[e]], 3);
        key |= (board.cells[e] | (liberties << 2)) << (4 * d);
    }
    const uint8_t entry = side_table[static_cast<size_t>(key)];
    if (entry == not_playable) {
        return;
    }
    standing.playable = true;
    const int32_t code = board.neighbourhood[q];
    for (int32_t colour = 1; colour <= 2; ++colour) {
        const int c = colour - 1;
        const uint8_t nibble = static_cast<uint8_t>((entry >> (4 * c)) & 0xF);
        const uint8_t g = static_cast<uint8_t>(nibble >> 2);
        const bool two_liberties =
            g == g_yes || (g == g_depends && reaches_two_liberties(board, q, colour));
        standing.capture[c] = (nibble & 1) != 0 && two_liberties;
        standing.escape[c] = !standing.capture[c] && (nibble & 2) != 0 && two_liberties;
        standing.weight[c] =
            standing.capture[c] || standing.escape[c] ? 1 : pattern_weight(weights, code, colour);
    }
}

bool test_bit(const uint64_t* bits, int32_t i) {
    return (bits[i >> 6] >> (i & 63)) & 1U;
}

void assign_bit(uint64_t* bits, int32_t i, bool value) {
    const uint64_t mask = uint64_t{1} << (i & 63);
    bits[i >> 6] = value ? bits[i >> 6] | mask : bits[i >> 6] & ~mask;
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

// The lowest point whose running weight sum exceeds t, or area when t reaches the total.
int32_t find_weight(const int32_t* weights, const int32_t* block_sums, int32_t area, int32_t t) {
    int32_t start = 0;
    for (int32_t b = 0; start < area; ++b, start += weight_block) {
        if (t < block_sums[b]) {
            break;
        }
        t -= block_sums[b];
    }
    const int32_t end = std::min(area, start + weight_block);
    for (int32_t q = start; q < end; ++q) {
        t -= weights[q];
        if (t < 0) {
            return q;
        }
    }
    return area;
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
    std::fill(s.playable, s.playable + 5 * s.words, uint64_t{0});
    s.playable_count = 0;
    for (int c = 0; c < 2; ++c) {
        s.capture_count[c] = 0;
        s.escape_count[c] = 0;
        s.total_weight[c] = 0;
        std::fill(s.block_sum[c], s.block_sum[c] + (s.area + weight_block - 1) / weight_block, 0);
    }
    Point_standing standing;
    for (int32_t q = 0; q < s.area; ++q) {
        judge_point(board, weights, q, standing);
        assign_bit(s.playable, q, standing.playable);
        s.playable_count += standing.playable ? 1 : 0;
        for (int c = 0; c < 2; ++c) {
            assign_bit(s.capture[c], q, standing.capture[c]);
            assign_bit(s.escape[c], q, standing.escape[c]);
            s.capture_count[c] += standing.capture[c] ? 1 : 0;
            s.escape_count[c] += standing.escape[c] ? 1 : 0;
            s.weight[c][q] = standing.weight[c];
            s.total_weight[c] += standing.weight[c];
            s.block_sum[c][q / weight_block] += standing.weight[c];
        }
    }
}

// Judges point q again and updates every set it belongs to. Cost: O(1).
void rejudge_point(Standings& s, const Group_board& board, const uint8_t* weights, int32_t q) {
    if (board.cells[q] != empty_point && !test_bit(s.playable, q)) {
        return;  // a stone that was not playable before: it stands in no set and weighs 0
    }
    Point_standing standing;
    judge_point(board, weights, q, standing);
    // Updates without branches: the outcome of each test is hard to predict.
    const int32_t word = q >> 6;
    const uint64_t bit = uint64_t{1} << (q & 63);
    const auto update = [&](uint64_t* bits, int32_t& count, bool value) {
        const bool old = (bits[word] & bit) != 0;
        bits[word] ^= old != value ? bit : 0;
        count += static_cast<int32_t>(value) - static_cast<int32_t>(old);
    };
    update(s.playable, s.playable_count, standing.playable);
    for (int c = 0; c < 2; ++c) {
        update(s.capture[c], s.capture_count[c], standing.capture[c]);
        update(s.escape[c], s.escape_count[c], standing.escape[c]);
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
        if (test_bit(s.capture[c], q) || test_bit(s.escape[c], q)) {
            continue;
        }
        const int32_t delta = pattern_weight(weights, code, c + 1) - s.weight[c][q];
        if (delta != 0) {
            s.weight[c][q] += delta;
            s.total_weight[c] += delta;
            s.block_sum[c][q / weight_block] += delta;
        }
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

// The choice table over the standings for `mover`: the same rows, the same draws and the same
// points as choose_playout_move over the lists that the scan would build.
int32_t choose_from_standings(const Standings& s, int32_t n, int32_t mover, int32_t last_move) {
    const int c = mover - 1;
    const float r = random_draw();
    if (r < capture_threshold && s.capture_count[c] > 0) {
        return nth_set_bit(s.capture[c], s.words, random_index(s.capture_count[c]));
    }
    if (r < escape_threshold && s.escape_count[c] > 0) {
        return nth_set_bit(s.escape[c], s.words, random_index(s.escape_count[c]));
    }
    if (r < local_threshold) {
        int32_t local[4];
        const int32_t local_count = local_points(s, n, last_move, local);
        if (local_count > 0) {
            return local[random_index(local_count) - 1];
        }
    }
    if (r < weighted_threshold) {
        const float draw = random_draw();
        const int32_t t = static_cast<int32_t>(rounded_product(s.total_weight[c], draw));
        const int32_t point = find_weight(s.weight[c], s.block_sum[c], s.area, t);
        // Beyond the total the walk over the list ends at its last entry.
        return point < s.area ? point : nth_set_bit(s.playable, s.words, s.playable_count);
    }
    return nth_set_bit(s.playable, s.words, random_index(s.playable_count));
}

// Compares kept standings with a fresh judgement of every point; empty when they agree.
std::string compare_standings(const Standings& s, const Group_board& board,
                              const uint8_t* weights) {
    int32_t playable = 0;
    int32_t captures[2] = {0, 0};
    int32_t escapes[2] = {0, 0};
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
            captures[c] += standing.capture[c] ? 1 : 0;
            escapes[c] += standing.escape[c] ? 1 : 0;
            totals[c] += standing.weight[c];
            if (test_bit(s.capture[c], q) != standing.capture[c] ||
                test_bit(s.escape[c], q) != standing.escape[c] ||
                s.weight[c][q] != standing.weight[c]) {
                return "standing of point " + std::to_string(q) + " for colour " +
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
        if (captures[c] != s.capture_count[c] || escapes[c] != s.escape_count[c] ||
            totals[c] != s.total_weight[c]) {
            return "counts for colour " + std::to_string(c + 1);
        }
    }
    return "";
}

thread_local Scratch_buffer working_position_buffer;
thread_local Playout_position working_position;
thread_local Scratch_buffer changed_points_buffer;
thread_local Scratch_buffer changed_diagonal_buffer;

// Points whose standing a move may change, in per-thread storage.
Changed_points& changed_points(int32_t area) {
    thread_local Changed_points changed;
    changed.points = reserve_scratch(changed_points_buffer, area);
    changed.diagonal = reserve_scratch(changed_diagonal_buffer, area);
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
    // The lists are read off the standings a playout keeps, so that both agree by construction.
    Playout_position& position = working_position_for(board_geometry(n));
    load_playout_position(position, playout_board);
    const Standings& s = position.standings;
    const int c = mover - 1;
    lists.legal_count = 0;
    lists.capture_count = 0;
    lists.escape_count = 0;
    for (int32_t q = 0; q < s.area; ++q) {
        if (!test_bit(s.playable, q)) {
            continue;
        }
        const int32_t position_in_list = lists.legal_count++;
        lists.legal_moves[position_in_list] = q;
        lists.move_weights[position_in_list] = s.weight[c][q];
        if (test_bit(s.capture[c], q)) {
            lists.capture_moves[lists.capture_count++] = q;
            lists.move_weights[position_in_list] = 0;
        } else if (test_bit(s.escape[c], q)) {
            lists.escape_moves[lists.escape_count++] = q;
            lists.move_weights[position_in_list] = 0;
        }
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
    return 10 * words + 2 * int64_t{area} + 2 * blocks;
}

void attach_standings(Standings& s, int32_t area, int32_t* storage) {
    s.area = area;
    s.words = (area + 63) / 64;
    uint64_t* bits = reinterpret_cast<uint64_t*>(storage);
    s.playable = bits;
    s.capture[0] = bits + s.words;
    s.capture[1] = bits + 2 * s.words;
    s.escape[0] = bits + 3 * s.words;
    s.escape[1] = bits + 4 * s.words;
    int32_t* weights = storage + 10 * s.words;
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
    for (int c = 0; c < 2; ++c) {
        to.capture_count[c] = from.capture_count[c];
        to.escape_count[c] = from.escape_count[c];
        to.total_weight[c] = from.total_weight[c];
    }
}

namespace {

// play_in_playout_position with the changed-point storage already obtained, as a playout does
// once for all its moves.
void play_with_changes(Playout_position& position, int32_t p, int32_t colour,
                       Changed_points& changed) {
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

}  // namespace

void play_in_playout_position(Playout_position& position, int32_t p, int32_t colour) {
    play_with_changes(position, p, colour, changed_points(position.groups.geometry->area));
}

namespace {

thread_local uint64_t steps_played = 0;

// The playout itself on `position`, which it changes; with `fault` given, every move is followed
// by a full consistency check.
int32_t play_out(Playout_position& position, int32_t player, int32_t max_moves, int32_t last_move,
                 std::vector<int32_t>* moves_played, std::string* fault) {
    const int32_t n = position.groups.geometry->n;
    const Standings& standings = position.standings;
    int32_t mover = player;
    int32_t previous = last_move;
    Changed_points& changed = changed_points(position.groups.geometry->area);
    for (int32_t step = 1; step <= max_moves; ++step) {
        if (standings.playable_count == 0) {
            break;
        }
        const int32_t c = choose_from_standings(standings, n, mover, previous);
        play_with_changes(position, c, mover, changed);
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
