// get_best_move and the playout on fixed positions, the exact search and the plain reference in
// the same run; a summary table gives each position's ratio and the cost of a playout step.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_positions.h"
#include "playout/playout.h"
#include "playout/random.h"
#include "playout/random_testing.h"
#include "reference/reference.h"
#include "search/exact/search.h"
#include "search/exact/search_testing.h"
#include "test_boards.h"

namespace {

using mcts_ai::bench::Bench_position;
using mcts_ai::bench::positions;

// Also reports the playout moves played per second of the whole call.
void best_move_fast(benchmark::State& state, const Bench_position* position) {
    uint64_t seed = 0;
    // The context the library's entry point uses on this thread.
    mcts_ai::Search_context& context = mcts_ai::thread_search_context();
    const uint64_t steps_before = context.playout.moves_played;
    for (auto _ : state) {
        mcts_ai::seed_random_stream(context.stream, ++seed);
        benchmark::DoNotOptimize(mcts_ai::get_best_move(position->board.data(),
                                                        position->board.data(), position->board.n,
                                                        0, position->to_move));
    }
    state.counters["steps"] =
        benchmark::Counter(static_cast<double>(context.playout.moves_played - steps_before),
                           benchmark::Counter::kIsRate);
}

void best_move_reference(benchmark::State& state, const Bench_position* position) {
    uint64_t seed = 0;
    for (auto _ : state) {
        mcts_ai::seed_random_stream(mcts_ai::reference::random_stream(), ++seed);
        benchmark::DoNotOptimize(
            mcts_ai::reference::get_best_move(position->board.data(), position->board.data(),
                                              position->board.n, 0, position->to_move));
    }
}

// One playout of up to 30 moves from the position; reports the moves played per second.
template <bool fast>
void playout(benchmark::State& state, const Bench_position* position) {
    uint64_t seed = 0;
    uint64_t steps = 0;
    mcts_ai::Playout_scratch scratch;
    mcts_ai::Random_stream fast_stream;
    mcts_ai::Random_stream& stream = fast ? fast_stream : mcts_ai::reference::random_stream();
    for (auto _ : state) {
        mcts_ai::seed_random_stream(stream, ++seed);
        const int32_t score =
            fast ? mcts_ai::rollout(scratch, stream, position->board.data(), position->board.n,
                                    position->to_move, 30, -1)
                 : mcts_ai::reference::rollout(position->board.data(), position->board.n,
                                               position->to_move, 30, -1);
        benchmark::DoNotOptimize(score);
        steps += stream.draws / 2;  // two draws per move played
    }
    state.counters["steps"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}

// Keeps every run's time per iteration (and step rate) for the summary table.
class Summary_reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    std::map<std::string, double> step_rate;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the median stands for the run; otherwise the one iteration run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && run.run_type != Run::RT_Iteration) {
                continue;
            }
            const std::string name = run.run_name.function_name;
            seconds[name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto steps = run.counters.find("steps");
            if (steps != run.counters.end()) {
                step_rate[name] = steps->second.value;
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    for (const Bench_position& position : positions()) {
        const std::string name = position.name;
        benchmark::RegisterBenchmark(("get_best_move fast/" + name).c_str(), best_move_fast,
                                     &position)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("get_best_move reference/" + name).c_str(),
                                     best_move_reference, &position)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(position.board.n >= 13 ? 1 : 4);
        benchmark::RegisterBenchmark(("playout fast/" + name).c_str(), playout<true>, &position)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("playout reference/" + name).c_str(), playout<false>,
                                     &position)
            ->Unit(benchmark::kMicrosecond);
    }
    // Medians of five repetitions unless the command line says otherwise: a shared machine's
    // noise moves single runs by tens of percent.
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    arguments.insert(arguments.begin() + 1, {repetitions.data(), aggregates.data()});
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    Summary_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // us/step in a call: the call's time over the playout moves it plays (the tree's work
    // included); playout us/step: one playout from the position, its analysis included.
    std::printf("\n%-28s %10s %15s %7s %13s %13s %13s\n", "position", "fast (ms)", "reference (ms)",
                "ratio", "call us/step", "playout fast", "playout ref.");
    for (const Bench_position& position : positions()) {
        const std::string name = position.name;
        const double fast = reporter.seconds["get_best_move fast/" + name];
        const double plain = reporter.seconds["get_best_move reference/" + name];
        const double fast_rate = reporter.step_rate["playout fast/" + name];
        const double plain_rate = reporter.step_rate["playout reference/" + name];
        const double call_rate = reporter.step_rate["get_best_move fast/" + name];
        std::printf("%-28s %10.3f %15.1f %7.0f %13.3f %13.3f %13.2f\n", position.name, fast * 1e3,
                    plain * 1e3, fast > 0 ? plain / fast : 0.0,
                    call_rate > 0 ? 1e6 / call_rate : 0.0, fast_rate > 0 ? 1e6 / fast_rate : 0.0,
                    plain_rate > 0 ? 1e6 / plain_rate : 0.0);
    }
    return 0;
}
