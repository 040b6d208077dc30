// The playout's choice table: one draw r picks the first row whose threshold it is below and
// whose candidates are not empty (captures, escapes, the last move's neighbours, a pattern-weighted
// pick), else a uniform pick among the playable points.
#pragma once

namespace mcts_ai {

// Thresholds of the playout's choice table (compared as r < threshold in single precision).
constexpr float capture_threshold = 0.8F;
constexpr float escape_threshold = 0.9F;
constexpr float local_threshold = 0.91F;
constexpr float weighted_threshold = 0.99F;

}  // namespace mcts_ai
