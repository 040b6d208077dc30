#include "playout/weighted.h"

#include "playout/random.h"

namespace mcts_ai {

int32_t select_weighted_move(Random_stream& stream, const int32_t* running, int32_t num_moves) {
    const float r = random_draw(stream);
    const int32_t total = num_moves > 0 ? running[num_moves - 1] : 0;
    const int32_t threshold = static_cast<int32_t>(rounded_product(total, r));
    // The sums rise strictly, so the moves whose sum does not exceed the threshold are exactly
    // those before the one picked; a threshold at the total picks the last move.
    int32_t passed = 0;
    for (int32_t i = 0; i < num_moves; ++i) {
        passed += running[i] <= threshold ? 1 : 0;
    }
    return passed < num_moves ? passed + 1 : num_moves;
}

}  // namespace mcts_ai
