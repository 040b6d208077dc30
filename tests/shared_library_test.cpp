// The shared library as a host sees it: only the C entry point of the public header.
//
// The engine draws at random, so answers are compared exactly only where the rules of Go force
// them, and otherwise checked against the set of legal points, worked out by hand.

#include <gtest/gtest.h>
#include <link.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "mcts_ai.h"

namespace {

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

// 3x3: X at the centre captures all eight O stones; O there would be suicide.
const std::vector<int32_t> surrounded = board_from("OOO/O.O/OOO");

// 5x5 with a mix: for X, A5 (0), A3 (10) and A1 (20) are suicide inside O's shape, every other
// empty point is legal.
const std::vector<int32_t> mixed = board_from(".O.OX/OO.OX/.OOX./OOX.X/.OX..");
const std::set<int32_t> mixed_legal_for_x = {2, 7, 14, 18, 23, 24};

// 3x3 ko: X at index 8 takes the O stone at 5. Against the position before O took there
// (ko_before), that retake recreates it and is refused; the other empty points are suicide.
const std::vector<int32_t> ko = board_from(".XX/OXO/.O.");
const std::vector<int32_t> ko_before = board_from(".XX/OX./.OX");

TEST(SharedLibrary, ArgumentsOutsideTheContractAnswerMinusOne) {
    const std::vector<int32_t> open = board_from("....../....../....../....../....../......");
    struct call {
        const char* what;
        const int32_t* board;
        const int32_t* prev_board;
        int32_t board_size;
        int32_t player;
    };
    const call calls[] = {
        {"size 0, null arrays", nullptr, nullptr, 0, 1},
        {"size -1", open.data(), open.data(), -1, 1},
        {"size INT32_MIN", open.data(), open.data(), INT32_MIN, 1},
        {"player 0", open.data(), open.data(), 6, 0},
        {"player 3", open.data(), open.data(), 6, 3},
        {"null board", nullptr, open.data(), 6, 1},
        {"null prev_board", open.data(), nullptr, 6, 1},
    };
    for (const call& c : calls) {
        EXPECT_EQ(get_best_move(c.board, c.prev_board, c.board_size, 0, c.player), -1) << c.what;
    }

    // A bad cell anywhere in either array, first or last, refuses the whole call.
    for (const int32_t bad : {3, -1}) {
        for (const std::size_t at : {std::size_t{0}, open.size() - 1}) {
            std::vector<int32_t> spoilt = open;
            spoilt[at] = bad;
            EXPECT_EQ(get_best_move(spoilt.data(), open.data(), 6, 0, 1), -1)
                << "board[" << at << "] = " << bad;
            EXPECT_EQ(get_best_move(open.data(), spoilt.data(), 6, 0, 1), -1)
                << "prev_board[" << at << "] = " << bad;
        }
    }
}

TEST(SharedLibrary, CallerArraysAreUnchanged) {
    std::vector<int32_t> board = mixed;
    std::vector<int32_t> prev_board = mixed;
    prev_board[2] = 1;  // unlike board, so that copying one array into the other would show
    const std::vector<int32_t> board_before = board;
    const std::vector<int32_t> prev_board_before = prev_board;
    for (const int32_t player : {1, 2}) {
        get_best_move(board.data(), prev_board.data(), 5, 0, player);
        EXPECT_EQ(board, board_before) << "player " << player;
        EXPECT_EQ(prev_board, prev_board_before) << "player " << player;
    }
}

TEST(SharedLibrary, AnswerIsALegalEmptyPoint) {
    // Forced: one legal point, or none.
    EXPECT_EQ(get_best_move(surrounded.data(), surrounded.data(), 3, 0, 1), 4);
    EXPECT_EQ(get_best_move(surrounded.data(), surrounded.data(), 3, 0, 2), -1);
    // With the current position as the reference, the same capture is no ko retake.
    EXPECT_EQ(get_best_move(ko.data(), ko.data(), 3, 0, 1), 8);
    EXPECT_EQ(get_best_move(ko.data(), ko_before.data(), 3, 0, 1), -1);
    const std::vector<int32_t> full = board_from("XO/OX");
    EXPECT_EQ(get_best_move(full.data(), full.data(), 2, 0, 1), -1);

    // Open: several draws, since one answer may miss an illegal point by chance. Every empty
    // point of mixed is legal for O.
    for (int round = 0; round < 10; ++round) {
        const int32_t x_move = get_best_move(mixed.data(), mixed.data(), 5, 0, 1);
        EXPECT_TRUE(mixed_legal_for_x.contains(x_move)) << "X answered " << x_move;
        const int32_t o_move = get_best_move(mixed.data(), mixed.data(), 5, 0, 2);
        ASSERT_GE(o_move, 0);
        ASSERT_LT(o_move, 25);
        EXPECT_EQ(mixed[o_move], 0) << "O answered " << o_move;
    }
}

TEST(SharedLibrary, ReservedArgumentIsIgnored) {
    for (const int32_t reserved : {1, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(get_best_move(surrounded.data(), surrounded.data(), 3, reserved, 1), 4)
            << "reserved " << reserved;
        EXPECT_EQ(get_best_move(ko.data(), ko_before.data(), 3, reserved, 1), -1)
            << "reserved " << reserved;
        for (int round = 0; round < 5; ++round) {
            const int32_t move = get_best_move(mixed.data(), mixed.data(), 5, reserved, 1);
            EXPECT_TRUE(mixed_legal_for_x.contains(move))
                << "reserved " << reserved << " answered " << move;
        }
    }
}

// Bytes of static thread-local storage of the loaded object whose name holds `name`, or -1 when
// no such object is loaded.
int64_t thread_storage_of(const char* name) {
    struct Query {
        const char* name;
        int64_t bytes = -1;
    } query{name};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            Query& q = *static_cast<Query*>(data);
            if (info->dlpi_name == nullptr ||
                std::string(info->dlpi_name).find(q.name) == std::string::npos) {
                return 0;
            }
            q.bytes = 0;
            for (int k = 0; k < info->dlpi_phnum; ++k) {
                if (info->dlpi_phdr[k].p_type == PT_TLS) {
                    q.bytes = static_cast<int64_t>(info->dlpi_phdr[k].p_memsz);
                }
            }
            return 1;
        },
        &query);
    return query.bytes;
}

TEST(SharedLibrary, AThreadThatNeverSearchesPaysAPointer) {
    // Every thread of a host gets the library's static thread-local storage, whether it calls
    // the library or not: it holds no more than where the thread's search state is found.
    const int64_t bytes = thread_storage_of("libmcts_ai.so");
    ASSERT_GE(bytes, 0) << "the library is not loaded";
    EXPECT_LE(bytes, 64);
}

}  // namespace
