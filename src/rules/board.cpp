#include "rules/board.h"

#include <algorithm>
#include <vector>

#include "rules/memory.h"

namespace mcts_ai {

void set_storage_failure(Rules_scratch& scratch, Storage_failure on_failure) {
    set_storage_failure(scratch.marks, on_failure);
    set_storage_failure(scratch.queue_x, on_failure);
    set_storage_failure(scratch.queue_y, on_failure);
}

void release_rules_scratch(Rules_scratch& scratch) {
    release_marks(scratch.marks);
    release_scratch(scratch.queue_x);
    release_scratch(scratch.queue_y);
}

namespace {

// Queues the stones of the group on the stone at (x, y) in queue_x and queue_y, the start first
// and the others in the order the walk reaches them, marking each with `stamp`; answers their
// count. Cost: four neighbour tests per stone of the group.
int32_t flood_group(const int32_t* board, int32_t n, int32_t x, int32_t y, int32_t* mark,
                    int32_t stamp, int32_t* queue_x, int32_t* queue_y) {
    const int32_t value = board[y * n + x];
    int32_t read = 0;
    int32_t write = 0;
    queue_x[write] = x;
    queue_y[write] = y;
    ++write;
    mark[y * n + x] = stamp;
    while (read < write) {
        const int32_t cx = queue_x[read];
        const int32_t cy = queue_y[read];
        ++read;
        for_each_neighbour(n, cx, cy, [&](int32_t nx, int32_t ny) {
            if (board[ny * n + nx] == value && mark[ny * n + nx] != stamp) {
                mark[ny * n + nx] = stamp;
                queue_x[write] = nx;
                queue_y[write] = ny;
                ++write;
            }
        });
    }
    return write;
}

}  // namespace

void get_group_info(Rules_scratch& scratch, const int32_t* board, int32_t n, int32_t x, int32_t y,
                    int32_t& stones, int32_t& liberties) {
    stones = 0;
    liberties = 0;
    if (!is_on_board(n, x, y) || board[y * n + x] == empty_point) {
        return;
    }
    const int64_t area = int64_t{n} * n;
    // One stamp serves as both masks: a stone is never a liberty.
    int32_t stamp = 0;
    int32_t* mark = marks_for_new_walk(scratch.marks, area, stamp);
    int32_t* queue_x = reserve_scratch(scratch.queue_x, area);
    int32_t* queue_y = reserve_scratch(scratch.queue_y, area);
    stones = flood_group(board, n, x, y, mark, stamp, queue_x, queue_y);
    for (int32_t k = 0; k < stones; ++k) {
        for_each_neighbour(n, queue_x[k], queue_y[k], [&](int32_t nx, int32_t ny) {
            if (board[ny * n + nx] == empty_point && mark[ny * n + nx] != stamp) {
                mark[ny * n + nx] = stamp;
                ++liberties;
            }
        });
    }
}

void group_stones(Rules_scratch& scratch, const int32_t* board, int32_t n, int32_t x, int32_t y,
                  std::vector<int32_t>& stones) {
    stones.clear();
    if (!is_on_board(n, x, y) || board[y * n + x] == empty_point) {
        return;
    }
    const int64_t area = int64_t{n} * n;
    int32_t stamp = 0;
    int32_t* mark = marks_for_new_walk(scratch.marks, area, stamp);
    int32_t* queue_x = reserve_scratch(scratch.queue_x, area);
    int32_t* queue_y = reserve_scratch(scratch.queue_y, area);
    const int32_t count = flood_group(board, n, x, y, mark, stamp, queue_x, queue_y);
    for (int32_t k = 0; k < count; ++k) {
        stones.push_back(queue_y[k] * n + queue_x[k]);
    }
    std::sort(stones.begin(), stones.end());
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
        for_each_neighbour(n, cx, cy, [&](int32_t nx, int32_t ny) {
            if (board[ny * n + nx] == colour && mask[ny * n + nx] != stamp) {
                mask[ny * n + nx] = stamp;
                queue_x[write] = nx;
                queue_y[write] = ny;
                ++write;
            }
        });
    }
}

namespace {

// The points of the empty region of `start` (queued in `queue`, marked with `stamp`) and the
// colours bordering it, as bit colour - 1 of `borders`. Answers the region's size.
int32_t flood_region(const int32_t* board, int32_t n, int32_t start, int32_t* mark, int32_t stamp,
                     int32_t* queue, int32_t& borders) {
    int32_t read = 0;
    int32_t write = 0;
    queue[write++] = start;
    mark[start] = stamp;
    borders = 0;
    while (read < write) {
        const int32_t point = queue[read++];
        const int32_t x = point % n;
        const int32_t y = point / n;
        for_each_neighbour(n, x, y, [&](int32_t nx, int32_t ny) {
            const int32_t e = ny * n + nx;
            if (board[e] != empty_point) {
                borders |= board[e];
            } else if (mark[e] != stamp) {
                mark[e] = stamp;
                queue[write++] = e;
            }
        });
    }
    return write;
}

}  // namespace

int32_t area_difference(Rules_scratch& scratch, const int32_t* board, int32_t n) {
    const int64_t area = int64_t{n} * n;
    int32_t stamp = 0;
    int32_t* mark = marks_for_new_walk(scratch.marks, area, stamp);
    int32_t* queue = reserve_scratch(scratch.queue_x, area);
    int32_t difference = 0;
    for (int32_t p = 0; p < area; ++p) {
        if (board[p] != empty_point) {
            difference += board[p] == 1 ? 1 : -1;
            continue;
        }
        if (mark[p] == stamp) {
            continue;
        }
        int32_t borders = 0;
        const int32_t size = flood_region(board, n, p, mark, stamp, queue, borders);
        difference += borders == 1 ? size : borders == 2 ? -size : 0;
    }
    return difference;
}

}  // namespace mcts_ai
