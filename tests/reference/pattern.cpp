/*
 * Reads the 3x3 surroundings of a point as codes relative to a player and compares them with
 * nine-character patterns under eight rotations and mirrorings. match_any_symmetry transforms the
 * window, not the pattern, writes each image as text and compares that. Windows are stored row by
 * row but the text runs column by column, so patterns must be written in column order.
 */
#include "reference/reference.h"

namespace mcts_ai::reference {

namespace {

// The window element holding column offset dx and row offset dy.
constexpr int window_index(int dx, int dy) {
    // Offsets (-1, -1), (0, 0) and (1, 1) give 0, 4 and 8.
    return 3 * (dy + 1) + (dx + 1);
}

// The image under symmetry 2 (a quarter turn): output (dx, dy) is input (-dy, dx).
void quarter_turn(const Window& input, Window& output) {
    // For example, output (1, 0) is read from input (0, 1). The two windows must be distinct, or
    // cells would be overwritten before they are read.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            output[window_index(dx, dy)] = input[window_index(-dy, dx)];
        }
    }
}

}  // namespace

void get_pattern_3x3(const int32_t* board, int32_t n, int32_t x, int32_t y, int32_t player,
                     Window& window) {
    const int32_t opponent = player == 1 ? 2 : 1;
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            // x, y are 1-based here; the board is read at 0-based (px - 1, py - 1).
            const int64_t px = int64_t{x} + dx;
            const int64_t py = int64_t{y} + dy;
            // This code stays when the range test fails, so the board is not read outside its n by
            // n cells.
            int32_t code = code_off_board;
            if (px >= 1 && px <= n && py >= 1 && py <= n) {
                const int32_t v = board[(py - 1) * n + (px - 1)];
                if (v == empty_point) {
                    code = code_empty;
                } else if (v == player) {
                    code = code_own;
                } else if (v == opponent) {
                    code = code_opponent;
                } else {
                    code = code_other;
                }
            }
            window[window_index(dx, dy)] = code;
        }
    }
}

void transform_board(const Window& input, Window& output, int32_t symmetry) {
    // Symmetries 5..8 mirror the rows first; then (s - 1) mod 4 quarter turns follow.
    Window turned{};
    if (symmetry >= 5) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                turned[window_index(dx, dy)] = input[window_index(dx, -dy)];
            }
        }
    } else {
        turned = input;
    }
    // Symmetry 1 makes no turn, 5 only mirrors, and 8 mirrors and then makes (8 - 1) % 4 = 3
    // turns.
    const int turns = (symmetry - 1) % 4;
    for (int t = 0; t < turns; ++t) {
        Window next{};
        quarter_turn(turned, next);
        turned = next;
    }
    // The input has been fully read by now, so a caller may pass the same window as input and
    // output.
    output = turned;
}

void board_to_string(Window_text& text, const Window& window) {
    int p = 0;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            const int32_t code = window[window_index(dx, dy)];
            // A code outside 1..4 becomes '?', which only a '?' in the pattern accepts:
            // match_strings treats '?' as a wildcard on the pattern's side alone.
            text[p++] = (code >= 1 && code <= 4) ? static_cast<char>('0' + code) : '?';
        }
    }
}

bool match_strings(const Window_text& text, const char* pattern) {
    for (int p = 0; p < 9; ++p) {
        if (pattern[p] != '?' && pattern[p] != text[p]) {
            return false;
        }
    }
    return true;
}

bool match_any_symmetry(const Window& window, const char* pattern) {
    for (int32_t symmetry = 1; symmetry <= 8; ++symmetry) {
        Window image{};
        transform_board(window, image, symmetry);
        Window_text text{};
        board_to_string(text, image);
        if (match_strings(text, pattern)) {
            return true;
        }
    }
    return false;
}

}  // namespace mcts_ai::reference
