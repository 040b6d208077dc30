#include "patterns/move_features.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "patterns/pattern_weights.h"
#include "rules/board_constants.h"
#include "rules/group_tactics.h"
#include "rules/zobrist.h"

namespace mcts_ai {

namespace {

// The matrix of symmetry s: (x, y) goes to (xx x + xy y, yx x + yy y).
constexpr int32_t symmetry_xx[8] = {1, 0, -1, 0, 1, -1, 0, 0};
constexpr int32_t symmetry_xy[8] = {0, -1, 0, 1, 0, 0, 1, -1};
constexpr int32_t symmetry_yx[8] = {0, 1, 0, -1, 0, 0, 1, -1};
constexpr int32_t symmetry_yy[8] = {1, 0, -1, 0, -1, 1, 0, 0};

// The ring cell of offset (dx, dy), both in -1..1 and not both 0.
constexpr int32_t ring_cell(int32_t dx, int32_t dy) {
    const int32_t k = (dy + 1) * 3 + (dx + 1);
    return k > 4 ? k - 1 : k;
}

// Where symmetry s (0 to 7) takes ring cell k: the identity, the quarter turns, the mirrors.
constexpr int32_t image_cell(int32_t s, int32_t k) {
    const int32_t position = k < 4 ? k : k + 1;
    const int32_t x = position % 3 - 1;
    const int32_t y = position / 3 - 1;
    return ring_cell(symmetry_xx[s] * x + symmetry_xy[s] * y,
                     symmetry_yx[s] * x + symmetry_yy[s] * y);
}

// Images of a pattern's cells two at a time: entry [s][c][v] is what the two cells of chunk c
// (ring cells 2c and 2c + 1) with value v become under symmetry s, for cells of `bits` bits.
template <int32_t bits>
struct Symmetry_tables {
    static constexpr int32_t values = 1 << (2 * bits);
    std::array<std::array<std::array<uint32_t, values>, 4>, 8> image{};
};

template <int32_t bits>
constexpr Symmetry_tables<bits> build_symmetry_tables() {
    Symmetry_tables<bits> tables;
    constexpr uint32_t cell_mask = (1U << bits) - 1;
    for (int32_t s = 0; s < 8; ++s) {
        for (int32_t c = 0; c < 4; ++c) {
            for (uint32_t v = 0; v < Symmetry_tables<bits>::values; ++v) {
                uint32_t image = 0;
                for (int32_t half = 0; half < 2; ++half) {
                    const uint32_t value = (v >> (bits * half)) & cell_mask;
                    image |= value << (bits * image_cell(s, 2 * c + half));
                }
                tables.image[s][c][v] = image;
            }
        }
    }
    return tables;
}

constexpr Symmetry_tables<3> liberty_symmetries = build_symmetry_tables<3>();
constexpr Symmetry_tables<2> plain_symmetries = build_symmetry_tables<2>();

template <int32_t bits>
uint32_t transform(const Symmetry_tables<bits>& tables, uint32_t code, int32_t s) {
    constexpr uint32_t chunk_mask = Symmetry_tables<bits>::values - 1;
    uint32_t image = 0;
    for (int32_t c = 0; c < 4; ++c) {
        image |= tables.image[s][c][(code >> (2 * bits * c)) & chunk_mask];
    }
    return image;
}

// The cells of the largest shape in shape order, where each goes under each symmetry, and the
// hash keys of their states and of the sizes.
struct Shape_geometry {
    int32_t dx[max_shape_cells] = {};
    int32_t dy[max_shape_cells] = {};
    int32_t image[8][max_shape_cells] = {};
    uint64_t keys[max_shape_cells][4] = {};  // by state; 0 for an empty cell
    // By mover (colour - 1), cell and the board's cell value 0, 1, 2 or 3 (off the board): the
    // key of the state that value shows the mover.
    uint64_t cell_keys[2][max_shape_cells][4] = {};
    uint64_t size_keys[shape_sizes] = {};
};

// The shape distance of the offset (dx, dy): dx + dy + max(dx, dy) of their sizes.
constexpr int32_t shape_distance(int32_t dx, int32_t dy) {
    const int32_t x = dx < 0 ? -dx : dx;
    const int32_t y = dy < 0 ? -dy : dy;
    return x + y + (x > y ? x : y);
}

// The shape tables, built at compile time.
constexpr Shape_geometry build_shape_geometry() {
    Shape_geometry shape;
    constexpr int32_t largest = smallest_shape + shape_sizes - 1;
    int32_t count = 0;
    for (int32_t d = 1; d <= largest; ++d) {
        for (int32_t dy = -largest; dy <= largest; ++dy) {
            for (int32_t dx = -largest; dx <= largest; ++dx) {
                if (shape_distance(dx, dy) == d) {
                    shape.dx[count] = dx;
                    shape.dy[count] = dy;
                    ++count;
                }
            }
        }
    }
    for (int32_t s = 0; s < 8; ++s) {
        for (int32_t i = 0; i < max_shape_cells; ++i) {
            const int32_t x = symmetry_xx[s] * shape.dx[i] + symmetry_xy[s] * shape.dy[i];
            const int32_t y = symmetry_yx[s] * shape.dx[i] + symmetry_yy[s] * shape.dy[i];
            for (int32_t j = 0; j < max_shape_cells; ++j) {
                if (shape.dx[j] == x && shape.dy[j] == y) {
                    shape.image[s][i] = j;
                }
            }
        }
    }
    for (int32_t i = 0; i < max_shape_cells; ++i) {
        for (uint64_t state = 1; state < 4; ++state) {
            shape.keys[i][state] =
                zobrist_mix(0x5ba9e000ULL + 4 * static_cast<uint64_t>(i) + state);
        }
    }
    for (int32_t k = 0; k < shape_sizes; ++k) {
        shape.size_keys[k] = zobrist_mix(0x512e0000ULL + static_cast<uint64_t>(k));
    }
    for (int32_t i = 0; i < max_shape_cells; ++i) {
        constexpr int32_t seen[2][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}};
        for (int32_t mover = 0; mover < 2; ++mover) {
            for (int32_t value = 0; value < 4; ++value) {
                shape.cell_keys[mover][i][value] = shape.keys[i][seen[mover][value]];
            }
        }
    }
    return shape;
}

constexpr Shape_geometry shape_geometry = build_shape_geometry();

// The state of cell `cell` (0, 1, 2) seen from `colour`: 0 empty, 1 own, 2 opponent.
constexpr int32_t seen_from(int32_t cell, int32_t colour) {
    return cell == empty_point ? 0 : cell == colour ? 1 : 2;
}

// The state of shape cell i of the point (x, y) on `board`, seen from `colour`.
inline int32_t shape_state(const Group_board& board, int32_t x, int32_t y, int32_t i,
                           int32_t colour) {
    const int32_t n = board.geometry->n;
    const int32_t qx = x + shape_geometry.dx[i];
    const int32_t qy = y + shape_geometry.dy[i];
    return is_on_board(n, qx, qy) ? seen_from(board.cells[qy * n + qx], colour) : 3;
}

// The state of cell i of `cells`.
uint64_t shape_cell(const Shape_cells& cells, int32_t i) {
    return (cells.words[i / 32] >> (2 * (i % 32))) & 3;
}

// Sets cell i of `cells`, which holds 0, to `state`.
void set_shape_cell(Shape_cells& cells, int32_t i, uint64_t state) {
    cells.words[i / 32] |= state << (2 * (i % 32));
}

// True when `a` is less than `b` as 144-bit numbers.
bool shape_less(const Shape_cells& a, const Shape_cells& b) {
    for (int32_t w = 2; w >= 0; --w) {
        if (a.words[w] != b.words[w]) {
            return a.words[w] < b.words[w];
        }
    }
    return false;
}

// True for the ring cells beside the centre: offsets (0,-1), (-1,0), (1,0), (0,1).
constexpr bool is_orthogonal(int32_t k) {
    return k == 1 || k == 3 || k == 4 || k == 6;
}

// True when the stones of the group of `root` touch an own group of `colour` in atari. Cost:
// four neighbour reads per stone.
bool touches_own_atari(const Group_board& board, int32_t root, int32_t colour) {
    int32_t stone = root;
    do {
        const int32_t* neighbours = board.geometry->neighbours + 4 * stone;
        for (int d = 0; d < 4; ++d) {
            const int32_t e = neighbours[d];
            if (board.cells[e] == colour && board.liberties[board.group[e]] == 1) {
                return true;
            }
        }
        stone = board.next_stone[stone];
    } while (stone != root);
    return false;
}

// True when the stone at q (>= 0) has a neighbour in the group of `root`.
bool beside_group(const Group_board& board, int32_t q, int32_t root) {
    const int32_t* neighbours = board.geometry->neighbours + 4 * q;
    for (int d = 0; d < 4; ++d) {
        if (neighbours[d] >= 0 && board.group[neighbours[d]] == root) {
            return true;
        }
    }
    return false;
}

// True when a stone at p would touch no empty point and no own stone: after capturing one
// stone it is alone with that one liberty.
bool alone_after_capture(const Group_board& board, int32_t p, int32_t colour) {
    const int32_t* neighbours = board.geometry->neighbours + 4 * p;
    for (int d = 0; d < 4; ++d) {
        const int32_t v = board.cells[neighbours[d]];
        if (v == empty_point || v == colour) {
            return false;
        }
    }
    return true;
}

// The capture level of `colour` playing at p. Cost: four neighbour reads, and a walk of each
// group captured.
uint8_t capture_level(const Group_board& board, int32_t p, int32_t colour,
                      const Move_context& context) {
    int32_t roots[4];
    const int32_t count = captured_groups(board, p, colour, roots);
    if (count == 0) {
        return no_capture;
    }
    int32_t stones = 0;
    bool last = false;
    for (int32_t k = 0; k < count; ++k) {
        if (touches_own_atari(board, roots[k], colour)) {
            return capture_saving;
        }
        stones += board.group_size[roots[k]];
        last |= context.last_move >= 0 && board.group[context.last_move] == roots[k];
    }
    if (last) {
        return capture_last;
    }
    if (stones == 1) {
        return alone_after_capture(board, p, colour) ? capture_ko : capture_one;
    }
    return capture_more;
}

// The escape level of `colour` playing at p: a ladder reading when an own group beside p is in
// atari.
uint8_t escape_level(const Group_board& board, Ladder_scratch& scratch, int32_t p, int32_t colour,
                     const Move_context& context) {
    const int32_t* neighbours = board.geometry->neighbours + 4 * p;
    bool in_atari = false;
    bool fresh = false;
    for (int d = 0; d < 4; ++d) {
        const int32_t e = neighbours[d];
        if (board.cells[e] != colour || board.liberties[board.group[e]] != 1) {
            continue;
        }
        in_atari = true;
        fresh |= context.last_move >= 0 && beside_group(board, context.last_move, board.group[e]);
    }
    if (!in_atari) {
        return no_escape;
    }
    const bool safe = escapes_ladder(board, scratch, p, colour);
    if (fresh) {
        return safe ? escape_new_safe : escape_new_caught;
    }
    return safe ? escape_old_safe : escape_old_caught;
}

// The atari level of `colour` playing at p: a ladder reading when an opponent group beside p
// has two liberties.
uint8_t atari_level(const Group_board& board, Ladder_scratch& scratch, int32_t p, int32_t colour,
                    const Move_context& context) {
    const int32_t* neighbours = board.geometry->neighbours + 4 * p;
    bool atari = false;
    for (int d = 0; d < 4; ++d) {
        const int32_t e = neighbours[d];
        atari |= board.cells[e] == opponent_of(colour) && board.liberties[board.group[e]] == 2;
    }
    if (!atari) {
        return no_atari;
    }
    if (is_ladder_atari(board, scratch, p, colour)) {
        return atari_ladder;
    }
    return context.ko_point >= 0 ? atari_with_ko : atari_other;
}

// The self-atari level of `colour` playing at p.
uint8_t self_atari_level(const Group_board& board, int32_t p, int32_t colour) {
    const int32_t size = self_atari_size(board, p, colour);
    return size == 0 ? no_self_atari : size <= 2 ? self_atari_small : self_atari_large;
}

}  // namespace

uint32_t liberty_pattern_at(const Group_board& board, int32_t p, int32_t colour) {
    const int32_t neighbourhood = board.neighbourhood[p];
    const int32_t* ring = board.geometry->ring + 8 * p;
    uint32_t code = 0;
    for (int32_t k = 0; k < 8; ++k) {
        const int32_t cell = (neighbourhood >> (2 * k)) & 3;
        uint32_t state = cell == empty_point ? 0 : cell == 3 ? 1 : cell == colour ? 2 : 5;
        if (state >= 2 && is_orthogonal(k)) {
            state += static_cast<uint32_t>(std::min(board.liberties[board.group[ring[k]]], 3) - 1);
        }
        code |= state << (3 * k);
    }
    return code;
}

uint32_t plain_pattern_at(const Group_board& board, int32_t p, int32_t colour) {
    const int32_t code = board.neighbourhood[p];
    return static_cast<uint32_t>(colour == 1 ? code : swap_colours(code));
}

uint32_t transform_liberty_pattern(uint32_t code, int32_t s) {
    return transform(liberty_symmetries, code, s);
}

uint32_t transform_plain_pattern(uint32_t code, int32_t s) {
    return transform(plain_symmetries, code, s);
}

uint32_t canonical_liberty_pattern(uint32_t code) {
    uint32_t least = code;
    for (int32_t s = 1; s < 8; ++s) {
        least = std::min(least, transform_liberty_pattern(code, s));
    }
    return least;
}

uint32_t canonical_plain_pattern(uint32_t code) {
    uint32_t least = code;
    for (int32_t s = 1; s < 8; ++s) {
        least = std::min(least, transform_plain_pattern(code, s));
    }
    return least;
}

uint32_t plain_of_liberty_pattern(uint32_t code) {
    constexpr uint32_t plain_cell[8] = {0, 3, 1, 1, 1, 2, 2, 2};
    uint32_t plain = 0;
    for (int32_t k = 0; k < 8; ++k) {
        plain |= plain_cell[(code >> (3 * k)) & 7] << (2 * k);
    }
    return plain;
}

Shape_cells shape_at(const Group_board& board, int32_t p, int32_t colour, int32_t k) {
    const int32_t n = board.geometry->n;
    Shape_cells cells;
    for (int32_t i = 0; i < shape_cell_counts[k]; ++i) {
        set_shape_cell(cells, i,
                       static_cast<uint64_t>(shape_state(board, p % n, p / n, i, colour)));
    }
    return cells;
}

void shape_hashes_at(const Group_board& board, int32_t p, int32_t colour, uint64_t* hashes) {
    const int32_t n = board.geometry->n;
    const int32_t x = p % n;
    const int32_t y = p / n;
    uint64_t hash = 0;
    int32_t k = 0;
    for (int32_t i = 0; i < max_shape_cells; ++i) {
        hash ^= shape_geometry.keys[i][shape_state(board, x, y, i, colour)];
        if (i + 1 == shape_cell_counts[k]) {
            hashes[k] = hash ^ shape_geometry.size_keys[k];
            ++k;
        }
    }
}

uint64_t shape_hash(const Shape_cells& cells, int32_t k) {
    uint64_t hash = shape_geometry.size_keys[k];
    for (int32_t i = 0; i < shape_cell_counts[k]; ++i) {
        hash ^= shape_geometry.keys[i][shape_cell(cells, i)];
    }
    return hash;
}

Shape_cells transform_shape(const Shape_cells& cells, int32_t k, int32_t s) {
    Shape_cells image;
    for (int32_t i = 0; i < shape_cell_counts[k]; ++i) {
        set_shape_cell(image, shape_geometry.image[s][i], shape_cell(cells, i));
    }
    return image;
}

Shape_cells canonical_shape(const Shape_cells& cells, int32_t k) {
    Shape_cells least = cells;
    for (int32_t s = 1; s < 8; ++s) {
        const Shape_cells image = transform_shape(cells, k, s);
        if (shape_less(image, least)) {
            least = image;
        }
    }
    return least;
}

int32_t distance_level(int32_t p, int32_t q, int32_t n) {
    if (q < 0) {
        return 0;
    }
    const int32_t dx = std::abs(p % n - q % n);
    const int32_t dy = std::abs(p / n - q / n);
    const int32_t d = dx + dy + std::max(dx, dy);
    return std::clamp(d - 1, 1, distance_far);
}

int32_t edge_level(int32_t p, int32_t n) {
    const int32_t x = p % n;
    const int32_t y = p / n;
    const int32_t line = 1 + std::min(std::min(x, n - 1 - x), std::min(y, n - 1 - y));
    return std::min(line, edge_far);
}

void set_storage_failure(Move_scratch& scratch, Storage_failure on_failure) {
    set_storage_failure(scratch.ladder, on_failure);
    set_storage_failure(scratch.shape_points, on_failure);
}

void release_move_scratch(Move_scratch& scratch) {
    release_ladder_scratch(scratch.ladder);
    release_scratch(scratch.shape_points);
    scratch.shape_side = 0;
}

void shape_hashes_at(const Group_board& board, Move_scratch& scratch, int32_t p, int32_t colour,
                     uint64_t* hashes) {
    const int32_t n = board.geometry->n;
    if (scratch.shape_side != n || scratch.shape_points.cells == nullptr) {
        int32_t* points = reserve_scratch(scratch.shape_points, int64_t{max_shape_cells} * n * n);
        for (int32_t q = 0; q < n * n; ++q) {
            for (int32_t i = 0; i < max_shape_cells; ++i) {
                const int32_t x = q % n + shape_geometry.dx[i];
                const int32_t y = q / n + shape_geometry.dy[i];
                points[q * max_shape_cells + i] = is_on_board(n, x, y) ? y * n + x : -1;
            }
        }
        scratch.shape_side = n;
    }
    // The off-board point -1 reads 3 in the board's cells.
    const auto& keys = shape_geometry.cell_keys[colour - 1];
    const int32_t* points = scratch.shape_points.cells + int64_t{p} * max_shape_cells;
    uint64_t hash = 0;
    int32_t i = 0;
    for (int32_t k = 0; k < shape_sizes; ++k) {
        for (; i < shape_cell_counts[k]; ++i) {
            hash ^= keys[i][board.cells[points[i]]];
        }
        hashes[k] = hash ^ shape_geometry.size_keys[k];
    }
}

Move_features move_features(const Group_board& board, Move_scratch& scratch, int32_t p,
                            int32_t colour, const Move_context& context) {
    const int32_t n = board.geometry->n;
    Move_features features;
    features.liberty_pattern = liberty_pattern_at(board, p, colour);
    features.plain_pattern = plain_pattern_at(board, p, colour);
    shape_hashes_at(board, scratch, p, colour, features.shape_hashes);
    uint8_t* levels = features.levels;
    levels[capture_group] = capture_level(board, p, colour, context);
    levels[escape_group] = escape_level(board, scratch.ladder, p, colour, context);
    levels[atari_group] = atari_level(board, scratch.ladder, p, colour, context);
    levels[self_atari_group] = self_atari_level(board, p, colour);
    levels[last_distance_group] = static_cast<uint8_t>(distance_level(p, context.last_move, n));
    levels[second_distance_group] =
        static_cast<uint8_t>(distance_level(p, context.second_last_move, n));
    levels[edge_group] = static_cast<uint8_t>(edge_level(p, n));
    return features;
}

}  // namespace mcts_ai
