// Held-out evaluation of move predictions: how often the move played is a model's first choice or
// among its first five, and the mean log-likelihood of the moves played, overall and by move
// number, for the learned gammas and for the tree search's hand-set priors.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "host/sgf.h"
#include "patterns/move_gammas.h"

namespace mcts_ai::learn {

// Move number buckets: 1-20, 21-50, 51-100, 101-200, 201 and later; then all moves.
constexpr int32_t move_buckets = 5;

// Sums over the positions of one bucket.
struct Prediction_sums {
    int64_t positions = 0;
    double top1 = 0.0;  // ties share the credit: a move tied with t others at rank r counts
    double top5 = 0.0;  // as the chance that a random order of the tied puts it in front
    double log_likelihood = 0.0;
};

struct Evaluation {
    int64_t games = 0;
    int64_t passes = 0;  // positions whose move played was a pass, left out
    std::array<Prediction_sums, move_buckets + 1> learned{};
    std::array<Prediction_sums, move_buckets + 1> priors{};
};

// Scores every position of `games` whose move is not a pass, on `threads` threads. Cost: per
// position, the gammas and the priors of every legal move.
Evaluation evaluate_predictions(const std::vector<Sgf_game>& games, const Move_gammas& gammas,
                                int32_t threads);

// Writes the evaluation as a table.
void print_evaluation(const Evaluation& evaluation, std::ostream& out);

// Measures, on one thread, the time move_gammas_of takes per legal point over the positions of
// `games`, and the time the tree's priors take alike; writes both. Not a test: a wall-clock
// measurement.
void time_move_gammas(const std::vector<Sgf_game>& games, const Move_gammas& gammas,
                      std::ostream& out);

}  // namespace mcts_ai::learn
