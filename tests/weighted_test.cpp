#include "playout/weighted.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "playout/random.h"
#include "playout/random_testing.h"
#include "reference/reference.h"

namespace mcts_ai {
namespace {

// The draw m * 2^-24.
float draw_of(int64_t m) {
    return std::ldexp(static_cast<float>(m), -24);
}

const float top_draw = draw_of((int64_t{1} << 24) - 1);

// A draw whose product with the total lies half-way between t and t + 1, far from any point where
// rounding could move the threshold.
float draw_for_threshold(int32_t t, int32_t total) {
    return static_cast<float>((t + 0.5) / total);
}

class WeightedTest : public ::testing::Test {
protected:
    // Chooses with one scripted draw from the running sums of the effective weights (a weight
    // below 1 counts 1), as the playout hands them over, and checks that the choice took that
    // draw and no other, and that the reference's choice from the weights themselves agrees.
    int32_t choose(const std::vector<int32_t>& weights, float draw) {
        std::vector<int32_t> moves(weights.size());
        std::vector<int32_t> running(weights.size());
        int32_t sum = 0;
        for (size_t i = 0; i < moves.size(); ++i) {
            moves[i] = static_cast<int32_t>(40 + i);
            sum += weights[i] >= 1 ? weights[i] : 1;
            running[i] = sum;
        }
        const float script[] = {draw};
        const int32_t count = static_cast<int32_t>(weights.size());
        script_random_draws(stream, script);
        const uint64_t before = stream.draws;
        const int32_t position = select_weighted_move(stream, running.data(), count);
        EXPECT_EQ(stream.draws, before + 1) << "draws taken by one choice";
        Random_stream& plain = reference::random_stream();
        script_random_draws(plain, script);
        EXPECT_EQ(reference::select_weighted_move(moves.data(), weights.data(), count), position)
            << "the reference, from the weights";
        EXPECT_EQ(plain.script_position, 1U) << "the reference took its one draw";
        return position;
    }

    Random_stream stream;
};

TEST_F(WeightedTest, OneEntryIsAlwaysChosen) {
    for (int32_t weight : {-5, 0, 1, 1000}) {
        for (float draw : {0.0F, 0.5F, top_draw}) {
            SCOPED_TRACE(::testing::Message() << "weight " << weight << ", draw " << draw);
            EXPECT_EQ(choose({weight}, draw), 1);
        }
    }
}

TEST_F(WeightedTest, LowerPositionsOwnTheLowerThresholds) {
    struct Case {
        std::vector<int32_t> weights;
        float draw;
        int32_t position;
    };
    const std::vector<Case> cases = {
        // Total 4: thresholds 0, 1, 2 fall to position 1, threshold 3 to position 2. The draws
        // t / 4 give products of exactly t, so a running sum equal to t does not yet choose.
        {{3, 1}, 0.0F, 1},
        {{3, 1}, 0.25F, 1},
        {{3, 1}, 0.5F, 1},
        {{3, 1}, 0.75F, 2},
        {{3, 1}, top_draw, 2},
        // Total 7: threshold 0 to position 1, 1 to 5 to position 2, 6 to position 3.
        {{1, 5, 1}, draw_for_threshold(0, 7), 1},
        {{1, 5, 1}, draw_for_threshold(1, 7), 2},
        {{1, 5, 1}, draw_for_threshold(3, 7), 2},
        {{1, 5, 1}, draw_for_threshold(5, 7), 2},
        {{1, 5, 1}, draw_for_threshold(6, 7), 3},
        {{1, 5, 1}, top_draw, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.weights.size() << " weights, draw " << c.draw);
        EXPECT_EQ(choose(c.weights, c.draw), c.position);
    }
}

TEST_F(WeightedTest, WeightsOfZeroOneAndBelowAreInterchangeable) {
    const std::vector<std::vector<int32_t>> variants = {
        {3, 1, 2}, {3, 0, 2}, {3, -1, 2}, {3, -9, 2}, {3, std::numeric_limits<int32_t>::min(), 2}};
    // Total 6 in every variant: the middle position owns threshold 3 alone.
    const std::vector<int32_t> expected = {1, 1, 1, 2, 3, 3};
    for (const std::vector<int32_t>& weights : variants) {
        SCOPED_TRACE(::testing::Message() << "middle weight " << weights[1]);
        std::vector<int32_t> positions;
        for (int32_t t = 0; t < 6; ++t) {
            positions.push_back(choose(weights, draw_for_threshold(t, 6)));
        }
        EXPECT_EQ(positions, expected);
    }
}

TEST_F(WeightedTest, NonPositiveWeightsChooseAsRandomIndexDoes) {
    const std::vector<int32_t> weights = {0, -1, -1000, 0, std::numeric_limits<int32_t>::min()};
    std::vector<float> sample = {0.0F, top_draw};
    // The two draws on either side of each point where 5 * r reaches a whole number, and a spread.
    for (int64_t j = 1; j < 5; ++j) {
        const int64_t below = (j << 24) / 5;
        sample.push_back(draw_of(below));
        sample.push_back(draw_of(below + 1));
    }
    for (int64_t m = 1; m < (int64_t{1} << 24); m += 65537) {
        sample.push_back(draw_of(m));
    }
    for (float draw : sample) {
        SCOPED_TRACE(::testing::Message() << "draw " << draw);
        const int32_t chosen = choose(weights, draw);
        const float script[] = {draw};
        script_random_draws(stream, script);
        EXPECT_EQ(chosen, random_index(stream, 5));
    }
}

TEST_F(WeightedTest, DrawOfZeroChoosesTheFirstPosition) {
    const std::vector<std::vector<int32_t>> lists = {{1, 5, 1}, {0, 9}, {100, 1}, {-3, -3, -3}};
    for (const std::vector<int32_t>& weights : lists) {
        SCOPED_TRACE(::testing::Message() << weights.size() << " weights, first " << weights[0]);
        EXPECT_EQ(choose(weights, 0.0F), 1);
    }
}

TEST_F(WeightedTest, EmptyListGivesZeroAfterOneDraw) {
    EXPECT_EQ(choose({}, 0.5F), 0);
}

TEST_F(WeightedTest, LargeTotalIsRoundedOnceToSinglePrecision) {
    // Total 1073568863 times the draw is 1073562656 + 2^-24 exactly, just above the midpoint of
    // the single-precision neighbours 1073562624 and 1073562688: the threshold is 1073562688,
    // past the first weight. Rounding through double precision first would give 1073562624.
    EXPECT_EQ(choose({1073562660, 6203}, draw_of(16777119)), 2);
}

}  // namespace
}  // namespace mcts_ai
