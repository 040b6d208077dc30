// Storage for boards and integer lists, with the engine's fatal-stop rule: running out of
// memory ends the process with a one-line message, unless the storage's holder asked for
// failures to be reported instead (Storage_failure), as the game library does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mcts_ai {

// Largest cell count whose byte size (4 per cell) fits an unsigned 32-bit count.
constexpr int64_t max_cell_count = 1'073'741'823;

// What storage that cannot be obtained does. get_best_move's storage stops the process, its
// contract; the storage the game library holds (its exact search contexts, the tree search's
// workers, the game layer's rule walks) reports the failure as an exception, which its entry
// points turn into a status. Each holder chooses for its own storage, explicitly: a
// Scratch_buffer carries its choice, the other holders hand theirs to each call.
enum class Storage_failure : uint8_t {
    stop_process,     // "Error allocating", status 1; a count beyond the cell limit, status 2
    throw_bad_alloc,  // std::bad_alloc; a count beyond the cell limit, std::bad_array_new_length
};

// Writes "Error allocating <bytes> bytes: <reason>" to standard error and exits with status 1.
[[noreturn]] void stop_on_allocation_failure(size_t bytes);

// Writes "Integer overflow when calculating the amount of memory to allocate" to standard error
// and exits with status 2.
[[noreturn]] void stop_on_size_overflow();

// Takes a cell count >= 0 and returns storage for that many int32 cells; zero cells get a
// one-byte block, so the result is never null. A count beyond max_cell_count or storage that
// cannot be obtained stops the process or throws, as `on_failure` says. Cost: one malloc.
int32_t* allocate_cells(int64_t count, Storage_failure on_failure = Storage_failure::stop_process);

// Releases storage from allocate_cells; null is allowed.
void release_cells(int32_t* cells);

// A buffer reused across operations instead of obtaining scratch storage per call. It belongs to
// whoever holds it (a search context, a test); release_scratch() gives its storage back, and
// `on_failure` is what its growth does when storage cannot be obtained (the holder sets it).
struct Scratch_buffer {
    int32_t* cells = nullptr;
    int64_t capacity = 0;
    Storage_failure on_failure = Storage_failure::stop_process;
    Scratch_buffer() = default;
    Scratch_buffer(const Scratch_buffer&) = delete;
    Scratch_buffer& operator=(const Scratch_buffer&) = delete;
    ~Scratch_buffer();
};

// Frees the storage of `buffer`, which keeps working and grows again at its next use; its
// on_failure stays.
void release_scratch(Scratch_buffer& buffer);

// Grows `buffer` to room for `count` cells; reserve_scratch's slow path.
int32_t* grow_scratch(Scratch_buffer& buffer, int64_t count);

// Returns room for at least `count` cells in `buffer` (contents unspecified), growing it when
// needed; storage that cannot be obtained stops the process with "Error allocating", or throws
// std::bad_alloc with the buffer empty, as buffer.on_failure says. Cost: O(1) unless it grows.
inline int32_t* reserve_scratch(Scratch_buffer& buffer, int64_t count) {
    if (count <= buffer.capacity && buffer.cells != nullptr) {
        return buffer.cells;
    }
    return grow_scratch(buffer, count);
}

// Visit marks that need no clearing between walks: a point is marked in the current walk when its
// mark equals the walk's stamp.
struct Stamp_marks {
    Scratch_buffer buffer;
    int32_t stamp = 0;
};

// marks_for_new_walk's slow path: new storage or stamps run out.
int32_t* renew_marks(Stamp_marks& marks, int64_t count, int32_t& stamp);

// Returns marks for `count` points and sets `stamp` to a value no mark holds yet. Clears the marks
// only when they are new or the stamps run out. Cost: O(1) unless it clears.
inline int32_t* marks_for_new_walk(Stamp_marks& marks, int64_t count, int32_t& stamp) {
    if (count <= marks.buffer.capacity && marks.buffer.cells != nullptr &&
        marks.stamp < 2'147'483'647) {
        stamp = ++marks.stamp;
        return marks.buffer.cells;
    }
    return renew_marks(marks, count, stamp);
}

// Frees the storage of `marks`; the next walk clears new storage.
void release_marks(Stamp_marks& marks);

// Sets what the growth of `buffer` or `marks` does when storage cannot be obtained. Cost: O(1).
inline void set_storage_failure(Scratch_buffer& buffer, Storage_failure on_failure) {
    buffer.on_failure = on_failure;
}
inline void set_storage_failure(Stamp_marks& marks, Storage_failure on_failure) {
    marks.buffer.on_failure = on_failure;
}

}  // namespace mcts_ai
