#include "rules/board.h"

#include <algorithm>

#include "rules/memory.h"

namespace mcts_ai {

void release_rules_scratch(Rules_scratch& scratch) {
    release_marks(scratch.marks);
    release_scratch(scratch.queue_x);
    release_scratch(scratch.queue_y);
}

void get_group_info(Rules_scratch& scratch, const int32_t* board, int32_t n, int32_t x, int32_t y,
                    int32_t& stones, int32_t& liberties) {
    stones = 0;
    liberties = 0;
    if (!is_on_board(n, x, y)) {
        return;
    }
    const int32_t value = board[y * n + x];
    if (value == empty_point) {
        return;
    }
    const int64_t area = int64_t{n} * n;
    // One stamp serves as both masks: a stone is never a liberty.
    int32_t stamp = 0;
    int32_t* mark = marks_for_new_walk(scratch.marks, area, stamp);
    int32_t* queue_x = reserve_scratch(scratch.queue_x, area);
    int32_t* queue_y = reserve_scratch(scratch.queue_y, area);

    int32_t read = 0;
    int32_t write = 0;
    queue_x[write] = x;
    queue_y[write] = y;
    ++write;
    mark[y * n + x] = stamp;
    stones = 1;
    while (read < write) {
        const int32_t cx = queue_x[read];
        const int32_t cy = queue_y[read];
        ++read;
        for (int d = 0; d < 4; ++d) {
            const int32_t nx = cx + neighbour_dx[d];
            const int32_t ny = cy + neighbour_dy[d];
            if (is_on_board(n, nx, ny) && board[ny * n + nx] == value &&
                mark[ny * n + nx] != stamp) {
                mark[ny * n + nx] = stamp;
                ++stones;
                queue_x[write] = nx;
                queue_y[write] = ny;
                ++write;
            }
        }
    }
    for (int32_t k = 0; k < stones; ++k) {
        for (int d = 0; d < 4; ++d) {
            const int32_t nx = queue_x[k] + neighbour_dx[d];
            const int32_t ny = queue_y[k] + neighbour_dy[d];
            if (is_on_board(n, nx, ny) && board[ny * n + nx] == empty_point &&
                mark[ny * n + nx] != stamp) {
                mark[ny * n + nx] = stamp;
                ++liberties;
            }
        }
    }
}

void remove_group(Rules_scratch& scratch, int32_t* board, int32_t n, int32_t x, int32_t y,
                  int32_t colour) {
    if (!is_on_board(n, x, y) || board[y * n + x] != colour) {
        return;
    }
    const int64_t area = int64_t{n} * n;
    int32_t stamp = 0;
    int32_t* mask = marks_for_new_walk(scratch.marks, area, stamp);
    int32_t* queue_x = reserve_scratch(scratch.queue_x, area);
    int32_t* queue_y = reserve_scratch(scratch.queue_y, area);

    int32_t read = 0;
    int32_t write = 0;
    queue_x[write] = x;
    queue_y[write] = y;
    ++write;
    mask[y * n + x] = stamp;
    while (read < write) {
        const int32_t cx = queue_x[read];
        const int32_t cy = queue_y[read];
        ++read;
        board[cy * n + cx] = empty_point;
        for (int d = 0; d < 4; ++d) {
            const int32_t nx = cx + neighbour_dx[d];
            const int32_t ny = cy + neighbour_dy[d];
            if (is_on_board(n, nx, ny) && board[ny * n + nx] == colour &&
                mask[ny * n + nx] != stamp) {
                mask[ny * n + nx] = stamp;
                queue_x[write] = nx;
                queue_y[write] = ny;
                ++write;
            }
        }
    }
}

}  // namespace mcts_ai
