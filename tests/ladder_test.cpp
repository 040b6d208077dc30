// Ladders and self-ataris on hand-made positions: a ladder that works, one that a stone on its
// path breaks, a runner that captures a chaser, and self-ataris beside captures and safe moves.
// Each reading must leave the board as it found it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "ladder_boards.h"
#include "loaded_board.h"
#include "rules/group_board.h"
#include "rules/group_tactics.h"
#include "rules/ladder.h"
#include "test_boards.h"

namespace mcts_ai {
namespace {

using testing::broken_ladder_to_start;
using testing::ladder_broken;
using testing::ladder_to_start;
using testing::ladder_works;
using testing::parse_board;
using testing::Test_board;

// The values stones have in the board's cells, with 0 for an empty point. The functions that judge
// a move not yet played need the colour that plays it.
constexpr int32_t x_colour = 1;
constexpr int32_t o_colour = 2;

// A group board loaded with a fixture, and a ladder scratch to read it with.
struct Loaded_board : testing::Loaded_group_board {
    using Loaded_group_board::Loaded_group_board;
    // Held beside the board so that each case starts with a fresh one, while several readings of
    // one board can share it.
    Ladder_scratch ladder;
};

// The ladder of ladder_works, but O's stone at (2,3) is itself in atari: the runner takes it.
const char* const runner_captures =
    ". . . . . . . . .\n"
    ". . . . . . . . .\n"
    ". . X O O . . . .\n"
    ". X O X . . . . .\n"
    ". . . O . . . . .\n"
    ". . . . . . . . .\n"
    ". . . . . . . . .\n"
    ". . . . . . . . .\n"
    ". . . . . . . . .\n";

TEST(Ladder, ReadsWhetherARunnerInAtariIsCaught) {
    struct Case {
        const char* name;
        const char* board;
        int32_t x, y;  // a stone of the group in atari
        bool captured;
    };
    // The group is named by one of its stones, here X at (3,3), counting x across and y down from
    // 0. In runner_captures the O stone at (2,3) has its last liberty at (2,4), so X takes it
    // instead of running. In ladder_to_start the point (3,2) is still empty, which gives X a
    // second liberty, and only a group in atari can be caught here.
    const std::vector<Case> cases = {
        {"the ladder works", ladder_works, 3, 3, true},
        {"a stone on the path breaks it", ladder_broken, 3, 3, false},
        {"the runner captures a chaser in atari", runner_captures, 3, 3, false},
        {"a group with two liberties is in no ladder", ladder_to_start, 3, 3, false},
    };
    for (const Case& c : cases) {
        Loaded_board loaded(c.board);
        EXPECT_EQ(ladder_captures(loaded.board, loaded.ladder, loaded.at(c.x, c.y)), c.captured)
            << c.name;
        // Reading plays the ladder out on the board itself, so its moves and captures have to be
        // taken back. This checks that the group data agrees with the stones, and the next check
        // that the stones are the ones loaded; either could go wrong alone. The 81 is 9 x 9, the
        // size of each board in this table.
        EXPECT_EQ(check_group_board(loaded.board), "") << c.name;
        EXPECT_EQ(std::vector<int32_t>(loaded.board.cells, loaded.board.cells + 81),
                  loaded.cells.cells)
            << c.name;
    }
}

TEST(Ladder, ABoundOnThePositionsReadTakesTheRunnerToEscape) {
    Loaded_board loaded(ladder_works);
    // Within 40 positions the ladder is read to its end in the corner. With 5 the reading is cut
    // short and the answer turns to not captured, so too small a bound misses ladders that work.
    // The second call uses the same board and scratch, and so depends on the first having restored
    // them.
    EXPECT_TRUE(ladder_captures(loaded.board, loaded.ladder, loaded.at(3, 3), 40));
    EXPECT_FALSE(ladder_captures(loaded.board, loaded.ladder, loaded.at(3, 3), 5));
}

TEST(Ladder, TellsAnAtariThatWorksAsALadder) {
    struct Case {
        const char* name;
        const char* board;
        int32_t x, y;
        int32_t colour;
        bool ladder;
    };
    // The point is the move to be judged and must be empty, unlike the stone ladder_captures is
    // given. O at (3,2) leaves X at (3,3) the single liberty (4,3). O at (5,5) touches no X stone,
    // so it puts nothing in atari.
    const std::vector<Case> cases = {
        {"O's atari starts the ladder", ladder_to_start, 3, 2, o_colour, true},
        {"no atari at all", ladder_to_start, 5, 5, o_colour, false},
        {"the same atari with a breaker on the path", broken_ladder_to_start, 3, 2, o_colour,
         false},
    };
    for (const Case& c : cases) {
        Loaded_board loaded(c.board);
        EXPECT_EQ(is_ladder_atari(loaded.board, loaded.ladder, loaded.at(c.x, c.y), c.colour),
                  c.ladder)
            << c.name;
    }
}

TEST(Ladder, TellsAnEscapeByRunningFromOneThatIsCaught) {
    struct Case {
        const char* name;
        const char* board;
        int32_t x, y;
        bool escapes;
    };
    // X plays its group's last liberty, and the liberties it then has decide. At (0,1) the pair
    // keeps only (0,0) and is taken at once. At (2,2) it has (3,2), (2,1) and (2,3), too many for
    // a single atari to hold. Running to (4,3) gives two, (5,3) and (4,4), so the ladder must be
    // read on, and the stone at (6,6) settles it.
    const std::vector<Case> cases = {
        {"running into the ladder", ladder_works, 4, 3, false},
        {"running towards the breaker", ladder_broken, 4, 3, true},
        {"running into the edge with one liberty left",
         ". O . . .\n"
         ". X O . .\n"
         "O O . . .\n"
         ". . . . .\n"
         ". . . . .\n",
         0, 1, false},
        {"running out to three liberties",
         ". . . . .\n"
         ". O . . .\n"
         "O X . . .\n"
         ". O . . .\n"
         ". . . . .\n",
         2, 2, true},
    };
    for (const Case& c : cases) {
        Loaded_board loaded(c.board);
        EXPECT_EQ(escapes_ladder(loaded.board, loaded.ladder, loaded.at(c.x, c.y), x_colour),
                  c.escapes)
            << c.name;
    }
}

TEST(SelfAtari, SizesTheGroupAMoveLeavesInAtari) {
    struct Case {
        const char* name;
        const char* board;
        int32_t x, y;
        int32_t size;  // 0: no self-atari
    };
    // The size counts the new stone with all it joins: X at (1,0) between (0,0) and (2,0) makes
    // three stones whose one liberty is (3,0). In the capture case X at (0,1) takes the O stone in
    // the corner and is left with that point as its only liberty, yet the answer is 0. In the last
    // case the joined group keeps (0,0) and (1,1), so it is not in atari.
    const std::vector<Case> cases = {
        {"a lone stone with one liberty",
         ". O . . .\n"
         "O . O . .\n"
         ". . . . .\n"
         ". . . . .\n"
         ". . . . .\n",
         1, 1, 1},
        {"joining two stones into a group of three with one liberty",
         "X . X . .\n"
         "O O O . .\n"
         ". . . . .\n"
         ". . . . .\n"
         ". . . . .\n",
         1, 0, 3},
        {"a capture is no self-atari, even with one liberty after it",
         "O X . . .\n"
         ". O . . .\n"
         "O . . . .\n"
         ". . . . .\n"
         ". . . . .\n",
         0, 1, 0},
        {"two liberties after the move",
         ". O . . .\n"
         ". . O . .\n"
         ". . . . .\n"
         ". . . . .\n"
         ". . . . .\n",
         1, 1, 0},
        {"joining one stone into a group of two with one liberty",
         "X . O . .\n"
         ". O . . .\n"
         ". . . . .\n"
         ". . . . .\n"
         ". . . . .\n",
         1, 0, 2},
        {"joining a group that keeps a second liberty",
         ". X . O .\n"
         ". . O . .\n"
         ". . . . .\n"
         ". . . . .\n"
         ". . . . .\n",
         2, 0, 0},
    };
    for (const Case& c : cases) {
        Loaded_board loaded(c.board);
        EXPECT_EQ(self_atari_size(loaded.board, loaded.at(c.x, c.y), x_colour), c.size) << c.name;
    }
}

}  // namespace
}  // namespace mcts_ai
