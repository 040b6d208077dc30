// Eight threads searching at once, each on its own sizes and positions: every answer must be legal
// by the reference rules, and each thread's seeded results must be those the same calls give one
// after another on a single thread. Under ThreadSanitizer the same test shows the search state
// shares nothing between threads.

#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <ostream>
#include <thread>
#include <vector>

#include "playout/random.h"
#include "playout/random_testing.h"
#include "random_games.h"
#include "reference/reference.h"
#include "search/exact/search.h"
#include "search/exact/search_testing.h"

namespace mcts_ai {
namespace {

using testing::Game_position;

// What one call leaves behind: its answer and how far it moved the thread's stream, which a
// disturbed search would change even where the answer happens to agree.
struct Call_result {
    int32_t answer = -2;
    uint64_t draws = 0;

    bool operator==(const Call_result&) const = default;
};

// gtest's hook for showing a result in a failure message.
void PrintTo(const Call_result& result, std::ostream* out) {
    *out << "{answer " << result.answer << ", draws " << result.draws << "}";
}

// The calls of one thread: positions of one side from seeded random games (openings, captures,
// ko references, nearly full boards), all under one stream seed.
struct Thread_work {
    int32_t n = 0;
    uint64_t stream_seed = 0;
    std::vector<Game_position> positions;
};

constexpr int32_t thread_count = 8;
constexpr int32_t calls_per_thread = 3;
constexpr int32_t sides[thread_count] = {19, 2, 13, 5, 9, 3, 11, 7};

std::vector<Thread_work> make_work() {
    std::vector<Thread_work> work;
    for (int32_t t = 0; t < thread_count; ++t) {
        const int32_t n = sides[t];
        work.push_back({n, 1000 + static_cast<uint64_t>(t),
                        testing::random_game_positions(n, calls_per_thread, 50 + t)});
    }
    return work;
}

// Seeds the calling thread's stream, then makes the work's calls in order.
std::vector<Call_result> run_calls(const Thread_work& work) {
    Search_context& context = thread_search_context();
    seed_random_stream(context.stream, work.stream_seed);
    std::vector<Call_result> results;
    for (const Game_position& p : work.positions) {
        const int32_t answer =
            get_best_move(p.board.data(), p.previous.data(), work.n, 0, p.to_move);
        results.push_back({answer, context.stream.draws});
    }
    return results;
}

// True when the answer is a legal point for the colour to move, or -1 with no legal point.
bool answer_is_legal(const Game_position& p, int32_t n, int32_t answer) {
    if (answer == -1) {
        for (int32_t i = 0; i < n * n; ++i) {
            if (reference::is_legal_move(p.board.data(), p.previous.data(), n, i % n, i / n,
                                         p.to_move)) {
                return false;
            }
        }
        return true;
    }
    return answer >= 0 && answer < n * n &&
           reference::is_legal_move(p.board.data(), p.previous.data(), n, answer % n, answer / n,
                                    p.to_move);
}

TEST(ConcurrentCalls, EightThreadsAnswerLegallyAndAsTheSameCallsOnOneThread) {
    const std::vector<Thread_work> work = make_work();

    std::vector<std::vector<Call_result>> together(thread_count);
    {
        // Every thread waits for the others, so that the searches really overlap.
        std::latch start(thread_count);
        std::vector<std::thread> threads;
        for (int32_t t = 0; t < thread_count; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                together[t] = run_calls(work[t]);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }

    for (int32_t t = 0; t < thread_count; ++t) {
        const std::vector<Call_result> alone = run_calls(work[t]);
        EXPECT_EQ(together[t], alone) << "thread " << t << ", side " << work[t].n;
        ASSERT_EQ(together[t].size(), work[t].positions.size());
        for (size_t k = 0; k < together[t].size(); ++k) {
            EXPECT_TRUE(answer_is_legal(work[t].positions[k], work[t].n, together[t][k].answer))
                << "thread " << t << ", side " << work[t].n << ", call " << k << ": answer "
                << together[t][k].answer;
        }
    }
}

}  // namespace
}  // namespace mcts_ai
