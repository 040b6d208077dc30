#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "playout/random.h"
#include "playout/random_testing.h"
#include "search/exact/candidates.h"
#include "test_boards.h"

namespace mcts_ai {
namespace {

using testing::parse_board;
using testing::Test_board;

struct Candidates {
    std::vector<int32_t> moves;
    uint64_t draws = 0;
};

// The candidate list of `player` on `board`, and the draws it took from `stream`.
Candidates candidates_of(Random_stream& stream, const Test_board& board, const Test_board& prev,
                         int32_t player) {
    Candidate_scratch scratch;
    std::vector<int32_t> moves(board.cells.size() + 1, -7);
    const uint64_t before = stream.draws;
    const int32_t count = collect_untried_moves(scratch, stream, board.data(), prev.data(), board.n,
                                                player, moves.data());
    Candidates result;
    result.draws = stream.draws - before;
    result.moves.assign(moves.begin(), moves.begin() + count);
    return result;
}

Candidates candidates_of(Random_stream& stream, const Test_board& board, int32_t player) {
    return candidates_of(stream, board, board, player);
}

TEST(Candidates, NoLegalPointGivesAnEmptyListAndNoDraw) {
    Random_stream stream;
    const std::vector<std::string> boards = {
        "XO\n"
        "OX\n",
        // Every empty point is suicide for O.
        "X.X\n"
        ".X.\n"
        "X.X\n",
    };
    for (const std::string& text : boards) {
        const Candidates c = candidates_of(stream, parse_board(text), 2);
        EXPECT_TRUE(c.moves.empty()) << text;
        EXPECT_EQ(c.draws, 0U) << text;
    }
}

TEST(Candidates, QuietMovesTakeExactlyOneDrawFewerThanTheirCount) {
    Random_stream stream;
    seed_random_stream(stream, 7);
    const Candidates empty3 = candidates_of(stream, testing::empty_board(3), 1);
    EXPECT_EQ(empty3.moves.size(), 9U);
    EXPECT_EQ(empty3.draws, 8U);
    EXPECT_EQ(std::set<int32_t>(empty3.moves.begin(), empty3.moves.end()).size(), 9U);

    // Point 8 is the only quiet move (7 saves the X stone in atari): nothing to shuffle.
    const Candidates one = candidates_of(stream,
                                         parse_board(".O.\n"
                                                     "OOO\n"
                                                     "X..\n"),
                                         1);
    EXPECT_EQ(one.moves, (std::vector<int32_t>{8, 7}));
    EXPECT_EQ(one.draws, 0U);
}

TEST(Candidates, ShuffleIsDrivenByTheDraws) {
    Random_stream stream;
    // Positions k = 3, 2 draw j = random_index(k): a draw of 0 swaps with position 1 each time.
    const std::vector<float> draws = {0.0F, 0.0F};
    script_random_draws(stream, draws);
    const Candidates c = candidates_of(stream,
                                       parse_board("...\n"
                                                   "XXX\n"
                                                   "XXX\n"),
                                       1);
    // Scan order 0, 1, 2; swap positions 3 and 1 gives 2, 1, 0; then 2 and 1 gives 1, 2, 0.
    EXPECT_EQ(c.moves, (std::vector<int32_t>{1, 2, 0}));
}

struct Urgency_case {
    const char* name;
    const char* board;
    int32_t player;
    std::vector<int32_t> urgent;  // in the order expected at the end of the list
};

TEST(Candidates, UrgentMovesStandAtTheEndInScanOrder) {
    Random_stream stream;
    const std::vector<Urgency_case> cases = {
        {"last liberty of an opponent stone",
         ".X.\n"
         "XO.\n"
         "...\n",
         1,
         {5, 7}},
        {"one of two liberties of an opponent group puts it in atari",
         "OO...\n"
         "XX...\n"
         ".....\n"
         ".....\n"
         ".....\n",
         1,
         {2}},
        {"opponent keeps two liberties: nothing urgent",
         ".....\n"
         ".....\n"
         "..O..\n"
         ".....\n"
         ".....\n",
         1,
         {}},
        {"own stone in atari stays urgent though the move gains nothing",
         "XO.\n"
         ".O.\n"
         "...\n",
         1,
         {3}},
        // 6 touches only the X group, which has two liberties: quiet. 2 and 4 put O in atari.
        {"own group with two liberties is not urgent",
         "XO.\n"
         "X..\n"
         "...\n",
         1,
         {2, 4}},
    };
    for (const Urgency_case& c : cases) {
        const Test_board board = parse_board(c.board);
        const Candidates result = candidates_of(stream, board, c.player);
        ASSERT_GE(result.moves.size(), c.urgent.size()) << c.name;
        const std::vector<int32_t> tail(result.moves.end() - static_cast<long>(c.urgent.size()),
                                        result.moves.end());
        EXPECT_EQ(tail, c.urgent) << c.name;
        const std::set<int32_t> urgent(c.urgent.begin(), c.urgent.end());
        for (size_t k = 0; k + c.urgent.size() < result.moves.size(); ++k) {
            EXPECT_EQ(urgent.count(result.moves[k]), 0U) << c.name;
        }
    }
}

TEST(Candidates, OnlyLegalPointsEnter) {
    Random_stream stream;
    // O has just taken an X stone at 12 by playing 7; X retaking at 12 would capture the single
    // stone at 7 and recreate prev: the simple ko forbids it.
    const Test_board position = parse_board(
        "X.X..\n"
        ".XOX.\n"
        ".O.O.\n"
        ".XO..\n"
        ".....\n");
    const Test_board prev = parse_board(
        "X.X..\n"
        ".X.X.\n"
        ".OXO.\n"
        ".XO..\n"
        ".....\n");
    const Candidates ko = candidates_of(stream, position, prev, 1);
    const std::set<int32_t> moves(ko.moves.begin(), ko.moves.end());
    EXPECT_EQ(moves.count(12), 0U) << "ko retake";
    EXPECT_EQ(moves.count(0), 0U) << "occupied";
    EXPECT_EQ(moves.count(1), 1U);
    // Against a reference that differs, the same capture is legal.
    const Candidates free = candidates_of(stream, position, position, 1);
    EXPECT_EQ(std::count(free.moves.begin(), free.moves.end(), 12), 1);
}

}  // namespace
}  // namespace mcts_ai
