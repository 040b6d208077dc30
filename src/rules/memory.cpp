#include "rules/memory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace mcts_ai {

void stop_on_allocation_failure(size_t bytes) {
    std::fprintf(stderr, "Error allocating %lu bytes: %s\n", static_cast<unsigned long>(bytes),
                 std::strerror(errno != 0 ? errno : ENOMEM));
    std::exit(1);
}

void stop_on_size_overflow() {
    std::fputs("Integer overflow when calculating the amount of memory to allocate\n", stderr);
    std::exit(2);
}

namespace {

// Storage for `count` cells, whatever the count; when it cannot be obtained, stops the process
// or throws std::bad_alloc, as `on_failure` says. A request for zero bytes is served with a
// one-byte block, so an empty list is present.
int32_t* obtain_cells(int64_t count, Storage_failure on_failure) {
    const size_t bytes = static_cast<size_t>(count) * sizeof(int32_t);
    errno = 0;
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) {
        if (on_failure == Storage_failure::throw_bad_alloc) {
            throw std::bad_alloc();
        }
        stop_on_allocation_failure(bytes);
    }
    return static_cast<int32_t*>(block);
}

}  // namespace

int32_t* allocate_cells(int64_t count, Storage_failure on_failure) {
    if (count > max_cell_count) {
        if (on_failure == Storage_failure::throw_bad_alloc) {
            throw std::bad_array_new_length();
        }
        stop_on_size_overflow();
    }
    return obtain_cells(count, on_failure);
}

void release_cells(int32_t* cells) {
    std::free(cells);
}

Scratch_buffer::~Scratch_buffer() {
    std::free(cells);
}

void release_scratch(Scratch_buffer& buffer) {
    std::free(buffer.cells);
    buffer.cells = nullptr;
    buffer.capacity = 0;
}

int32_t* grow_scratch(Scratch_buffer& buffer, int64_t count) {
    // Scratch tables may hold several cells per point, so their size is not bounded by the
    // board's cell limit: a table that cannot be had is a failed allocation, not an overflow.
    release_scratch(buffer);
    buffer.cells = obtain_cells(count, buffer.on_failure);
    buffer.capacity = count;
    return buffer.cells;
}

int32_t* renew_marks(Stamp_marks& marks, int64_t count, int32_t& stamp) {
    int32_t* cells = reserve_scratch(marks.buffer, count);
    std::fill(cells, cells + marks.buffer.capacity, 0);
    marks.stamp = 1;
    stamp = 1;
    return cells;
}

void release_marks(Stamp_marks& marks) {
    release_scratch(marks.buffer);
    marks.stamp = 0;
}

}  // namespace mcts_ai
