/*
 * Checks the move rules on small boards drawn as text, with X for colour 1 and O for colour 2.
 * Most tests parse a drawing, ask is_legal_move, confirm that the board is untouched, then play
 * the same move with try_play_move_with_ko and compare the resulting drawing. The ko tests vary
 * the previous position handed to both functions, while the last tests cover apply_move_force,
 * which places a stone without judging legality. Each test owns the scratch object that its calls
 * share.
 */
#include "rules/rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/board.h"
#include "test_boards.h"

namespace mcts_ai {
namespace {

using testing::empty_board;
using testing::format_board;
using testing::parse_board;
using testing::Test_board;

// Comparing drawings instead of cell arrays lets a failed expectation show both boards in readable
// form.
std::string text_of(const Test_board& board) {
    return format_board(board.data(), board.n);
}

// The position before O's last move: X's stone at (2, 1) had one liberty left, (1, 1).
constexpr const char* before_ko_capture = R"(
    .XO..
    X.XO.
    .XO..
    .....
    .....
)";

// O has just taken that stone by playing (1, 1); X retaking at (2, 1) would recreate the position
// above by capturing the single O stone.
constexpr const char* after_ko_capture = R"(
    .XO..
    XO.O.
    .XO..
    .....
    .....
)";

// A move that must be refused for a reason other than ko.
struct Illegal_case {
    const char* name;
    const char* board;
    int32_t x;
    int32_t y;
    int32_t colour;
};

TEST(RulesLegality, IllegalMovesGiveFalseAndLeaveTheBoard) {
    Rules_scratch scratch;
    // On side 3, (-1, 1) gives index 2 and (3, 0) gives index 3, both inside the array, so only a
    // check of the coordinates themselves can refuse them. (1, -1) and (1, 3) give -2 and 10,
    // outside it.
    const std::vector<Illegal_case> cases = {
        // As linear indices these two wrap onto empty points of the neighbouring rows.
        {"column -1", ".X.\n...\n...", -1, 1, 2},
        {"column n", "...\n...\n...", 3, 0, 1},
        {"row -1", "...\n...\n...", 1, -1, 1},
        {"row n", "...\n...\n...", 1, 3, 2},
        {"own stone", ".X.\n...\n...", 1, 0, 1},
        {"opponent stone", ".X.\n...\n...", 1, 0, 2},
        {"single stone among opponent stones with liberties", ".....\n..O..\n.O.O.\n..O..\n.....",
         2, 2, 1},
        {"single stone between the edge and opponent stones", "...O.\n....O\n.....\n.....\n.....",
         4, 0, 1},
        {"filling the last liberty of a group of two", "OOOO.\nXX.O.\nOOOO.\n.....\n.....", 2, 1,
         1},
    };
    for (const Illegal_case& c : cases) {
        SCOPED_TRACE(c.name);
        Test_board board = parse_board(c.board);
        // An empty previous position keeps ko out of these cases, so each refusal must come from
        // bounds, occupancy or suicide.
        const Test_board prev = empty_board(board.n);
        const std::string before = text_of(board);

        EXPECT_FALSE(
            is_legal_move(scratch, board.data(), prev.data(), board.n, c.x, c.y, c.colour));
        EXPECT_EQ(text_of(board), before);
        EXPECT_FALSE(
            try_play_move_with_ko(scratch, board.data(), prev.data(), board.n, c.x, c.y, c.colour));
        // A refused play must also undo its trial stone, which matters in the suicide cases, where
        // the point itself is empty.
        EXPECT_EQ(text_of(board), before);
    }
}

struct Legal_case {
    const char* name;
    const char* board;
    int32_t x;
    int32_t y;
    int32_t colour;
    // Compared directly with the output of text_of, so it needs a newline after the last row,
    // which the parsed board drawing does without.
    std::string after;
};

TEST(RulesLegality, LegalMovesPlaceTheStoneWithItsCaptures) {
    Rules_scratch scratch;
    const std::vector<Legal_case> cases = {
        {"quiet move", "...\n.O.\n...", 0, 0, 1, "X..\n.O.\n...\n"},
        {"own stones around the point are no suicide", "..O..\n.O.O.\n..O..\n.....\n.....", 2, 1, 2,
         "..O..\n.OOO.\n..O..\n.....\n.....\n"},
        // The new stone has no liberty until the captured stone leaves one where it stood.
        {"capture that takes the last own liberty", ".OX..\nOX...\n.....\n.....\n.....", 0, 0, 1,
         "X.X..\nOX...\n.....\n.....\n.....\n"},
        {"capture of a two-stone group", ".XX..\nXOO..\n.XX..\n.....\n.....", 3, 1, 1,
         ".XX..\nX..X.\n.XX..\n.....\n.....\n"},
        {"capture of two separate stones", ".X.X.\nXO.OX\n.X.X.\n.....\n.....", 2, 1, 1,
         ".X.X.\nX.X.X\n.X.X.\n.....\n.....\n"},
        {"capture by colour 2", "XO...\n.O...\nOX...\nX....\n.....", 0, 1, 2,
         ".O...\nOO...\nOX...\nX....\n.....\n"},
    };
    for (const Legal_case& c : cases) {
        SCOPED_TRACE(c.name);
        Test_board board = parse_board(c.board);
        const Test_board prev = empty_board(board.n);
        const std::string before = text_of(board);

        EXPECT_TRUE(is_legal_move(scratch, board.data(), prev.data(), board.n, c.x, c.y, c.colour));
        // The query must not play the move; otherwise the call below would find its point
        // occupied.
        EXPECT_EQ(text_of(board), before);
        EXPECT_TRUE(
            try_play_move_with_ko(scratch, board.data(), prev.data(), board.n, c.x, c.y, c.colour));
        EXPECT_EQ(text_of(board), c.after);
    }
}

TEST(RulesLegality, CaptureLeavesTheNewStoneALibertyWhereTheCapturedStoneStood) {
    Rules_scratch scratch;
    Test_board board = parse_board(".OX..\nOX...\n.....\n.....\n.....");
    const Test_board prev = empty_board(board.n);
    // X at (0, 0) takes the O at (1, 0), already shut in by X at (2, 0) and (1, 1). The O at (0,
    // 1) survives through its liberty at (0, 2), so the new stone ends with exactly one liberty,
    // at (1, 0).
    ASSERT_TRUE(try_play_move_with_ko(scratch, board.data(), prev.data(), board.n, 0, 0, 1));
    int32_t stones = 0;
    int32_t liberties = 0;
    get_group_info(scratch, board.data(), board.n, 0, 0, stones, liberties);
    EXPECT_EQ(stones, 1);
    EXPECT_EQ(liberties, 1);
    EXPECT_EQ(board.at(1, 0), 0);
}

TEST(RulesKo, RetakeRecreatingThePreviousPositionIsRefused) {
    Rules_scratch scratch;
    Test_board board = parse_board(after_ko_capture);
    const Test_board prev = parse_board(before_ko_capture);
    const std::string before = text_of(board);

    // X at (2, 1) takes the single O at (1, 1), and the result equals prev in every cell. Both
    // conditions of simple ko hold, so the move is refused although it captures.
    EXPECT_FALSE(is_legal_move(scratch, board.data(), prev.data(), board.n, 2, 1, 1));
    EXPECT_EQ(text_of(board), before);
    EXPECT_FALSE(try_play_move_with_ko(scratch, board.data(), prev.data(), board.n, 2, 1, 1));
    EXPECT_EQ(text_of(board), before);
}

// Changes one cell of the previous position at a time, so a ko test that compared only the cells
// around the capture would fail here.
TEST(RulesKo, RetakeIsLegalWhenThePreviousPositionDiffersInAnyOneCell) {
    Rules_scratch scratch;
    const Test_board reference = parse_board(before_ko_capture);
    for (size_t i = 0; i < reference.cells.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "prev_board differs at index " << i);
        Test_board prev = reference;
        // Steps 0 to 1, 1 to 2 and 2 to 0, so the cell always changes yet keeps a valid value.
        prev.cells[i] = (prev.cells[i] + 1) % 3;
        Test_board board = parse_board(after_ko_capture);

        EXPECT_TRUE(is_legal_move(scratch, board.data(), prev.data(), board.n, 2, 1, 1));
        EXPECT_TRUE(try_play_move_with_ko(scratch, board.data(), prev.data(), board.n, 2, 1, 1));
        EXPECT_EQ(text_of(board), text_of(reference));
    }
}

TEST(RulesKo, PreviousPositionEqualToTheCurrentOneNeverRefuses) {
    Rules_scratch scratch;
    // After any move the played point holds a stone that the reference lacks.
    const Test_board board = parse_board(after_ko_capture);
    // Every empty point here is legal for both colours, some only through a capture. O at (0, 0)
    // has X on both sides but takes the X at (1, 0), whose other neighbours (2, 0) and (1, 1) are
    // O.
    for (int32_t i = 0; i < board.n * board.n; ++i) {
        if (board.cells[static_cast<size_t>(i)] != 0) {
            continue;
        }
        const int32_t x = i % board.n;
        const int32_t y = i / board.n;
        for (int32_t colour = 1; colour <= 2; ++colour) {
            SCOPED_TRACE(::testing::Message()
                         << "point (" << x << ", " << y << ") colour " << colour);
            EXPECT_TRUE(is_legal_move(scratch, board.data(), board.data(), board.n, x, y, colour));
        }
    }
}

// The first case shows that stones are counted and not groups, since one group of two is taken.
// The second shows that the count adds up over neighbours, one stone on each side making two.
TEST(RulesKo, CapturingTwoStonesIsNeverKo) {
    Rules_scratch scratch;
    struct Case {
        const char* name;
        const char* board;
        int32_t x;
        int32_t y;
        const char* after;
    };
    // The reference is made equal to the result, which a one-stone capture would refuse.
    const std::vector<Case> cases = {
        {"one group of two", ".XX..\nXOO..\n.XX..\n.....\n.....", 3, 1,
         ".XX..\nX..X.\n.XX..\n.....\n....."},
        {"two groups of one", ".X.X.\nXO.OX\n.X.X.\n.....\n.....", 2, 1,
         ".X.X.\nX.X.X\n.X.X.\n.....\n....."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Test_board board = parse_board(c.board);
        const Test_board prev = parse_board(c.after);

        EXPECT_TRUE(is_legal_move(scratch, board.data(), prev.data(), board.n, c.x, c.y, 1));
        EXPECT_TRUE(
            try_play_move_with_ko(scratch, board.data(), prev.data(), board.n, c.x, c.y, 1));
        // Confirms that the play really recreated prev, so the number of captured stones is all
        // that separates these cases from a ko.
        EXPECT_EQ(text_of(board), text_of(prev));
    }
}

// These cases include moves that the legality tests would refuse, a suicide and an occupied point,
// because apply_move_force must carry them out as given.
TEST(RulesApplyMoveForce, PlacesTheStoneAndRemovesOnlyCapturedGroups) {
    Rules_scratch scratch;
    struct Case {
        const char* name;
        const char* board;
        int32_t x;
        int32_t y;
        int32_t colour;
        std::string after;
    };
    // In the case touched from two sides, the O at (4, 4) is unconnected to the captured group and
    // must survive.
    const std::vector<Case> cases = {
        {"suicide point keeps the stone", ".O...\nO....\n.....\n.....\n.....", 0, 0, 1,
         "XO...\nO....\n.....\n.....\n.....\n"},
        {"neighbour group with another liberty stays", "XO...\nX....\n.....\n.....\n.....", 2, 0, 1,
         "XOX..\nX....\n.....\n.....\n.....\n"},
        // (1, 2) touches the O group at (2, 2) and at (1, 1); it goes at the first of them.
        {"group touched from two sides", ".XX..\nXOOX.\n..OX.\n..X..\n....O", 1, 2, 1,
         ".XX..\nX..X.\n.X.X.\n..X..\n....O\n"},
        {"two groups captured", ".X.X.\nXO.OX\n.X.X.\n.....\n.....", 2, 1, 1,
         ".X.X.\nX.X.X\n.X.X.\n.....\n.....\n"},
        {"occupied point is overwritten", "O....\n.....\n.....\n.....\n.....", 0, 0, 1,
         "X....\n.....\n.....\n.....\n.....\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Test_board board = parse_board(c.board);
        apply_move_force(scratch, board.data(), board.n, c.x, c.y, c.colour);
        EXPECT_EQ(text_of(board), c.after);
    }
}

TEST(RulesApplyMoveForce, LeavesAStoneWithoutLibertiesWhenItCapturesNothing) {
    Rules_scratch scratch;
    Test_board board = parse_board(".O...\nO....\n.....\n.....\n.....");
    // Both O neighbours keep liberties, at (1, 1) among others, so nothing is captured and the X
    // in the corner is left with none.
    apply_move_force(scratch, board.data(), board.n, 0, 0, 1);
    int32_t stones = 0;
    // Starts at -1 so that the expected 0 can only come from get_group_info writing it.
    int32_t liberties = -1;
    get_group_info(scratch, board.data(), board.n, 0, 0, stones, liberties);
    EXPECT_EQ(stones, 1);
    EXPECT_EQ(liberties, 0);
}

}  // namespace
}  // namespace mcts_ai
