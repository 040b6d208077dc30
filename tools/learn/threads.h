// Running the learner's work on a few threads.
#pragma once

#include <cstdint>
#include <thread>
#include <vector>

namespace mcts_ai::learn {

// Runs work(t) for t from 0 to threads - 1, each on a thread of its own, and waits for them all.
template <typename Work>
void run_threads(int32_t threads, Work&& work) {
    std::vector<std::thread> running;
    for (int32_t t = 0; t < threads; ++t) {
        running.emplace_back([&work, t] { work(t); });
    }
    for (std::thread& thread : running) {
        thread.join();
    }
}

}  // namespace mcts_ai::learn
