#include "rules/group_board.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "rules/board.h"

namespace mcts_ai {

namespace {

// The arrays of a Group_board in the order they lie in its storage: each takes `per_point` cells
// per point, after `below_zero` cells for the negative indices it answers (see
// attach_group_board).
struct Array_layout {
    int32_t per_point;
    int32_t below_zero;
};

// The arrays of a Group_board by their place in board_layout; board_arrays counts them.
enum Board_array : size_t {
    cells_array,
    group_array,
    liberties_array,
    known_liberties_array,
    next_stone_array,
    group_size_array,
    neighbourhood_array,
    side_state_array,
    board_arrays
};

constexpr std::array<Array_layout, board_arrays> board_layout = {{
    {1, 1},  // cells: -1, the off-board neighbour
    {1, 1},  // group: -1
    {1, 1},  // liberties: -1
    {2, 2},  // known_liberties: the pair of the empty point's group -1
    {1, 0},  // next_stone
    {1, 0},  // group_size
    {1, 1},  // neighbourhood: a spare slot at -1
    {1, 2},  // side_state: -1 for an empty neighbour, -2 for the edge
}};

// Where the cells of array `k` begin in the storage of a board of `area` points; for
// board_arrays, the cells the whole board takes. Cost: O(1).
constexpr int64_t array_start(size_t k, int64_t area) {
    int64_t start = 0;
    for (size_t j = 0; j < k; ++j) {
        start += board_layout[j].per_point * area + board_layout[j].below_zero;
    }
    return start;
}

// Where index 0 of array `k` lies in the storage of a board of `area` points. Cost: O(1).
constexpr int64_t array_offset(Board_array k, int64_t area) {
    return array_start(k, area) + board_layout[k].below_zero;
}

// Sets the side state of the group of `root` from its colour and liberties.
void update_side_state(Group_board& board, int32_t root) {
    const int32_t liberties = board.liberties[root];
    board.side_state[root] = side_state_base[board.cells[root]] + (liberties < 3 ? liberties : 3);
}

// Counts the distinct liberties of the group of `root` by walking its stones, and records the
// first two found. Cost: four neighbour tests per stone, without branches on what they find.
void count_liberties(Group_board& board, int32_t root) {
    const Board_geometry& geometry = *board.geometry;
    int32_t stamp = 0;
    // One mark more, so that the off-board neighbour -1 has one as well.
    int32_t* mark = marks_for_new_walk(board.scratch->marks, int64_t{geometry.area} + 1, stamp) + 1;
    int32_t count = 0;
    int32_t found[3] = {-1, -1, -1};
    int32_t stone = root;
    do {
        const int32_t* neighbours = geometry.neighbours + 4 * stone;
        for (int d = 0; d < 4; ++d) {
            const int32_t e = neighbours[d];
            const bool new_liberty = (board.cells[e] == empty_point) & (mark[e] != stamp);
            // Marking every neighbour is harmless: only empty points' marks are asked. A point
            // is written at the next free place and kept only when it is a new liberty.
            mark[e] = stamp;
            found[std::min(count, 2)] = e;
            count += new_liberty ? 1 : 0;
        }
        stone = board.next_stone[stone];
    } while (stone != root);
    board.liberties[root] = count;
    board.known_liberties[2 * root] = found[0];
    board.known_liberties[2 * root + 1] = found[1];
    update_side_state(board, root);
}

// Records the liberty points of the group of `root`, whose count is known to be 1 or 2: walks
// its stones only until they are found. Cost: four neighbour tests per stone walked.
void learn_liberty_points(Group_board& board, int32_t root) {
    const int32_t needed = board.liberties[root];
    if (needed <= 0) {
        return;
    }
    const int32_t* neighbours = board.geometry->neighbours;
    int32_t* known = board.known_liberties + 2 * root;
    int32_t first = -1;
    int32_t stone = root;
    do {
        for (int d = 0; d < 4; ++d) {
            // Off-board neighbours read 3, not empty.
            const int32_t e = neighbours[4 * stone + d];
            if (board.cells[e] != empty_point || e == first) {
                continue;
            }
            if (first >= 0 || needed == 1) {
                known[0] = first >= 0 ? first : e;
                known[1] = first >= 0 ? e : -1;
                return;
            }
            first = e;
        }
        stone = board.next_stone[stone];
    } while (stone != root);
}

// True when the empty point e touches a stone of the group of `root`.
bool touches_group(const Group_board& board, int32_t e, int32_t root) {
    const int32_t* neighbours = board.geometry->neighbours + 4 * e;
    // Off-board neighbours belong to no group (-2).
    return (board.group[neighbours[0]] == root) | (board.group[neighbours[1]] == root) |
           (board.group[neighbours[2]] == root) | (board.group[neighbours[3]] == root);
}

// Changes the cell at p and the neighbourhood codes of the eight points around it: p is ring cell
// 7 - k of its ring neighbour k.
void set_cell(Group_board& board, int32_t p, int32_t value) {
    const int32_t change = board.cells[p] ^ value;
    const int32_t* ring = board.geometry->ring + 8 * p;
    // Off-board ring cells (-1) change the code of a spare slot, which nothing reads.
    for (int k = 0; k < 8; ++k) {
        board.neighbourhood[ring[k]] ^= change << (2 * (7 - k));
    }
    board.cells[p] = value;
}

// The code of the eight cells around p, read from the cells.
int32_t read_neighbourhood(const Group_board& board, int32_t p) {
    const int32_t* ring = board.geometry->ring + 8 * p;
    int32_t code = 0;
    for (int k = 0; k < 8; ++k) {
        code |= (ring[k] < 0 ? 3 : board.cells[ring[k]]) << (2 * k);
    }
    return code;
}

std::array<uint8_t, side_keys> build_move_class_table() {
    std::array<uint8_t, side_keys> table{};
    for (int32_t key = 0; key < side_keys; ++key) {
        uint32_t entry = 0;
        for (int32_t colour = 1; colour <= 2; ++colour) {
            bool breathes = false;
            bool urgent = false;
            bool capture = false;
            for (int d = 0; d < 4; ++d) {
                int32_t cell = 0;
                int32_t liberties = 0;
                side_neighbour(key, d, cell, liberties);
                if (cell == empty_point) {
                    breathes = true;
                } else if (cell == opponent_of(colour)) {
                    // The stone leaves this group liberties - 1: captured at 0, in atari at 1.
                    urgent = urgent || liberties <= 2;
                    capture = capture || liberties == 1;
                } else if (cell == colour) {
                    urgent = urgent || liberties == 1;
                    breathes = breathes || liberties >= 2;
                }
            }
            const uint32_t nibble = (breathes || capture ? legal_unless_ko : 0U) |
                                    (urgent ? urgent_move : 0U) | (capture ? captures_stones : 0U);
            entry |= nibble << (4 * (colour - 1));
        }
        table[static_cast<size_t>(key)] = static_cast<uint8_t>(entry);
    }
    return table;
}

}  // namespace

// Built when the library is loaded (well under a millisecond), so a read asks nothing first.
const std::array<uint8_t, side_keys> move_class_table = build_move_class_table();

const Board_geometry& board_geometry(Geometry_cache& cache, int32_t n) {
    Board_geometry& cached = cache.geometry;
    if (cached.n == n && cache.neighbours.cells != nullptr &&
        cached.neighbours == cache.neighbours.cells && cached.ring == cache.ring.cells) {
        return cached;
    }
    const int32_t area = n * n;
    int32_t* neighbours = reserve_scratch(cache.neighbours, int64_t{4} * area);
    int32_t* ring = reserve_scratch(cache.ring, int64_t{8} * area);
    for (int32_t i = 0; i < area; ++i) {
        const int32_t x = i % n;
        const int32_t y = i / n;
        for (int d = 0; d < 4; ++d) {
            const int32_t nx = x + neighbour_dx[d];
            const int32_t ny = y + neighbour_dy[d];
            neighbours[4 * i + d] = is_on_board(n, nx, ny) ? ny * n + nx : -1;
        }
        int k = 0;
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) {
                    continue;
                }
                const int32_t nx = x + dx;
                const int32_t ny = y + dy;
                ring[8 * i + k++] = is_on_board(n, nx, ny) ? ny * n + nx : -1;
            }
        }
    }
    cached.n = n;
    cached.area = area;
    cached.neighbours = neighbours;
    cached.ring = ring;
    return cached;
}

void set_storage_failure(Geometry_cache& cache, Storage_failure on_failure) {
    set_storage_failure(cache.neighbours, on_failure);
    set_storage_failure(cache.ring, on_failure);
}

void set_storage_failure(Group_walk_scratch& scratch, Storage_failure on_failure) {
    set_storage_failure(scratch.marks, on_failure);
    set_storage_failure(scratch.work, on_failure);
    set_storage_failure(scratch.touched, on_failure);
}

void set_storage_failure(Changed_points& changed, Storage_failure on_failure) {
    set_storage_failure(changed.marks, on_failure);
    set_storage_failure(changed.storage, on_failure);
}

void release_geometry_cache(Geometry_cache& cache) {
    release_scratch(cache.neighbours);
    release_scratch(cache.ring);
    cache.geometry = Board_geometry{};
}

void release_group_walk_scratch(Group_walk_scratch& scratch) {
    release_marks(scratch.marks);
    release_scratch(scratch.work);
    release_scratch(scratch.touched);
}

void prepare_changed_points(Changed_points& changed, int32_t area) {
    changed.points = reserve_scratch(changed.storage, int64_t{area} + 1);
}

void release_changed_points(Changed_points& changed) {
    release_marks(changed.marks);
    release_scratch(changed.storage);
    changed.points = nullptr;
    changed.count = 0;
}

int64_t group_board_cells(const Board_geometry& geometry) {
    return array_start(board_arrays, geometry.area);
}

void attach_group_board(Group_board& board, const Board_geometry& geometry,
                        Group_walk_scratch& scratch, int32_t* storage) {
    const int32_t area = geometry.area;
    board.geometry = &geometry;
    board.scratch = &scratch;
    // Index -1, the off-board neighbour, is valid in cells, group, liberties and known_liberties
    // (-2 and -1 there): an off-board cell reads 3, belongs to no group (-2, not the -1 of an
    // empty point, so that side_state tells them apart), and no group has liberties or liberty
    // points at -1, so neighbour loops need no bounds test. neighbourhood has a spare slot there
    // too, for the codes an off-board cell would change.
    board.cells = storage + array_offset(cells_array, area);
    board.group = storage + array_offset(group_array, area);
    board.liberties = storage + array_offset(liberties_array, area);
    board.known_liberties = storage + array_offset(known_liberties_array, area);
    board.next_stone = storage + array_offset(next_stone_array, area);
    board.group_size = storage + array_offset(group_size_array, area);
    board.neighbourhood = storage + array_offset(neighbourhood_array, area);
    board.side_state = storage + array_offset(side_state_array, area);
    board.cells[-1] = 3;
    board.group[-1] = -2;
    board.side_state[-1] = side_state_base[empty_point];
    board.side_state[-2] = side_state_base[3];
    board.liberties[-1] = 0;
    board.known_liberties[-2] = -1;
    board.known_liberties[-1] = -1;
}

void attach_group_board(Group_board& board, const Board_geometry& geometry,
                        Group_walk_scratch& scratch, Scratch_buffer& storage) {
    attach_group_board(board, geometry, scratch,
                       reserve_scratch(storage, group_board_cells(geometry)));
}

void load_group_board(Group_board& board, const int32_t* cells) {
    const Board_geometry& geometry = *board.geometry;
    const int32_t area = geometry.area;
    std::copy(cells, cells + area, board.cells);
    std::fill(board.group, board.group + area, -1);
    for (int32_t i = 0; i < area; ++i) {
        board.neighbourhood[i] = read_neighbourhood(board, i);
    }
    for (int32_t i = 0; i < area; ++i) {
        const int32_t colour = board.cells[i];
        if (colour == empty_point || board.group[i] >= 0) {
            continue;
        }
        // Flood fill from the lowest stone, which becomes the root.
        int32_t* queue = reserve_scratch(board.scratch->work, area);
        int32_t head = 0;
        int32_t tail = 0;
        queue[tail++] = i;
        board.group[i] = i;
        while (head < tail) {
            const int32_t stone = queue[head++];
            const int32_t* neighbours = geometry.neighbours + 4 * stone;
            for (int d = 0; d < 4; ++d) {
                const int32_t e = neighbours[d];
                if (e >= 0 && board.cells[e] == colour && board.group[e] < 0) {
                    board.group[e] = i;
                    queue[tail++] = e;
                }
            }
        }
        for (int32_t k = 0; k < tail; ++k) {
            board.next_stone[queue[k]] = queue[k + 1 < tail ? k + 1 : 0];
        }
        board.group_size[i] = tail;
        count_liberties(board, i);
    }
}

namespace {

// The groups and empty points beside a point about to take a stone, each group once and in the
// neighbour order of first sight. Places past a count hold -1, which names no group.
struct Stone_neighbours {
    int32_t own[4] = {-1, -1, -1, -1};       // roots of the mover's groups
    int32_t opponent[4] = {-1, -1, -1, -1};  // roots of the other colour's groups
    int32_t empty[4] = {-1, -1, -1, -1};     // the empty neighbours
    int32_t own_count = 0;
    int32_t opponent_count = 0;
    int32_t empty_count = 0;
};

// A group whose liberties a move changed, and whether its liberty points are exact already, so
// that finishing it needs no walk to learn them.
struct Touched_group {
    int32_t root;
    bool liberty_points_known;
};

// A move's list of changed points. It lives in the move's locals, which the compiler keeps in
// registers: the fields of Changed_points could be taken to change with every store through its
// arrays. Nothing is listed unless `listing`.
struct Change_list {
    bool listing = false;
    int32_t* points = nullptr;
    int32_t* marks = nullptr;
    int32_t stamp = 0;
    int32_t count = 0;
};

// True when the root r is none of the first three in `roots`: four neighbours leave at most three
// places taken before the last, and places not taken hold -1. Cost: three compares, no branch.
[[gnu::always_inline]] inline bool is_new_root(const int32_t* roots, int32_t r) {
    return (r != roots[0]) & (r != roots[1]) & (r != roots[2]);
}

// Sorts the four neighbours of the empty point p into own groups, opponent groups and empty
// points for a stone of `colour`. Cost: four neighbour reads.
[[gnu::always_inline]] inline Stone_neighbours read_stone_neighbours(const Group_board& board,
                                                                     int32_t p, int32_t colour) {
    const int32_t* neighbours = board.geometry->neighbours + 4 * p;
    Stone_neighbours around;
    for (int d = 0; d < 4; ++d) {
        const int32_t e = neighbours[d];
        if (e < 0) {
            continue;
        }
        const int32_t v = board.cells[e];
        const int32_t r = board.group[e];
        if (v == empty_point) {
            around.empty[around.empty_count++] = e;
        } else if (v == colour) {
            if (is_new_root(around.own, r)) {
                around.own[around.own_count++] = r;
            }
        } else if (is_new_root(around.opponent, r)) {
            around.opponent[around.opponent_count++] = r;
        }
    }
    return around;
}

// Adds `point` to the list unless it is listed already. Without a branch on whether it is, which
// is hard to predict: it is written at the next free place either way, and kept when it is new.
// Cost: O(1).
[[gnu::always_inline]] inline void list_point(Change_list& list, int32_t point) {
    const bool unlisted = list.marks[point] != list.stamp;
    list.marks[point] = list.stamp;
    list.points[list.count] = point;
    list.count += unlisted ? 1 : 0;
}

// Lists the liberty points of the group of `root`, which has at most two liberties. Cost: O(1).
[[gnu::always_inline]] inline void list_liberty_points(Change_list& list, const Group_board& board,
                                                       int32_t root) {
    const int32_t count = board.liberties[root];
    for (int32_t k = 0; k < count && k < 2; ++k) {
        list_point(list, board.known_liberties[2 * root + k]);
    }
}

// Opens the list of the move at p into `changed` (none when null) and lists what only the
// position before the move shows: p, its empty neighbours, and the liberty points of the own
// groups beside p that have at most two. Cost: O(1).
[[gnu::always_inline]] inline Change_list start_change_list(Changed_points* changed,
                                                            const Group_board& board, int32_t p,
                                                            const Stone_neighbours& around) {
    Change_list list;
    if (changed == nullptr) {
        return list;
    }
    list.listing = true;
    list.points = changed->points;
    list.marks = marks_for_new_walk(changed->marks, board.geometry->area, list.stamp);
    list_point(list, p);
    for (int32_t k = 0; k < around.empty_count; ++k) {
        list_point(list, around.empty[k]);
    }
    // An opponent group beside p keeps its liberties but p, which are listed when it is
    // finished: only the own groups' liberties before the move are listed here.
    for (int32_t k = 0; k < around.own_count; ++k) {
        if (board.liberties[around.own[k]] <= 2) {
            list_liberty_points(list, board, around.own[k]);
        }
    }
    return list;
}

// Takes p, now a stone, from the liberties of each opponent group beside it, and fills
// `touched[k]` for around.opponent[k]: a group that had two liberties keeps its other point, so
// its liberty points stay exact. Cost: O(1) per group.
[[gnu::always_inline]] inline void take_liberty_from_opponents(Group_board& board, int32_t p,
                                                               const Stone_neighbours& around,
                                                               Touched_group* touched) {
    for (int32_t k = 0; k < around.opponent_count; ++k) {
        const int32_t root = around.opponent[k];
        int32_t& liberties = board.liberties[root];
        touched[k] = {root, liberties == 2};
        if (liberties == 2) {
            int32_t* known = board.known_liberties + 2 * root;
            known[0] = known[0] == p ? known[1] : known[0];
        }
        liberties -= 1;
    }
}

// Makes the stone p, with no own group beside it, a group of its own; its liberties are its
// empty neighbours, and its liberty points are exact. Cost: O(1).
[[gnu::always_inline]] inline Touched_group start_group(Group_board& board, int32_t p,
                                                        const Stone_neighbours& around) {
    board.group[p] = p;
    board.next_stone[p] = p;
    board.group_size[p] = 1;
    board.liberties[p] = around.empty_count;
    board.known_liberties[2 * p] = around.empty_count > 0 ? around.empty[0] : -1;
    board.known_liberties[2 * p + 1] = around.empty_count > 1 ? around.empty[1] : -1;
    return {p, true};
}

// Puts the stone p, in no group yet, into the group of `root`, after its root in the stone list.
// Leaves the liberties alone. Cost: O(1).
[[gnu::always_inline]] inline void add_stone(Group_board& board, int32_t p, int32_t root) {
    board.group[p] = root;
    board.next_stone[p] = board.next_stone[root];
    board.next_stone[root] = p;
    board.group_size[root] += 1;
}

// Joins the stone p to the one own group beside it, which loses the liberty p and gains the empty
// neighbours of p it did not touch yet. Its liberty points stay exact when it had at most two and
// is left with at most two. Cost: O(1).
[[gnu::always_inline]] inline Touched_group extend_group(Group_board& board, int32_t p,
                                                         const Stone_neighbours& around) {
    const int32_t root = around.own[0];
    int32_t gained_points[4];
    int32_t gained = 0;
    for (int32_t k = 0; k < around.empty_count; ++k) {
        if (!touches_group(board, around.empty[k], root)) {
            gained_points[gained++] = around.empty[k];
        }
    }
    add_stone(board, p, root);
    const int32_t before = board.liberties[root];
    board.liberties[root] += gained - 1;
    if (before > 2 || board.liberties[root] > 2) {
        return {root, false};
    }
    // The old points but p, then the new ones: at most two in all.
    int32_t* known = board.known_liberties + 2 * root;
    int32_t count = 0;
    int32_t points[2];
    for (int32_t k = 0; k < before; ++k) {
        if (known[k] != p) {
            points[count++] = known[k];
        }
    }
    for (int32_t k = 0; k < gained; ++k) {
        points[count++] = gained_points[k];
    }
    for (int32_t k = 0; k < count; ++k) {
        known[k] = points[k];
    }
    return {root, true};
}

// Calls visit(stone) for every stone of the group of `root`, starting there. Cost: one step per
// stone.
template <typename Visit>
[[gnu::always_inline]] inline void for_each_stone(const Group_board& board, int32_t root,
                                                  Visit&& visit) {
    int32_t stone = root;
    do {
        visit(stone);
        stone = board.next_stone[stone];
    } while (stone != root);
}

// The largest of the two or more own groups beside a move (the first of equal sizes), which the
// others join. Cost: O(1).
[[gnu::always_inline]] inline int32_t largest_own_group(const Group_board& board,
                                                        const Stone_neighbours& around) {
    int32_t root = around.own[0];
    for (int32_t k = 1; k < around.own_count; ++k) {
        if (board.group_size[around.own[k]] > board.group_size[root]) {
            root = around.own[k];
        }
    }
    return root;
}

// The liberties of the group that the stone p and the own groups beside it make once joined to
// the group of `root`: the liberties of `root` but p, and the empty points beside p or the other
// groups that do not touch `root`. p is a stone by now and in no group yet. Cost: four neighbour
// tests per stone of the groups other than `root`.
[[gnu::always_inline]] inline int32_t merged_liberties(const Group_board& board,
                                                       const Stone_neighbours& around,
                                                       int32_t root) {
    const Board_geometry& geometry = *board.geometry;
    int32_t stamp = 0;
    int32_t* mark = marks_for_new_walk(board.scratch->marks, geometry.area, stamp);
    int32_t liberties = board.liberties[root] - 1;
    const auto count_new_liberty = [&](int32_t e) {
        if (e >= 0 && board.cells[e] == empty_point && mark[e] != stamp) {
            mark[e] = stamp;
            liberties += touches_group(board, e, root) ? 0 : 1;
        }
    };
    for (int32_t k = 0; k < around.empty_count; ++k) {
        count_new_liberty(around.empty[k]);
    }
    for (int32_t k = 0; k < around.own_count; ++k) {
        if (around.own[k] != root) {
            for_each_stone(board, around.own[k], [&](int32_t stone) {
                for (int d = 0; d < 4; ++d) {
                    count_new_liberty(geometry.neighbours[4 * stone + d]);
                }
            });
        }
    }
    return liberties;
}

// Joins the stone p and every own group beside it into one group named by the largest, and
// learns its liberty points when it is left with at most two. Cost: the stones of the groups
// other than the largest, and of the result when it has at most two liberties.
[[gnu::always_inline]] inline Touched_group merge_groups(Group_board& board, int32_t p,
                                                         const Stone_neighbours& around) {
    const int32_t root = largest_own_group(board, around);
    // Counted before any group joins `root`, while touches_group still tells its stones apart.
    const int32_t liberties = merged_liberties(board, around, root);
    for (int32_t k = 0; k < around.own_count; ++k) {
        const int32_t other = around.own[k];
        if (other != root) {
            for_each_stone(board, other,
                           [&board, root](int32_t stone) { board.group[stone] = root; });
            std::swap(board.next_stone[root], board.next_stone[other]);
            board.group_size[root] += board.group_size[other];
        }
    }
    add_stone(board, p, root);
    board.liberties[root] = liberties;
    if (liberties > 2) {
        return {root, false};
    }
    learn_liberty_points(board, root);
    return {root, true};
}

// Gives the stone p, already on its cell, its group: a new one, the one own group beside it, or
// all of them merged. Cost: that of the step taken.
[[gnu::always_inline]] inline Touched_group join_own_groups(Group_board& board, int32_t p,
                                                            const Stone_neighbours& around) {
    if (around.own_count == 0) {
        return start_group(board, p, around);
    }
    if (around.own_count == 1) {
        return extend_group(board, p, around);
    }
    return merge_groups(board, p, around);
}

// True when an opponent group beside the move is left without liberties. Cost: O(1).
[[gnu::always_inline]] inline bool captures_any(const Group_board& board,
                                                const Stone_neighbours& around) {
    bool captures = false;
    for (int32_t k = 0; k < around.opponent_count; ++k) {
        captures = captures || board.liberties[around.opponent[k]] == 0;
    }
    return captures;
}

// Empties the stones of every group in touched[1..count) left without liberties, writes them to
// `captured_stones` and returns how many; the groups that stay are moved up in `touched` and
// `count` becomes theirs plus touched[0]. Cost: O(1) per captured stone.
[[gnu::always_inline]] inline int32_t remove_captured_groups(Group_board& board,
                                                             Touched_group* touched, int32_t& count,
                                                             int32_t* captured_stones) {
    int32_t captured = 0;
    int32_t kept = 1;
    for (int32_t k = 1; k < count; ++k) {
        const int32_t root = touched[k].root;
        if (board.liberties[root] != 0) {
            touched[kept++] = touched[k];
            continue;
        }
        for_each_stone(board, root, [&](int32_t stone) {
            set_cell(board, stone, empty_point);
            board.group[stone] = -1;
            captured_stones[captured++] = stone;
        });
    }
    count = kept;
    return captured;
}

// Writes the roots of the distinct groups of `colour` beside point q to `roots` (-1 past the
// count) and returns how many. Cost: four neighbour reads.
[[gnu::always_inline]] inline int32_t groups_beside(const Group_board& board, int32_t q,
                                                    int32_t colour, int32_t (&roots)[4]) {
    const int32_t* around = board.geometry->neighbours + 4 * q;
    std::fill(roots, roots + 4, -1);
    int32_t count = 0;
    for (int d = 0; d < 4; ++d) {
        const int32_t r = board.group[around[d]];
        if (board.cells[around[d]] == colour && is_new_root(roots, r)) {
            roots[count++] = r;
        }
    }
    return count;
}

// Credits each captured point as one new liberty to each distinct group of `colour` beside it:
// a captured point touched no empty point and no other opponent group, so it is new to all of
// them. Lists the liberty points before of every group it frees other than the move's own
// group `own` (listed already), writes those groups to `freed` and returns how many; `own`
// learns whether its liberty points are still exact. Cost: four neighbour reads per captured
// point.
[[gnu::always_inline]] inline int32_t credit_freed_liberties(Group_board& board, int32_t colour,
                                                             const int32_t* captured_stones,
                                                             int32_t captured, Touched_group& own,
                                                             int32_t* freed, Change_list& list) {
    const Board_geometry& geometry = *board.geometry;
    int32_t stamp = 0;
    int32_t* mark = marks_for_new_walk(board.scratch->marks, geometry.area, stamp);
    mark[own.root] = stamp;
    int32_t freed_count = 0;
    for (int32_t c = 0; c < captured; ++c) {
        int32_t roots[4];
        const int32_t count = groups_beside(board, captured_stones[c], colour, roots);
        for (int32_t k = 0; k < count; ++k) {
            const int32_t root = roots[k];
            if (mark[root] != stamp) {
                // First sight of a group the capture frees: its liberties are still those
                // before the move.
                mark[root] = stamp;
                freed[freed_count++] = root;
                if (list.listing && board.liberties[root] <= 2) {
                    list_liberty_points(list, board, root);
                }
            }
            board.liberties[root] += 1;
            if (root == own.root) {
                own.liberty_points_known = false;  // it gained a captured point
            }
        }
    }
    return freed_count;
}

// Once a move has changed the liberties of `group`: updates its side state, and when it is left
// with at most two learns its liberty points (unless they are known) and lists them. Cost: O(1),
// or the stones walked to learn the points.
[[gnu::always_inline]] inline void finish_group(Group_board& board, Touched_group group,
                                                Change_list& list) {
    update_side_state(board, group.root);
    if (board.liberties[group.root] <= 2) {
        if (!group.liberty_points_known) {
            learn_liberty_points(board, group.root);
        }
        if (list.listing) {
            list_liberty_points(list, board, group.root);
        }
    }
}

// Removes what the move captured (some group of touched[1..count) has no liberty left), credits
// the freed liberties, finishes every group touched and lists the captured points: a captured
// stone had no empty neighbour, so besides those points only stones of `colour` saw a side
// neighbour change. Cost: O(1) per captured stone, plus the walks of groups left with at most
// two liberties.
[[gnu::always_inline]] inline void capture_and_finish(Group_board& board, int32_t colour,
                                                      Touched_group* touched, int32_t count,
                                                      Change_list& list) {
    const int32_t area = board.geometry->area;
    int32_t* captured_stones = reserve_scratch(board.scratch->work, area);
    int32_t* freed = reserve_scratch(board.scratch->touched, area);
    const int32_t captured = remove_captured_groups(board, touched, count, captured_stones);
    const int32_t freed_count =
        credit_freed_liberties(board, colour, captured_stones, captured, touched[0], freed, list);
    for (int32_t k = 0; k < count; ++k) {
        finish_group(board, touched[k], list);
    }
    for (int32_t k = 0; k < freed_count; ++k) {
        finish_group(board, {freed[k], false}, list);
    }
    if (list.listing) {
        for (int32_t c = 0; c < captured; ++c) {
            list_point(list, captured_stones[c]);
        }
    }
}

#ifdef MCTS_AI_CHECK_BOARDS
// Stops the process when `board`, just after the move of `colour` at p, disagrees with its own
// cells: writes the checker's report to standard error and aborts, so that a debugger or a core
// dump shows the move. Cost: that of check_group_board.
void stop_on_board_fault(const Group_board& board, int32_t p, int32_t colour) {
    const std::string fault = check_group_board(board);
    if (!fault.empty()) {
        std::fprintf(stderr, "group board wrong after colour %d at %d: %s\n", colour, p,
                     fault.c_str());
        std::abort();
    }
}
#endif

}  // namespace

void place_stone(Group_board& board, int32_t p, int32_t colour, Changed_points* changed) {
    const Stone_neighbours around = read_stone_neighbours(board, p, colour);
    Change_list list = start_change_list(changed, board, p, around);
    set_cell(board, p, colour);
    // The stone's group first, then the opponent groups beside it: the groups whose liberties
    // the stone itself changes.
    Touched_group touched[5];
    const int32_t count = 1 + around.opponent_count;
    take_liberty_from_opponents(board, p, around, touched + 1);
    touched[0] = join_own_groups(board, p, around);
    if (captures_any(board, around)) {
        capture_and_finish(board, colour, touched, count, list);
    } else {
        for (int32_t k = 0; k < count; ++k) {
            finish_group(board, touched[k], list);
        }
    }
    if (list.listing) {
        changed->count = list.count;
    }
#ifdef MCTS_AI_CHECK_BOARDS
    stop_on_board_fault(board, p, colour);
#endif
}

namespace {

// The first off-board slot of `board` that does not hold what neighbour loops read there, or an
// empty string. Cost: O(1).
std::string check_off_board_slots(const Group_board& board) {
    struct Slot {
        const char* name;
        int32_t value;
        int32_t expected;
    };
    const Slot slots[] = {
        {"cells[-1]", board.cells[-1], 3},
        {"group[-1]", board.group[-1], -2},
        {"liberties[-1]", board.liberties[-1], 0},
        {"known_liberties[-2]", board.known_liberties[-2], -1},
        {"known_liberties[-1]", board.known_liberties[-1], -1},
        {"side_state[-1]", board.side_state[-1], side_state_base[empty_point]},
        {"side_state[-2]", board.side_state[-2], side_state_base[3]},
    };
    for (const Slot& slot : slots) {
        if (slot.value != slot.expected) {
            return std::string("off-board slot ") + slot.name + " holds " +
                   std::to_string(slot.value) + ", not " + std::to_string(slot.expected);
        }
    }
    return "";
}

// The first point whose cell is not 0, 1 or 2, whose group does not fit its cell (-1 exactly for
// an empty point, a point of the board for a stone), or whose neighbourhood code is wrong; or an
// empty string. Cost: O(n*n).
std::string check_points(const Group_board& board) {
    const int32_t area = board.geometry->area;
    for (int32_t i = 0; i < area; ++i) {
        const int32_t v = board.cells[i];
        if (v != 0 && v != 1 && v != 2) {
            return "cell " + std::to_string(i) + " holds " + std::to_string(v);
        }
        const int32_t g = board.group[i];
        if (v == empty_point ? g != -1 : g < 0 || g >= area) {
            return "group of point " + std::to_string(i) + " is " + std::to_string(g) +
                   ", which disagrees with its cell";
        }
        if (board.neighbourhood[i] != read_neighbourhood(board, i)) {
            return "neighbourhood code of point " + std::to_string(i) + " is wrong";
        }
    }
    return "";
}

// The stones of the group on the stone `first` by a flood fill of its colour, each marked with
// `first` in `found_group`. Cost: four neighbour tests per stone.
std::vector<int32_t> flood_group(const Group_board& board, int32_t first,
                                 std::vector<int32_t>& found_group) {
    std::vector<int32_t> stones{first};
    found_group[static_cast<size_t>(first)] = first;
    for (size_t head = 0; head < stones.size(); ++head) {
        const int32_t* neighbours = board.geometry->neighbours + 4 * stones[head];
        for (int d = 0; d < 4; ++d) {
            const int32_t e = neighbours[d];
            if (e >= 0 && board.cells[e] == board.cells[first] &&
                found_group[static_cast<size_t>(e)] < 0) {
                found_group[static_cast<size_t>(e)] = first;
                stones.push_back(e);
            }
        }
    }
    return stones;
}

// Walks the stone list of `root`, marking each stone with root in `listed_by`; returns how many
// it holds, or -1 when it leaves the board or runs into a loop that misses root. Cost: one step
// per stone.
int32_t walk_stone_list(const Group_board& board, int32_t root, std::vector<int32_t>& listed_by) {
    const int32_t area = board.geometry->area;
    int32_t listed = 0;
    int32_t stone = root;
    do {
        if (stone < 0 || stone >= area || listed_by[static_cast<size_t>(stone)] == root) {
            return -1;
        }
        listed_by[static_cast<size_t>(stone)] = root;
        ++listed;
        stone = board.next_stone[stone];
    } while (stone != root);
    return listed;
}

// The distinct empty neighbours of `stones`, in the order first seen. Cost: four neighbour tests
// per stone, each against the liberties found so far.
std::vector<int32_t> distinct_liberties(const Group_board& board,
                                        const std::vector<int32_t>& stones) {
    std::vector<int32_t> liberties;
    for (int32_t s : stones) {
        const int32_t* neighbours = board.geometry->neighbours + 4 * s;
        for (int d = 0; d < 4; ++d) {
            const int32_t e = neighbours[d];
            if (e >= 0 && board.cells[e] == empty_point &&
                std::find(liberties.begin(), liberties.end(), e) == liberties.end()) {
                liberties.push_back(e);
            }
        }
    }
    return liberties;
}

// The first difference between the group that `stones` (a flood fill's result) make and what
// `board` keeps of it: its root, stone list, size, liberties, side state and liberty points; or
// an empty string. `listed_by` holds per point the root whose stone list reached it last. Cost:
// O(stones * liberties).
std::string check_group(const Group_board& board, const std::vector<int32_t>& stones,
                        std::vector<int32_t>& listed_by) {
    const int32_t root = board.group[stones[0]];
    const int32_t listed = walk_stone_list(board, root, listed_by);
    if (listed < 0) {
        return "stone list of group " + std::to_string(root) + " is broken";
    }
    for (int32_t s : stones) {
        if (board.group[s] != root || listed_by[static_cast<size_t>(s)] != root) {
            return "stone " + std::to_string(s) + " is not in the group of " +
                   std::to_string(stones[0]);
        }
    }
    if (listed != static_cast<int32_t>(stones.size()) || board.group_size[root] != listed) {
        return "size of group " + std::to_string(root) + " is wrong";
    }
    const std::vector<int32_t> liberties = distinct_liberties(board, stones);
    const int32_t count = static_cast<int32_t>(liberties.size());
    if (board.liberties[root] != count) {
        return "group " + std::to_string(root) + " has " + std::to_string(count) +
               " liberties, not " + std::to_string(board.liberties[root]) + " (side " +
               std::to_string(board.geometry->n) + ")";
    }
    if (board.side_state[root] != side_state_base[board.cells[stones[0]]] + std::min(count, 3)) {
        return "side state of group " + std::to_string(root) + " is wrong";
    }
    const int32_t* known = board.known_liberties + 2 * root;
    for (int32_t k = 0; k < count && count <= 2; ++k) {
        const int32_t liberty = liberties[static_cast<size_t>(k)];
        if (known[0] != liberty && (count < 2 || known[1] != liberty)) {
            return "known liberties of group " + std::to_string(root) + " are wrong";
        }
    }
    return "";
}

}  // namespace

std::string check_group_board(const Group_board& board) {
    std::string fault = check_off_board_slots(board);
    if (fault.empty()) {
        fault = check_points(board);
    }
    const size_t area = static_cast<size_t>(board.geometry->area);
    // Per point, the group the check's own flood fill found it in, named by its lowest stone; -1
    // while not reached.
    std::vector<int32_t> found_group(area, -1);
    std::vector<int32_t> listed_by(area, -1);
    for (size_t i = 0; i < area && fault.empty(); ++i) {
        if (board.cells[i] != empty_point && found_group[i] < 0) {
            fault = check_group(board, flood_group(board, static_cast<int32_t>(i), found_group),
                                listed_by);
        }
    }
    return fault;
}

}  // namespace mcts_ai
