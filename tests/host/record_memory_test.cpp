// What a game costs in memory: the record grows by a few bytes a move, not by a board, and a GTP
// session's memory stays that of one game of at most max_game_moves moves, however many lines
// it is sent. This program's global allocation functions count the bytes live on the heap.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "host/gtp_engine.h"

namespace {

// Bytes handed out by operator new and not yet deleted, in this whole program.
std::atomic<int64_t> live_bytes{0};

// Room before each block for its size, keeping the block's alignment.
constexpr std::size_t header = alignof(std::max_align_t);

void* counted_new(std::size_t size) {
    void* block = std::malloc(size + header);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    *static_cast<std::size_t*>(block) = size;
    live_bytes += static_cast<int64_t>(size);
    return static_cast<char*>(block) + header;
}

void counted_delete(void* pointer) noexcept {
    if (pointer == nullptr) {
        return;
    }
    char* block = static_cast<char*>(pointer) - header;
    live_bytes -= static_cast<int64_t>(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    return counted_new(size);
}
void* operator new[](std::size_t size) {
    return counted_new(size);
}
void operator delete(void* pointer) noexcept {
    counted_delete(pointer);
}
void operator delete[](void* pointer) noexcept {
    counted_delete(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    counted_delete(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    counted_delete(pointer);
}

namespace mcts_ai {
namespace {

constexpr int32_t side = max_board_size;

// A tenth of a board: more than the record may keep per move on average. A record that kept a
// position per move would keep ten times this.
constexpr int64_t most_bytes_per_move = int64_t{side} * side * sizeof(int32_t) / 10;

// A game of the longest length on the largest board, in the record itself: stones on every
// other point of every other row while there is room (no stone ever has an opponent beside it,
// so nothing is captured), then passes.
TEST(RecordMemory, ALongGameKeepsAFewBytesAMove) {
    const int64_t before = live_bytes;
    Game_record game = new_game(side, 7.5);
    for (std::size_t i = 0; i < max_game_moves; ++i) {
        const int32_t colour = i % 2 == 0 ? black_stone : white_stone;
        const int32_t row = static_cast<int32_t>(i / 13) * 2;
        const int32_t point =
            row < side ? row * side + static_cast<int32_t>(i % 13) * 2 : pass_point;
        ASSERT_EQ(play_move(game, colour, point), Move_verdict::legal) << i;
    }
    const int64_t grown = live_bytes - before;
    EXPECT_LT(grown, most_bytes_per_move * static_cast<int64_t>(max_game_moves))
        << grown << " bytes for " << max_game_moves << " moves";
}

// A GTP session of passes far past the longest game: every line answered, moves refused past
// the bound, and the engine's memory that of the one game it holds.
TEST(RecordMemory, ASessionOfPassesStaysWithinOneGame) {
    Gtp_engine engine;
    ASSERT_EQ(gtp_respond(engine, "boardsize " + std::to_string(side)), "= \n\n");
    const int64_t before = live_bytes;
    const std::size_t lines = 3 * max_game_moves;
    std::size_t accepted = 0;
    for (std::size_t i = 0; i < lines; ++i) {
        const std::string response =
            gtp_respond(engine, i % 2 == 0 ? "play b pass" : "play w pass");
        accepted += response == "= \n\n" ? 1 : 0;
        if (response != "= \n\n") {
            ASSERT_EQ(response, "? game too long\n\n") << i;
        }
    }
    EXPECT_EQ(accepted, max_game_moves);
    const int64_t grown = live_bytes - before;
    EXPECT_LT(grown, most_bytes_per_move * static_cast<int64_t>(max_game_moves))
        << grown << " bytes after " << lines << " lines";
}

}  // namespace
}  // namespace mcts_ai
