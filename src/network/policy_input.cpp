#include "network/policy_input.h"

#include "rules/board_constants.h"
#include "rules/group_tactics.h"

namespace mcts_ai {

namespace {

// The cell bits of the stone at p for the mover `colour`: 1 to 3 own, 4 to 6 the opponent's.
uint8_t stone_code(const Group_board& board, int32_t p, int32_t colour) {
    const int32_t liberties = board.liberties[board.group[p]];
    const int32_t capped = liberties < 3 ? liberties : 3;
    return static_cast<uint8_t>((board.cells[p] == colour ? 0 : 3) + capped);
}

// The flag bits of the empty point p for `colour` to move.
uint8_t empty_code(const Group_board& board, int32_t p, int32_t colour, int32_t ko_point) {
    const uint32_t shift = 4U * static_cast<uint32_t>(colour - 1);
    uint8_t code = 0;
    if (p != ko_point && ((move_classes(side_key(board, p)) >> shift) & legal_unless_ko) != 0) {
        code |= policy_legal;
    }
    const int32_t* neighbours = board.geometry->neighbours + 4 * p;
    for (int d = 0; d < 4; ++d) {
        const int32_t q = neighbours[d];
        if (q < 0 || board.cells[q] == empty_point) {
            continue;
        }
        const int32_t liberties = board.liberties[board.group[q]];
        if (board.cells[q] != colour) {
            code |= liberties == 1 ? policy_capture : liberties == 2 ? policy_atari : 0;
        } else if (liberties == 1) {
            code |= policy_atari_liberty;
        }
    }
    if (self_atari_size(board, p, colour) > 0) {
        code |= policy_self_atari;
    }
    return code;
}

}  // namespace

void encode_policy_points(const Group_board& board, int32_t colour, int32_t ko_point,
                          uint8_t* points) {
    for (int32_t p = 0; p < board.geometry->area; ++p) {
        points[p] = board.cells[p] == empty_point ? empty_code(board, p, colour, ko_point)
                                                  : stone_code(board, p, colour);
    }
}

bool policy_point_plane(uint8_t code, int32_t plane) {
    const int32_t cell = code & policy_cell_mask;
    switch (plane) {
        case 0:
            return cell >= 1 && cell <= 3;
        case 1:
            return cell >= 4;
        case 2:
            return cell == 0;
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
            // Own stones with 1, 2, 3+ liberties, then the opponent's: the cells 1 to 6.
            return cell == plane - 2;
        default:
            // Planes 9 to 13 are the flag bits 3 to 7 of an empty point.
            return cell == 0 && ((code >> (plane - 6)) & 1) != 0;
    }
}

}  // namespace mcts_ai
