/*
 * Picks a move at random in proportion to its weight and answers its position counted from 1, by
 * adding up weights until the sum passes a scaled draw.
 */
#include "reference/reference.h"

#include "playout/random.h"

namespace mcts_ai::reference {

namespace {
constexpr int32_t effective_weight(int32_t weight) {
    return weight >= 1 ? weight : 1;
}
}  // namespace

int32_t select_weighted_move(const int32_t* /*moves*/, const int32_t* weights, int32_t num_moves) {
    int32_t total = 0;
    for (int32_t i = 0; i < num_moves; ++i) {
        total += effective_weight(weights[i]);
    }
    const float r = random_draw();
    // The arithmetic of random_index without its +1 and its cap.
    const float product = rounded_product(total, r);
    // Weights 3, 0, 2 count as 3, 1, 2. A threshold of 3 is not passed by the sum 3 but is by 4,
    // giving 2.
    const int32_t threshold = static_cast<int32_t>(product);
    int32_t running = 0;
    for (int32_t i = 0; i < num_moves; ++i) {
        running += effective_weight(weights[i]);
        if (running > threshold) {
            return i + 1;
        }
    }
    // Reached when no sum passes the threshold; an empty list gives 0.
    return num_moves;
}

}  // namespace mcts_ai::reference
