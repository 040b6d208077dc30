// The tree search's playouts per second, on the benchmark positions, at 1, 2, 4 and 8 threads.
// Each iteration is one search from a fresh tree; the counters give the playouts per second of
// the whole search and of each thread.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_positions.h"
#include "rules/zobrist.h"
#include "search/tree/tree_search.h"

namespace {

using mcts_ai::bench::Bench_position;

// Playouts per search and thread: enough for a steady rate, few enough for quick repetitions.
int64_t playouts_per_thread(int32_t n) {
    return n <= 9 ? 4000 : 1000;
}

void tree_search_rate(benchmark::State& state, const Bench_position* position, int32_t threads) {
    const int32_t n = position->board.n;
    const uint64_t hash = mcts_ai::zobrist_hash(position->board.data(), n * n);
    mcts_ai::Tree_search_game game;
    game.board = position->board.data();
    game.n = n;
    game.to_move = position->to_move;
    game.komi = 7.0;
    game.hashes = &hash;
    game.hash_count = 1;
    mcts_ai::Tree_search_limits limits;
    limits.playouts = playouts_per_thread(n) * threads;
    limits.threads = threads;
    int64_t playouts = 0;
    uint64_t seed = 0;
    for (auto _ : state) {
        mcts_ai::Tree_search_state search;  // a fresh tree each time
        limits.seed = ++seed;
        playouts += mcts_ai::tree_search(search, game, limits).playouts;
    }
    const double total = static_cast<double>(playouts);
    state.counters["playouts"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
    state.counters["per_thread"] = benchmark::Counter(total / threads, benchmark::Counter::kIsRate);
}

const int registered = [] {
    for (const Bench_position& position : mcts_ai::bench::positions()) {
        for (const int32_t threads : {1, 2, 4, 8}) {
            const std::string name =
                std::string("tree search/") + position.name + "/threads:" + std::to_string(threads);
            benchmark::RegisterBenchmark(name.c_str(), tree_search_rate, &position, threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
