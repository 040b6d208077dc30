// What the policy network sees of a position: one byte a point, read from the group board from the
// mover's side, and the planes the network's first layer takes, made from those bytes and three
// points (the last move, the second-last, the ko point). The learner dumps the same bytes for
// training (tools/learn/train_policy.py builds the same planes from them), so that training and
// play see one encoding.
//
// A point's byte: bits 0-2 the cell (0 empty, 1 to 3 an own stone whose group has 1, 2, 3+
// liberties, 4 to 6 an opponent stone alike); on an empty point, bit 3 the move is legal for the
// mover (the ko point aside), bit 4 it captures, bit 5 it is a self-atari, bit 6 it is the
// liberty of an own group in atari, bit 7 it ataris an opponent group (one with two liberties
// beside it).
//
// The planes, in order: own stone, opponent stone, empty; own stone with 1, 2, 3+ liberties;
// opponent stone alike; legal, capture, self-atari, own atari liberty, atari; the last move, the
// second-last move, the ko point; ones. The plane of ones shows the edge, since the network pads
// with zeros.
#pragma once

#include <cstdint>

#include "rules/group_board.h"

namespace mcts_ai {

// The planes read from a point's byte alone, then those of the three points and the ones.
constexpr int32_t policy_point_planes = 14;
constexpr int32_t policy_planes = policy_point_planes + 4;

// The bits of a point's byte.
constexpr uint8_t policy_cell_mask = 7;
constexpr uint8_t policy_legal = 8;
constexpr uint8_t policy_capture = 16;
constexpr uint8_t policy_self_atari = 32;
constexpr uint8_t policy_atari_liberty = 64;
constexpr uint8_t policy_atari = 128;

// A position as the network reads it: side n, n*n point bytes, and the three points (-1 for
// none, and for a pass).
struct Policy_input {
    int32_t n = 0;
    const uint8_t* points = nullptr;
    int32_t last_move = -1;
    int32_t second_last_move = -1;
    int32_t ko_point = -1;
};

// Writes the byte of every point of `board` for `colour` to move, with the ko point `ko_point`
// (-1 for none) not legal, into `points` (room for the board's area). Reads only. Cost: O(n*n),
// a few neighbour reads a point.
void encode_policy_points(const Group_board& board, int32_t colour, int32_t ko_point,
                          uint8_t* points);

// Whether the point byte `code` sets point plane `plane` (0 to policy_point_planes - 1).
// Cost: O(1).
bool policy_point_plane(uint8_t code, int32_t plane);

}  // namespace mcts_ai
