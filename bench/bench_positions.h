// The fixed positions every benchmark measures: empty boards and midgames of 9x9 to 19x19.
#pragma once

#include <cstdint>
#include <vector>

#include "test_boards.h"

namespace mcts_ai::bench {

struct Bench_position {
    const char* name;
    testing::Test_board board;
    int32_t to_move;
};

// The positions, built once.
const std::vector<Bench_position>& positions();

}  // namespace mcts_ai::bench
