// Fitting move feature gammas to the moves of game records: Coulom's generalised Bradley-Terry
// model, in which each position is a competition among its legal moves (the pass included),
// each move a team of features whose strength is the product of their gammas, and the move
// played the winner. The fit is minorization-maximization, one feature group at a time, with a
// prior of one win and one loss against a virtual move of gamma 1 for every gamma.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "host/sgf.h"
#include "patterns/move_gammas.h"

namespace mcts_ai::learn {

struct Fit_options {
    int32_t threads = 6;
    int32_t max_iterations = 60;
    // The fit stops when an iteration raises the mean log-likelihood a move by less.
    double tolerance = 1e-5;
    // Patterns kept, the most frequent first, of those played at least min_played times or
    // seen as often as that many plays would suggest (see select_patterns in fit.cpp).
    int32_t liberty_patterns = 2500;
    int32_t plain_patterns = 1200;
    int64_t min_played = 10;
    // Shapes kept, the most often played first, of those played at least min_shape_played times.
    int32_t shapes = 3000;
    int64_t min_shape_played = 10;
    // When the patterns and shapes above number more than `budget`, they are a pool: fitted for
    // pool_iterations, then only the `budget` whose dropping would cost the likelihood most are
    // kept (the others falling back to smaller patterns), and the fit goes on with those.
    int64_t budget = 1'000'000;
    int32_t pool_iterations = 15;
    // Rounds of fitting and pruning, each keeping a like share of what the one before kept.
    int32_t prune_rounds = 1;
};

// What a fit made, besides the weights.
struct Fit_report {
    int64_t positions = 0;
    int64_t candidates = 0;
    int32_t iterations = 0;
    double log_likelihood = 0.0;  // a position, on the games fitted
    double extraction_seconds = 0.0;
    double fit_seconds = 0.0;
};

// Fits the gammas of every feature to the moves of `games`, writing progress to `log`; the
// header of the weights is left to the caller. Cost: two replays of the games with the features
// of every legal move, then per iteration one pass over all of them per feature group.
Move_weights fit_move_weights(const std::vector<Sgf_game>& games, const Fit_options& options,
                              Fit_report& report, std::ostream& log);

}  // namespace mcts_ai::learn
