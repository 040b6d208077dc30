#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "playout/playout.h"
#include "playout/random.h"
#include "rules/rules.h"
#include "test_boards.h"

namespace mcts_ai {
namespace {

using testing::parse_board;
using testing::Test_board;

// The candidate lists of one step, read back into vectors.
struct Scan {
    std::vector<int32_t> legal, capture, escape, local, weights;
};

Scan scan(const Test_board& board, int32_t mover, int32_t last_move) {
    const size_t area = board.cells.size();
    std::vector<int32_t> legal(area), capture(area), escape(area), local(area), weights(area);
    Playout_lists lists;
    lists.legal_moves = legal.data();
    lists.capture_moves = capture.data();
    lists.escape_moves = escape.data();
    lists.local_moves = local.data();
    lists.move_weights = weights.data();
    const uint64_t before = random_draw_count();
    scan_playout_candidates(board.data(), board.n, mover, last_move, lists);
    EXPECT_EQ(random_draw_count(), before) << "the scan takes no draw";
    Scan s;
    s.legal.assign(legal.begin(), legal.begin() + lists.legal_count);
    s.capture.assign(capture.begin(), capture.begin() + lists.capture_count);
    s.escape.assign(escape.begin(), escape.begin() + lists.escape_count);
    s.local.assign(local.begin(), local.begin() + lists.local_count);
    s.weights.assign(weights.begin(), weights.begin() + lists.legal_count);
    return s;
}

int32_t weight_of(const Scan& s, int32_t point) {
    const auto it = std::find(s.legal.begin(), s.legal.end(), point);
    EXPECT_NE(it, s.legal.end()) << point << " is not playable";
    return it == s.legal.end() ? -1 : s.weights[static_cast<size_t>(it - s.legal.begin())];
}

bool contains(const std::vector<int32_t>& list, int32_t point) {
    return std::find(list.begin(), list.end(), point) != list.end();
}

TEST(PlayoutScan, EyesOfEitherColourAreNeverPlayable) {
    // 0, 2, 4, 6, 8 are X's eyes: an O stone there is suicide, so X never fills them either.
    const Scan s = scan(parse_board(".X.\n"
                                    "X.X\n"
                                    ".X.\n"),
                        1, -1);
    EXPECT_TRUE(s.legal.empty());
    EXPECT_TRUE(scan(parse_board("."), 1, -1).legal.empty()) << "a 1x1 board has no playable point";
}

struct Class_case {
    const char* name;
    const char* board;
    int32_t mover;
    int32_t point;
    const char* expected;  // "capture", "escape" or "weighted"
};

TEST(PlayoutScan, CandidatesAreClassifiedCaptureFirst) {
    const std::vector<Class_case> cases = {
        {"last liberty of an enemy stone",
         "...\n"
         "XO.\n"
         ".X.\n",
         1, 5, "capture"},
        {"atari of an enemy group with two liberties",
         ".O...\n"
         ".X...\n"
         ".....\n"
         ".....\n"
         ".....\n",
         1, 2, "capture"},
        {"enemy with three liberties is not a capture",
         ".....\n"
         ".....\n"
         "..O..\n"
         ".....\n"
         ".....\n",
         1, 7, "weighted"},
        {"extending an own stone in atari",
         "XO...\n"
         ".....\n"
         ".....\n"
         ".....\n"
         ".....\n",
         1, 5, "escape"},
        // 7 saves the X stone at 2 and ataris the O group at 1, 6 (two liberties): capture wins.
        {"both capture and escape go to capture",
         ".OXO.\n"
         "XO.XO\n"
         ".X...\n"
         ".....\n"
         ".....\n",
         1, 7, "capture"},
        // The ko capture at 12: its stone has no liberty until the O stone at 7 is taken (G = 0).
        {"a ko capture is pattern weighted",
         "X.X..\n"
         ".XOX.\n"
         ".O.O.\n"
         ".XO..\n"
         ".....\n",
         1, 12, "weighted"},
    };
    for (const Class_case& c : cases) {
        const Scan s = scan(parse_board(c.board), c.mover, -1);
        const std::string expected = c.expected;
        ASSERT_TRUE(contains(s.legal, c.point)) << c.name;
        EXPECT_EQ(contains(s.capture, c.point), expected == "capture") << c.name;
        EXPECT_EQ(contains(s.escape, c.point), expected == "escape") << c.name;
        if (expected == "weighted") {
            EXPECT_GE(weight_of(s, c.point), 1) << c.name;
        } else {
            EXPECT_EQ(weight_of(s, c.point), 0) << c.name;
        }
    }
}

TEST(PlayoutScan, WeightsComeFromTheWindowCentredOnTheCandidate) {
    // From 12, the X stone at 6 is the corner (-1, -1) of an empty window: score 42, weight 43.
    // From 0, the same stone is the corner (+1, +1) with the board edge on two sides: score 32.
    const Test_board board = parse_board(
        ".....\n"
        ".X...\n"
        ".....\n"
        ".....\n"
        ".....\n");
    const Scan s = scan(board, 1, -1);
    EXPECT_EQ(weight_of(s, 12), 43);
    EXPECT_EQ(weight_of(s, 0), 33);
    EXPECT_EQ(weight_of(s, 24), 1) << "score 0 gives weight 1";
    // Seen by O the stone is an enemy: no row matches.
    EXPECT_EQ(weight_of(scan(board, 2, -1), 12), 1);

    // Point 5 scores -23 for X (own side and corner next to it): weight 1.
    const Scan negative = scan(parse_board(".XX.\n"
                                           "..O.\n"
                                           ".OO.\n"
                                           "...X\n"),
                               1, -1);
    EXPECT_EQ(weight_of(negative, 5), 1);
}

TEST(PlayoutScan, LocalMovesArePlayableNeighboursOfTheLastMove) {
    const Test_board board = parse_board(
        "..X..\n"
        ".X.X.\n"
        "..X..\n"
        ".....\n"
        ".....\n");
    EXPECT_TRUE(scan(board, 2, -1).local.empty());
    // Neighbours of 11 (column 1, row 2): 12 and 6 are stones.
    EXPECT_EQ(scan(board, 2, 11).local, (std::vector<int32_t>{10, 16}));
    // Neighbours of 2: the eye at 7 is not playable.
    EXPECT_EQ(scan(board, 2, 2).local, (std::vector<int32_t>{1, 3}));
}

TEST(PlayoutScan, KoMayBeRetakenAtOnce) {
    Test_board board = parse_board(
        "X.X..\n"
        ".XOX.\n"
        ".O.O.\n"
        ".XO..\n"
        ".....\n");
    apply_move_force(board.data(), board.n, 2, 2, 1);  // X takes the ko at 12
    ASSERT_EQ(board.at(2, 1), 0);
    EXPECT_TRUE(contains(scan(board, 2, 12).legal, 7)) << "O retakes at 7 in the playout";
}

// Lists for driving the choice table by hand.
struct Choice_lists {
    std::vector<int32_t> legal{10, 11, 12, 13, 14, 15};
    std::vector<int32_t> weights{0, 3, 1, 0, 1, 1};
    std::vector<int32_t> capture{10, 13};
    std::vector<int32_t> escape{14};
    std::vector<int32_t> local{12, 15};

    Playout_lists view() {
        Playout_lists lists;
        lists.legal_moves = legal.data();
        lists.move_weights = weights.data();
        lists.capture_moves = capture.data();
        lists.escape_moves = escape.data();
        lists.local_moves = local.data();
        lists.legal_count = static_cast<int32_t>(legal.size());
        lists.capture_count = static_cast<int32_t>(capture.size());
        lists.escape_count = static_cast<int32_t>(escape.size());
        lists.local_count = static_cast<int32_t>(local.size());
        return lists;
    }
};

struct Choice_case {
    const char* name;
    float row_draw;
    float entry_draw;
    bool no_capture;
    bool no_escape;
    bool no_local;
    int32_t expected;
};

TEST(PlayoutChoice, EachRowOfTheTable) {
    // Weighted choice over (1, 3, 1, 1, 1, 1), T = 8: threshold 0 gives 10, 1..3 give 11.
    const std::vector<Choice_case> cases = {
        {"capture", 0.0F, 0.0F, false, false, false, 10},
        {"capture, second entry", 0.79F, 0.5F, false, false, false, 13},
        {"0.8 itself is not a capture draw", 0.8F, 0.0F, false, false, false, 14},
        {"escape", 0.89F, 0.9F, false, false, false, 14},
        {"local", 0.9F, 0.5F, false, false, false, 15},
        {"local below 0.91", 0.9099F, 0.0F, false, false, false, 12},
        {"weighted", 0.91F, 0.125F, false, false, false, 11},
        {"weighted, last threshold of the heavy entry", 0.98F, 0.49F, false, false, false, 11},
        {"weighted, next entry", 0.98F, 0.5F, false, false, false, 12},
        {"uniform from 0.99", 0.99F, 0.999F, false, false, false, 15},
        {"uniform, first entry", 0.995F, 0.0F, false, false, false, 10},
        {"no capture: escape takes the draw", 0.1F, 0.0F, true, false, false, 14},
        {"no capture nor escape: local", 0.1F, 0.6F, true, true, false, 15},
        {"no tactical list: weighted", 0.1F, 0.0F, true, true, true, 10},
        {"no escape: local keeps its own band", 0.85F, 0.0F, false, true, false, 12},
        {"no escape nor local: weighted", 0.85F, 0.5F, false, true, true, 12},
    };
    for (const Choice_case& c : cases) {
        Choice_lists lists;
        Playout_lists view = lists.view();
        view.capture_count = c.no_capture ? 0 : view.capture_count;
        view.escape_count = c.no_escape ? 0 : view.escape_count;
        view.local_count = c.no_local ? 0 : view.local_count;
        const std::vector<float> draws = {c.row_draw, c.entry_draw, 0.5F};
        script_random_draws(draws);
        const uint64_t before = random_draw_count();
        EXPECT_EQ(choose_playout_move(view), c.expected) << c.name;
        EXPECT_EQ(random_draw_count() - before, 2U) << c.name;
        script_random_draws({});
    }
}

TEST(Playout, LeavesTheBoardAndTakesTwoDrawsPerMove) {
    const std::vector<Test_board> boards = {
        testing::empty_board(5),
        parse_board("..X.O..\n"
                    ".XXOO..\n"
                    "..XO.O.\n"
                    ".X.XO..\n"
                    "..X.O..\n"
                    ".......\n"
                    "...X...\n"),
    };
    seed_random_stream(11);
    for (const Test_board& board : boards) {
        for (int32_t player = 1; player <= 2; ++player) {
            const Test_board before = board;
            std::vector<int32_t> played;
            const uint64_t draws_before = random_draw_count();
            rollout(board.data(), board.n, player, 30, -1, &played);
            EXPECT_EQ(board.cells, before.cells);
            EXPECT_FALSE(played.empty());
            EXPECT_LE(played.size(), 30U);
            EXPECT_EQ(random_draw_count() - draws_before, 2 * played.size());
        }
    }
}

TEST(Playout, RepeatsUnderTheSameSeed) {
    const Test_board board = testing::empty_board(6);
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    seed_random_stream(5);
    const int32_t a = rollout(board.data(), board.n, 1, 30, -1, &first);
    seed_random_stream(5);
    const int32_t b = rollout(board.data(), board.n, 1, 30, -1, &second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, second);
}

TEST(Playout, ScoreIsTheStoneDifferenceWhenNothingIsPlayed) {
    // Cells holding neither colour count nothing.
    const Test_board board = parse_board(
        "XX5\n"
        "XO7\n"
        "...\n");
    const uint64_t before = random_draw_count();
    EXPECT_EQ(rollout(board.data(), board.n, 1, 0, -1), 2);
    EXPECT_EQ(rollout(board.data(), board.n, 2, 0, -1), -2);
    EXPECT_EQ(rollout(board.data(), board.n, 1, -3, -1), 2);
    // Neither colour may play into X's eyes: the playout stops at once.
    const Test_board eyes = parse_board(
        ".X.\n"
        "X.X\n"
        ".X.\n");
    EXPECT_EQ(rollout(eyes.data(), eyes.n, 2, 30, -1), -4);
    const Test_board single = parse_board(".");
    EXPECT_EQ(rollout(single.data(), 1, 1, 30, -1), 0);
    EXPECT_EQ(random_draw_count(), before);
}

TEST(Playout, EndsEarlyOnlyWhenTheMoverHasNoPlayablePoint) {
    // A small board fills up within 30 moves; replaying the moves shows that the colour to move
    // at the end had nothing playable, and that the score is the final stone difference.
    seed_random_stream(21);
    int32_t ended_early = 0;
    for (int32_t game = 0; game < 20; ++game) {
        Test_board board = testing::empty_board(4);
        std::vector<int32_t> played;
        const int32_t score = rollout(board.data(), board.n, 1, 30, -1, &played);
        int32_t mover = 1;
        for (int32_t move : played) {
            apply_move_force(board.data(), board.n, move % board.n, move / board.n, mover);
            mover = 3 - mover;
        }
        const int32_t own =
            static_cast<int32_t>(std::count(board.cells.begin(), board.cells.end(), 1));
        const int32_t other =
            static_cast<int32_t>(std::count(board.cells.begin(), board.cells.end(), 2));
        EXPECT_EQ(score, own - other);
        if (played.size() < 30U) {
            ++ended_early;
            EXPECT_TRUE(scan(board, mover, played.back()).legal.empty());
        }
    }
    EXPECT_GT(ended_early, 0);
}

}  // namespace
}  // namespace mcts_ai
