#include "search/tree/tree_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "playout/full_playout.h"
#include "playout/playout.h"
#include "playout/playout_testing.h"
#include "playout/random_testing.h"
#include "rules/board.h"
#include "rules/group_tactics.h"
#include "rules/zobrist.h"
#include "search/tree/tree_node.h"
#include "test_boards.h"

namespace mcts_ai {
namespace {

using testing::parse_board;
using testing::Test_board;

// A game for the search: a position, the colour to move, komi, the moves that led to it (only
// the last ones matter: a pass there lets the next pass end the game) and earlier positions
// that no move may recreate.
struct Search_case {
    Test_board board;
    int32_t to_move = 1;
    double komi = 0.5;
    std::vector<int32_t> moves;
    std::vector<Test_board> earlier;
};

Tree_search_result search(const Search_case& c, int64_t playouts, uint64_t seed = 1,
                          int32_t threads = 1, int64_t max_tree_bytes = 0,
                          bool stop_when_decided = false) {
    const int32_t area = c.board.n * c.board.n;
    std::vector<uint64_t> hashes;
    for (const Test_board& board : c.earlier) {
        hashes.push_back(zobrist_hash(board.data(), area));
    }
    hashes.push_back(zobrist_hash(c.board.data(), area));
    Tree_search_game game;
    game.board = c.board.data();
    game.n = c.board.n;
    game.to_move = c.to_move;
    game.komi = c.komi;
    game.hashes = hashes.data();
    game.hash_count = static_cast<int64_t>(hashes.size());
    game.moves = c.moves.data();
    game.move_count = static_cast<int64_t>(c.moves.size());
    Tree_search_limits limits;
    limits.playouts = playouts;
    limits.seed = seed;
    limits.threads = threads;
    limits.max_tree_bytes = max_tree_bytes;
    limits.stop_when_decided = stop_when_decided;
    Tree_search_state state;
    return tree_search(state, game, limits);
}

// A settled 5x5 game: black owns the two left columns, white the rest, each with three eyes.
const char* const settled =
    ". X O . O\n"
    "X X O O O\n"
    ". X O . O\n"
    "X X O O O\n"
    ". X O . O\n";

// The points of the first `columns` columns of a board of side n but `except`.
std::vector<int32_t> points_of_columns(int32_t n, int32_t columns, int32_t except) {
    std::vector<int32_t> points;
    for (int32_t p = 0; p < n * n; ++p) {
        if (p % n < columns && p != except) {
            points.push_back(p);
        }
    }
    return points;
}

// White's four stones in atari, their last liberty on point 19.
const char* const four_in_atari =
    ". . . . . . .\n"
    ". X X X X . .\n"
    "X O O O O . .\n"
    ". X X X X . .\n"
    ". . . . . . .\n"
    ". . . . . . .\n"
    ". . . . . . .\n";

// The same with two white stones beside the escape. Without them white has lost whatever it
// plays, its saving move's win rate close to the 2 % below which the search passes a hopeless
// game, and which of the two it answers is chance.
const char* const four_in_atari_with_help =
    ". . . . . . .\n"
    ". X X X X . O\n"
    "X O O O O . .\n"
    ". X X X X . O\n"
    ". . . . . . .\n"
    ". . . . . . .\n"
    ". . . . . . .\n";

struct Tactic {
    const char* name;
    const char* board;
    int32_t to_move;
    double komi;
    std::vector<int32_t> moves;   // what led here; a final pass is what matters
    std::vector<int32_t> wanted;  // any of these points (tree_pass for a pass)
};

TEST(TreeSearch, FindsTheTacticsOfSmallBoards) {
    const std::vector<Tactic> tactics = {
        {"captures a group of four in atari", four_in_atari, 1, 0.5, {}, {19}},
        {"saves its own group of four", four_in_atari_with_help, 2, 0.5, {}, {19}},
        {"passes on a finished board it wins, after the opponent's pass",
         settled,
         2,
         0.5,
         {tree_pass},
         {tree_pass}},
        {"fills no own eye on a finished board it loses",
         settled,
         1,
         0.5,
         {tree_pass},
         {tree_pass}},
        {"plays a dame instead of passing a half-point loss",
         ". X . O .\n"
         "X X . O O\n"
         ". X . O .\n"
         "X X . O O\n"
         ". X . O .\n",
         1,
         0.5,
         {tree_pass},
         {2, 7, 12, 17, 22}},
        {"plays on to capture a dead stone instead of passing a lost count",
         ". . . X O . .\n"
         ". . . X O . .\n"
         ". O . X O . .\n"
         ". . . X O . .\n"
         ". . . X O . .\n"
         ". . . X O . .\n"
         ". . . X O . .\n",
         1,
         0.5,
         {tree_pass},
         points_of_columns(7, 3, 15)},
    };
    for (const Tactic& tactic : tactics) {
        Search_case c{parse_board(tactic.board), tactic.to_move, tactic.komi, tactic.moves, {}};
        const Tree_search_result result = search(c, 3000);
        EXPECT_NE(std::find(tactic.wanted.begin(), tactic.wanted.end(), result.point),
                  tactic.wanted.end())
            << tactic.name << ": answered " << result.point;
    }
}

// A search told to stop when decided ends once no other move can pass its most visited one:
// where one move wins outright that is soon after half its playouts (each playout then widens
// the lead by about one), and whenever it stops, one thread answers what the whole search does.
TEST(TreeSearch, StopsOnceTheMoveCannotChange) {
    const Search_case decided{parse_board(four_in_atari), 1, 0.5, {}, {}};
    for (const int32_t threads : {1, 3}) {
        const Tree_search_result full = search(decided, 20000, 7, threads);
        const Tree_search_result early = search(decided, 20000, 7, threads, 0, true);
        EXPECT_EQ(full.playouts, 20000) << threads << " threads";
        EXPECT_EQ(early.point, full.point) << threads << " threads";
        EXPECT_LT(early.playouts, 20000 * 3 / 4) << threads << " threads";
    }
    const Search_case positions[] = {
        {testing::empty_board(9), 1, 7.0, {}, {}},
        {parse_board(settled), 2, 0.5, {tree_pass}, {}},
        {parse_board(four_in_atari_with_help), 2, 0.5, {}, {}},
    };
    for (const Search_case& c : positions) {
        for (const uint64_t seed : {1, 2, 3}) {
            const Tree_search_result full = search(c, 4000, seed);
            const Tree_search_result early = search(c, 4000, seed, 1, 0, true);
            EXPECT_LE(early.playouts, 4000);
            EXPECT_EQ(early.point, full.point) << "seed " << seed;
        }
    }
}

TEST(TreeSearch, PassesALostGame) {
    // Black may play in the two bottom rows, but can never own more than those ten points
    // against white's fifteen: every move loses, and passing loses nothing more.
    Search_case c{parse_board(". O . O .\n"
                              "O O O O O\n"
                              "O O O O O\n"
                              ". . . . .\n"
                              ". . . . .\n"),
                  1,
                  0.5,
                  {},
                  {}};
    const Tree_search_result result = search(c, 3000);
    EXPECT_EQ(result.point, tree_pass);
    EXPECT_LT(result.win_rate, 0.02F);
    ASSERT_FALSE(result.candidates.empty());
    EXPECT_NE(result.candidates[0].point, tree_pass) << "the most visited move is a stone";
}

TEST(TreeSearch, NeverRetakesAKoAtOnce) {
    // White has just taken the ko at point 12, capturing the black stone on 11; black's retake
    // there would bring back the position before, an earlier position of the game.
    Search_case c;
    c.board = parse_board(
        ". O X X .\n"
        "O O X X X\n"
        "O . O X X\n"
        "O O X X X\n"
        ". O X . X\n");
    c.earlier = {
        parse_board(". O X X .\n"
                    "O O X X X\n"
                    "O X . X X\n"
                    "O O X X X\n"
                    ". O X . X\n")};
    c.to_move = 1;
    c.moves = {12};
    const Tree_search_result result = search(c, 2000);
    EXPECT_NE(result.point, 11);
    for (const Tree_candidate& candidate : result.candidates) {
        EXPECT_NE(candidate.point, 11) << "the retake is a candidate";
    }
}

TEST(TreeSearch, SeededOneThreadSearchRepeats) {
    Search_case c{testing::empty_board(9), 1, 7.0, {}, {}};
    const Tree_search_result first = search(c, 1500, 42);
    const Tree_search_result second = search(c, 1500, 42);
    EXPECT_EQ(first.point, second.point);
    EXPECT_EQ(first.playouts, 1500);
    EXPECT_EQ(second.playouts, 1500);
    ASSERT_EQ(first.candidates.size(), second.candidates.size());
    for (size_t k = 0; k < first.candidates.size(); ++k) {
        EXPECT_EQ(first.candidates[k].point, second.candidates[k].point);
        EXPECT_EQ(first.candidates[k].visits, second.candidates[k].visits);
    }
    EXPECT_EQ(first.ownership, second.ownership);
}

TEST(TreeSearch, ThreadsShareThePlayoutBudget) {
    Search_case c{testing::empty_board(7), 1, 7.0, {}, {}};
    const Tree_search_result result = search(c, 2000, 5, 4);
    EXPECT_EQ(result.playouts, 2000);
    int64_t visits = 0;
    for (const Tree_candidate& candidate : result.candidates) {
        visits += candidate.visits;
    }
    EXPECT_EQ(visits, 2000);
}

TEST(TreeSearch, ATreeAtItsMemoryCapStillSearchesFromTheRoot) {
    Search_case c{testing::empty_board(9), 1, 7.0, {}, {}};
    const Tree_search_result result = search(c, 2000, 3, 1, 1);
    EXPECT_EQ(result.playouts, 2000);
    ASSERT_FALSE(result.candidates.empty());
    // Only the root was expanded: no candidate's variation goes beyond its own move.
    for (const Tree_candidate& candidate : result.candidates) {
        EXPECT_EQ(candidate.principal_variation.size(), 1U);
    }
    EXPECT_GE(result.point, 0);
}

TEST(TreeSearch, OwnershipOfASettledGame) {
    Search_case c{parse_board(settled), 1, 0.5, {}, {}};
    const Tree_search_result result = search(c, 500);
    ASSERT_EQ(result.ownership.size(), 25U);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            const float owned = result.ownership[static_cast<size_t>(y * 5 + x)];
            if (x < 2) {
                EXPECT_GT(owned, 0.95F) << x << "," << y;
            } else {
                EXPECT_LT(owned, -0.95F) << x << "," << y;
            }
        }
    }
    EXPECT_NEAR(result.mean_score, 10 - 15 - 0.5, 1e-4);
}

TEST(TreeSearch, CandidatesCarryTheirScoresVariationPlayoutsAndThePolicy) {
    Search_case c{parse_board(". . . . .\n"
                              ". X . . .\n"
                              ". . O . .\n"
                              ". . . . .\n"
                              ". . . . .\n"),
                  1,
                  0.5,
                  {12},
                  {}};
    const Tree_search_result result = search(c, 1500, 9);
    ASSERT_FALSE(result.candidates.empty());
    // Every playout went through one root move: their scores average to the search's.
    double weighted = 0.0;
    int64_t visits = 0;
    for (const Tree_candidate& candidate : result.candidates) {
        weighted +=
            static_cast<double>(candidate.mean_score) * static_cast<double>(candidate.visits);
        visits += candidate.visits;
        ASSERT_EQ(candidate.variation_playouts.size(), candidate.principal_variation.size());
        EXPECT_EQ(candidate.variation_playouts.front(), candidate.visits);
        // A move's playouts all went through the move before it.
        EXPECT_TRUE(std::is_sorted(candidate.variation_playouts.rbegin(),
                                   candidate.variation_playouts.rend()));
    }
    EXPECT_EQ(visits, 1500);
    EXPECT_NEAR(weighted / static_cast<double>(visits), result.mean_score, 1e-3);
    // The policy: -1 on the stones, a share elsewhere, the pass last, the shares summing to one.
    ASSERT_EQ(result.root_priors.size(), 26U);
    EXPECT_EQ(result.root_priors[6], -1.0F);
    EXPECT_EQ(result.root_priors[12], -1.0F);
    double total = 0.0;
    for (const float share : result.root_priors) {
        total += share >= 0.0F ? share : 0.0F;
    }
    EXPECT_EQ(result.root_priors[25], 0.0F) << "the pass is legal, with no prior wins";
    EXPECT_NEAR(total, 1.0, 1e-4);
    for (const Tree_candidate& candidate : result.candidates) {
        const size_t slot = candidate.point < 0 ? 25 : static_cast<size_t>(candidate.point);
        EXPECT_FLOAT_EQ(result.root_priors[slot], candidate.prior);
    }
}

// True when a stone of either colour at the empty point p of `groups` would leave a group of two
// or more stones with one liberty: a liberty shared in seki, which a playout leaves empty.
bool is_shared_liberty(const Group_board& groups, int32_t n, int32_t p) {
    std::vector<int32_t> cells(groups.cells, groups.cells + n * n);
    Rules_scratch scratch;
    for (const int32_t colour : {1, 2}) {
        cells[static_cast<size_t>(p)] = colour;
        int32_t stones = 0;
        int32_t liberties = 0;
        get_group_info(scratch, cells.data(), n, p % n, p / n, stones, liberties);
        if (stones < 2 || liberties != 1) {
            return false;
        }
    }
    return true;
}

// Plays to the end from `board` and checks the end: no playable point left but liberties shared
// in seki, no group in atari, and the game ended by two passes before the move bound.
void expect_finished_playout(const Test_board& board, uint64_t seed) {
    Playout_scratch scratch;
    Random_stream stream;
    seed_random_stream(stream, seed);
    Playout_position& position = load_working_position(scratch, board.data(), board.n);
    const int32_t area = board.n * board.n;
    const End_of_playout end =
        rollout_to_end(scratch, stream, position, 1, -1, -1, 3 * area, nullptr);
    EXPECT_LT(end.moves, 3 * area) << "seed " << seed;
    const Group_board& groups = position.groups;
    for (int32_t p = 0; p < area; ++p) {
        if (groups.cells[p] != 0) {
            EXPECT_GE(groups.liberties[groups.group[p]], 2) << "seed " << seed << " point " << p;
        } else if (!is_shared_liberty(groups, board.n, p)) {
            EXPECT_FALSE(in_standing_set(position, playable_set, p))
                << "seed " << seed << " point " << p;
            EXPECT_NE(final_owner(groups, p), 0) << "seed " << seed << " point " << p;
        }
    }
    release_playout_scratch(scratch);
}

// White's last stone put black's stone in atari; extending gives it three liberties. The
// playout's first move answers it far more often than the choice table, which would take the
// white stone in atari in the corner first.
TEST(TreeSearch, NetworkPriorIsDueOnceAndOnlyWithItsPlayoutsAndSide) {
    Tree_tuning on;
    on.network_after = 100;
    on.network_side = 9;
    Tree_tuning off = on;
    off.network_after = 0;
    Tree_tuning large_only = on;
    large_only.network_side = 13;
    const struct {
        const char* name;
        const Tree_tuning& tuning;
        int32_t playouts;
        bool applied;
        int32_t side;
        bool due;
    } cases[] = {
        {"enough playouts on 9x9", on, 100, false, 9, true},
        {"one playout short", on, 99, false, 9, false},
        {"already applied", on, 500, true, 9, false},
        {"below the side", on, 100, false, 7, false},
        {"switched off", off, 1000, false, 19, false},
        {"9x9 under the 13 side", large_only, 1000, false, 9, false},
        {"13x13 under the 13 side", large_only, 100, false, 13, true},
    };
    for (const auto& c : cases) {
        Tree_node node;
        node.playouts = c.playouts;
        node.network_prior = c.applied;
        EXPECT_EQ(network_prior_due(c.tuning, node, c.side), c.due) << c.name;
    }
}

TEST(FullPlayout, AnswersTheAtariOfTheLastMove) {
    const Test_board board = parse_board(
        ". . . . . . . . .\n"
        ". . . . . . . . .\n"
        ". . . O . . . . .\n"
        ". . O X O . . . .\n"
        ". . . . . . . . .\n"
        ". . . . . . . . .\n"
        ". . . . . . . . .\n"
        ". . . . . . . . .\n"
        ". . . . . . . X O\n");
    const int32_t last_move = 3 * 9 + 4;
    const int32_t escape = 4 * 9 + 3;
    int32_t answered = 0;
    for (uint64_t seed = 1; seed <= 100; ++seed) {
        Playout_scratch scratch;
        Random_stream stream;
        seed_random_stream(stream, seed);
        Playout_position& position = load_working_position(scratch, board.data(), board.n);
        std::vector<uint8_t> first_mover(81, 0);
        rollout_to_end(scratch, stream, position, 1, last_move, -1, 1, first_mover.data());
        answered += first_mover[escape] == 1 ? 1 : 0;
        release_playout_scratch(scratch);
    }
    EXPECT_GE(answered, 80);
}

TEST(FullPlayout, EndsWithOnlyEyesLeft) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        expect_finished_playout(testing::empty_board(9), seed);
    }
    expect_finished_playout(testing::empty_board(19), 7);
}

}  // namespace
}  // namespace mcts_ai
