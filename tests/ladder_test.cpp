// Ladders and self-ataris on hand-made positions: a ladder that works, one that a stone on its
// path breaks, a runner that captures a chaser, and self-ataris beside captures and safe moves.
// Each reading must leave the board as it found it. Besides, the ataris on a group with two
// liberties whose escape leaves it short of liberties.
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

constexpr int32_t x_colour = 1;
constexpr int32_t o_colour = 2;

// A group board loaded with a fixture, and a ladder scratch to read it with.
struct Loaded_board : testing::Loaded_group_board {
    using Loaded_group_board::Loaded_group_board;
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
        EXPECT_EQ(check_group_board(loaded.board), "") << c.name;
        EXPECT_EQ(std::vector<int32_t>(loaded.board.cells, loaded.board.cells + 81),
                  loaded.cells.cells)
            << c.name;
    }
}

TEST(Ladder, ABoundOnThePositionsReadTakesTheRunnerToEscape) {
    Loaded_board loaded(ladder_works);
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

TEST(TwoLiberties, TellsAnAtariWhoseEscapeStaysShort) {
    struct Case {
        const char* name;
        const char* board;
        int32_t x, y;              // a stone of X's group with two liberties
        int32_t atari_x, atari_y;  // O's atari on one of them
        bool short_escape;
    };
    const char* const on_the_edge =
        ". . . . .\n"
        ". . . . .\n"
        "X O . . .\n"
        ". . . . .\n"
        ". . . . .\n";
    const char* const beside_a_chaser_in_atari =
        ". . . . .\n"
        ". . . . .\n"
        "X O . . .\n"
        ". . . . .\n"
        "O X . . .\n";
    const std::vector<Case> cases = {
        {"along the edge to two liberties", on_the_edge, 0, 2, 0, 1, true},
        {"the same from the other side", on_the_edge, 0, 2, 0, 3, true},
        {"out into the open to three liberties",
         ". . . . .\n"
         ". . O . .\n"
         ". O X . .\n"
         ". . . . .\n"
         ". . . . .\n",
         2, 2, 3, 2, false},
        {"joining a group with three liberties",
         ". . . . .\n"
         ". . . . .\n"
         "X O . . .\n"
         ". . . . .\n"
         "X X . . .\n",
         0, 2, 0, 1, false},
        {"capturing a chaser in atari", beside_a_chaser_in_atari, 0, 2, 0, 1, false},
        {"away from the chaser in atari", beside_a_chaser_in_atari, 0, 2, 0, 3, true},
    };
    for (const Case& c : cases) {
        Loaded_board loaded(c.board);
        const int32_t root = loaded.board.group[loaded.at(c.x, c.y)];
        ASSERT_EQ(loaded.board.liberties[root], 2) << c.name;
        EXPECT_EQ(escape_stays_short(loaded.board, root, loaded.at(c.atari_x, c.atari_y)),
                  c.short_escape)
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
