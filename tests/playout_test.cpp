/*
 * Tests the random playout of a Go-like board game in three layers: the scan that sorts the
 * mover's candidate points, the choice of one candidate from two random draws, and whole rollouts.
 * Boards are drawn as text, with X as colour 1 and O as colour 2, and points are numbered row by
 * row from the top left, so 12 on a 5x5 board is column 2, row 2. The choice tests replace the
 * scanned sets with hand-made ones and script the draws, then compare the result with a reference
 * implementation given the same lists and draws. The rollout tests use a seeded stream and check
 * the score, the recorded moves and the number of draws taken.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "playout/playout.h"
#include "playout/playout_testing.h"
#include "playout/random.h"
#include "playout/random_testing.h"
#include "reference/reference.h"
#include "rules/rules.h"
#include "test_boards.h"

namespace mcts_ai {
namespace {

using testing::parse_board;
using testing::Test_board;

// The candidate lists of one step.
struct Scan {
    // weights runs parallel to legal: weights[i] belongs to the point legal[i]. The other lists
    // hold point indices, not positions in legal.
    std::vector<int32_t> legal, capture, escape, local, weights;
};

// Loads the board into a scratch that lives only for this call and copies the resulting lists out,
// so a Scan stays valid after the scratch is gone. A last_move of -1 means there was no previous
// move, which leaves the local list empty.
Scan scan(const Test_board& board, int32_t mover, int32_t last_move) {
    Playout_scratch scratch;
    const Playout_candidates lists = playout_candidates(
        scratch, load_working_position(scratch, board.data(), board.n), mover, last_move);
    return Scan{lists.legal_moves, lists.capture_moves, lists.escape_moves, lists.local_moves,
                lists.move_weights};
}

// Finds the point in legal and reads the weight at the same position. EXPECT_NE records a failure
// but does not stop the function, so the guard on the return is still needed to avoid reading past
// the end of weights. The -1 it gives then matches no weight expected here.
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
    // Row-major index into board, so it depends on the board's width: 5 is the first cell of the
    // second row on a 5x5 board.
    int32_t point;
    // The classes exclude one another: a point expected in one tactical list must be absent from
    // the other, and "weighted" means absent from both.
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
        // The assertion ends the whole test on failure, so later cases do not run. It comes first
        // because the weight checks below need the point to be in the legal list.
        ASSERT_TRUE(contains(s.legal, c.point)) << c.name;
        EXPECT_EQ(contains(s.capture, c.point), expected == "capture") << c.name;
        EXPECT_EQ(contains(s.escape, c.point), expected == "escape") << c.name;
        if (expected == "weighted") {
            // The weight also tells the classes apart: a point in neither tactical list gets at
            // least 1, while capture and escape points stay in the legal list with weight 0.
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
    // The stone at 6 is three columns and three rows away from 24, outside its window. The weight
    // is the score plus one, with 1 as the floor, so a point without any pattern can still be
    // picked.
    EXPECT_EQ(weight_of(s, 24), 1) << "score 0 gives weight 1";
    // Seen by O the stone is an enemy: no row matches.
    EXPECT_EQ(weight_of(scan(board, 2, -1), 12), 1);

    // Point 5 scores -23 for X (own side and corner next to it): weight 1.
    const Scan negative = scan(parse_board(".XX.\n"
                                           "..O.\n"
                                           ".OO.\n"
                                           "...X\n"),
                               1, -1);
    // A negative score is raised to the floor of 1 rather than giving -22.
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
    Rules_scratch scratch;
    Test_board board = parse_board(
        "X.X..\n"
        ".XOX.\n"
        ".O.O.\n"
        ".XO..\n"
        ".....\n");
    apply_move_force(scratch, board.data(), board.n, 2, 2, 1);  // X takes the ko at 12
    ASSERT_EQ(board.at(2, 1), 0);
    // The scan receives just the cells, the mover and the last move, with nothing that forbids a
    // ko point. Playing 7 fills the last liberty of the X stone at 12, which makes the point
    // playable although all its neighbours are X.
    EXPECT_TRUE(contains(scan(board, 2, 12).legal, 7)) << "O retakes at 7 in the playout";
}

// A position whose sets are set by hand, for driving the choice table: on an empty 5x5 board the
// playable points are 10 to 15 only, the capture points 10 and 13, the escape point 14, and the
// last move 11, whose playable neighbours are 10 and 12.
struct Choice_position {
    // Kept beside position because the position was loaded with it, and playout_candidates later
    // takes the two together.
    Playout_scratch scratch;
    Playout_position* position = nullptr;
    static constexpr int32_t last_move = 11;

    Choice_position(bool no_capture, bool no_escape, bool no_local) {
        const Test_board board = testing::empty_board(5);
        position = &load_working_position(scratch, board.data(), board.n);
        // Writes one set as a bitmask with bit q standing for point q. The 25 points of a 5x5
        // board fit in the first 64-bit word. The count is stored separately and must equal the
        // number of set bits, so the points passed in must be distinct.
        const auto set = [this](int k, std::vector<int32_t> points) {
            position->sets[k][0] = 0;
            for (const int32_t q : points) {
                position->sets[k][0] |= uint64_t{1} << q;
            }
            position->counts[k] = static_cast<int32_t>(points.size());
        };
        set(playable_set, no_local ? std::vector<int32_t>{13, 14, 15}
                                   : std::vector<int32_t>{10, 11, 12, 13, 14, 15});
        set(capture_set(0), no_capture ? std::vector<int32_t>{} : std::vector<int32_t>{10, 13});
        set(escape_set(0), no_escape ? std::vector<int32_t>{} : std::vector<int32_t>{14});
    }
};

struct Choice_case {
    const char* name;
    // Selects the row of the table. With every list filled, draws below 0.8 go to capture, below
    // 0.9 to escape, below 0.91 to local, below 0.99 to the weighted pick, and the rest to the
    // uniform pick. Upper bounds are exclusive.
    float row_draw;
    // Selects the entry within a list by scaling with its length and rounding down: 0.5 over the
    // captures {10, 13} gives index 1, point 13, and 0.999 over the six playable points gives
    // index 5, point 15.
    float entry_draw;
    bool no_capture;
    bool no_escape;
    bool no_local;
    int32_t expected;  // -1: a weighted pick, which the reference's choice decides
};

// An empty list passes its draw on to the next one, in the order capture, escape, local, weighted.
// With a row draw of 0.1 and neither captures nor escapes, the local list {10, 12} is used, and an
// entry draw of 0.6 gives index 1, point 12.
TEST(PlayoutChoice, EachRowOfTheTable) {
    const std::vector<Choice_case> cases = {
        {"capture", 0.0F, 0.0F, false, false, false, 10},
        {"capture, second entry", 0.79F, 0.5F, false, false, false, 13},
        {"0.8 itself is not a capture draw", 0.8F, 0.0F, false, false, false, 14},
        {"escape", 0.89F, 0.9F, false, false, false, 14},
        {"local", 0.9F, 0.5F, false, false, false, 12},
        {"local below 0.91", 0.9099F, 0.0F, false, false, false, 10},
        {"weighted", 0.91F, 0.125F, false, false, false, -1},
        {"weighted, high draw", 0.98F, 0.9F, false, false, false, -1},
        {"uniform from 0.99", 0.99F, 0.999F, false, false, false, 15},
        {"uniform, first entry", 0.995F, 0.0F, false, false, false, 10},
        {"no capture: escape takes the draw", 0.1F, 0.0F, true, false, false, 14},
        {"no capture nor escape: local", 0.1F, 0.6F, true, true, false, 12},
        {"no tactical list nor local point: weighted", 0.1F, 0.0F, true, true, true, -1},
        {"no escape: local keeps its own band", 0.85F, 0.0F, false, true, false, 10},
        {"no escape nor local: weighted", 0.85F, 0.5F, false, true, true, -1},
    };
    for (const Choice_case& c : cases) {
        Choice_position board(c.no_capture, c.no_escape, c.no_local);
        // Three values are scripted although a choice must consume exactly two, whichever row it
        // lands in. The count is checked after the call.
        const std::vector<float> draws = {c.row_draw, c.entry_draw, 0.5F};
        Random_stream stream;
        script_random_draws(stream, draws);
        // One buffer split into two arrays of 25 entries, enough for every point of the 5x5 board.
        std::vector<int32_t> weighed(2 * 25);
        Weighed_points room{weighed.data(), weighed.data() + 25};
        const int32_t chosen =
            choose_playout_move(*board.position, 1, Choice_position::last_move, room, stream);
        EXPECT_EQ(stream.draws, 2U) << c.name;
        if (c.expected >= 0) {
            EXPECT_EQ(chosen, c.expected) << c.name;
        }
        // The reference's choice from the same candidates, with the same draws.
        Playout_candidates lists =
            playout_candidates(board.scratch, *board.position, 1, Choice_position::last_move);
        // The view only borrows pointers into lists, so lists must stay alive and unchanged until
        // the reference has chosen.
        reference::Playout_lists view;
        view.legal_moves = lists.legal_moves.data();
        view.move_weights = lists.move_weights.data();
        view.capture_moves = lists.capture_moves.data();
        view.escape_moves = lists.escape_moves.data();
        view.local_moves = lists.local_moves.data();
        view.legal_count = static_cast<int32_t>(lists.legal_moves.size());
        view.capture_count = static_cast<int32_t>(lists.capture_moves.size());
        view.escape_count = static_cast<int32_t>(lists.escape_moves.size());
        view.local_count = static_cast<int32_t>(lists.local_moves.size());
        // The reference takes no stream argument and draws from its own shared one, which
        // therefore has to be scripted again before each call.
        script_random_draws(reference::random_stream(), draws);
        // For rows with expected -1 this is the only check on the chosen point.
        EXPECT_EQ(reference::choose_playout_move(view), chosen) << c.name;
    }
}

TEST(Playout, LeavesTheBoardAndTakesTwoDrawsPerMove) {
    Playout_scratch scratch;
    Random_stream stream;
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
    seed_random_stream(stream, 11);
    for (const Test_board& board : boards) {
        for (int32_t player = 1; player <= 2; ++player) {
            const Test_board before = board;
            std::vector<int32_t> played;
            // The stream runs on from one rollout to the next, so draws are measured as a
            // difference. Two per recorded move also means that the turn on which a rollout stops
            // takes none.
            const uint64_t draws_before = stream.draws;
            rollout_recording(scratch, stream, board.data(), board.n, player, 30, -1, played);
            EXPECT_EQ(board.cells, before.cells);
            EXPECT_FALSE(played.empty());
            EXPECT_LE(played.size(), 30U);
            EXPECT_EQ(stream.draws - draws_before, 2 * played.size());
        }
    }
}

TEST(Playout, RepeatsUnderTheSameSeed) {
    Playout_scratch scratch;
    Random_stream stream;
    const Test_board board = testing::empty_board(6);
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    seed_random_stream(stream, 5);
    const int32_t a = rollout_recording(scratch, stream, board.data(), board.n, 1, 30, -1, first);
    // Only the stream is reset. The scratch still holds whatever the first rollout left in it, so
    // equal results also show that those leftovers do not influence play.
    seed_random_stream(stream, 5);
    const int32_t b = rollout_recording(scratch, stream, board.data(), board.n, 1, 30, -1, second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, second);
}

TEST(Playout, ScoreIsTheStoneDifferenceWhenNothingIsPlayed) {
    Playout_scratch scratch;
    Random_stream stream;
    // Cells holding neither colour count nothing.
    const Test_board board = parse_board(
        "XX5\n"
        "XO7\n"
        "...\n");
    const uint64_t before = stream.draws;
    // Three X stones against one O give 2 for X, and the same board gives -2 for O, because the
    // score is taken from the side of the player passed in. A move limit of zero or below plays
    // nothing.
    EXPECT_EQ(rollout(scratch, stream, board.data(), board.n, 1, 0, -1), 2);
    EXPECT_EQ(rollout(scratch, stream, board.data(), board.n, 2, 0, -1), -2);
    EXPECT_EQ(rollout(scratch, stream, board.data(), board.n, 1, -3, -1), 2);
    // Neither colour may play into X's eyes: the playout stops at once.
    const Test_board eyes = parse_board(
        ".X.\n"
        "X.X\n"
        ".X.\n");
    EXPECT_EQ(rollout(scratch, stream, eyes.data(), eyes.n, 2, 30, -1), -4);
    const Test_board single = parse_board(".");
    EXPECT_EQ(rollout(scratch, stream, single.data(), 1, 1, 30, -1), 0);
    EXPECT_EQ(stream.draws, before);
}

// Replays each recorded game through the rules code as an independent check of the rollout's own
// board handling.
TEST(Playout, EndsEarlyOnlyWhenTheMoverHasNoPlayablePoint) {
    Playout_scratch playout;
    Random_stream stream;
    Rules_scratch scratch;
    // A small board fills up within 30 moves; replaying the moves shows that the colour to move
    // at the end had nothing playable, and that the score is the final stone difference.
    seed_random_stream(stream, 21);
    int32_t ended_early = 0;
    for (int32_t game = 0; game < 20; ++game) {
        Test_board board = testing::empty_board(4);
        std::vector<int32_t> played;
        const int32_t score =
            rollout_recording(playout, stream, board.data(), board.n, 1, 30, -1, played);
        int32_t mover = 1;
        for (int32_t move : played) {
            apply_move_force(scratch, board.data(), board.n, move % board.n, move / board.n, mover);
            // Swaps 1 and 2. Strict alternation is enough because a rollout ends when the mover is
            // stuck instead of passing, so after the loop mover is the colour whose turn it was.
            mover = 3 - mover;
        }
        const int32_t own =
            static_cast<int32_t>(std::count(board.cells.begin(), board.cells.end(), 1));
        const int32_t other =
            static_cast<int32_t>(std::count(board.cells.begin(), board.cells.end(), 2));
        EXPECT_EQ(score, own - other);
        if (played.size() < 30U) {
            ++ended_early;
            // back() needs at least one recorded move, which the empty starting board provides.
            // Games that reach the limit of 30 are skipped, since they may stop with points still
            // playable.
            EXPECT_TRUE(scan(board, mover, played.back()).legal.empty());
        }
    }
    // Without a short game among the twenty, the check for an empty legal list would not have run
    // and the test would pass without showing anything about early endings.
    EXPECT_GT(ended_early, 0);
}

}  // namespace
}  // namespace mcts_ai
