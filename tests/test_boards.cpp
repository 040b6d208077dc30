/*
 * Turns board text into row-major cells and back, so the character in column x of row y is cell y
 * * n + x both ways.
 */
#include "test_boards.h"

#include <gtest/gtest.h>

namespace mcts_ai::testing {

Test_board parse_board(std::string_view text) {
    std::vector<std::vector<int32_t>> rows;
    std::vector<int32_t> row;
    auto finish_row = [&] {
        // An empty row is never stored, so blank lines and a trailing newline do not add to the
        // side.
        if (!row.empty()) {
            rows.push_back(row);
            row.clear();
        }
    };
    for (char c : text) {
        if (c == '\n') {
            finish_row();
        } else if (c == '.') {
            row.push_back(0);
        } else if (c == 'X') {
            row.push_back(1);
        } else if (c == 'O') {
            row.push_back(2);
        } else if (c >= '0' && c <= '9') {
            row.push_back(c - '0');
        } else if (c != ' ' && c != '\t') {
            ADD_FAILURE() << "unexpected character '" << c << "' in test board";
        }
    }
    // Stores a last row that has no newline after it.
    finish_row();
    Test_board board;
    board.n = static_cast<int32_t>(rows.size());
    for (const auto& r : rows) {
        // The failure is non-fatal: parsing goes on, and rows of 3 and 2 cells return n = 2 with 5
        // cells.
        if (static_cast<int32_t>(r.size()) != board.n) {
            ADD_FAILURE() << "test board is not square";
        }
        board.cells.insert(board.cells.end(), r.begin(), r.end());
    }
    return board;
}

Test_board empty_board(int32_t n) {
    Test_board board;
    board.n = n;
    board.cells.assign(static_cast<size_t>(n * n), 0);
    return board;
}

std::string format_board(const int32_t* cells, int32_t n) {
    std::string text;
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            const int32_t v = cells[y * n + x];
            // Only the last digit survives: 12 prints as '2', which parse_board reads as colour 2.
            text += v == 0 ? '.' : v == 1 ? 'X' : v == 2 ? 'O' : static_cast<char>('0' + v % 10);
        }
        text += '\n';
    }
    return text;
}

}  // namespace mcts_ai::testing
