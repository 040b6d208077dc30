// The policy network's evaluations per second on the benchmark positions, one thread: the point
// bytes, the convolutions and the softmax of policy_probabilities, as the tree would call it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_positions.h"
#include "network/policy_network.h"

namespace {

using mcts_ai::bench::Bench_position;

void policy_rate(benchmark::State& state, const Bench_position* position) {
    const int32_t n = position->board.n;
    mcts_ai::Geometry_cache geometry;
    mcts_ai::Group_walk_scratch walk;
    mcts_ai::Scratch_buffer storage;
    mcts_ai::Group_board board;
    mcts_ai::attach_group_board(board, mcts_ai::board_geometry(geometry, n), walk, storage);
    mcts_ai::load_group_board(board, position->board.data());
    const mcts_ai::Policy_network& network = mcts_ai::builtin_policy_network();
    mcts_ai::Policy_scratch scratch;
    std::vector<float> probabilities(static_cast<size_t>(n * n));
    for (auto _ : state) {
        mcts_ai::policy_probabilities(network, board, position->to_move, -1, -1, -1, scratch,
                                      probabilities.data());
        benchmark::DoNotOptimize(probabilities.data());
    }
    state.counters["evaluations"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["multiply_adds"] =
        static_cast<double>(mcts_ai::policy_multiply_adds(network, n));
}

const int registered = [] {
    for (const Bench_position& position : mcts_ai::bench::positions()) {
        const std::string name = std::string("policy network/") + position.name;
        benchmark::RegisterBenchmark(name.c_str(), policy_rate, &position)
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
