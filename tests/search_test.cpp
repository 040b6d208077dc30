#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "address_space.h"
#include "playout/random.h"
#include "playout/random_testing.h"
#include "rules/memory.h"
#include "search/exact/candidates.h"
#include "search/exact/node.h"
#include "search/exact/search.h"
#include "search/exact/search_testing.h"
#include "test_boards.h"

namespace mcts_ai {
namespace {

using testing::parse_board;
using testing::Test_board;

// The context the entry point searches on, in this thread.
Search_context& context() {
    return thread_search_context();
}

bool pool_holds_no_list() {
    for (const Mcts_node& node : context().pool) {
        if (node.board.present || node.children.present || node.untried_moves.present ||
            node.board.data != nullptr) {
            return false;
        }
    }
    return true;
}

// The root's candidate list as the search will build it after seed_random_stream(context().stream,
// seed).
std::vector<int32_t> root_candidates(const Test_board& board, int32_t player, uint64_t seed) {
    Random_stream stream;
    seed_random_stream(stream, seed);
    Candidate_scratch scratch;
    std::vector<int32_t> moves(board.cells.size());
    const int32_t count = collect_untried_moves(scratch, stream, board.data(), board.data(),
                                                board.n, player, moves.data());
    moves.resize(static_cast<size_t>(count));
    return moves;
}

int32_t root_children_visits() {
    int32_t sum = 0;
    for (int32_t i = 2; i <= context().node_count; ++i) {
        if (context().pool[i].parent == 1) {
            sum += context().pool[i].visits;
        }
    }
    return sum;
}

TEST(SearchReward, CountsAWinOfTheColourThatMovedIntoTheRecord) {
    // The score is for the colour to move at the reached node, so its opponent, who chose the
    // move into it, wins when the score is negative.
    EXPECT_EQ(reward_for_score(-1), 1.0F);
    EXPECT_EQ(reward_for_score(-361), 1.0F);
    EXPECT_EQ(reward_for_score(1), 0.0F);
    EXPECT_EQ(reward_for_score(0), 0.5F);
}

struct Refusal_case {
    const char* name;
    const int32_t* board;
    const int32_t* prev;
    int32_t n;
    int32_t player;
};

TEST(Search, AnswersMinusOneWithoutSearching) {
    const Test_board full = parse_board("XO\nOX\n");
    const Test_board eyes = parse_board("X.X\n.X.\nX.X\n");
    // X has just taken the O stone at 4 by playing 1; O's only other points are suicide.
    const Test_board ko = parse_board(
        "OXO\n"
        "X.X\n"
        ".X.\n");
    const Test_board ko_prev = parse_board(
        "O.O\n"
        "XOX\n"
        ".X.\n");
    const Test_board empty = testing::empty_board(3);
    const Test_board odd = parse_board("...\n.3.\n...\n");
    Test_board negative = testing::empty_board(3);
    negative.at(2, 2) = -1;
    const std::vector<Refusal_case> cases = {
        {"full board", full.data(), full.data(), 2, 1},
        {"every empty point suicide", eyes.data(), eyes.data(), 3, 2},
        {"only move is a ko retake", ko.data(), ko_prev.data(), 3, 2},
        {"side 0 reads nothing", nullptr, nullptr, 0, 1},
        {"negative side", empty.data(), empty.data(), -3, 1},
        {"player 0", empty.data(), empty.data(), 3, 0},
        {"player 3", empty.data(), empty.data(), 3, 3},
        {"null board", nullptr, empty.data(), 3, 1},
        {"null previous board", empty.data(), nullptr, 3, 1},
        {"cell value 3", odd.data(), empty.data(), 3, 1},
        {"cell value -1 in the previous board", empty.data(), negative.data(), 3, 1},
    };
    for (const Refusal_case& c : cases) {
        const uint64_t before = context().stream.draws;
        EXPECT_EQ(get_best_move(c.board, c.prev, c.n, 0, c.player), -1) << c.name;
        EXPECT_EQ(context().stream.draws, before) << c.name << ": nothing is searched";
        EXPECT_TRUE(pool_holds_no_list()) << c.name;
    }
}

TEST(Search, SingleLegalMoveCarriesEveryIteration) {
    // X's only legal move, 0, takes two O stones; afterwards O has no legal move and no playable
    // point, so every playout scores the child's 0 O stones against 6 X stones.
    const Test_board board = parse_board(
        ".OX\n"
        "OXX\n"
        "XX.\n");
    EXPECT_EQ(get_best_move(board.data(), board.data(), board.n, 0, 1), 0);
    ASSERT_EQ(context().node_count, 2);
    EXPECT_EQ(context().pool[1].visits, 225);
    EXPECT_EQ(context().pool[2].visits, 225);
    EXPECT_EQ(context().pool[2].move, 0);
    // Every reward at the child counts X's win; the root holds the complement.
    EXPECT_EQ(context().pool[2].wins, 225.0F);
    EXPECT_EQ(context().pool[1].wins, 0.0F);
    EXPECT_TRUE(pool_holds_no_list());
}

TEST(Search, FewCandidatesAreEachExpandedOnceFromTheEnd) {
    const Test_board board = parse_board(
        "....\n"
        ".X..\n"
        "..O.\n"
        "....\n");
    const std::vector<int32_t> candidates = root_candidates(board, 2, 99);
    ASSERT_EQ(candidates.size(), 14U);
    seed_random_stream(context().stream, 99);
    const Test_board before = board;
    const int32_t answer = get_best_move(board.data(), board.data(), board.n, 0, 2);
    EXPECT_EQ(board.cells, before.cells);
    // The first 14 iterations create the root's children in pop order.
    for (size_t k = 0; k < candidates.size(); ++k) {
        const Mcts_node& child = context().pool[static_cast<int32_t>(k) + 2];
        EXPECT_EQ(child.parent, 1);
        EXPECT_EQ(child.move, candidates[candidates.size() - 1 - k]);
    }
    EXPECT_EQ(context().pool[1].visits, 225);
    EXPECT_EQ(root_children_visits(), 225);
    EXPECT_LE(context().node_count, 226);
    // The answer is the first of the most visited root children.
    int32_t best = -1;
    int32_t best_move = -1;
    for (int32_t i = 2; i <= context().node_count; ++i) {
        if (context().pool[i].parent == 1 && context().pool[i].visits > best) {
            best = context().pool[i].visits;
            best_move = context().pool[i].move;
        }
    }
    EXPECT_EQ(answer, best_move);
    EXPECT_TRUE(pool_holds_no_list());
}

TEST(Search, ManyCandidatesGiveTheFirstExpandedMove) {
    // 255 legal moves: every iteration makes a new root child with one visit, and the first one
    // made, the last entry of the root's list, wins the tie. The O corner stone makes 1 and 16
    // urgent, so that entry is 16.
    Test_board board = testing::empty_board(16);
    board.at(0, 0) = 2;
    seed_random_stream(context().stream, 5);
    EXPECT_EQ(get_best_move(board.data(), board.data(), board.n, 0, 1), 16);
    EXPECT_EQ(context().node_count, 226);
    for (int32_t i = 2; i <= context().node_count; ++i) {
        EXPECT_EQ(context().pool[i].parent, 1);
        EXPECT_EQ(context().pool[i].visits, 1);
    }
}

TEST(Search, ReservedArgumentIsIgnored) {
    const Test_board board = parse_board(
        ".....\n"
        ".XO..\n"
        "..XO.\n"
        ".....\n"
        ".....\n");
    const Test_board prev = board;
    std::vector<int32_t> answers;
    std::vector<uint64_t> draws;
    for (int32_t reserved : {0, 1, -7, INT_MAX}) {
        seed_random_stream(context().stream, 17);
        answers.push_back(get_best_move(board.data(), prev.data(), board.n, reserved, 1));
        draws.push_back(context().stream.draws);
    }
    for (size_t k = 1; k < answers.size(); ++k) {
        EXPECT_EQ(answers[k], answers[0]);
        EXPECT_EQ(draws[k], draws[0]);
    }
    EXPECT_EQ(board.cells, prev.cells);
}

// Counts how often seeded searches on `board` answer `expected`.
int32_t times_chosen(const Test_board& board, int32_t player, int32_t expected, int32_t calls) {
    int32_t chosen = 0;
    for (int32_t k = 0; k < calls; ++k) {
        seed_random_stream(context().stream, 1000 + static_cast<uint64_t>(k));
        chosen += get_best_move(board.data(), board.data(), board.n, 0, player) == expected;
    }
    return chosen;
}

TEST(SearchPlay, CapturesALargeGroupInAtari) {
    // X at 30 takes the six O stones.
    const Test_board board = parse_board(
        ".......\n"
        ".XXXX..\n"
        "XOOOOX.\n"
        "XOOXX..\n"
        ".X.....\n"
        ".......\n"
        ".......\n");
    EXPECT_GE(times_chosen(board, 1, 4 * 7 + 2, 10), 8);
}

TEST(SearchPlay, SavesItsOwnGroupInAtari) {
    // The four X stones have one liberty, 24; O threatens to take them there.
    const Test_board board = parse_board(
        ".......\n"
        ".OOOO..\n"
        "OXXXXO.\n"
        ".OO.O..\n"
        ".......\n"
        ".......\n"
        ".......\n");
    EXPECT_GE(times_chosen(board, 1, 3 * 7 + 3, 10), 8);
}

TEST(SearchThreads, EachThreadHasItsOwnPool) {
    // Two searches at once give the answers each gives alone.
    const Test_board a = parse_board(".....\n.X...\n..O..\n.....\n.....\n");
    const Test_board b = testing::empty_board(6);
    auto search = [](const Test_board& board, uint64_t seed) {
        seed_random_stream(context().stream, seed);
        return get_best_move(board.data(), board.data(), board.n, 0, 1);
    };
    const int32_t alone_a = search(a, 3);
    const int32_t alone_b = search(b, 4);
    int32_t together_a = -2;
    int32_t together_b = -2;
    std::thread first([&] { together_a = search(a, 3); });
    std::thread second([&] { together_b = search(b, 4); });
    first.join();
    second.join();
    EXPECT_EQ(together_a, alone_a);
    EXPECT_EQ(together_b, alone_b);
}

TEST(SearchContexts, SearchesOnTwoContextsOfOneThreadShareNothing) {
    // Interleaved on one thread, two contexts give the answers and take the draws each gives
    // alone, and neither touches the thread's own context.
    const Test_board a = parse_board(".....\n.X...\n..O..\n.....\n.....\n");
    const Test_board b = testing::empty_board(7);
    const auto alone = [](const Test_board& board, uint64_t seed, uint64_t& draws) {
        auto own = std::make_unique<Search_context>();
        seed_random_stream(own->stream, seed);
        const int32_t answer = search_best_move(*own, board.data(), board.data(), board.n, 1);
        draws = own->stream.draws;
        return answer;
    };
    uint64_t draws_a = 0;
    uint64_t draws_b = 0;
    const int32_t answer_a = alone(a, 8, draws_a);
    const int32_t answer_b = alone(b, 9, draws_b);
    ASSERT_GT(draws_a, 0U);

    auto first = std::make_unique<Search_context>();
    auto second = std::make_unique<Search_context>();
    seed_random_stream(first->stream, 8);
    seed_random_stream(second->stream, 9);
    seed_random_stream(context().stream, 10);
    // A small position budget makes the second context keep only boards, as large boards do.
    second->position_budget = 0;
    EXPECT_EQ(search_best_move(*first, a.data(), a.data(), a.n, 1), answer_a);
    EXPECT_EQ(search_best_move(*second, b.data(), b.data(), b.n, 1), answer_b);
    EXPECT_EQ(first->stream.draws, draws_a);
    EXPECT_EQ(second->stream.draws, draws_b);
    EXPECT_EQ(context().stream.draws, 0U);
    EXPECT_EQ(second->node_count, 226);
}

using SearchDeathTest = ::testing::Test;

TEST(SearchDeathTest, SidesBeyondTheCellStorageStopTheProcess) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const int32_t cell = 0;
    for (int32_t n : {32768, 46340, 46341, INT_MAX}) {
        EXPECT_EXIT(get_best_move(&cell, &cell, n, 0, 1), ::testing::ExitedWithCode(2),
                    "^Integer overflow when calculating the amount of memory to allocate\n$")
            << n;
    }
}

using memory_test::leave_no_room;

TEST(SearchDeathTest, ExhaustedMemoryStopsTheProcess) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const int32_t n = 2000;
    std::vector<int32_t> board(static_cast<size_t>(n) * n, 0);
    auto search_with_no_room = [&] {
        // Leave the child no address space beyond what it already maps, so the search's storage
        // for a board of 4,000,000 cells cannot be obtained.
        leave_no_room(1 << 20);
        get_best_move(board.data(), board.data(), n, 0, 1);
    };
    EXPECT_EXIT(search_with_no_room(), ::testing::ExitedWithCode(1),
                "^Error allocating [0-9]+ bytes: Cannot allocate memory\n$");
}

TEST(SearchDeathTest, ExhaustedMemoryForAThreadsContextStopsTheProcess) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // A thread's context is obtained at its first search: the death test's child runs this test
    // alone, so its thread has searched nothing yet, and with no room left a small search stops
    // there.
    const Test_board board = testing::empty_board(5);
    auto first_search_with_no_room = [&] {
        leave_no_room(64 << 10);
        get_best_move(board.data(), board.data(), board.n, 0, 1);
        std::_Exit(4);
    };
    EXPECT_EXIT(first_search_with_no_room(), ::testing::ExitedWithCode(1),
                "^Error allocating " + std::to_string(sizeof(Search_context)) +
                    " bytes: Cannot allocate memory\n$");
}

TEST(SearchDeathTest, ExhaustedMemoryForTablesBeyondTheCellLimitStopsTheProcess) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Scratch tables of nine cells a point on a side of 32767 exceed the cell limit of a board:
    // storage that cannot be had, not an overflow, which only sides from 32768 up are.
    auto table_with_no_room = [] {
        leave_no_room(64 << 10);
        Scratch_buffer table;
        reserve_scratch(table, int64_t{9} * 32767 * 32767);
        std::_Exit(4);
    };
    EXPECT_EXIT(table_with_no_room(), ::testing::ExitedWithCode(1),
                "^Error allocating 38652346404 bytes: Cannot allocate memory\n$");
}

}  // namespace
}  // namespace mcts_ai
