#include "playout/random.h"

#include <gtest/gtest.h>

#include "playout/random_testing.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mcts_ai {
namespace {

// The draw m * 2^-24, the m-th of the values a draw can take.
float draw_of(int64_t m) {
    return std::ldexp(static_cast<float>(m), -24);
}

constexpr int64_t top_draw = (int64_t{1} << 24) - 1;

std::vector<float> draws(Random_stream& stream, size_t count) {
    std::vector<float> values(count);
    for (float& value : values) {
        value = random_draw(stream);
    }
    return values;
}

class RandomTest : public ::testing::Test {
protected:
    Random_stream stream;
};

TEST_F(RandomTest, SeedingMakesTheDrawsRepeatAndResetsTheCount) {
    seed_random_stream(stream, 42);
    const std::vector<float> first = draws(stream, 16);
    EXPECT_EQ(stream.draws, 16U);

    seed_random_stream(stream, 42);
    EXPECT_EQ(stream.draws, 0U);
    EXPECT_EQ(draws(stream, 16), first);

    seed_random_stream(stream, 43);
    EXPECT_NE(draws(stream, 16), first);
}

TEST_F(RandomTest, SkippedDrawsLeaveTheStreamWhereTakingThemWould) {
    // Counts around the powers of two, where the skip's bit-by-bit steps change.
    for (uint64_t count : {0U, 1U, 2U, 3U, 7U, 8U, 63U, 64U, 65U, 300U, 1000U}) {
        SCOPED_TRACE(::testing::Message() << count << " draws");
        seed_random_stream(stream, 11);
        draws(stream, 5);
        draws(stream, count);
        const std::vector<float> taken = draws(stream, 4);
        const uint64_t taken_count = stream.draws;

        seed_random_stream(stream, 11);
        draws(stream, 5);
        skip_draws(stream, count);
        EXPECT_EQ(stream.draws, 5 + count);
        EXPECT_EQ(draws(stream, 4), taken);
        EXPECT_EQ(stream.draws, taken_count);
    }
}

TEST_F(RandomTest, EveryDrawIsAMultipleOfTwoToMinus24BelowOne) {
    seed_random_stream(stream, 7);
    bool lowest_bit_seen = false;
    float smallest = 1.0F;
    float largest = 0.0F;
    for (float r : draws(stream, 20000)) {
        ASSERT_GE(r, 0.0F);
        ASSERT_LT(r, 1.0F);
        const float scaled = std::ldexp(r, 24);
        ASSERT_EQ(scaled, std::floor(scaled)) << "draw " << r;
        lowest_bit_seen = lowest_bit_seen || static_cast<int64_t>(scaled) % 2 == 1;
        smallest = std::min(smallest, r);
        largest = std::max(largest, r);
    }
    // All 24 bits are random, down to the last, and the draws spread over the whole interval.
    EXPECT_TRUE(lowest_bit_seen);
    EXPECT_LT(smallest, 0.01F);
    EXPECT_GT(largest, 0.99F);
}

TEST_F(RandomTest, ScriptedDrawsComeFirstAndCountThenTheGeneratorContinues) {
    seed_random_stream(stream, 11);
    const std::vector<float> generated = draws(stream, 3);

    seed_random_stream(stream, 11);
    const std::vector<float> script = {0.5F, 0.0F, draw_of(top_draw)};
    script_random_draws(stream, script);
    EXPECT_EQ(draws(stream, 3), script);
    EXPECT_EQ(draws(stream, 3), generated);
    EXPECT_EQ(stream.draws, 6U);
}

TEST_F(RandomTest, EmptyScriptCancelsTheRemainingDraws) {
    seed_random_stream(stream, 11);
    const float generated = random_draw(stream);

    seed_random_stream(stream, 11);
    const std::vector<float> script = {0.25F, 0.75F};
    script_random_draws(stream, script);
    EXPECT_EQ(random_draw(stream), 0.25F);
    script_random_draws(stream, {});
    EXPECT_EQ(random_draw(stream), generated);
}

TEST_F(RandomTest, IndexRoundsTheProductOnceThenTruncatesAndAddsOne) {
    struct Case {
        int32_t k;
        int64_t m;  // the draw is m * 2^-24
        int32_t index;
    };
    const std::vector<Case> cases = {
        {1, 0, 1},
        {1, top_draw, 1},
        {10, 0, 1},
        {10, int64_t{1} << 23, 6},
        {10, top_draw, 10},
        // 6 * r is exactly 5 - 2^-23, which single precision rounds to 5; truncating the exact
        // product would give 4.
        {6, 13981013, 6},
        // The exact product 2^24 - 2^-24 rounds up to 2^24, so the last position comes out.
        {(1 << 24) + 1, top_draw, (1 << 24) + 1},
        // The exact product 1073562656 + 2^-24 lies just above the midpoint of the neighbouring
        // single-precision values 1073562624 and 1073562688, so it rounds up. Going through
        // double precision first lands on the midpoint itself, which then rounds down to even.
        {1073568863, 16777119, 1073562689},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "k " << c.k << ", draw " << c.m << " * 2^-24");
        const float script[] = {draw_of(c.m)};
        script_random_draws(stream, script);
        const uint64_t before = stream.draws;
        EXPECT_EQ(random_index(stream, c.k), c.index);
        EXPECT_EQ(stream.draws, before + 1);
    }
}

TEST_F(RandomTest, IndexCoversOneToK) {
    seed_random_stream(stream, 3);
    for (int32_t k : {1, 2, 3, 7}) {
        std::vector<int32_t> seen(static_cast<size_t>(k) + 1, 0);
        for (int i = 0; i < 400; ++i) {
            const int32_t index = random_index(stream, k);
            ASSERT_GE(index, 1);
            ASSERT_LE(index, k);
            ++seen[static_cast<size_t>(index)];
        }
        for (int32_t index = 1; index <= k; ++index) {
            EXPECT_GT(seen[static_cast<size_t>(index)], 0) << "k " << k << ", index " << index;
        }
    }
}

TEST_F(RandomTest, AStreamNeverSeededSeedsItselfAtItsFirstDrawAndDrawsFromItself) {
    seed_random_stream(stream, 5);
    const std::vector<float> seeded = draws(stream, 4);
    seed_random_stream(stream, 5);

    // The first draw takes the slow path, which must seed and count the stream it was handed,
    // and no other.
    Random_stream fresh;
    const std::vector<float> first = draws(fresh, 4);
    EXPECT_TRUE(fresh.seeded);
    EXPECT_EQ(fresh.draws, 4U);
    for (float r : first) {
        EXPECT_GE(r, 0.0F);
        EXPECT_LT(r, 1.0F);
        EXPECT_EQ(std::ldexp(r, 24), std::floor(std::ldexp(r, 24)));
    }
    EXPECT_EQ(stream.draws, 0U);
    EXPECT_EQ(draws(stream, 4), seeded);

    // Seeds come from the entropy source, so two such streams differ, and differ from a seed.
    Random_stream other;
    EXPECT_NE(draws(other, 4), first);
    EXPECT_NE(first, seeded);
}

}  // namespace
}  // namespace mcts_ai
