// What the hosts' analyses report of a win rate besides the rate itself.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mcts_ai {

// The lower bound of a 95 % confidence interval of a win rate measured over `visits` playouts,
// within [0, 1]; 0 for no visits. Cost: O(1).
inline double win_rate_lower_bound(double win_rate, int64_t visits) {
    if (visits <= 0) {
        return 0.0;
    }
    const double spread =
        1.96 * std::sqrt(win_rate * (1.0 - win_rate) / static_cast<double>(visits));
    return std::clamp(win_rate - spread, 0.0, 1.0);
}

}  // namespace mcts_ai
