// The group board on hand-made positions: a merge, captures, the edge, suicide and ko. Each move
// is checked by check_group_board, against the plain rules' result and against liberties and
// changed points worked out by hand from the fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "loaded_board.h"
#include "rules/board.h"
#include "rules/group_board.h"
#include "rules/rules.h"
#include "test_boards.h"

namespace mcts_ai {
namespace {

using testing::format_board;
using testing::parse_board;
using testing::Test_board;

// A point by column and row; row 0 is the first line of a fixture.
struct Point {
    int32_t x;
    int32_t y;
};

// A group board loaded with a fixture, and room for the changed points of one move.
struct Loaded_board : testing::Loaded_group_board {
    Changed_points changed;

    explicit Loaded_board(std::string_view text) : Loaded_group_board(text) {
        prepare_changed_points(changed, cells.n * cells.n);
    }

    int32_t index(Point p) const { return p.y * cells.n + p.x; }
};

// The sorted indices of `points`.
std::vector<int32_t> indices(const Loaded_board& loaded, const std::vector<Point>& points) {
    std::vector<int32_t> result;
    for (Point p : points) {
        result.push_back(loaded.index(p));
    }
    std::sort(result.begin(), result.end());
    return result;
}

// The classes of a stone of `colour` at the empty point q: its nibble of move_classes.
uint8_t classes_of(const Group_board& board, int32_t q, int32_t colour) {
    return static_cast<uint8_t>((move_classes(side_key(board, q)) >> (4 * (colour - 1))) & 15U);
}

// The liberties of the group on `stone`, and which points they are when at most two.
struct Group_liberties {
    Point stone;
    int32_t count;
    std::vector<Point> points;
};

// What a stone of `colour` at `point` is classed as: a nibble of legal_unless_ko, urgent_move
// and captures_stones.
struct Point_classes {
    Point point;
    int32_t colour;
    uint8_t classes;
};

// The colours of the fixtures' X and O stones.
constexpr int32_t x_colour = 1;
constexpr int32_t o_colour = 2;

constexpr uint8_t all_classes = legal_unless_ko | urgent_move | captures_stones;

// One move on a fixture, with the position after it, the liberties of the groups it changed,
// every point it lists as changed (each once, in any order) and, where they matter, classes of
// points before and after it.
struct Move_case {
    const char* name;
    const char* before;
    Point move;
    int32_t colour;
    const char* after;
    std::vector<Group_liberties> groups;
    std::vector<Point> changed;
    std::vector<Point_classes> classes_before;
    std::vector<Point_classes> classes_after;
};

// X takes a ko at (2,1); O's retake at (1,1) would repeat the position before.
const char* const ko_before =
    ". X O . .\n"
    "X O . O .\n"
    ". X O . .\n"
    ". . . . .\n"
    ". . . . .\n";
const char* const ko_after =
    ". X O . .\n"
    "X . X O .\n"
    ". X O . .\n"
    ". . . . .\n"
    ". . . . .\n";

const std::vector<Move_case>& move_cases() {
    static const std::vector<Move_case> cases = {
        {"three groups merge, sharing a liberty and touching the largest's",
         ". X . O .\n"
         "X . X X O\n"
         "O O O O .\n"
         ". . . . .\n"
         ". . . . .\n",
         {1, 1},
         x_colour,
         ". X . O .\n"
         "X X X X O\n"
         "O O O O .\n"
         ". . . . .\n"
         ". . . . .\n",
         // (0,0) touches two of the joined groups and counts once; (2,0) was the largest's.
         {{{1, 1}, 2, {{0, 0}, {2, 0}}},
          {{0, 2}, 5, {}},
          {{3, 0}, 2, {{2, 0}, {4, 0}}},
          {{4, 1}, 2, {{4, 0}, {4, 2}}}},
         // The move, the joined groups' liberty points before and the merged group's after.
         {{1, 1}, {2, 0}, {0, 0}},
         {},
         {}},
        {"a lone stone on the edge puts an opponent stone in atari",
         ". . . . .\n"
         ". X . . .\n"
         ". O X . .\n"
         ". . . . .\n"
         ". . . . .\n",
         {0, 2},
         x_colour,
         ". . . . .\n"
         ". X . . .\n"
         "X O X . .\n"
         ". . . . .\n"
         ". . . . .\n",
         {{{0, 2}, 2, {{0, 1}, {0, 3}}}, {{1, 2}, 1, {{1, 3}}}, {{1, 1}, 3, {}}},
         {{0, 2}, {0, 1}, {0, 3}, {1, 3}},
         {},
         // The stone's last liberty: a capture for X, an escape for O.
         {{{1, 3}, x_colour, all_classes}, {{1, 3}, o_colour, legal_unless_ko | urgent_move}}},
        {"one group in atari extends to two liberties",
         ". . . . .\n"
         ". O O . .\n"
         "O X X O .\n"
         ". O . . .\n"
         ". . . . .\n",
         {2, 3},
         x_colour,
         ". . . . .\n"
         ". O O . .\n"
         "O X X O .\n"
         ". O X . .\n"
         ". . . . .\n",
         {{{2, 3}, 2, {{3, 3}, {2, 4}}}, {{1, 3}, 2, {{0, 3}, {1, 4}}}, {{3, 2}, 3, {}}},
         {{2, 3}, {3, 3}, {2, 4}, {0, 3}, {1, 4}},
         {},
         {}},
        {"a capture frees two own groups, one touching the captured stone twice",
         ". . O . .\n"
         "O X X . .\n"
         "O X O X O\n"
         ". O . O .\n"
         ". . . . .\n",
         {2, 3},
         x_colour,
         ". . O . .\n"
         "O X X . .\n"
         "O X . X O\n"
         ". O X O .\n"
         ". . . . .\n",
         {{{2, 3}, 2, {{2, 4}, {2, 2}}},
          {{1, 1}, 3, {}},
          {{3, 2}, 2, {{3, 1}, {2, 2}}},
          {{3, 3}, 2, {{4, 3}, {3, 4}}},
          {{1, 3}, 2, {{0, 3}, {1, 4}}},
          {{0, 1}, 2, {{0, 0}, {0, 3}}}},
         {{2, 3}, {2, 4}, {4, 3}, {3, 4}, {0, 3}, {1, 4}, {1, 0}, {3, 1}, {2, 2}},
         {},
         {}},
        {"a two-stone capture in the corner",
         "O O X O .\n"
         "X . . . .\n"
         ". . . . .\n"
         ". . . . .\n"
         ". . . . .\n",
         {1, 1},
         x_colour,
         ". . X O .\n"
         "X X . . .\n"
         ". . . . .\n"
         ". . . . .\n"
         ". . . . .\n",
         {{{1, 1}, 5, {}}, {{2, 0}, 2, {{1, 0}, {2, 1}}}, {{3, 0}, 2, {{4, 0}, {3, 1}}}},
         {{1, 1}, {2, 1}, {1, 2}, {0, 2}, {1, 0}, {0, 0}},
         {},
         {}},
        {"a ko capture: the retake point captures one stone in turn",
         ko_before,
         {2, 1},
         x_colour,
         ko_after,
         {{{2, 1}, 1, {{1, 1}}},
          {{1, 0}, 2, {{0, 0}, {1, 1}}},
          {{0, 1}, 3, {}},
          {{1, 2}, 3, {}},
          {{2, 0}, 1, {{3, 0}}},
          {{2, 2}, 2, {{3, 2}, {2, 3}}},
          {{3, 1}, 3, {}}},
         {{2, 1}, {3, 2}, {2, 3}, {3, 0}, {0, 0}, {1, 1}, {0, 2}, {1, 3}},
         {{{2, 1}, x_colour, all_classes}},
         // O's retake captures the one stone that just captured; X may fill the point.
         {{{1, 1}, o_colour, all_classes}, {{1, 1}, x_colour, legal_unless_ko | urgent_move}}},
    };
    return cases;
}

TEST(GroupBoard, MovesKeepGroupsLibertiesAndChangedPoints) {
    Rules_scratch rules;
    for (const Move_case& c : move_cases()) {
        SCOPED_TRACE(c.name);
        Loaded_board loaded(c.before);
        const int32_t n = loaded.cells.n;
        ASSERT_EQ(check_group_board(loaded.board), "");
        for (const Point_classes& expected : c.classes_before) {
            EXPECT_EQ(classes_of(loaded.board, loaded.index(expected.point), expected.colour),
                      expected.classes)
                << "before, at (" << expected.point.x << "," << expected.point.y << ")";
        }

        place_stone(loaded.board, loaded.index(c.move), c.colour, &loaded.changed);

        const Test_board after = parse_board(c.after);
        Test_board plain = loaded.cells;
        apply_move_force(rules, plain.data(), n, c.move.x, c.move.y, c.colour);
        ASSERT_EQ(format_board(plain.data(), n), format_board(after.data(), n))
            << "the fixture disagrees with the plain rules";
        EXPECT_EQ(format_board(loaded.board.cells, n), format_board(after.data(), n));
        EXPECT_EQ(check_group_board(loaded.board), "");

        for (const Group_liberties& expected : c.groups) {
            const int32_t root = loaded.board.group[loaded.index(expected.stone)];
            ASSERT_GE(root, 0) << "no group at (" << expected.stone.x << "," << expected.stone.y
                               << ")";
            EXPECT_EQ(loaded.board.liberties[root], expected.count)
                << "group at (" << expected.stone.x << "," << expected.stone.y << ")";
            if (expected.count <= 2) {
                std::vector<int32_t> known(
                    loaded.board.known_liberties + 2 * root,
                    loaded.board.known_liberties + 2 * root + expected.count);
                std::sort(known.begin(), known.end());
                EXPECT_EQ(known, indices(loaded, expected.points))
                    << "liberty points of the group at (" << expected.stone.x << ","
                    << expected.stone.y << ")";
            }
        }

        std::vector<int32_t> listed(loaded.changed.points,
                                    loaded.changed.points + loaded.changed.count);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end())
            << "a point is listed twice";
        EXPECT_EQ(listed, indices(loaded, c.changed));

        for (const Point_classes& expected : c.classes_after) {
            EXPECT_EQ(classes_of(loaded.board, loaded.index(expected.point), expected.colour),
                      expected.classes)
                << "after, at (" << expected.point.x << "," << expected.point.y << ") for colour "
                << expected.colour;
        }
    }
}

TEST(GroupBoard, KoRetakeIsLegalUnlessKo) {
    Rules_scratch rules;
    // After X's capture, O's retake is refused against the position before it and allowed
    // against any other, which is what legal_unless_ko promises.
    Loaded_board loaded(ko_after);
    const Test_board before = parse_board(ko_before);
    const int32_t retake = loaded.index({1, 1});
    ASSERT_NE(classes_of(loaded.board, retake, o_colour) & legal_unless_ko, 0);
    EXPECT_FALSE(
        is_legal_move(rules, loaded.cells.data(), before.data(), loaded.cells.n, 1, 1, o_colour));
    EXPECT_TRUE(is_legal_move(rules, loaded.cells.data(), loaded.cells.data(), loaded.cells.n, 1, 1,
                              o_colour));
}

// A stone of `colour` at `point` and the classes its side key gives it.
struct Classes_case {
    const char* name;
    const char* board;
    Point point;
    int32_t colour;
    uint8_t classes;
};

TEST(GroupBoard, MoveClassesTellSuicideFromLegalPoints) {
    Rules_scratch rules;
    const char* eye =
        ". O .\n"
        "O . O\n"
        ". O .\n";
    // Both X stones beside the corner are in atari.
    const char* corner =
        ". X O\n"
        "X O .\n"
        "O . .\n";
    const char* two_liberty_groups =
        "O X .\n"
        "O . O\n"
        ". O .\n";
    const Classes_case cases[] = {
        {"the other colour's eye is suicide", eye, {1, 1}, x_colour, 0},
        {"an own eye is legal", eye, {1, 1}, o_colour, legal_unless_ko},
        {"filling the last liberty of own groups is suicide",
         corner,
         {0, 0},
         x_colour,
         urgent_move},
        {"taking the last liberty of opponent groups captures",
         corner,
         {0, 0},
         o_colour,
         all_classes},
        {"an own group that keeps a liberty makes it legal",
         two_liberty_groups,
         {1, 1},
         x_colour,
         legal_unless_ko | urgent_move},
    };
    for (const Classes_case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded_board loaded(c.board);
        ASSERT_EQ(check_group_board(loaded.board), "");
        const uint8_t classes = classes_of(loaded.board, loaded.index(c.point), c.colour);
        EXPECT_EQ(classes, c.classes);
        // The position is its own ko reference, so only suicide makes a move illegal.
        EXPECT_EQ((classes & legal_unless_ko) != 0,
                  is_legal_move(rules, loaded.cells.data(), loaded.cells.data(), loaded.cells.n,
                                c.point.x, c.point.y, c.colour));
    }
}

// A fault written into a loaded board, and the words the checker's report must name it by. The
// off-board slots come first: every neighbour loop reads them without a bounds test.
struct Corruption {
    const char* report;
    void (*corrupt)(Group_board& board);
};

TEST(GroupBoard, CheckerReportsEachCorruptField) {
    const Corruption corruptions[] = {
        {"cells[-1]", [](Group_board& board) { board.cells[-1] = empty_point; }},
        {"group[-1]", [](Group_board& board) { board.group[-1] = -1; }},
        {"liberties[-1]", [](Group_board& board) { board.liberties[-1] = 1; }},
        {"known_liberties[-2]", [](Group_board& board) { board.known_liberties[-2] = 0; }},
        {"known_liberties[-1]", [](Group_board& board) { board.known_liberties[-1] = 0; }},
        {"side_state[-1]", [](Group_board& board) { board.side_state[-1] = side_state_base[3]; }},
        {"side_state[-2]",
         [](Group_board& board) { board.side_state[-2] = side_state_base[empty_point]; }},
        // Only -1 marks an empty point: -2 is the off-board neighbour's group.
        {"group of point 0 is -2", [](Group_board& board) { board.group[0] = -2; }},
        {"neighbourhood code of point 4", [](Group_board& board) { board.neighbourhood[4] ^= 1; }},
        // The list of the group {1, 2} runs 1, 2, 2, ... and never comes back to its root.
        {"stone list of group 1 is broken", [](Group_board& board) { board.next_stone[2] = 2; }},
        {"size of group 1", [](Group_board& board) { board.group_size[1] = 1; }},
        {"group 3 has 3 liberties, not 5", [](Group_board& board) { board.liberties[3] = 5; }},
        {"side state of group 3", [](Group_board& board) { board.side_state[3] += 1; }},
        {"known liberties of group 8", [](Group_board& board) { board.known_liberties[16] = 0; }},
    };
    for (const Corruption& c : corruptions) {
        SCOPED_TRACE(c.report);
        Loaded_board loaded(
            ". X X\n"
            "O . .\n"
            ". . X\n");
        ASSERT_EQ(check_group_board(loaded.board), "");
        c.corrupt(loaded.board);
        const std::string report = check_group_board(loaded.board);
        EXPECT_NE(report.find(c.report), std::string::npos) << report;
    }
}

#ifdef MCTS_AI_CHECK_BOARDS
// Only where the build checks every move: the first move on a corrupt board stops the process
// with the checker's report.
TEST(GroupBoardDeathTest, CheckedBuildStopsAtTheFirstMoveOnACorruptBoard) {
    Loaded_board loaded(
        ". X .\n"
        "O . .\n"
        ". . X\n");
    loaded.board.liberties[-1] = 1;
    EXPECT_DEATH(place_stone(loaded.board, loaded.index({1, 1}), x_colour, nullptr),
                 "group board wrong after colour 1 at 4: off-board slot liberties\\[-1\\]");
}
#endif

}  // namespace
}  // namespace mcts_ai
