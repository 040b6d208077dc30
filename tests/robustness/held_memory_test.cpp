// The shared library as a host sees it, between and beyond calls. A batch of calls on every
// common size and down every path that answers -1 must leave the heap exactly as it found it;
// valgrind's memcheck runs the same batch (see CMakeLists.txt) and judges that no call reads
// undefined or foreign memory and nothing leaks. Sides from 32768 up stop the process whatever
// the other arguments.

#include <gtest/gtest.h>
#include <malloc.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mcts_ai.h"

// The sanitizers' allocator statistics; present only in a program built with a sanitizer.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

// Bytes in live heap blocks of the whole process, as the allocator in use counts them: the
// sanitizer's allocator when there is one, otherwise glibc's arenas. glibc must then keep no
// per-thread cache of freed blocks (GLIBC_TUNABLES=glibc.malloc.tcache_count=0, set by the test
// registration), since the arenas count cached blocks as in use. Under valgrind the count is not
// exact (memcheck holds freed blocks back), so valgrind runs only the batch itself.
int64_t live_heap_bytes() {
    if (__sanitizer_get_current_allocated_bytes != nullptr) {
        return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
    }
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

// Answers the cells of a position given as rows joined by '/': '.' empty, 'X' 1, 'O' 2.
std::vector<int32_t> board_from(const std::string& rows) {
    std::vector<int32_t> cells;
    for (const char c : rows) {
        if (c != '/') {
            cells.push_back(c == 'X' ? 1 : c == 'O' ? 2 : 0);
        }
    }
    return cells;
}

// A board of side n with stones of both colours on every third point from the fourth on, so that
// a search meets groups of both colours; side 1 stays empty.
std::vector<int32_t> scattered_board(int32_t n) {
    std::vector<int32_t> cells(static_cast<size_t>(n) * n, 0);
    for (int32_t i = 3; i < n * n; i += 3) {
        cells[static_cast<size_t>(i)] = (i / 3) % 4 == 0 ? 2 : (i / 3) % 4 == 1 ? 1 : 0;
    }
    return cells;
}

struct Memory_case {
    std::string what;
    std::vector<int32_t> board;
    std::vector<int32_t> prev_board;
    int32_t n;
    int32_t player;
    bool null_board = false;
    bool null_prev_board = false;
    bool answers_a_point = true;
};

std::vector<Memory_case> memory_cases() {
    std::vector<Memory_case> cases;
    // Each side twice in a row, so that a call takes up storage of the size the one before it
    // released.
    for (const int32_t n : {1, 2, 5, 9, 13, 19}) {
        const std::vector<int32_t> board = scattered_board(n);
        for (const int32_t player : {1, 2}) {
            // On 1x1 the only point is suicide.
            cases.push_back({"side " + std::to_string(n) + ", player " + std::to_string(player),
                             board, board, n, player, false, false, n != 1});
        }
    }
    const std::vector<int32_t> open = board_from("...../.X.../..O../...../.....");
    std::vector<int32_t> spoilt = open;
    spoilt[24] = 3;
    const std::vector<int32_t> surrounded = board_from("OOO/O.O/OOO");
    cases.push_back({"player 0", open, open, 5, 0, false, false, false});
    cases.push_back({"player 3", open, open, 5, 3, false, false, false});
    cases.push_back({"null board", open, open, 5, 1, true, false, false});
    cases.push_back({"null prev_board", open, open, 5, 1, false, true, false});
    cases.push_back({"bad cell in board", spoilt, open, 5, 1, false, false, false});
    cases.push_back({"bad cell in prev_board", open, spoilt, 5, 1, false, false, false});
    cases.push_back({"no legal move", surrounded, surrounded, 3, 2, false, false, false});
    cases.push_back({"side 0, null arrays", {}, {}, 0, 1, true, true, false});
    cases.push_back({"side -5", open, open, -5, 1, false, false, false});
    return cases;
}

// Makes the case's call and checks the kind of answer: -1, or an empty point of the board.
void call_and_check(const Memory_case& c) {
    const int32_t answer =
        get_best_move(c.null_board ? nullptr : c.board.data(),
                      c.null_prev_board ? nullptr : c.prev_board.data(), c.n, 0, c.player);
    if (c.answers_a_point) {
        ASSERT_GE(answer, 0) << c.what;
        ASSERT_LT(answer, c.n * c.n) << c.what;
        EXPECT_EQ(c.board[static_cast<size_t>(answer)], 0) << c.what;
    } else {
        EXPECT_EQ(answer, -1) << c.what;
    }
}

TEST(HeldMemory, BatchOfCallsOnEverySizeAndRefusal) {
    // Valgrind's run: memcheck judges every read, write and leak of these calls.
    for (int round = 0; round < 2; ++round) {
        for (const Memory_case& c : memory_cases()) {
            call_and_check(c);
        }
    }
}

TEST(HeldMemory, NoCallLeavesHeapMemoryBehind) {
    // The probe must see a block of ours come and go, or a counter that never moves would pass.
    constexpr size_t probe_bytes = 100'000;
    const int64_t before_probe = live_heap_bytes();
    void* volatile block = std::malloc(probe_bytes);
    const int64_t with_probe = live_heap_bytes();
    std::free(block);
    ASSERT_GE(with_probe - before_probe, static_cast<int64_t>(probe_bytes))
        << "this allocator's statistics do not show live blocks";
    ASSERT_EQ(live_heap_bytes(), before_probe) << "the probe counts freed blocks as live";

    const std::vector<Memory_case> cases = memory_cases();
    // The first round leaves the thread's search context (its node records and the headers of
    // its storage, about 250 KB, holding no storage between calls) and the C runtime's record of
    // the destructor it must run at thread exit; never a search's storage.
    const int64_t before_first_round = live_heap_bytes();
    for (const Memory_case& c : cases) {
        call_and_check(c);
    }
    const int64_t baseline = live_heap_bytes();
    EXPECT_LE(baseline - before_first_round, 512 << 10);

    for (int round = 0; round < 2; ++round) {
        for (const Memory_case& c : cases) {
            call_and_check(c);
            ASSERT_EQ(live_heap_bytes(), baseline) << c.what << ", round " << round;
        }
    }
}

TEST(FatalStopDeathTest, SidesFrom32768StopWhateverTheOtherArguments) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const int32_t cell = 0;
    struct call {
        const char* what;
        const int32_t* board;
        int32_t board_size;
        int32_t player;
    };
    const call calls[] = {
        {"null arrays", nullptr, 32768, 1},
        {"player 0", &cell, 32768, 0},
        {"null arrays and player 3", nullptr, INT32_MAX, 3},
    };
    for (const call& c : calls) {
        EXPECT_EXIT(get_best_move(c.board, c.board, c.board_size, 0, c.player),
                    ::testing::ExitedWithCode(2),
                    "^Integer overflow when calculating the amount of memory to allocate\n$")
            << c.what;
    }
    // The largest side below the stop is refused like any other, without reading an array.
    EXPECT_EQ(get_best_move(nullptr, nullptr, 32767, 0, 1), -1);
}

}  // namespace
