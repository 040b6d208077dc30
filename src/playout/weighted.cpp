#include "playout/weighted.h"

#include "playout/random.h"

namespace mcts_ai {

namespace {
constexpr int32_t effective_weight(int32_t weight) {
    return weight >= 1 ? weight : 1;
}

// One draw scaled to `total`: the arithmetic of random_index without its +1 and its cap. The move
// picked is the first whose running weight exceeds it.
int32_t draw_weight_threshold(Random_stream& stream, int32_t total) {
    const float r = random_draw(stream);
    return static_cast<int32_t>(rounded_product(total, r));
}
}  // namespace

int32_t select_weighted_move(const int32_t* /*moves*/, const int32_t* weights, int32_t num_moves) {
    int32_t total = 0;
    for (int32_t i = 0; i < num_moves; ++i) {
        total += effective_weight(weights[i]);
    }
    const int32_t threshold = draw_weight_threshold(random_stream, total);
    int32_t running = 0;
    for (int32_t i = 0; i < num_moves; ++i) {
        running += effective_weight(weights[i]);
        if (running > threshold) {
            return i + 1;
        }
    }
    return num_moves;
}

int32_t select_by_running_weights(Random_stream& stream, const int32_t* running,
                                  int32_t num_moves) {
    const int32_t threshold =
        draw_weight_threshold(stream, num_moves > 0 ? running[num_moves - 1] : 0);
    // The sums rise strictly, so the moves whose sum does not exceed the threshold are exactly
    // those before the one picked; a threshold at the total picks the last move.
    int32_t passed = 0;
    for (int32_t i = 0; i < num_moves; ++i) {
        passed += running[i] <= threshold ? 1 : 0;
    }
    return passed < num_moves ? passed + 1 : num_moves;
}

}  // namespace mcts_ai
