#include "rules/board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_boards.h"

namespace mcts_ai {
namespace {

using testing::empty_board;
using testing::format_board;
using testing::parse_board;
using testing::Test_board;

struct Group_counts {
    int32_t stones;
    int32_t liberties;
};

// Starts from non-zero out-values so that a call that forgets to write them is caught.
Group_counts group_at(const Test_board& board, int32_t x, int32_t y) {
    Rules_scratch scratch;
    Group_counts counts{-1, -1};
    get_group_info(scratch, board.data(), board.n, x, y, counts.stones, counts.liberties);
    return counts;
}

TEST(BoardGroupInfo, OffBoardAndEmptyPointsGiveZeroAndLeaveTheBoard) {
    const Test_board board = parse_board(R"(
        XXX
        X.X
        XXX
    )");
    const std::string before = format_board(board.data(), board.n);
    struct Point {
        int32_t x;
        int32_t y;
    };
    // A column of -1 or n wraps, as a linear index, onto a stone of the next or previous row, so
    // only the bounds test keeps these points from reading a group; (1, 1) is the empty point
    // inside the ring.
    const std::vector<Point> points = {{3, 0}, {-1, 2}, {3, 1}, {0, -1}, {2, 3}, {1, 1}};
    for (const Point& p : points) {
        SCOPED_TRACE(::testing::Message() << "point (" << p.x << ", " << p.y << ")");
        const Group_counts counts = group_at(board, p.x, p.y);
        EXPECT_EQ(counts.stones, 0);
        EXPECT_EQ(counts.liberties, 0);
    }
    EXPECT_EQ(format_board(board.data(), board.n), before);
}

TEST(BoardGroupInfo, LoneStoneHasFewerLibertiesOnTheEdge) {
    struct Case {
        int32_t x;
        int32_t y;
        int32_t liberties;
    };
    const std::vector<Case> cases = {{0, 0, 2}, {4, 4, 2}, {4, 0, 2}, {2, 0, 3},
                                     {0, 2, 3}, {4, 2, 3}, {2, 4, 3}, {2, 2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stone at (" << c.x << ", " << c.y << ")");
        Test_board board = empty_board(5);
        board.at(c.x, c.y) = 2;
        const Group_counts counts = group_at(board, c.x, c.y);
        EXPECT_EQ(counts.stones, 1);
        EXPECT_EQ(counts.liberties, c.liberties);
    }
}

TEST(BoardGroupInfo, CountsEachLibertyOnceAndSkipsOtherColours) {
    // The empty point (2, 2) touches two X stones; the O stone at (3, 1) and the other-valued
    // cell at (0, 3) are neither liberties nor members of the X group.
    const Test_board board = parse_board(R"(
        .....
        .XXO.
        .X...
        7X...
        .....
    )");
    // X liberties: (1,0) (2,0) (0,1) (2,2) (0,2) (2,3) (1,4).
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {2, 1}, {1, 3}}) {
        SCOPED_TRACE(::testing::Message() << "asked at (" << x << ", " << y << ")");
        const Group_counts counts = group_at(board, x, y);
        EXPECT_EQ(counts.stones, 4);
        EXPECT_EQ(counts.liberties, 7);
    }
    const Group_counts opponent = group_at(board, 3, 1);
    EXPECT_EQ(opponent.stones, 1);
    EXPECT_EQ(opponent.liberties, 3);
    // Values other than the colours form groups by equality too.
    const Group_counts other = group_at(board, 0, 3);
    EXPECT_EQ(other.stones, 1);
    EXPECT_EQ(other.liberties, 2);
}

TEST(BoardGroupInfo, EnclosedEmptyPointIsOneLibertyOfTheRing) {
    const Test_board board = parse_board(R"(
        .....
        .OOO.
        .O.O.
        .OOO.
        .....
    )");
    const Group_counts counts = group_at(board, 1, 1);
    EXPECT_EQ(counts.stones, 8);
    // Twelve outside points next to the ring plus the enclosed centre, touched by four stones.
    EXPECT_EQ(counts.liberties, 13);
}

TEST(BoardGroupInfo, DiagonalContactDoesNotJoinGroups) {
    Rules_scratch scratch;
    Test_board board = parse_board(R"(
        X..
        .X.
        ..X
    )");
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(::testing::Message() << "stone at (" << i << ", " << i << ")");
        EXPECT_EQ(group_at(board, i, i).stones, 1);
    }
    EXPECT_EQ(group_at(board, 1, 1).liberties, 4);

    remove_group(scratch, board.data(), board.n, 1, 1, 1);
    EXPECT_EQ(format_board(board.data(), board.n), "X..\n...\n..X\n");
}

TEST(BoardGroupInfo, SideOneBoard) {
    Test_board board = empty_board(1);
    EXPECT_EQ(group_at(board, 0, 0).stones, 0);

    board.at(0, 0) = 1;
    const Group_counts counts = group_at(board, 0, 0);
    EXPECT_EQ(counts.stones, 1);
    EXPECT_EQ(counts.liberties, 0);
    EXPECT_EQ(group_at(board, 1, 0).stones, 0);
}

TEST(BoardGroupInfo, FullBoardIsOneGroupWithoutLibertiesAndIsRemovedWhole) {
    Rules_scratch scratch;
    const int32_t n = 4;
    for (int32_t start = 0; start < n * n; ++start) {
        SCOPED_TRACE(::testing::Message() << "start index " << start);
        Test_board board = empty_board(n);
        board.cells.assign(board.cells.size(), 2);
        const Group_counts counts = group_at(board, start % n, start / n);
        EXPECT_EQ(counts.stones, n * n);
        EXPECT_EQ(counts.liberties, 0);

        remove_group(scratch, board.data(), n, start % n, start / n, 2);
        EXPECT_EQ(board.cells, empty_board(n).cells);
    }
}

TEST(BoardGroupStones, GivesTheGroupsPointsInIncreasingOrder) {
    const Test_board board = parse_board(R"(
        .....
        .XXO.
        .X...
        7X...
        .....
    )");
    struct Case {
        int32_t x;
        int32_t y;
        std::vector<int32_t> stones;
    };
    // Asked from its last point the X group is walked from the bottom up, yet given in order;
    // (5, 2) would wrap, as a linear index, onto the 7 at (0, 3), and (0, 0) is empty.
    const std::vector<Case> cases = {
        {1, 3, {6, 7, 11, 16}},
        {2, 1, {6, 7, 11, 16}},
        {3, 1, {8}},
        {0, 3, {15}},
        {5, 2, {}},
        {0, 0, {}},
    };
    Rules_scratch scratch;
    std::vector<int32_t> stones = {99, 98};  // what a call leaves from before must go
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "asked at (" << c.x << ", " << c.y << ")");
        group_stones(scratch, board.data(), board.n, c.x, c.y, stones);
        EXPECT_EQ(stones, c.stones);
    }
}

TEST(BoardRemoveGroup, DoesNothingUnlessThePointHoldsTheGivenColour) {
    Rules_scratch scratch;
    const Test_board original = parse_board(R"(
        XXO
        X.O
        ...
    )");
    struct Case {
        int32_t x;
        int32_t y;
        int32_t colour;
    };
    // (3, 0) and (-1, 2) wrap, as linear indices, onto a stone of the given colour, so only the
    // bounds test keeps them from starting a removal.
    const std::vector<Case> cases = {{0, 0, 2}, {0, 0, 0},  {2, 0, 1},  {1, 1, 1},
                                     {3, 0, 1}, {-1, 2, 2}, {0, -1, 1}, {1, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "point (" << c.x << ", " << c.y << ") colour " << c.colour);
        Test_board board = original;
        remove_group(scratch, board.data(), board.n, c.x, c.y, c.colour);
        EXPECT_EQ(format_board(board.data(), board.n), format_board(original.data(), original.n));
    }
}

TEST(BoardRemoveGroup, EmptiesOnlyTheConnectedGroup) {
    Rules_scratch scratch;
    Test_board board = parse_board(R"(
        XX.X.
        XOOX.
        .O...
        XX..X
        ...XX
    )");
    remove_group(scratch, board.data(), board.n, 1, 0, 1);
    // The other X groups, diagonal or one point away, and the O stones stay.
    EXPECT_EQ(format_board(board.data(), board.n),
              "...X.\n"
              ".OOX.\n"
              ".O...\n"
              "XX..X\n"
              "...XX\n");

    remove_group(scratch, board.data(), board.n, 2, 1, 2);
    EXPECT_EQ(format_board(board.data(), board.n),
              "...X.\n"
              "...X.\n"
              ".....\n"
              "XX..X\n"
              "...XX\n");
}

}  // namespace
}  // namespace mcts_ai
