// The policy network: its point bytes and planes on small fixtures, the reading of its weights,
// its arithmetic on hand-made networks, and the compiled-in network against the logits the
// training script computed for the same inputs (policy_test_vector.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "loaded_board.h"
#include "network/policy_input.h"
#include "network/policy_network.h"
#include "test_boards.h"

namespace mcts_ai {
namespace {

using testing::parse_board;
using testing::Test_board;

using Loaded_board = testing::Loaded_group_board;

// Follows a position through the policy network: encode_policy_points turns each point into a
// byte, policy_point_plane spreads a byte over input planes, policy_logits runs the layers, and
// policy_probabilities goes from a board to shares over the legal points. Hand-made one-layer
// networks make the arithmetic easy to work out, and the built-in network is held to stored logits
// and to two plain positions. A Policy_scratch is handed to each evaluation as working memory and
// may be used again for another board size.
struct Point_case {
    const char* board;
    // The side to move; stones are encoded as its own or its opponent's, not as X or O.
    int32_t colour;
    int32_t x, y;
    int32_t ko_x, ko_y;  // -1 for no ko point
    // The whole byte, so a flag too many fails the case just as a missing one does.
    uint8_t expected;
};

TEST(PolicyInput, PointBytesTellStonesLibertiesAndTactics) {
    const char* capture = "...\nXOX\n.X.\n";
    // O at the corner (0,0) would have only (0,1) free, while X there joins the stone at (1,0) and
    // has three liberties.
    const char* self_atari = ".X.\n..X\n.X.\n";
    const char* atari = "...\nXOX\n...\n";
    const char* surrounded = ".X.\nX.X\n.X.\n";
    // Stones are 1 to 3 for the mover's and 4 to 6 for the opponent's, by one, two, or three and
    // more liberties: the X stone at (1,2) of `capture` has two, so it is 2 for X and 5 for O. An
    // empty point has flags instead, and 0 if it may not be played.
    const std::vector<Point_case> cases = {
        {capture, 1, 1, 0, -1, -1, policy_legal | policy_capture},
        {capture, 2, 1, 0, -1, -1, policy_legal | policy_atari_liberty},
        {capture, 1, 1, 1, -1, -1, 4},  // an opponent stone with one liberty
        {capture, 2, 1, 1, -1, -1, 1},  // the same stone, the mover's
        {capture, 1, 1, 2, -1, -1, 2},  // an own stone with two liberties
        {capture, 2, 1, 2, -1, -1, 5},
        {self_atari, 2, 0, 0, -1, -1, policy_legal | policy_self_atari},
        {self_atari, 1, 0, 0, -1, -1, policy_legal},
        {self_atari, 1, 1, 0, -1, -1, 3},  // the top X has three liberties
        {atari, 1, 1, 0, -1, -1, policy_legal | policy_atari},
        {atari, 1, 0, 0, -1, -1, policy_legal},
        {atari, 1, 0, 0, 0, 0, 0},         // the ko point is not legal
        {surrounded, 2, 1, 1, -1, -1, 0},  // suicide
        {surrounded, 1, 1, 1, -1, -1, policy_legal},
    };
    for (const Point_case& c : cases) {
        Loaded_board loaded(c.board);
        const int32_t n = loaded.cells.n;
        std::vector<uint8_t> points(static_cast<size_t>(n * n));
        const int32_t ko = c.ko_x < 0 ? -1 : c.ko_y * n + c.ko_x;
        encode_policy_points(loaded.board, c.colour, ko, points.data());
        EXPECT_EQ(points[static_cast<size_t>(c.y * n + c.x)], c.expected)
            << c.board << "colour " << c.colour << " at " << c.x << "," << c.y;
    }
}

// Planes 0 to 2 tell own, opposing and empty, 3 to 5 and 6 to 8 the liberties of either side's
// stones, 9 a legal point, and 10 to 13 the tactical flags. Byte 4 is an opposing stone with one
// liberty, so it sets planes 1 and 6.
TEST(PolicyInput, PointPlanesOfEachByte) {
    const std::vector<std::pair<uint8_t, std::set<int32_t>>> cases = {
        {0, {2}},
        {1, {0, 3}},
        {3, {0, 5}},
        {4, {1, 6}},
        {6, {1, 8}},
        {policy_legal | policy_capture, {2, 9, 10}},
        {policy_legal | policy_self_atari, {2, 9, 11}},
        {policy_legal | policy_atari_liberty, {2, 9, 12}},
        {policy_legal | policy_atari, {2, 9, 13}},
    };
    for (const auto& [code, planes] : cases) {
        // Every plane is asked, so those not listed have to be off.
        for (int32_t k = 0; k < policy_point_planes; ++k) {
            EXPECT_EQ(policy_point_plane(code, k), planes.count(k) == 1)
                << "byte " << int{code} << " plane " << k;
        }
    }
}

// The text of a one-layer network of side `size` whose weights are `weight` on plane `plane`
// (every tap) and 0 elsewhere, with bias `bias`.
std::string one_layer(int32_t size, int32_t plane, float weight, float bias) {
    std::ostringstream text;
    text << "# command: by hand\npolicy-network 1\nplanes " << policy_planes << "\nlayers 1\nlayer "
         << size << " " << policy_planes << " 1 linear\n";
    // The weights are written plane by plane, each with its size * size taps, and the bias comes
    // after them all, in the order the reader takes them.
    for (int32_t k = 0; k < policy_planes; ++k) {
        for (int32_t t = 0; t < size * size; ++t) {
            text << (k == plane ? weight : 0.0F) << " ";
        }
    }
    text << "\n" << bias << "\n";
    return text.str();
}

// Each edit spoils one thing in a text that has just been read without error, so the refusal can
// be put down to that edit.
TEST(PolicyNetwork, ReadingRefusesMalformedWeights) {
    const std::string good = one_layer(1, 0, 1.0F, 0.0F);
    Policy_network network;
    std::string error;
    ASSERT_TRUE(read_policy_network(good, network, error)) << error;
    ASSERT_EQ(network.header.size(), 1U);
    EXPECT_EQ(network.header[0].second, "by hand");
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"planes 18", "planes 17"},                      // another input
        {"layer 1 18 1 linear", "layer 1 17 1 linear"},  // does not chain
        {"layer 1 18 1 linear", "layer 2 18 1 linear"},  // an even size
        {"layer 1 18 1 linear", "layer 1 18 1 tanh"},    // an unknown kind
        {"layers 1", "layers 2"},                        // a layer missing
        {"policy-network 1", "policy-network 2"},        // another version
    };
    for (const auto& [from, to] : edits) {
        std::string text = good;
        // If the writer's wording or the number of planes changes, find gives npos and replace
        // throws, so an outdated edit fails instead of passing unnoticed.
        text.replace(text.find(from), from.size(), to);
        EXPECT_FALSE(read_policy_network(text, network, error)) << to;
    }
    EXPECT_FALSE(read_policy_network(good + "1\n", network, error));  // a number too many
    // The last three characters are a line break, the bias 0 and a line break, so this text is one
    // number short.
    EXPECT_FALSE(read_policy_network(good.substr(0, good.size() - 3), network, error));
}

TEST(PolicyNetwork, ConvolutionsPadWithZeros) {
    // A 3x3 kernel of ones on the plane of ones counts the window's points on the board.
    Policy_network network;
    std::string error;
    ASSERT_TRUE(read_policy_network(one_layer(3, policy_planes - 1, 1.0F, 0.5F), network, error));
    // Sides 1 and 2 are smaller than the kernel, so its window hangs over the edge at every point.
    for (const int32_t n : {1, 2, 5}) {
        const std::vector<uint8_t> points(static_cast<size_t>(n * n), 0);
        const Policy_input input{n, points.data(), -1, -1, -1};
        Policy_scratch scratch;
        std::vector<float> logits(static_cast<size_t>(n * n));
        policy_logits(network, input, scratch, logits.data());
        for (int32_t y = 0; y < n; ++y) {
            for (int32_t x = 0; x < n; ++x) {
                // The window's columns that lie on the board. At x = 0 with n = 5 this is 1 - 0 +
                // 1 = 2, so a corner has 2 * 2 points and a logit of 4.5, and an inner point has 9
                // and 9.5.
                const int32_t across = std::min(x + 1, n - 1) - std::max(x - 1, 0) + 1;
                const int32_t down = std::min(y + 1, n - 1) - std::max(y - 1, 0) + 1;
                EXPECT_FLOAT_EQ(logits[static_cast<size_t>(y * n + x)],
                                static_cast<float>(across * down) + 0.5F)
                    << "side " << n << " at " << x << "," << y;
            }
        }
    }
}

// The weights sit on the first plane after the point planes. With a kernel of one tap, point 5
// gets 3 - 1 = 2 and the rest only the bias, -1. The second-last move and the ko are put on other
// points, so a mixed-up plane would show.
TEST(PolicyNetwork, LastMovePlaneReachesItsPoint) {
    Policy_network network;
    std::string error;
    ASSERT_TRUE(
        read_policy_network(one_layer(1, policy_point_planes, 3.0F, -1.0F), network, error));
    const std::vector<uint8_t> points(9, 0);
    Policy_scratch scratch;
    std::vector<float> logits(9);
    policy_logits(network, Policy_input{3, points.data(), 5, 2, 7}, scratch, logits.data());
    for (int32_t p = 0; p < 9; ++p) {
        EXPECT_FLOAT_EQ(logits[static_cast<size_t>(p)], p == 5 ? 2.0F : -1.0F) << p;
    }
}

// One input of the test vector and the logits the training script computed for it.
struct Vector_case {
    int32_t n = 0;
    int32_t last = -1;
    int32_t second = -1;
    int32_t ko = -1;
    // One byte per point, coded as encode_policy_points does it.
    std::vector<uint8_t> points;
    std::vector<float> logits;
};

std::vector<Vector_case> read_test_vector() {
    // If the file can't be opened, the loop never runs and the result is empty, which the caller's
    // check of the number of cases catches.
    std::ifstream in(MCTS_AI_POLICY_TEST_VECTOR);
    std::vector<Vector_case> cases;
    std::string word;
    while (in >> word) {
        EXPECT_EQ(word, "input");
        Vector_case c;
        in >> c.n >> c.last >> c.second >> c.ko;
        for (int32_t p = 0; p < c.n * c.n; ++p) {
            // Read as a number first, since reading straight into a uint8_t would take a single
            // character.
            int32_t code = 0;
            in >> code;
            c.points.push_back(static_cast<uint8_t>(code));
        }
        for (int32_t p = 0; p < c.n * c.n; ++p) {
            float logit = 0.0F;
            in >> logit;
            c.logits.push_back(logit);
        }
        // A short file leaves the stream failed, which is reported here and also ends the loop.
        EXPECT_TRUE(in) << "the test vector ends early";
        cases.push_back(std::move(c));
    }
    return cases;
}

TEST(PolicyNetwork, BuiltInNetworkGivesTheTrainingScriptsLogits) {
    const std::vector<Vector_case> cases = read_test_vector();
    ASSERT_EQ(cases.size(), 2U);
    Policy_scratch scratch;  // shared, so that a change of side is covered too
    for (const Vector_case& c : cases) {
        std::vector<float> logits(c.logits.size());
        policy_logits(builtin_policy_network(),
                      Policy_input{c.n, c.points.data(), c.last, c.second, c.ko}, scratch,
                      logits.data());
        for (size_t p = 0; p < logits.size(); ++p) {
            // A small tolerance, because floating-point sums depend on the order in which they are
            // added.
            EXPECT_NEAR(logits[p], c.logits[p], 1e-4) << "side " << c.n << " point " << p;
        }
    }
}

TEST(PolicyNetwork, ProbabilitiesShareOneOverTheLegalPoints) {
    Loaded_board loaded(
        ".X.O.\n"
        "X.XO.\n"
        ".X.O.\n"
        "..OO.\n"
        ".....\n");
    Policy_scratch scratch;
    // Filled with -1 so that a point left unwritten fails whichever check it meets below.
    std::vector<float> probabilities(25, -1.0F);
    policy_probabilities(builtin_policy_network(), loaded.board, 2, 8, -1, -1, scratch,
                         probabilities.data());
    double total = 0.0;
    for (int32_t p = 0; p < 25; ++p) {
        // O at 0 and at 6 would be suicide.
        const bool legal = loaded.cells.cells[static_cast<size_t>(p)] == 0 && p != 0 && p != 6;
        if (legal) {
            EXPECT_GT(probabilities[static_cast<size_t>(p)], 0.0F) << p;
        } else {
            // Points that may not be played have to be exactly 0, not merely small.
            EXPECT_EQ(probabilities[static_cast<size_t>(p)], 0.0F) << p;
        }
        total += probabilities[static_cast<size_t>(p)];
    }
    EXPECT_NEAR(total, 1.0, 1e-5);
}

// The rank of point p among the points of `probabilities`: 0 for the most probable.
int32_t rank_of(const std::vector<float>& probabilities, int32_t p) {
    // Only strictly greater values count, so equal points share a rank: among 0.2, 0.5 and 0.3 the
    // last has rank 1.
    int32_t rank = 0;
    for (const float q : probabilities) {
        rank += q > probabilities[static_cast<size_t>(p)] ? 1 : 0;
    }
    return rank;
}

TEST(PolicyNetwork, BuiltInNetworkSeesTheObviousMoves) {
    // Each board: the mover X, the obvious move at (x, y), and the last move.
    const struct {
        const char* name;
        const char* board;
        int32_t x, y, last_x, last_y;
    } cases[] = {
        {"capturing five stones in atari",
         ". . . . . . . . .\n"
         ". . . . . . . . .\n"
         ". . X X X X X . .\n"
         ". X O O O O O . .\n"
         ". . X X X X X . .\n"
         ". . . . . . . . .\n"
         ". . . . . . . . .\n"
         ". . . . . . . . .\n"
         ". . . . . . . . .\n",
         7, 3, 6, 3},
        {"saving five stones in atari",
         ". . . . . . . . .\n"
         ". . . . . . . . .\n"
         ". . O O O O O . .\n"
         ". O X X X X X . .\n"
         ". . O O O O O . .\n"
         ". . . . . . . . .\n"
         ". . . . . . . . .\n"
         ". . . . . . . . .\n"
         ". . . . . . . . .\n",
         7, 3, 1, 3},
    };
    for (const auto& c : cases) {
        Loaded_board loaded(c.board);
        const int32_t n = loaded.cells.n;
        Policy_scratch scratch;
        std::vector<float> probabilities(static_cast<size_t>(n * n));
        policy_probabilities(builtin_policy_network(), loaded.board, 1, c.last_y * n + c.last_x, -1,
                             -1, scratch, probabilities.data());
        // Rank 0 means that no point is more probable; how large the probability is does not
        // matter.
        EXPECT_EQ(rank_of(probabilities, c.y * n + c.x), 0) << c.name;
    }
}

}  // namespace
}  // namespace mcts_ai
