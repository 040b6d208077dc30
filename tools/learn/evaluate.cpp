#include "evaluate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "replay.h"
#include "rules/ladder.h"
#include "search/tree/tree_expansion.h"
#include "search/tree/tree_worker.h"
#include "threads.h"

namespace mcts_ai::learn {

namespace {

// The move number bucket of a move, 1 the first.
int32_t bucket_of(int32_t move_number) {
    return move_number <= 20    ? 0
           : move_number <= 50  ? 1
           : move_number <= 100 ? 2
           : move_number <= 200 ? 3
                                : 4;
}

constexpr const char* bucket_names[move_buckets + 1] = {"1-20",    "21-50", "51-100",
                                                        "101-200", "201+",  "all"};

// The credit of a move that `greater` moves beat and `equal` others tie, for being among the
// first k: the chance that a random order of the tied puts it there.
double top_credit(int64_t greater, int64_t equal, int64_t k) {
    return std::clamp(static_cast<double>(k - greater) / static_cast<double>(equal + 1), 0.0, 1.0);
}

// Adds one position, whose move played has `score` among `scores` (the move played included
// once at index `played`) and probability `probability`, to the sums of its bucket and of all.
void add_position(std::array<Prediction_sums, move_buckets + 1>& sums, int32_t bucket,
                  const std::vector<double>& scores, size_t played, double probability) {
    int64_t greater = 0;
    int64_t equal = 0;
    for (size_t k = 0; k < scores.size(); ++k) {
        greater += scores[k] > scores[played] ? 1 : 0;
        equal += k != played && scores[k] == scores[played] ? 1 : 0;
    }
    for (const int32_t b : {bucket, move_buckets}) {
        Prediction_sums& s = sums[static_cast<size_t>(b)];
        ++s.positions;
        s.top1 += top_credit(greater, equal, 1);
        s.top5 += top_credit(greater, equal, 5);
        s.log_likelihood += std::log(std::max(probability, 1e-30));
    }
}

// The storage one thread evaluates with.
struct Evaluator {
    Replay_board replay;
    Move_scratch scratch;
    Expansion_scratch expansion;  // the tree's priors' own storage
    std::vector<float> gammas;
    std::vector<Move_prior> priors;
    std::vector<double> scores;
};

// Scores one position with the learned gammas: the legal points, then the pass.
void score_learned(Evaluator& e, const Move_gammas& gammas, const Playout_position& position,
                   const Game_position& at, Evaluation& evaluation) {
    const size_t count = at.legal.size();
    e.gammas.resize(count);
    move_gammas_of(gammas, position.groups, e.scratch, at.colour, at.context, at.legal.data(),
                   static_cast<int32_t>(count), e.gammas.data());
    e.scores.assign(e.gammas.begin(), e.gammas.end());
    e.scores.push_back(pass_gamma(gammas, at.opponent_passed));
    double total = 0.0;
    for (const double s : e.scores) {
        total += s;
    }
    const size_t played = static_cast<size_t>(
        std::lower_bound(at.legal.begin(), at.legal.end(), at.played) - at.legal.begin());
    add_position(evaluation.learned, bucket_of(at.move_number), e.scores, played,
                 e.scores[played] / total);
}

// Scores one position by the tree's priors: ranked by their win rate, as a new node's children
// are first valued, with probabilities their share of the prior wins.
void score_priors(Evaluator& e, const Playout_position& position, const Game_position& at,
                  Evaluation& evaluation) {
    Tree_walk walk;
    walk.position = position;
    walk.last_move = at.context.last_move;
    walk.ko_point = at.context.ko_point;
    walk.to_move = at.colour;
    e.scores.clear();
    e.priors.resize(at.legal.size());
    move_priors_of(walk, e.expansion, at.colour, at.legal.data(),
                   static_cast<int32_t>(at.legal.size()), e.priors.data());
    double total_wins = 0.0;
    double played_wins = 0.0;
    size_t played = 0;
    for (size_t k = 0; k < at.legal.size(); ++k) {
        const Move_prior prior = e.priors[k];
        e.scores.push_back(prior.wins / prior.visits);
        total_wins += prior.wins;
        if (at.legal[k] == at.played) {
            played = k;
            played_wins = prior.wins;
        }
    }
    add_position(evaluation.priors, bucket_of(at.move_number), e.scores, played,
                 played_wins / total_wins);
}

// Adds the sums of `from` to those of `into`.
void merge(Evaluation& into, const Evaluation& from) {
    into.games += from.games;
    into.passes += from.passes;
    for (size_t b = 0; b < into.learned.size(); ++b) {
        for (const bool learned : {true, false}) {
            Prediction_sums& a = learned ? into.learned[b] : into.priors[b];
            const Prediction_sums& c = learned ? from.learned[b] : from.priors[b];
            a.positions += c.positions;
            a.top1 += c.top1;
            a.top5 += c.top5;
            a.log_likelihood += c.log_likelihood;
        }
    }
}

// Writes one row of the table: the shares and the mean log-likelihood of `s`.
void print_row(std::ostream& out, const char* model, const char* bucket, const Prediction_sums& s) {
    const double n = static_cast<double>(std::max<int64_t>(s.positions, 1));
    char line[160];
    std::snprintf(line, sizeof line, "| %-8s | %-7s | %8lld | %6.2f %% | %6.2f %% | %7.3f |\n",
                  model, bucket, static_cast<long long>(s.positions), 100.0 * s.top1 / n,
                  100.0 * s.top5 / n, s.log_likelihood / n);
    out << line;
}

}  // namespace

Evaluation evaluate_predictions(const std::vector<Sgf_game>& games, const Move_gammas& gammas,
                                int32_t threads) {
    std::vector<Evaluation> parts(static_cast<size_t>(threads));
    run_threads(threads, [&](int32_t t) {
        Evaluator e;
        Evaluation& part = parts[static_cast<size_t>(t)];
        for (size_t g = static_cast<size_t>(t); g < games.size();
             g += static_cast<size_t>(threads)) {
            ++part.games;
            replay_game(e.replay, games[g],
                        [&](const Playout_position& position, const Game_position& at) {
                            if (at.played < 0) {
                                ++part.passes;
                                return;
                            }
                            score_learned(e, gammas, position, at, part);
                            score_priors(e, position, at, part);
                        });
        }
    });
    Evaluation evaluation;
    for (const Evaluation& part : parts) {
        merge(evaluation, part);
    }
    return evaluation;
}

void print_evaluation(const Evaluation& evaluation, std::ostream& out) {
    out << evaluation.games << " games; " << evaluation.passes << " passes left out\n\n";
    out << "| model    | moves   | positions | top-1    | top-5    | log-lik |\n";
    out << "|----------|---------|-----------|----------|----------|---------|\n";
    for (const bool learned : {true, false}) {
        for (int32_t b = 0; b <= move_buckets; ++b) {
            print_row(out, learned ? "learned" : "priors", bucket_names[b],
                      learned ? evaluation.learned[static_cast<size_t>(b)]
                              : evaluation.priors[static_cast<size_t>(b)]);
        }
    }
}

void time_move_gammas(const std::vector<Sgf_game>& games, const Move_gammas& gammas,
                      std::ostream& out) {
    using Clock = std::chrono::steady_clock;
    Evaluator e;
    int64_t points = 0;
    double gamma_seconds = 0.0;
    double prior_seconds = 0.0;
    float sink = 0.0F;
    for (const Sgf_game& game : games) {
        replay_game(e.replay, game, [&](const Playout_position& position, const Game_position& at) {
            const size_t count = at.legal.size();
            e.gammas.resize(count);
            e.priors.resize(count);
            const Clock::time_point start = Clock::now();
            move_gammas_of(gammas, position.groups, e.scratch, at.colour, at.context,
                           at.legal.data(), static_cast<int32_t>(count), e.gammas.data());
            const Clock::time_point middle = Clock::now();
            Tree_walk walk;
            walk.position = position;
            walk.last_move = at.context.last_move;
            walk.to_move = at.colour;
            move_priors_of(walk, e.expansion, at.colour, at.legal.data(),
                           static_cast<int32_t>(count), e.priors.data());
            for (const Move_prior& prior : e.priors) {
                sink += prior.wins;
            }
            const Clock::time_point end = Clock::now();
            gamma_seconds += std::chrono::duration<double>(middle - start).count();
            prior_seconds += std::chrono::duration<double>(end - middle).count();
            points += static_cast<int64_t>(count);
            sink += e.gammas.empty() ? 0.0F : e.gammas[0];
        });
    }
    const double n = static_cast<double>(std::max<int64_t>(points, 1));
    char line[200];
    std::snprintf(line, sizeof line,
                  "%lld legal points: move_gammas_of %.1f ns a point, the tree's priors %.1f ns a "
                  "point (checksum %g)\n",
                  static_cast<long long>(points), 1e9 * gamma_seconds / n, 1e9 * prior_seconds / n,
                  static_cast<double>(sink));
    out << line;
}

}  // namespace mcts_ai::learn
