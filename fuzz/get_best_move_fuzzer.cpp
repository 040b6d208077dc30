// Fuzzes the engine's entry point with arguments made from arbitrary bytes. Every answer must be
// -1 or an empty point where the colour to move may legally play by the reference rules; -1
// exactly when the arguments lie outside the contract of the public header or no legal point
// exists; and neither array may change.
//
// Input, read by FuzzedDataProvider (single bytes and integers from the end, cells from the
// front): a stream seed, a shape byte choosing the side and which arrays are given, a player
// byte, a byte allowing cells outside 0..2, a byte choosing how prev_board relates to board, the
// cells, and last the reserved argument. fuzz/get_best_move_seeds.py writes the seed corpus in
// this layout.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "playout/random.h"
#include "playout/random_testing.h"
#include "reference/reference.h"
#include "search/exact/search.h"
#include "search/exact/search_testing.h"

namespace mcts_ai {
namespace {

// Sides up to this are the common case: a 13x13 search costs a few milliseconds.
constexpr int32_t largest_common_side = 13;
// From this side on the process stops by contract, so the fuzzer never passes one.
constexpr int32_t first_fatal_side = 32768;

// Cell values outside 0..2, which must refuse the call wherever they stand.
constexpr std::array<int32_t, 8> bad_cells = {3, -1, 4, 255, -2, 7, INT32_MAX, INT32_MIN};

// The arguments of one call; an array that is not given is passed as null.
struct Fuzz_call {
    int32_t n = 0;
    int32_t player = 1;
    bool board_given = true;
    bool prev_board_given = true;
    std::vector<int32_t> board;
    std::vector<int32_t> prev_board;
};

// One cell from one byte: 0, 1 or 2; when `wild`, the top eight byte values stand for bad values,
// so that a board with wild cells holds a few of them among ordinary ones.
int32_t cell_from(uint8_t byte, bool wild) {
    constexpr uint8_t first_bad_byte = 256 - bad_cells.size();
    if (wild && byte >= first_bad_byte) {
        return bad_cells[byte - first_bad_byte];
    }
    return byte % 3;
}

// The side and which arrays are given: mostly sides 0..13 with both arrays; sometimes a negative
// side, a side up to 19, a huge side below the fatal range with no arrays (the contract answers -1
// without reading), or a small side with a missing array.
void choose_shape(FuzzedDataProvider& data, Fuzz_call& call) {
    const uint8_t shape = data.ConsumeIntegral<uint8_t>() % 32;
    if (shape < 28) {
        call.n = shape % (largest_common_side + 1);
    } else if (shape == 28) {
        call.n = data.ConsumeIntegralInRange<int32_t>(INT32_MIN, -1);
    } else if (shape == 29) {
        call.n =
            data.ConsumeIntegralInRange<int32_t>(largest_common_side + 1, first_fatal_side - 1);
        call.board_given = false;
        call.prev_board_given = false;
    } else if (shape == 30) {
        call.n = data.ConsumeIntegralInRange<int32_t>(largest_common_side + 1, 19);
    } else {
        call.n = data.ConsumeIntegralInRange<int32_t>(1, largest_common_side);
        const uint8_t missing = data.ConsumeIntegralInRange<uint8_t>(0, 2);
        call.board_given = missing != 0;
        call.prev_board_given = missing != 1;
    }
}

// Mostly 1 or 2; sometimes 0 or 3, sometimes any 32-bit value.
int32_t choose_player(FuzzedDataProvider& data) {
    const uint8_t choice = data.ConsumeIntegral<uint8_t>() % 8;
    if (choice < 3) {
        return 1;
    }
    if (choice < 6) {
        return 2;
    }
    if (choice == 6) {
        return data.ConsumeBool() ? 0 : 3;
    }
    return data.ConsumeIntegral<int32_t>();
}

// The cells of an array of `area` points, read from the front of the input; cells past its end
// are empty.
std::vector<int32_t> cells_from(FuzzedDataProvider& data, size_t area, bool wild) {
    std::vector<uint8_t> bytes = data.ConsumeBytes<uint8_t>(area);
    bytes.resize(area, 0);
    std::vector<int32_t> cells(area);
    std::transform(bytes.begin(), bytes.end(), cells.begin(),
                   [wild](uint8_t byte) { return cell_from(byte, wild); });
    return cells;
}

// Fills board and prev_board for a side 1..19. prev_board is the board itself (the start of a
// game or after a pass), the board with a few cells changed (how a ko reference differs: the
// opponent's last stone absent, a captured stone present), or cells of its own.
void fill_cells(FuzzedDataProvider& data, Fuzz_call& call) {
    const bool wild = data.ConsumeIntegral<uint8_t>() % 8 == 0;
    const uint8_t prev_mode = data.ConsumeIntegral<uint8_t>() % 4;
    const size_t area = static_cast<size_t>(call.n) * static_cast<size_t>(call.n);
    call.board = cells_from(data, area, wild);
    call.prev_board = call.board;
    if (prev_mode == 1) {
        const int edits = 1 + data.ConsumeIntegral<uint8_t>() % 4;
        for (int k = 0; k < edits; ++k) {
            const size_t at = data.ConsumeIntegralInRange<size_t>(0, area - 1);
            call.prev_board[at] = cell_from(data.ConsumeIntegral<uint8_t>(), wild);
        }
    } else if (prev_mode == 2) {
        call.prev_board = cells_from(data, area, wild);
    }
}

// True when the header's list of refused arguments covers the call.
bool outside_contract(const Fuzz_call& call) {
    if (call.n <= 0 || (call.player != 1 && call.player != 2)) {
        return true;
    }
    if (!call.board_given || !call.prev_board_given) {
        return true;
    }
    const auto is_bad = [](int32_t v) { return v < 0 || v > 2; };
    return std::any_of(call.board.begin(), call.board.end(), is_bad) ||
           std::any_of(call.prev_board.begin(), call.prev_board.end(), is_bad);
}

// Reports a broken promise with the call's shape and stops, so that libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, const Fuzz_call& call, int32_t answer) {
    std::fprintf(stderr,
                 "get_best_move: %s (n %d, player %d, board %s, prev_board %s, answer %d)\n", what,
                 call.n, call.player, call.board_given ? "given" : "null",
                 call.prev_board_given ? "given" : "null", answer);
    std::abort();
}

// Makes the call that the input describes and stops the process when the answer or the arrays
// break the contract. Cost: one search, plus a reference legality test per point when it answers
// -1.
void check_one_call(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    // A seeded stream makes every input replay the same search.
    seed_random_stream(thread_search_context().stream, data.ConsumeIntegral<uint32_t>());
    Fuzz_call call;
    choose_shape(data, call);
    call.player = choose_player(data);
    if (call.n > 0 && (call.board_given || call.prev_board_given)) {
        fill_cells(data, call);
    } else if (call.n <= 0) {
        // A side of 0 or less must not read a cell, so one cell is all the arrays hold.
        call.board.assign(1, 0);
        call.prev_board.assign(1, 0);
    }
    const std::vector<int32_t> board_before = call.board;
    const std::vector<int32_t> prev_board_before = call.prev_board;

    const int32_t answer = get_best_move(call.board_given ? call.board.data() : nullptr,
                                         call.prev_board_given ? call.prev_board.data() : nullptr,
                                         call.n, data.ConsumeIntegral<int32_t>(), call.player);

    if (call.board != board_before || call.prev_board != prev_board_before) {
        fail("an argument array changed", call, answer);
    }
    if (outside_contract(call)) {
        if (answer != -1) {
            fail("arguments outside the contract did not answer -1", call, answer);
        }
        return;
    }
    const int32_t n = call.n;
    if (answer == -1) {
        for (int32_t p = 0; p < n * n; ++p) {
            if (reference::is_legal_move(call.board.data(), call.prev_board.data(), n, p % n, p / n,
                                         call.player)) {
                fail("answered -1 although a legal point exists", call, answer);
            }
        }
        return;
    }
    if (answer < 0 || answer >= n * n ||
        !reference::is_legal_move(call.board.data(), call.prev_board.data(), n, answer % n,
                                  answer / n, call.player)) {
        fail("the answer is not a legal point", call, answer);
    }
}

}  // namespace
}  // namespace mcts_ai

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mcts_ai::check_one_call(data, size);
    return 0;
}
