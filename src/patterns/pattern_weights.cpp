#include "patterns/pattern_weights.h"

#include <array>
#include <cstddef>

#include "patterns/pattern.h"
#include "patterns/pattern_table.h"

namespace mcts_ai {

namespace {

using Weight_table = std::array<uint8_t, neighbourhood_codes>;

Weight_table build_weight_table() {
    // Neighbourhood cell 0 empty, 1 own, 2 opponent, 3 off the board, as window codes.
    constexpr int32_t window_code[4] = {code_empty, code_own, code_opponent, code_off_board};
    Weight_table table{};
    for (int32_t code = 0; code < neighbourhood_codes; ++code) {
        Window window{};
        window[4] = code_empty;  // a playout candidate is an empty point
        for (int k = 0; k < 8; ++k) {
            window[k < 4 ? k : k + 1] = window_code[(code >> (2 * k)) & 3];
        }
        const int32_t score = evaluate_pattern_3x3(window);
        table[static_cast<size_t>(code)] = static_cast<uint8_t>(score >= 0 ? score + 1 : 1);
    }
    return table;
}

}  // namespace

const uint8_t* pattern_weight_table() {
    static const Weight_table table = build_weight_table();
    return table.data();
}

}  // namespace mcts_ai
