#include "fit.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <thread>
#include <unordered_map>

#include "replay.h"
#include "rules/ladder.h"
#include "threads.h"

namespace mcts_ai::learn {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The learner takes 19x19 games: a point then fits the nine bits of a candidate's code.
constexpr int32_t board_side = 19;
constexpr int32_t board_area = board_side * board_side;

// Pattern levels of the fit: the two passes and the rare pattern first, then the plain and the
// liberty patterns kept.
constexpr uint32_t pass_level = 0;
constexpr uint32_t pass_after_pass_level = 1;
constexpr uint32_t rare_level = 2;
constexpr uint32_t first_pattern_level = 3;

// A candidate move of one position in 32 bits: pattern level (bits 0-11), point (12-20, 511 for
// the pass), then the levels of capture (21-23), escape (24-26), atari (27-28) and self-atari
// (29-30). Its distances follow from the point and the position's last moves.
constexpr uint32_t max_pattern_levels = 1U << 12;
constexpr uint32_t pass_point_code = 511;

uint32_t encode_candidate(uint32_t level, uint32_t point, const Move_features& features) {
    return level | point << 12 | uint32_t{features.levels[capture_group]} << 21 |
           uint32_t{features.levels[escape_group]} << 24 |
           uint32_t{features.levels[atari_group]} << 27 |
           uint32_t{features.levels[self_atari_group]} << 29;
}

// One position: its candidates, the move played first, and the moves before it (-1 for none).
struct Position_record {
    uint32_t first = 0;
    uint16_t count = 0;
    int16_t last = -1;
    int16_t second_last = -1;
};

// One thread's positions and their candidates.
struct Shard {
    std::vector<uint32_t> candidates;
    std::vector<Position_record> positions;
};

// Distance levels by (earlier move + 1, point) and edge levels by point, for the pass's point
// code as well (no level).
struct Point_tables {
    std::vector<std::array<uint8_t, 512>> distance =
        std::vector<std::array<uint8_t, 512>>(board_area + 1);
    std::array<uint8_t, 512> edge{};
};

Point_tables build_point_tables() {
    Point_tables tables;
    for (int32_t p = 0; p < board_area; ++p) {
        tables.edge[static_cast<size_t>(p)] = static_cast<uint8_t>(edge_level(p, board_side));
        for (int32_t q = -1; q < board_area; ++q) {
            tables.distance[static_cast<size_t>(q + 1)][static_cast<size_t>(p)] =
                static_cast<uint8_t>(distance_level(p, q, board_side));
        }
    }
    return tables;
}

// Counts of one pattern: how often it was played and how often it was a legal move.
struct Pattern_count {
    uint32_t code = 0;
    uint64_t played = 0;
    uint64_t seen = 0;
};

// Counts by pattern code as the board shows it, for one thread.
struct Raw_counts {
    std::vector<uint32_t> liberty_seen = std::vector<uint32_t>(1U << 24);
    std::vector<uint32_t> liberty_played = std::vector<uint32_t>(1U << 24);
    std::vector<uint64_t> plain_seen = std::vector<uint64_t>(1U << 16);
    std::vector<uint64_t> plain_played = std::vector<uint64_t>(1U << 16);
    int64_t positions = 0;
    int64_t candidates = 0;
};

// Counts the patterns of every legal move of the games of thread t.
void count_patterns(const std::vector<Sgf_game>& games, int32_t t, int32_t threads,
                    Raw_counts& counts) {
    Replay_board replay;
    for (size_t g = static_cast<size_t>(t); g < games.size(); g += static_cast<size_t>(threads)) {
        replay_game(replay, games[g],
                    [&](const Playout_position& position, const Game_position& at) {
                        const Group_board& board = position.groups;
                        ++counts.positions;
                        counts.candidates += static_cast<int64_t>(at.legal.size()) + 1;
                        for (const int32_t p : at.legal) {
                            const uint32_t liberty = liberty_pattern_at(board, p, at.colour);
                            const uint32_t plain = plain_pattern_at(board, p, at.colour);
                            ++counts.liberty_seen[liberty];
                            ++counts.plain_seen[plain];
                            if (p == at.played) {
                                ++counts.liberty_played[liberty];
                                ++counts.plain_played[plain];
                            }
                        }
                    });
    }
}

// Adds the counts of `from` into `into`.
void merge_counts(Raw_counts& into, const Raw_counts& from) {
    for (size_t k = 0; k < into.liberty_seen.size(); ++k) {
        into.liberty_seen[k] += from.liberty_seen[k];
        into.liberty_played[k] += from.liberty_played[k];
    }
    for (size_t k = 0; k < into.plain_seen.size(); ++k) {
        into.plain_seen[k] += from.plain_seen[k];
        into.plain_played[k] += from.plain_played[k];
    }
    into.positions += from.positions;
    into.candidates += from.candidates;
}

// The counts of raw codes gathered by canonical pattern.
template <typename Count, typename Canonical>
std::vector<Pattern_count> canonical_counts(const std::vector<Count>& seen,
                                            const std::vector<Count>& played,
                                            Canonical&& canonical) {
    std::unordered_map<uint32_t, Pattern_count> by_code;
    for (size_t code = 0; code < seen.size(); ++code) {
        if (seen[code] == 0) {
            continue;
        }
        Pattern_count& count = by_code[canonical(static_cast<uint32_t>(code))];
        count.code = canonical(static_cast<uint32_t>(code));
        count.seen += seen[code];
        count.played += played[code];
    }
    std::vector<Pattern_count> counts;
    for (const auto& entry : by_code) {
        counts.push_back(entry.second);
    }
    return counts;
}

// The patterns to keep, in code order: those whose plays, with their appearances counted as
// the plays they would make at the average share, reach min_played; at most `most` of them,
// the most frequent first. A pattern seldom played but often legal is kept too, so that the
// fit learns how rarely it is played.
std::vector<uint32_t> select_patterns(std::vector<Pattern_count> counts, int32_t most,
                                      int64_t min_played, double moves_per_position) {
    const auto score = [moves_per_position](const Pattern_count& c) {
        return static_cast<double>(c.played) + static_cast<double>(c.seen) / moves_per_position;
    };
    std::sort(counts.begin(), counts.end(), [&](const Pattern_count& a, const Pattern_count& b) {
        return score(a) != score(b) ? score(a) > score(b) : a.code < b.code;
    });
    std::vector<uint32_t> kept;
    for (const Pattern_count& c : counts) {
        if (static_cast<int32_t>(kept.size()) >= most ||
            score(c) < static_cast<double>(min_played)) {
            break;
        }
        kept.push_back(c.code);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

// The share of plays that `kept` patterns cover.
double played_share(const std::vector<Pattern_count>& counts, const std::vector<uint32_t>& kept) {
    uint64_t all = 0;
    uint64_t covered = 0;
    for (const Pattern_count& c : counts) {
        all += c.played;
        covered += std::binary_search(kept.begin(), kept.end(), c.code) ? c.played : 0;
    }
    return all == 0 ? 0.0 : static_cast<double>(covered) / static_cast<double>(all);
}

// The patterns kept, and the index from board codes to the fit's pattern levels.
struct Pattern_choice {
    std::vector<uint32_t> plain;
    std::vector<uint32_t> liberty;
    Pattern_index index;
};

Pattern_choice choose_patterns(const std::vector<Sgf_game>& games, const Fit_options& options,
                               std::ostream& log) {
    std::vector<Raw_counts> counts(static_cast<size_t>(options.threads));
    run_threads(options.threads,
                [&](int32_t t) { count_patterns(games, t, options.threads, counts[t]); });
    for (size_t t = 1; t < counts.size(); ++t) {
        merge_counts(counts[0], counts[t]);
    }
    counts.resize(1);
    const Raw_counts& all = counts[0];
    const double moves_per_position = static_cast<double>(all.candidates) /
                                      static_cast<double>(std::max<int64_t>(all.positions, 1));
    const std::vector<Pattern_count> liberty_counts =
        canonical_counts(all.liberty_seen, all.liberty_played, canonical_liberty_pattern);
    const std::vector<Pattern_count> plain_counts =
        canonical_counts(all.plain_seen, all.plain_played, canonical_plain_pattern);
    Pattern_choice choice;
    choice.liberty = select_patterns(liberty_counts, options.liberty_patterns, options.min_played,
                                     moves_per_position);
    choice.plain = select_patterns(plain_counts, options.plain_patterns, options.min_played,
                                   moves_per_position);
    log << "patterns: " << liberty_counts.size() << " liberty patterns seen, "
        << choice.liberty.size() << " kept, covering "
        << played_share(liberty_counts, choice.liberty) << " of the plays; " << plain_counts.size()
        << " plain patterns seen, " << choice.plain.size() << " kept, covering "
        << played_share(plain_counts, choice.plain) << "\n";
    std::vector<std::pair<uint32_t, uint16_t>> plain_levels;
    std::vector<std::pair<uint32_t, uint16_t>> liberty_levels;
    uint32_t level = first_pattern_level;
    for (const uint32_t code : choice.plain) {
        plain_levels.emplace_back(code, static_cast<uint16_t>(level++));
    }
    for (const uint32_t code : choice.liberty) {
        liberty_levels.emplace_back(code, static_cast<uint16_t>(level++));
    }
    choice.index = build_pattern_index(plain_levels, liberty_levels, rare_level);
    return choice;
}

// The candidates of every position of the games of thread t, into `shard`.
void extract_candidates(const std::vector<Sgf_game>& games, int32_t t, int32_t threads,
                        const Pattern_index& index, Shard& shard) {
    Replay_board replay;
    Ladder_scratch ladder;
    for (size_t g = static_cast<size_t>(t); g < games.size(); g += static_cast<size_t>(threads)) {
        replay_game(
            replay, games[g], [&](const Playout_position& position, const Game_position& at) {
                const Group_board& board = position.groups;
                Position_record record;
                record.first = static_cast<uint32_t>(shard.candidates.size());
                record.last = static_cast<int16_t>(at.context.last_move);
                record.second_last = static_cast<int16_t>(at.context.second_last_move);
                const auto add = [&](int32_t p) {
                    const Move_features features =
                        move_features(board, ladder, p, at.colour, at.context);
                    const uint32_t level =
                        pattern_level(index, features.liberty_pattern, features.plain_pattern);
                    shard.candidates.push_back(
                        encode_candidate(level, static_cast<uint32_t>(p), features));
                };
                const uint32_t pass =
                    encode_candidate(at.opponent_passed ? pass_after_pass_level : pass_level,
                                     pass_point_code, Move_features{});
                // The move played goes first, be it the pass.
                if (at.played >= 0) {
                    add(at.played);
                }
                shard.candidates.push_back(pass);
                for (const int32_t p : at.legal) {
                    if (p != at.played) {
                        add(p);
                    }
                }
                record.count = static_cast<uint16_t>(shard.candidates.size() - record.first);
                shard.positions.push_back(record);
            });
    }
    shard.candidates.shrink_to_fit();
    shard.positions.shrink_to_fit();
}

// The gammas during the fit: the pattern levels and the other groups' levels.
struct Fit_gammas {
    std::vector<float> pattern;
    std::array<std::array<float, max_feature_levels>, feature_groups> groups = neutral_levels();
};

// Fit groups: 0 the pattern, 1 + g the feature group g.
constexpr int32_t fit_groups = 1 + feature_groups;

// The level in fit group G of candidate c of position `at`.
template <int32_t G>
inline uint32_t level_of(uint32_t c, const Position_record& at, const Point_tables& tables) {
    const auto point = [c] { return (c >> 12) & 511; };
    if constexpr (G == 0) {
        return c & (max_pattern_levels - 1);
    } else if constexpr (G == 1 + capture_group) {
        return (c >> 21) & 7;
    } else if constexpr (G == 1 + escape_group) {
        return (c >> 24) & 7;
    } else if constexpr (G == 1 + atari_group) {
        return (c >> 27) & 3;
    } else if constexpr (G == 1 + self_atari_group) {
        return (c >> 29) & 3;
    } else if constexpr (G == 1 + last_distance_group) {
        return tables.distance[static_cast<size_t>(at.last + 1)][point()];
    } else if constexpr (G == 1 + second_distance_group) {
        return tables.distance[static_cast<size_t>(at.second_last + 1)][point()];
    } else {
        return tables.edge[point()];
    }
}

inline float candidate_gamma(uint32_t c, const Position_record& at, const Fit_gammas& gammas,
                             const Point_tables& tables) {
    const auto& groups = gammas.groups;
    return gammas.pattern[level_of<0>(c, at, tables)] *
           groups[capture_group][level_of<1 + capture_group>(c, at, tables)] *
           groups[escape_group][level_of<1 + escape_group>(c, at, tables)] *
           groups[atari_group][level_of<1 + atari_group>(c, at, tables)] *
           groups[self_atari_group][level_of<1 + self_atari_group>(c, at, tables)] *
           groups[last_distance_group][level_of<1 + last_distance_group>(c, at, tables)] *
           groups[second_distance_group][level_of<1 + second_distance_group>(c, at, tables)] *
           groups[edge_group][level_of<1 + edge_group>(c, at, tables)];
}

// One pass of the fit over a shard for fit group G: adds to sums[level] the share gamma/E of
// every candidate of that level (E the sum of its position's gammas), and the log-likelihood
// of the moves played to `log_likelihood`.
template <int32_t G>
void accumulate(const Shard& shard, const Fit_gammas& gammas, const Point_tables& tables,
                std::vector<double>& sums, double& log_likelihood) {
    std::vector<float> strength(1024);
    for (const Position_record& at : shard.positions) {
        const uint32_t* candidates = shard.candidates.data() + at.first;
        double total = 0.0;
        for (uint32_t k = 0; k < at.count; ++k) {
            strength[k] = candidate_gamma(candidates[k], at, gammas, tables);
            total += strength[k];
        }
        log_likelihood += std::log(strength[0] / total);
        const double inverse = 1.0 / total;
        for (uint32_t k = 0; k < at.count; ++k) {
            sums[level_of<G>(candidates[k], at, tables)] += strength[k] * inverse;
        }
    }
}

template <int32_t G>
void count_wins(const Shard& shard, const Point_tables& tables, std::vector<double>& wins) {
    for (const Position_record& at : shard.positions) {
        wins[level_of<G>(shard.candidates[at.first], at, tables)] += 1.0;
    }
}

// Calls f(std::integral_constant<int32_t, G>) for the fit group `group`.
template <typename F>
void for_group(int32_t group, F&& f) {
    switch (group) {
        case 0:
            return f(std::integral_constant<int32_t, 0>());
        case 1:
            return f(std::integral_constant<int32_t, 1>());
        case 2:
            return f(std::integral_constant<int32_t, 2>());
        case 3:
            return f(std::integral_constant<int32_t, 3>());
        case 4:
            return f(std::integral_constant<int32_t, 4>());
        case 5:
            return f(std::integral_constant<int32_t, 5>());
        case 6:
            return f(std::integral_constant<int32_t, 6>());
        default:
            return f(std::integral_constant<int32_t, 7>());
    }
}

// The gammas of fit group `group`, as one vector.
float* group_gammas(Fit_gammas& gammas, int32_t group) {
    return group == 0 ? gammas.pattern.data() : gammas.groups[group - 1].data();
}

size_t group_levels(const Fit_gammas& gammas, int32_t group) {
    return group == 0 ? gammas.pattern.size() : static_cast<size_t>(feature_levels[group - 1]);
}

// One minorization-maximization step for fit group `group` over all shards; answers the mean
// log-likelihood a position before the step.
double update_group(const std::vector<Shard>& shards, Fit_gammas& gammas,
                    const std::vector<double>& wins, int32_t group, const Point_tables& tables,
                    int64_t positions) {
    const size_t levels = group_levels(gammas, group);
    std::vector<std::vector<double>> sums(shards.size(), std::vector<double>(levels));
    std::vector<double> log_likelihoods(shards.size());
    run_threads(static_cast<int32_t>(shards.size()), [&](int32_t t) {
        for_group(group, [&](auto g) {
            accumulate<decltype(g)::value>(shards[t], gammas, tables, sums[t], log_likelihoods[t]);
        });
    });
    float* gamma = group_gammas(gammas, group);
    // Level 0 of a feature group is the absent feature, whose gamma stays 1.
    for (size_t level = group == 0 ? 0 : 1; level < levels; ++level) {
        double sum = 0.0;
        for (const auto& shard_sums : sums) {
            sum += shard_sums[level];
        }
        const double old = gamma[level];
        // The prior: one win and one loss against a virtual move of gamma 1.
        gamma[level] = static_cast<float>((wins[level] + 1.0) / (sum / old + 2.0 / (old + 1.0)));
    }
    double log_likelihood = 0.0;
    for (const double l : log_likelihoods) {
        log_likelihood += l;
    }
    return log_likelihood / static_cast<double>(positions);
}

Move_weights weights_of(const Fit_gammas& gammas, const Pattern_choice& choice) {
    Move_weights weights;
    weights.pass = gammas.pattern[pass_level];
    weights.pass_after_pass = gammas.pattern[pass_after_pass_level];
    weights.rare_pattern = gammas.pattern[rare_level];
    weights.groups = gammas.groups;
    size_t level = first_pattern_level;
    for (const uint32_t code : choice.plain) {
        weights.plain.emplace_back(code, gammas.pattern[level++]);
    }
    for (const uint32_t code : choice.liberty) {
        weights.liberty.emplace_back(code, gammas.pattern[level++]);
    }
    return weights;
}

}  // namespace

Move_weights fit_move_weights(const std::vector<Sgf_game>& games, const Fit_options& options,
                              Fit_report& report, std::ostream& log) {
    const Clock::time_point start = Clock::now();
    const Pattern_choice choice = choose_patterns(games, options, log);
    const uint32_t pattern_levels =
        first_pattern_level + static_cast<uint32_t>(choice.plain.size() + choice.liberty.size());
    if (pattern_levels > max_pattern_levels) {
        log << "too many patterns for a candidate's code\n";
        return Move_weights{};
    }
    std::vector<Shard> shards(static_cast<size_t>(options.threads));
    run_threads(options.threads, [&](int32_t t) {
        extract_candidates(games, t, options.threads, choice.index, shards[t]);
    });
    for (const Shard& shard : shards) {
        report.positions += static_cast<int64_t>(shard.positions.size());
        report.candidates += static_cast<int64_t>(shard.candidates.size());
    }
    report.extraction_seconds = seconds_since(start);
    log << "extracted " << report.positions << " positions, " << report.candidates
        << " candidates in " << report.extraction_seconds << " s\n";

    const Clock::time_point fit_start = Clock::now();
    const Point_tables tables = build_point_tables();
    Fit_gammas gammas;
    gammas.pattern.assign(pattern_levels, 1.0F);
    std::vector<std::vector<double>> wins(fit_groups);
    for (int32_t group = 0; group < fit_groups; ++group) {
        wins[group].assign(group_levels(gammas, group), 0.0);
        for (const Shard& shard : shards) {
            for_group(group,
                      [&](auto g) { count_wins<decltype(g)::value>(shard, tables, wins[group]); });
        }
    }
    double previous = -1e300;
    for (int32_t iteration = 1; iteration <= options.max_iterations; ++iteration) {
        double log_likelihood = 0.0;
        for (int32_t group = 0; group < fit_groups; ++group) {
            const double before =
                update_group(shards, gammas, wins[group], group, tables, report.positions);
            if (group == 0) {
                log_likelihood = before;
            }
        }
        report.iterations = iteration;
        report.log_likelihood = log_likelihood;
        log << "iteration " << iteration << ": log-likelihood " << log_likelihood << " after "
            << seconds_since(fit_start) << " s\n";
        if (log_likelihood - previous < options.tolerance) {
            break;
        }
        previous = log_likelihood;
    }
    report.fit_seconds = seconds_since(fit_start);
    return weights_of(gammas, choice);
}

}  // namespace mcts_ai::learn
