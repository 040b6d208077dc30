#include "rules/group_tactics.h"

#include <algorithm>

#include "rules/board_constants.h"

namespace mcts_ai {

int32_t ko_candidate(const Group_board& board, int32_t p, int32_t colour) {
    const int32_t opponent = opponent_of(colour);
    const int32_t* neighbours = board.geometry->neighbours + 4 * p;
    int32_t candidate = -1;
    for (int d = 0; d < 4; ++d) {
        const int32_t e = neighbours[d];
        if (board.cells[e] != opponent || board.liberties[board.group[e]] != 1) {
            continue;
        }
        if (board.group_size[board.group[e]] != 1 || candidate >= 0) {
            return -1;
        }
        candidate = e;
    }
    return candidate;
}

int32_t ko_point_after(const Group_board& board, int32_t p, int32_t candidate) {
    const int32_t root = board.group[p];
    return candidate >= 0 && board.group_size[root] == 1 && board.liberties[root] == 1 ? candidate
                                                                                       : -1;
}

int32_t captured_groups(const Group_board& board, int32_t p, int32_t colour, int32_t* roots) {
    const int32_t opponent = opponent_of(colour);
    const int32_t* neighbours = board.geometry->neighbours + 4 * p;
    int32_t count = 0;
    for (int d = 0; d < 4; ++d) {
        // An off-board neighbour reads as cell 3.
        const int32_t e = neighbours[d];
        if (board.cells[e] != opponent || board.liberties[board.group[e]] != 1) {
            continue;
        }
        const int32_t root = board.group[e];
        bool seen = false;
        for (int32_t k = 0; k < count; ++k) {
            seen |= roots[k] == root;
        }
        if (!seen) {
            roots[count++] = root;
        }
    }
    return count;
}

int32_t stones_captured_by(const Group_board& board, int32_t p, int32_t colour) {
    int32_t roots[4];
    const int32_t count = captured_groups(board, p, colour, roots);
    int32_t captured = 0;
    for (int32_t k = 0; k < count; ++k) {
        captured += board.group_size[roots[k]];
    }
    return captured;
}

Stone_outcome stone_outcome(const Group_board& board, int32_t p, int32_t colour, int32_t enough) {
    const int32_t* neighbours = board.geometry->neighbours + 4 * p;
    Stone_outcome outcome;
    int32_t found[2] = {-1, -1};  // the first liberties found, while fewer than enough
    int32_t roots[4];
    int32_t root_count = 0;
    // Adds q to the liberties; false once there are enough.
    const auto add_liberty = [&](int32_t q) {
        if (q == p || q == found[0] || q == found[1]) {
            return true;
        }
        if (outcome.liberties < 2) {
            found[outcome.liberties] = q;
        }
        return ++outcome.liberties < enough;
    };
    for (int d = 0; d < 4; ++d) {
        // An off-board neighbour reads as cell 3, neither empty nor a stone.
        const int32_t e = neighbours[d];
        const int32_t cell = board.cells[e];
        if (cell == empty_point) {
            if (!add_liberty(e)) {
                return outcome;
            }
            continue;
        }
        if (cell != colour && cell != opponent_of(colour)) {
            continue;
        }
        const int32_t root = board.group[e];
        if (cell != colour) {
            if (board.liberties[root] == 1) {
                outcome.liberties = enough;
                return outcome;
            }
            continue;
        }
        if (std::find(roots, roots + root_count, root) != roots + root_count) {
            continue;
        }
        roots[root_count++] = root;
        outcome.stones += board.group_size[root];
        // Only two liberties of a group are known: one with more gives enough on its own.
        if (board.liberties[root] > 2) {
            outcome.liberties = enough;
            return outcome;
        }
        for (int32_t k = 0; k < board.liberties[root]; ++k) {
            if (!add_liberty(board.known_liberties[2 * root + k])) {
                return outcome;
            }
        }
    }
    return outcome;
}

int32_t self_atari_size(const Group_board& board, int32_t p, int32_t colour) {
    const Stone_outcome outcome = stone_outcome(board, p, colour, 2);
    return outcome.liberties == 1 ? outcome.stones : 0;
}

bool is_own_eye(const Group_board& board, int32_t p, int32_t colour) {
    const int32_t* neighbours = board.geometry->neighbours + 4 * p;
    for (int d = 0; d < 4; ++d) {
        const int32_t e = neighbours[d];
        if (e < 0) {
            continue;
        }
        if (board.cells[e] != colour || board.liberties[board.group[e]] == 1) {
            return false;
        }
    }
    return true;
}

int32_t final_owner(const Group_board& board, int32_t p) {
    if (board.cells[p] != empty_point) {
        return board.cells[p];
    }
    const int32_t* neighbours = board.geometry->neighbours + 4 * p;
    int32_t owner = 0;
    for (int d = 0; d < 4; ++d) {
        const int32_t e = neighbours[d];
        if (e < 0) {
            continue;
        }
        const int32_t v = board.cells[e];
        if (v == empty_point || (owner != 0 && v != owner)) {
            return 0;
        }
        owner = v;
    }
    return owner;
}

}  // namespace mcts_ai
