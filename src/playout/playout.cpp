#include "playout/playout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <vector>

#include "patterns/pattern_weights.h"
#include "playout/playout_testing.h"
#include "playout/random.h"
#include "playout/weighted.h"
#include "rules/board.h"
#include "rules/group_board.h"
#include "rules/memory.h"

namespace mcts_ai {

namespace {

// What the side key decides: the point's standing (bit k for set k) where it does not depend on
// which points the liberties are, else the standing it has when G, the liberties of the stone
// merged with its own neighbours before any capture, reaches 2, with the bit depends_on_g(c) set
// for each colour whose capture or escape class then hangs on G. Capture points lie beside an
// opponent group with one or two liberties, escape points beside an own group in atari, and
// both need G >= 2.
constexpr uint8_t depends_on_g(int c) {
    return static_cast<uint8_t>(1U << (standing_sets + c));
}
constexpr uint8_t standing_bits = (1U << standing_sets) - 1;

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
            int32_t cell = 0;
            int32_t liberties = 0;
            side_neighbour(key, d, cell, liberties);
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
            continue;
        }
        uint32_t entry = 1U << playable_set;
        for (int c = 0; c < 2; ++c) {
            const int32_t colour = c + 1;
            const bool g_reaches_two = empties >= 2 || at_least_three[colour];
            // The other liberties of two-liberty groups may coincide.
            const bool g_depends = !g_reaches_two && std::min(empties, 1) + two[colour] >= 2;
            const bool capture = one_or_two[3 - colour];
            const bool escape = !capture && one[colour];
            if ((capture || escape) && (g_reaches_two || g_depends)) {
                entry |= 1U << (capture ? capture_set(c) : escape_set(c));
                entry |= g_depends ? depends_on_g(c) : 0U;
            }
        }
        table[static_cast<size_t>(key)] = static_cast<uint8_t>(entry);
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

// The side-table entry of the empty point q. Cost: four neighbour reads.
uint8_t side_entry(const Group_board& board, int32_t q) {
    return side_table[static_cast<size_t>(side_key(board, q))];
}

bool test_bit(const uint64_t* bits, int32_t i) {
    return (bits[i >> 6] >> (i & 63)) & 1U;
}

// The index of the k-th set bit (1-based k, at most the number of set bits), in ascending order.
// Cost: the words before it plus k steps; the sets it serves are small or rarely searched, and
// popcount is no machine instruction on every x86-64.
int32_t nth_set_bit(const uint64_t* bits, int32_t words, int32_t k) {
    for (int32_t w = 0; w < words; ++w) {
        for (uint64_t word = bits[w]; word != 0; word &= word - 1) {
            if (--k == 0) {
                return w * 64 + std::countr_zero(word);
            }
        }
    }
    return -1;
}

// The stones of `player` minus those of the other colour; other values count nothing.
int32_t stone_difference(const int32_t* cells, int32_t area, int32_t player) {
    const int32_t opponent = opponent_of(player);
    int32_t score = 0;
    for (int32_t i = 0; i < area; ++i) {
        // Written as a difference of comparisons so that the compiler can vectorise it.
        score +=
            static_cast<int32_t>(cells[i] == player) - static_cast<int32_t>(cells[i] == opponent);
    }
    return score;
}

// The standing of the empty point q from its side-table entry. Cost: O(1).
[[gnu::always_inline]] inline uint32_t standing_from(const Group_board& board, int32_t q,
                                                     uint8_t entry) {
    uint32_t standing = entry & standing_bits;
    if ((entry & (depends_on_g(0) | depends_on_g(1))) == 0) {
        return standing;
    }
    for (int c = 0; c < 2; ++c) {
        if ((entry & depends_on_g(c)) != 0 && !reaches_two_liberties(board, q, c + 1)) {
            standing &= ~((1U << capture_set(c)) | (1U << escape_set(c)));
        }
    }
    return standing;
}

// Point q's standing: the bit of each set it belongs to. Cost: O(1).
uint32_t standing_of(const Group_board& board, int32_t q) {
    if (board.cells[q] != empty_point) {
        return 0;
    }
    return standing_from(board, q, side_entry(board, q));
}

// Judges point q again and updates every set it belongs to, and with `keep_classes` its move
// classes. Cost: O(1).
template <bool keep_classes>
[[gnu::always_inline]] inline void rejudge_point(Playout_position& position, int32_t q) {
    const Group_board& board = position.groups;
    uint32_t judged = 0;
    uint8_t classes = 0;
    if (board.cells[q] == empty_point) {
        const int32_t key = side_key(board, q);
        classes = move_classes(key);
        judged = standing_from(board, q, side_table[static_cast<size_t>(key)]);
    }
    if constexpr (keep_classes) {
        position.move_classes[q] = classes;
    }
    const uint32_t old = position.standing[q];
    if (judged == old) {
        return;
    }
    position.standing[q] = static_cast<uint8_t>(judged);
    const int32_t word = q >> 6;
    const uint64_t bit = uint64_t{1} << (q & 63);
    for (uint32_t changed = judged ^ old; changed != 0; changed &= changed - 1) {
        const int k = std::countr_zero(changed);
        position.sets[k][word] ^= bit;
        // +1 when the point joined set k, -1 when it left, without a branch on which.
        position.counts[k] += static_cast<int32_t>(2 * ((judged >> k) & 1U)) - 1;
    }
}

// Fills `out` with the playable points in ascending order and their weights for `mover`, as the
// scan lists them: 0 for capture and escape points (no weight, which the weighted choice counts
// as 1), the pattern weight for the others. With `running_sums`, out.weights receives instead
// the running sums of the effective weights, which select_weighted_move draws from.
// Returns the count. Cost: O(n*n/64) plus the playable points.
template <bool running_sums>
int32_t weigh_playable_points(const Playout_position& position, int32_t mover,
                              Weighed_points& out) {
    const Group_board& board = position.groups;
    const int c = mover - 1;
    const uint8_t* table = pattern_weight_table();
    int32_t count = 0;
    int32_t running = 0;
    for (int32_t w = 0; w < position.words; ++w) {
        uint64_t word = position.sets[playable_set][w];
        const uint64_t tactical =
            position.sets[capture_set(c)][w] | position.sets[escape_set(c)][w];
        while (word != 0) {
            const int32_t bit = std::countr_zero(word);
            word &= word - 1;
            const int32_t q = w * 64 + bit;
            out.points[count] = q;
            const bool has_weight = ((tactical >> bit) & 1U) == 0;
            if constexpr (running_sums) {
                // Table weights are at least 1; the tactical points count 1.
                running += has_weight ? pattern_weight(table, board.neighbourhood[q], mover) : 1;
                out.weights[count] = running;
            } else {
                out.weights[count] =
                    has_weight ? pattern_weight(table, board.neighbourhood[q], mover) : 0;
            }
            ++count;
        }
    }
    return count;
}

// The playable orthogonal neighbours of last_move, in ascending index order; none for -1.
int32_t local_points(const Playout_position& position, int32_t last_move, int32_t* points) {
    if (last_move < 0) {
        return 0;
    }
    // The neighbour order is (x+1,y), (x-1,y), (x,y+1), (x,y-1); ascending is (x,y-1), (x-1,y),
    // (x+1,y), (x,y+1).
    const int32_t* neighbours = position.groups.geometry->neighbours + 4 * last_move;
    constexpr int ascending[4] = {3, 1, 0, 2};
    int32_t count = 0;
    for (const int d : ascending) {
        const int32_t e = neighbours[d];
        if (e >= 0 && test_bit(position.sets[playable_set], e)) {
            points[count++] = e;
        }
    }
    return count;
}

// Compares the kept standings with a new judgement of every point; empty when they agree.
std::string compare_standings(const Playout_position& position) {
    int32_t playable = 0;
    int32_t captures[2] = {0, 0};
    int32_t escapes[2] = {0, 0};
    const int32_t area = position.groups.geometry->area;
    for (int32_t q = 0; q < area; ++q) {
        const uint32_t standing = standing_of(position.groups, q);
        playable += static_cast<int32_t>(standing & 1U);
        const bool empty = position.groups.cells[q] == empty_point;
        if (position.move_classes[q] != (empty ? move_classes(side_key(position.groups, q)) : 0)) {
            return "move classes of point " + std::to_string(q);
        }
        if (test_bit(position.sets[playable_set], q) != ((standing & 1U) != 0)) {
            return "playability of point " + std::to_string(q);
        }
        for (int c = 0; c < 2; ++c) {
            const bool capture = ((standing >> (1 + 2 * c)) & 1U) != 0;
            const bool escape = ((standing >> (2 + 2 * c)) & 1U) != 0;
            captures[c] += capture ? 1 : 0;
            escapes[c] += escape ? 1 : 0;
            if (test_bit(position.sets[capture_set(c)], q) != capture ||
                test_bit(position.sets[escape_set(c)], q) != escape) {
                return "standing of point " + std::to_string(q) + " for colour " +
                       std::to_string(c + 1);
            }
        }
    }
    if (playable != position.counts[playable_set]) {
        return "playable count";
    }
    for (int c = 0; c < 2; ++c) {
        if (captures[c] != position.counts[capture_set(c)] ||
            escapes[c] != position.counts[escape_set(c)]) {
            return "counts for colour " + std::to_string(c + 1);
        }
    }
    return "";
}

// Where the parts of a Playout_position lie in its storage, in cells from its start.
struct Position_layout {
    int32_t words = 0;         // 64-bit words of one bit set
    int64_t sets = 0;          // the bit sets, after the group board (8-byte aligned)
    int64_t standing = 0;      // a byte per point
    int64_t move_classes = 0;  // a byte per point
    int64_t cells = 0;         // the whole block
};

Position_layout position_layout(const Board_geometry& geometry) {
    const int64_t area = geometry.area;
    Position_layout layout;
    layout.words = static_cast<int32_t>((area + 63) / 64);
    layout.sets = (group_board_cells(geometry) + 1) & ~int64_t{1};
    layout.standing = layout.sets + 2 * int64_t{standing_sets} * layout.words;
    // Bytes are packed four to a cell.
    layout.move_classes = layout.standing + (area + 3) / 4;
    layout.cells = layout.move_classes + (area + 3) / 4;
    return layout;
}

// Room in `scratch` to weigh the playable points of a board of `area` points.
Weighed_points weighed_points(Playout_scratch& scratch, int32_t area) {
    int32_t* cells = reserve_scratch(scratch.weighed, 2 * int64_t{area});
    return Weighed_points{cells, cells + area};
}

// The position of `scratch`, laid out for `geometry`.
Playout_position& working_position(Playout_scratch& scratch, const Board_geometry& geometry) {
    attach_playout_position(
        scratch.position, geometry, scratch.walk,
        reserve_scratch(scratch.position_storage, playout_position_cells(geometry)));
    return scratch.position;
}

// play_move with `changed` prepared already, as a playout does once for all its moves; without
// `keep_classes` the move classes are left as they were.
template <bool keep_classes>
void play_listed_move(Playout_position& position, Changed_points& changed, int32_t p,
                      int32_t colour) {
    place_stone(position.groups, p, colour, &changed);
    // Read once: the rejudging writes memory that the compiler cannot tell apart from them.
    const int32_t* points = changed.points;
    const int32_t count = changed.count;
    for (int32_t k = 0; k < count; ++k) {
        rejudge_point<keep_classes>(position, points[k]);
    }
}

// What a playout reports after every move: nothing in the engine; the moves, or the consistency
// of the kept analysis, for the tests.
struct No_observer {
    static constexpr bool keeps_classes = false;
    void moved(const Playout_position& /*position*/, int32_t /*step*/, int32_t /*point*/) {}
};

// The playout loop on `position`, which it changes: at most max_moves moves chosen by the
// choice table, colours alternating from `player`, each move reported to `observer`. Returns
// player's stones minus the opponent's at the end. Cost: as rollout_position.
template <typename Observer>
int32_t roll_out(Playout_scratch& scratch, Random_stream& stream, Playout_position& position,
                 int32_t player, int32_t max_moves, int32_t last_move, Observer& observer) {
    const int32_t area = position.groups.geometry->area;
    Changed_points& changed = scratch.changed;
    prepare_changed_points(changed, area);
    Weighed_points weighed = weighed_points(scratch, area);
    int32_t mover = player;
    int32_t previous = last_move;
    int32_t step = 1;
    for (; step <= max_moves; ++step) {
        if (position.counts[playable_set] == 0) {
            break;
        }
        const int32_t c = choose_playout_move(position, mover, previous, weighed, stream);
        play_listed_move<Observer::keeps_classes>(position, changed, c, mover);
        observer.moved(position, step, c);
        previous = c;
        mover = opponent_of(mover);
    }
    scratch.moves_played += static_cast<uint64_t>(step - 1);
    return stone_difference(position.groups.cells, area, player);
}

// rollout with every move reported to `observer`.
template <typename Observer>
int32_t roll_out_from_board(Playout_scratch& scratch, Random_stream& stream, const int32_t* board,
                            int32_t n, int32_t player, int32_t max_moves, int32_t last_move,
                            Observer& observer) {
    if (max_moves <= 0) {
        // Nothing is played, so the board need not be analysed (nor hold only 0, 1 and 2).
        return stone_difference(board, n * n, player);
    }
    Playout_position& position = load_working_position(scratch, board, n);
    return roll_out(scratch, stream, position, player, max_moves, last_move, observer);
}

// Appends every move to a list.
struct Move_recorder {
    static constexpr bool keeps_classes = false;
    std::vector<int32_t>& moves;
    void moved(const Playout_position& /*position*/, int32_t /*step*/, int32_t point) {
        moves.push_back(point);
    }
};

// Compares the kept analysis with one made anew after every move and keeps the first difference.
// It keeps the move classes too, as play_move does, to compare them.
struct Consistency_checker {
    static constexpr bool keeps_classes = true;
    std::string fault;
    void moved(const Playout_position& position, int32_t step, int32_t point) {
        if (!fault.empty()) {
            return;
        }
        fault = check_group_board(position.groups);
        if (fault.empty()) {
            fault = compare_standings(position);
        }
        if (!fault.empty()) {
            fault = "after move " + std::to_string(step) + " at " + std::to_string(point) + ": " +
                    fault;
        }
    }
};

}  // namespace

int32_t nth_in_standing_set(const Playout_position& position, int set, int32_t k) {
    return nth_set_bit(position.sets[set], position.words, k);
}

int64_t playout_position_cells(const Board_geometry& geometry) {
    return position_layout(geometry).cells;
}

void attach_playout_position(Playout_position& position, const Board_geometry& geometry,
                             Group_walk_scratch& scratch, int32_t* storage) {
    const Position_layout layout = position_layout(geometry);
    position.storage = storage;
    position.cells = layout.cells;
    attach_group_board(position.groups, geometry, scratch, storage);
    uint64_t* bits = reinterpret_cast<uint64_t*>(storage + layout.sets);
    position.words = layout.words;
    for (int k = 0; k < standing_sets; ++k) {
        position.sets[k] = bits + k * layout.words;
    }
    position.standing = reinterpret_cast<uint8_t*>(storage + layout.standing);
    position.move_classes = reinterpret_cast<uint8_t*>(storage + layout.move_classes);
}

void load_playout_position(Playout_position& position, const int32_t* cells) {
    load_group_board(position.groups, cells);
    const int32_t area = position.groups.geometry->area;
    std::fill(position.sets[0], position.sets[0] + standing_sets * position.words, uint64_t{0});
    std::fill(position.counts, position.counts + standing_sets, 0);
    std::fill(position.standing, position.standing + area, uint8_t{0});
    for (int32_t q = 0; q < area; ++q) {
        rejudge_point<true>(position, q);
    }
}

void copy_playout_position(Playout_position& target, const Playout_position& source) {
    std::copy(source.storage, source.storage + source.cells, target.storage);
    std::copy(source.counts, source.counts + standing_sets, target.counts);
}

void play_move(Playout_position& position, Changed_points& changed, int32_t p, int32_t colour) {
    prepare_changed_points(changed, position.groups.geometry->area);
    play_listed_move<true>(position, changed, p, colour);
}

void play_playout_move(Playout_position& position, Changed_points& changed, int32_t p,
                       int32_t colour) {
    play_listed_move<false>(position, changed, p, colour);
}

int32_t choose_playout_move(const Playout_position& position, int32_t mover, int32_t last_move,
                            Weighed_points& weighed, Random_stream& stream) {
    const int c = mover - 1;
    const float r = random_draw(stream);
    if (r < capture_threshold && position.counts[capture_set(c)] > 0) {
        return nth_set_bit(position.sets[capture_set(c)], position.words,
                           random_index(stream, position.counts[capture_set(c)]));
    }
    if (r < escape_threshold && position.counts[escape_set(c)] > 0) {
        return nth_set_bit(position.sets[escape_set(c)], position.words,
                           random_index(stream, position.counts[escape_set(c)]));
    }
    if (r < local_threshold) {
        int32_t local[4];
        const int32_t local_count = local_points(position, last_move, local);
        if (local_count > 0) {
            return local[random_index(stream, local_count) - 1];
        }
    }
    if (r < weighted_threshold) {
        const int32_t count = weigh_playable_points<true>(position, mover, weighed);
        return weighed.points[select_weighted_move(stream, weighed.weights, count) - 1];
    }
    return nth_set_bit(position.sets[playable_set], position.words,
                       random_index(stream, position.counts[playable_set]));
}

void release_playout_scratch(Playout_scratch& scratch) {
    release_geometry_cache(scratch.geometry);
    release_group_walk_scratch(scratch.walk);
    release_scratch(scratch.position_storage);
    release_scratch(scratch.weighed);
    release_changed_points(scratch.changed);
    scratch.position = Playout_position{};
}

int32_t rollout(Playout_scratch& scratch, Random_stream& stream, const int32_t* board,
                int32_t board_size, int32_t player, int32_t max_moves, int32_t last_move) {
    No_observer observer;
    return roll_out_from_board(scratch, stream, board, board_size, player, max_moves, last_move,
                               observer);
}

int32_t rollout_position(Playout_scratch& scratch, Random_stream& stream,
                         Playout_position& position, int32_t player, int32_t max_moves,
                         int32_t last_move) {
    // With max_moves <= 0 the loop plays nothing and the position is scored as it stands.
    No_observer observer;
    return roll_out(scratch, stream, position, player, max_moves, last_move, observer);
}

Playout_position& load_working_position(Playout_scratch& scratch, const int32_t* board, int32_t n) {
    Playout_position& position = working_position(scratch, board_geometry(scratch.geometry, n));
    load_playout_position(position, board);
    return position;
}

Playout_candidates playout_candidates(Playout_scratch& scratch, const Playout_position& position,
                                      int32_t mover, int32_t last_move) {
    const int32_t area = position.groups.geometry->area;
    Weighed_points weighed = weighed_points(scratch, area);
    const int32_t count = weigh_playable_points<false>(position, mover, weighed);
    Playout_candidates lists;
    lists.legal_moves.assign(weighed.points, weighed.points + count);
    lists.move_weights.assign(weighed.weights, weighed.weights + count);
    const int c = mover - 1;
    for (const int32_t q : lists.legal_moves) {
        if (test_bit(position.sets[capture_set(c)], q)) {
            lists.capture_moves.push_back(q);
        } else if (test_bit(position.sets[escape_set(c)], q)) {
            lists.escape_moves.push_back(q);
        }
    }
    int32_t local[4];
    lists.local_moves.assign(local, local + local_points(position, last_move, local));
    return lists;
}

int32_t rollout_recording(Playout_scratch& scratch, Random_stream& stream, const int32_t* board,
                          int32_t board_size, int32_t player, int32_t max_moves, int32_t last_move,
                          std::vector<int32_t>& moves_played) {
    Move_recorder recorder{moves_played};
    return roll_out_from_board(scratch, stream, board, board_size, player, max_moves, last_move,
                               recorder);
}

std::string check_rollout_consistency(Playout_scratch& scratch, Random_stream& stream,
                                      const int32_t* board, int32_t board_size, int32_t player,
                                      int32_t max_moves, int32_t last_move) {
    Consistency_checker checker;
    roll_out_from_board(scratch, stream, board, board_size, player, max_moves, last_move, checker);
    return checker.fault;
}

}  // namespace mcts_ai
