#include "terminal/board_text.h"

#include <algorithm>
#include <cstddef>
#include <sstream>

#include "host/vertex.h"
#include "rules/board_constants.h"

namespace mcts_ai {

namespace {

// Answers the letter of one point: a stone in upper case, or in lower case when it is dead.
char point_letter(int32_t cell, bool star, bool dead) {
    if (cell == black_stone) {
        return dead ? 'x' : 'X';
    }
    if (cell == white_stone) {
        return dead ? 'o' : 'O';
    }
    return star ? '+' : '.';
}

// The line of column letters, each above its points' stones: the row number's two places and
// its space, then a slot and a letter per column.
std::string column_labels(int32_t n) {
    std::string line = "   ";
    for (int32_t x = 0; x < n; ++x) {
        line += ' ';
        line += vertex_columns[static_cast<std::size_t>(x)];
    }
    return line + "\n";
}

// Answers the slot before column x (x == n: the one after the last column) of a row whose
// marked column is `marked` (-1 for none): '(' before the marked stone, ')' after it.
char slot(int32_t x, int32_t marked) {
    if (x == marked) {
        return '(';
    }
    return x - 1 == marked && marked >= 0 ? ')' : ' ';
}

// The row number at the left, right-aligned in two places.
std::string row_number(int32_t row) {
    const std::string digits = std::to_string(row);
    return digits.size() == 1 ? " " + digits : digits;
}

// Walks the empty region holding `start`, marking its points in seen; answers its size and
// which colours border it (bit 0 black, bit 1 white).
std::pair<int32_t, int32_t> walk_region(const std::vector<int32_t>& board, int32_t n, int32_t start,
                                        std::vector<bool>& seen) {
    std::vector<int32_t> stack = {start};
    seen[static_cast<std::size_t>(start)] = true;
    int32_t size = 0;
    int32_t borders = 0;
    while (!stack.empty()) {
        const int32_t p = stack.back();
        stack.pop_back();
        ++size;
        const int32_t x = p % n;
        const int32_t y = p / n;
        for_each_neighbour(n, x, y, [&](int32_t nx, int32_t ny) {
            const auto q = static_cast<std::size_t>(ny * n + nx);
            if (board[q] != empty_point) {
                borders |= board[q] == black_stone ? 1 : 2;
            } else if (!seen[q]) {
                seen[q] = true;
                stack.push_back(static_cast<int32_t>(q));
            }
        });
    }
    return {size, borders};
}

}  // namespace

std::vector<int32_t> star_points(int32_t n) {
    // The handicap table's points are the star points: its five-stone set on 9x9 and 13x13
    // (the third line's corners below 12x12, the fourth's above) and its nine-stone set on 19x19.
    if (n == 9 || n == 13) {
        return fixed_handicap_points(n, 5);
    }
    if (n == 19) {
        return fixed_handicap_points(n, 9);
    }
    return {};
}

std::string draw_board(const Game_record& game, const std::vector<int32_t>& dead) {
    const int32_t n = game.size;
    const std::vector<int32_t>& board = current_position(game);
    const std::vector<int32_t> stars = star_points(n);
    const int32_t last =
        game.moves.empty() ? pass_point : game.moves.back().point;  // a pass marks nothing
    std::ostringstream text;
    text << column_labels(n);
    for (int32_t y = 0; y < n; ++y) {
        const int32_t row = n - y;
        const int32_t marked = last >= 0 && last / n == y ? last % n : -1;
        std::string line = row_number(row) + " ";
        for (int32_t x = 0; x < n; ++x) {
            const int32_t p = y * n + x;
            const bool star = std::find(stars.begin(), stars.end(), p) != stars.end();
            const bool is_dead = std::find(dead.begin(), dead.end(), p) != dead.end();
            line += slot(x, marked);
            line += point_letter(board[static_cast<std::size_t>(p)], star, is_dead);
        }
        line += slot(n, marked);
        text << line << ' ' << row << '\n';
    }
    text << column_labels(n);
    return text.str();
}

Area_count count_area(const std::vector<int32_t>& board, int32_t n) {
    Area_count count;
    std::vector<bool> seen(board.size(), false);
    for (std::size_t p = 0; p < board.size(); ++p) {
        if (board[p] != empty_point) {
            ++count.stones[static_cast<std::size_t>(board[p] - 1)];
            continue;
        }
        if (seen[p]) {
            continue;
        }
        const auto [size, borders] = walk_region(board, n, static_cast<int32_t>(p), seen);
        if (borders == 1 || borders == 2) {
            count.territory[static_cast<std::size_t>(borders - 1)] += size;
        }
    }
    return count;
}

}  // namespace mcts_ai
