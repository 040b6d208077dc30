// A group board loaded with an ASCII fixture (test_boards.h), for the tests of what reads one.
#pragma once

#include <cstdint>
#include <string_view>

#include "rules/group_board.h"
#include "test_boards.h"

namespace mcts_ai::testing {

// The fixture's cells with the geometry, scratch and storage its group board is kept in.
struct Loaded_group_board {
    Test_board cells;
    Geometry_cache geometry;
    Group_walk_scratch walk;
    Scratch_buffer storage;
    Group_board board;

    explicit Loaded_group_board(const Test_board& board_cells) : cells(board_cells) {
        attach_group_board(board, board_geometry(geometry, cells.n), walk, storage);
        load_group_board(board, cells.data());
    }
    explicit Loaded_group_board(std::string_view text) : Loaded_group_board(parse_board(text)) {}

    // The point of column x, row y.
    int32_t at(int32_t x, int32_t y) const { return y * cells.n + x; }
};

}  // namespace mcts_ai::testing
