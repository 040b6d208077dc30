// ASCII boards for tests: one row per line, row 0 first; '.' empty, 'X' colour 1, 'O' colour 2,
// a digit any other cell value. Spaces are ignored, blank lines skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mcts_ai::testing {

struct Test_board {
    int32_t n = 0;
    std::vector<int32_t> cells;

    int32_t* data() { return cells.data(); }
    const int32_t* data() const { return cells.data(); }
    int32_t& at(int32_t x, int32_t y) { return cells[static_cast<size_t>(y * n + x)]; }
    int32_t at(int32_t x, int32_t y) const { return cells[static_cast<size_t>(y * n + x)]; }
};

// Parses a square ASCII board; a malformed board fails the calling test.
Test_board parse_board(std::string_view text);

// An empty board of side n.
Test_board empty_board(int32_t n);

// The board as text in the parse_board format, one line per row.
std::string format_board(const int32_t* cells, int32_t n);

// The linear index of 0-based column x and row y.
constexpr int32_t point_index(int32_t n, int32_t x, int32_t y) {
    return y * n + x;
}

}  // namespace mcts_ai::testing
