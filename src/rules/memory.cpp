#include "rules/memory.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mcts_ai {

namespace {
thread_local Scratch_buffer* scratch_in_use = nullptr;
}

void stop_on_allocation_failure(size_t bytes) {
    std::fprintf(stderr, "Error allocating %lu bytes: %s\n", static_cast<unsigned long>(bytes),
                 std::strerror(errno != 0 ? errno : ENOMEM));
    std::exit(1);
}

void stop_on_size_overflow() {
    std::fputs("Integer overflow when calculating the amount of memory to allocate\n", stderr);
    std::exit(2);
}

int32_t* allocate_cells(int64_t count) {
    if (count > max_cell_count) {
        stop_on_size_overflow();
    }
    size_t bytes = static_cast<size_t>(count) * sizeof(int32_t);
    errno = 0;
    // A request for zero bytes is served with a one-byte block, so an empty list is present.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) {
        stop_on_allocation_failure(bytes);
    }
    return static_cast<int32_t*>(block);
}

void release_cells(int32_t* cells) {
    std::free(cells);
}

Scratch_buffer::~Scratch_buffer() {
    // A buffer that goes away before the thread's next release leaves the list first.
    if (cells != nullptr) {
        for (Scratch_buffer** link = &scratch_in_use; *link != nullptr;
             link = &(*link)->next_in_use) {
            if (*link == this) {
                *link = next_in_use;
                break;
            }
        }
    }
    std::free(cells);
}

int32_t* grow_scratch(Scratch_buffer& buffer, int64_t count) {
    int32_t* grown = allocate_cells(count);
    if (buffer.cells == nullptr) {
        buffer.next_in_use = scratch_in_use;
        scratch_in_use = &buffer;
    } else {
        std::free(buffer.cells);
    }
    buffer.cells = grown;
    buffer.capacity = count;
    return grown;
}

int32_t* renew_marks(Stamp_marks& marks, int64_t count, int32_t& stamp) {
    int32_t* cells = reserve_scratch(marks.buffer, count);
    std::fill(cells, cells + marks.buffer.capacity, 0);
    marks.stamp = 1;
    stamp = 1;
    return cells;
}

void release_thread_scratch() {
    for (Scratch_buffer* buffer = scratch_in_use; buffer != nullptr;) {
        Scratch_buffer* next = buffer->next_in_use;
        std::free(buffer->cells);
        buffer->cells = nullptr;
        buffer->capacity = 0;
        buffer->next_in_use = nullptr;
        buffer = next;
    }
    scratch_in_use = nullptr;
}

}  // namespace mcts_ai
