/*
 * Adds up the weights of the table rows that fit a window, each row counting once however many
 * symmetries match.
 */
#include "reference/reference.h"

namespace mcts_ai::reference {

int32_t evaluate_pattern_3x3(const Window& window) {
    int32_t score = 0;
    for (const Pattern_row& row : pattern_table) {
        if (match_any_symmetry(window, row.text)) {
            score += row.weight;
        }
    }
    return score;
}

}  // namespace mcts_ai::reference
