// The game library on several threads: games on threads of their own share nothing, and a
// search on several threads of its own plays legal moves. The sanitizer stage runs these under
// ThreadSanitizer.

#include "mcts_ai_game.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr int32_t game_count = 4;
constexpr int32_t sides[game_count] = {5, 7, 9, 6};

mcts_game_settings settings_for(uint64_t seed, int32_t threads) {
    mcts_game_settings settings;
    mcts_game_settings_init(&settings);
    settings.level = 1;
    settings.playouts = 120;
    settings.seed = seed;
    settings.threads = threads;
    return settings;
}

// A report whose size is today's, every field zero.
mcts_game_report empty_report() {
    mcts_game_report report{};
    report.size = sizeof report;
    return report;
}

// The moves of a seeded one-thread game of side n, at levels 1 and 0, as points.
std::vector<int32_t> seeded_game(int32_t n, uint64_t seed) {
    std::vector<int32_t> points;
    mcts_game* game = nullptr;
    if (mcts_game_create(n, 0.5, &game) != MCTS_GAME_OK) {
        return points;
    }
    mcts_game_settings settings = settings_for(seed, 1);
    for (int32_t move = 0; move < 8; ++move) {
        settings.level = move % 3 == 2 ? 0 : 1;  // the exact search's context is the game's too
        mcts_game_report report = empty_report();
        if (mcts_game_genmove(game, 1 + move % 2, &settings, &report) != MCTS_GAME_OK) {
            break;
        }
        points.push_back(report.point);
    }
    mcts_game_destroy(game);
    return points;
}

// Four games on four threads at once give the moves each gives alone.
TEST(GameThreads, GamesOnThreadsOfTheirOwnRepeatTheirMoves) {
    std::vector<std::vector<int32_t>> alone(game_count);
    for (int32_t t = 0; t < game_count; ++t) {
        alone[t] = seeded_game(sides[t], 40 + t);
        ASSERT_EQ(alone[t].size(), 8U) << "game " << t;
    }
    std::vector<std::vector<int32_t>> together(game_count);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < game_count; ++t) {
        threads.emplace_back([&, t] { together[t] = seeded_game(sides[t], 40 + t); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(together, alone);
}

// A game searched on four threads: every move is played, the ownership and dead stones read.
TEST(GameThreads, SearchOnSeveralThreadsPlaysLegalMoves) {
    mcts_game* game = nullptr;
    ASSERT_EQ(mcts_game_create(9, 7.5, &game), MCTS_GAME_OK);
    const mcts_game_settings settings = settings_for(0, 4);
    for (int32_t move = 0; move < 6; ++move) {
        mcts_game_report report = empty_report();
        ASSERT_EQ(mcts_game_genmove(game, 1 + move % 2, &settings, &report), MCTS_GAME_OK);
        EXPECT_GE(report.playouts, settings.playouts);
    }
    int64_t count = 0;
    ASSERT_EQ(mcts_game_move_count(game, &count), MCTS_GAME_OK);
    EXPECT_EQ(count, 6);
    float ownership[81];
    EXPECT_EQ(mcts_game_ownership(game, &settings, ownership, 81), MCTS_GAME_OK);
    int32_t dead[81];
    EXPECT_EQ(mcts_game_dead_stones(game, &settings, dead, 81, &count), MCTS_GAME_OK);
    mcts_game_destroy(game);
}

}  // namespace
