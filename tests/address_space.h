// A bound on a test process's address space, for tests of what code does when memory runs out.
// Used in death tests' children, which the bound dies with.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace mcts_ai::memory_test {

// Leaves the calling process no address space beyond what it maps now and `margin` bytes.
inline void leave_no_room(rlim_t margin) {
    long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) {
        std::_Exit(3);
    }
    std::fclose(statm);
    const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + margin;
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_AS, &rl);
}

}  // namespace mcts_ai::memory_test
