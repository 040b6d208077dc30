#include "search/exact/candidates.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "playout/random.h"
#include "rules/board.h"
#include "rules/group_board.h"
#include "rules/memory.h"

namespace mcts_ai {

void set_storage_failure(Candidate_scratch& scratch, Storage_failure on_failure) {
    set_storage_failure(scratch.geometry, on_failure);
    set_storage_failure(scratch.walk, on_failure);
    set_storage_failure(scratch.board, on_failure);
    set_storage_failure(scratch.urgent, on_failure);
    set_storage_failure(scratch.classes, on_failure);
}

void release_candidate_scratch(Candidate_scratch& scratch) {
    release_geometry_cache(scratch.geometry);
    release_group_walk_scratch(scratch.walk);
    release_scratch(scratch.board);
    release_scratch(scratch.urgent);
    release_scratch(scratch.classes);
}

namespace {

// Cells where the position differs from the ko reference.
int32_t count_differences(const int32_t* board, const int32_t* prev_board, int32_t area) {
    int32_t differences = 0;
    for (int32_t i = 0; i < area; ++i) {
        differences += board[i] != prev_board[i] ? 1 : 0;
    }
    return differences;
}

// True when `player` at the empty point i captures exactly one stone and so recreates the ko
// reference: the two cells the capture changes are then the only differences and match it.
bool retakes_ko(const Group_board& groups, const int32_t* prev_board, int32_t player, int32_t i,
                int32_t differences) {
    const int32_t* board = groups.cells;
    const int32_t* neighbours = groups.geometry->neighbours + 4 * i;
    int32_t captured_stones = 0;
    int32_t captured_point = -1;
    int32_t captured_roots[4];
    int32_t captured_count = 0;
    for (int d = 0; d < 4; ++d) {
        const int32_t e = neighbours[d];
        if (groups.cells[e] != opponent_of(player)) {
            continue;
        }
        // A group beside i on two sides is captured once.
        const int32_t r = groups.group[e];
        if (groups.liberties[r] == 1 && std::find(captured_roots, captured_roots + captured_count,
                                                  r) == captured_roots + captured_count) {
            captured_roots[captured_count++] = r;
            captured_stones += groups.group_size[r];
            captured_point = r;
        }
    }
    if (captured_stones != 1) {
        return false;
    }
    const int32_t q = captured_point;
    const int32_t remaining =
        differences - (board[i] != prev_board[i] ? 1 : 0) - (board[q] != prev_board[q] ? 1 : 0) +
        (prev_board[i] != player ? 1 : 0) + (prev_board[q] != empty_point ? 1 : 0);
    return remaining == 0;
}

}  // namespace

int32_t list_untried_moves(Candidate_scratch& scratch, const Group_board& groups,
                           const uint8_t* classes, const int32_t* prev_board, int32_t player,
                           int32_t* moves, int32_t& quiet_count) {
    const Board_geometry& geometry = *groups.geometry;
    const int32_t area = geometry.area;
    const int32_t* board = groups.cells;
    int32_t* urgent_moves = reserve_scratch(scratch.urgent, area);
    const int shift = 4 * (player - 1);
    if (classes == nullptr) {
        uint8_t* computed =
            reinterpret_cast<uint8_t*>(reserve_scratch(scratch.classes, area / 4 + 1));
        for (int32_t i = 0; i < area; ++i) {
            computed[i] = board[i] == empty_point ? move_classes(side_key(groups, i)) : 0;
        }
        classes = computed;
    }

    // Counted only when a one-stone capture needs the ko test.
    int32_t differences = -1;
    quiet_count = 0;
    int32_t urgent_count = 0;
    // Eight points at a time, one byte each: bit 8j of a mask stands for point base + j. The
    // points of each list come out in ascending order, as a point-by-point loop lists them.
    constexpr uint64_t low_bits = 0x0101010101010101ULL;
    const auto list_block = [&](int32_t base, uint64_t entries) {
        uint64_t legal = entries & low_bits;
        for (uint64_t captures = (entries >> 2) & legal; captures != 0; captures &= captures - 1) {
            const int32_t j = std::countr_zero(captures) / 8;
            if (differences < 0) {
                differences = count_differences(board, prev_board, area);
            }
            if (retakes_ko(groups, prev_board, player, base + j, differences)) {
                legal &= ~(uint64_t{1} << (8 * j));
            }
        }
        const uint64_t urgent = (entries >> 1) & legal;
        for (uint64_t quiet = legal & ~urgent; quiet != 0; quiet &= quiet - 1) {
            moves[quiet_count++] = base + std::countr_zero(quiet) / 8;
        }
        for (uint64_t u = urgent; u != 0; u &= u - 1) {
            urgent_moves[urgent_count++] = base + std::countr_zero(u) / 8;
        }
    };
    // The classes of points base .. base + count - 1 (count <= 8), byte j for point base + j: on
    // a little-endian machine a full block is one load.
    const auto block_at = [classes](int32_t base, int32_t count) {
        uint64_t block = 0;
        if (std::endian::native == std::endian::little && count == 8) {
            std::memcpy(&block, classes + base, sizeof block);
            return block;
        }
        for (int32_t j = 0; j < count; ++j) {
            block |= uint64_t{classes[base + j]} << (8 * j);
        }
        return block;
    };
    int32_t base = 0;
    for (; base + 8 <= area; base += 8) {
        list_block(base, block_at(base, 8) >> shift);
    }
    list_block(base, block_at(base, area - base) >> shift);

    std::copy(urgent_moves, urgent_moves + urgent_count, moves + quiet_count);
    return quiet_count + urgent_count;
}

void shuffle_quiet_moves(Random_stream& stream, int32_t* moves, int32_t quiet_count) {
    // Fisher-Yates from the last position down, positions 1-based: exactly Q - 1 draws.
    for (int32_t k = quiet_count; k >= 2; --k) {
        const int32_t j = random_index(stream, k);
        std::swap(moves[k - 1], moves[j - 1]);
    }
}

int32_t collect_untried_moves(Candidate_scratch& scratch, Random_stream& stream,
                              const int32_t* board, const int32_t* prev_board, int32_t n,
                              int32_t player, int32_t* moves) {
    Group_board groups;
    attach_group_board(groups, board_geometry(scratch.geometry, n), scratch.walk, scratch.board);
    load_group_board(groups, board);
    int32_t quiet_count = 0;
    const int32_t count =
        list_untried_moves(scratch, groups, nullptr, prev_board, player, moves, quiet_count);
    shuffle_quiet_moves(stream, moves, quiet_count);
    return count;
}

}  // namespace mcts_ai
