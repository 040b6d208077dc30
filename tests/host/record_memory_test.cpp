// What games and records cost in memory: the game record grows by a few bytes a move, not by a
// board, and a GTP session's memory stays that of one game of at most max_game_moves moves,
// however many lines it is sent; the SGF reader keeps what it uses of a record, not every
// property; and a loadsgf that runs out of memory is refused, not fatal. This program's global
// allocation functions count the bytes live on the heap, note their peak, and fail an
// allocation past a budget when one is set.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "gtp/gtp_engine.h"
#include "host/sgf.h"

namespace {

// Bytes handed out by operator new and not yet deleted, in this whole program; the most there
// have been since peak_bytes was last set; and the most there may be, past which operator new
// throws std::bad_alloc as it does when memory runs out.
std::atomic<int64_t> live_bytes{0};
std::atomic<int64_t> peak_bytes{0};
std::atomic<int64_t> budget_bytes{std::numeric_limits<int64_t>::max()};

// Room before each block for its size, keeping the block's alignment.
constexpr std::size_t header = alignof(std::max_align_t);

void* counted_new(std::size_t size) {
    if (live_bytes + static_cast<int64_t>(size) > budget_bytes) {
        throw std::bad_alloc();
    }
    void* block = std::malloc(size + header);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    *static_cast<std::size_t*>(block) = size;
    const int64_t live = live_bytes += static_cast<int64_t>(size);
    if (live > peak_bytes) {
        peak_bytes = live;
    }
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

// Records of a few megabytes made of what the reader does not use, or may not keep: empty
// unknown properties in one node, values of one property, a long comment, many board sizes,
// moves and setup points that repeat, a variation off the main line. The reader's peak memory must
// stay far below the text's own size, whether it accepts the record or not.
TEST(RecordMemory, TheSgfReaderKeepsOnlyWhatItUses) {
    constexpr std::size_t count = 1 << 20;
    // Answers text repeated count times.
    const auto times = [](const std::string& text) {
        std::string repeated;
        repeated.reserve(text.size() * count);
        for (std::size_t i = 0; i < count; ++i) {
            repeated += text;
        }
        return repeated;
    };
    struct Record_case {
        std::string label;
        std::string text;
        bool accepted;
    };
    const std::vector<Record_case> cases = {
        {"empty unknown properties", "(;SZ[9]" + times("A[]") + ";B[ee])", true},
        {"values of one unknown property", "(;SZ[9]XX" + times("[]") + ")", true},
        {"a long comment", "(;SZ[9]C[" + times("xxxx") + "];W[aa])", true},
        {"empty properties in a second variation", "(;SZ[9](;B[aa])(;B[bb]" + times("A[]") + "))",
         true},
        {"many board sizes", "(;" + times("SZ[9]") + ")", true},
        {"values of a move", "(;SZ[9];B" + times("[aa]") + ")", false},
        {"repeated setup points", "(;SZ[9]AB" + times("[aa]") + ")", false},
        {"many setup properties", "(;SZ[9]" + times("AW[aa]") + ")", false},
        {"many moves in one node", "(;SZ[9];" + times("B[aa]") + ")", false},
    };
    for (const Record_case& c : cases) {
        const int64_t before = live_bytes;
        peak_bytes = before;
        const Sgf_read_result read = read_sgf(c.text);
        const int64_t used = peak_bytes - before;
        EXPECT_EQ(read.game.has_value(), c.accepted) << c.label << ": " << read.error;
        EXPECT_LT(used, static_cast<int64_t>(c.text.size() / 4))
            << c.label << ": " << used << " bytes for a record of " << c.text.size();
    }
}

// A record too large for the memory left is refused like any record that cannot be loaded, the
// game is unchanged, and the engine goes on answering.
TEST(RecordMemory, LoadsgfOutOfMemoryIsRefused) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("mcts_record_memory_" + std::to_string(::getpid()) + ".sgf");
    std::ofstream(path, std::ios::binary) << "(;SZ[9]PB[" << std::string(8 << 20, 'x') << "])";
    Gtp_engine engine;
    ASSERT_EQ(gtp_respond(engine, "boardsize 9"), "= \n\n");
    ASSERT_EQ(gtp_respond(engine, "play b E5"), "= \n\n");
    const Game_record before = engine.game;
    budget_bytes = live_bytes + (1 << 20);
    const std::string response = gtp_respond(engine, "loadsgf " + path.string());
    budget_bytes = std::numeric_limits<int64_t>::max();
    std::filesystem::remove(path);
    EXPECT_EQ(response.substr(0, 18), "? cannot load file") << response;
    EXPECT_EQ(engine.game.moves.size(), before.moves.size());
    EXPECT_EQ(current_position(engine.game), current_position(before));
    EXPECT_EQ(gtp_respond(engine, "name"), "= mcts_ai\n\n");
}

}  // namespace
}  // namespace mcts_ai
