#include "fit.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "replay.h"
#include "rules/ladder.h"
#include "threads.h"

namespace mcts_ai::learn {

namespace {

using Clock = std::chrono::steady_clock;

// Seconds since `start`.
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

// A candidate move of one position in 32 bits: pattern level (bits 0-12), point (13-21, 511 for
// the pass), then the levels of capture (22-24), escape (25-27), atari (28-29) and self-atari
// (30-31). Its distances follow from the point and the position's last moves; its shape level
// is kept beside it.
constexpr uint32_t pattern_level_bits = 13;
constexpr uint32_t max_pattern_levels = 1U << pattern_level_bits;
constexpr uint32_t pass_point_code = 511;

// The code of a candidate with pattern level `level` at `point` with `features`.
uint32_t encode_candidate(uint32_t level, uint32_t point, const Move_features& features) {
    return level | point << 13 | uint32_t{features.levels[capture_group]} << 22 |
           uint32_t{features.levels[escape_group]} << 25 |
           uint32_t{features.levels[atari_group]} << 28 |
           uint32_t{features.levels[self_atari_group]} << 30;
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
    std::vector<uint16_t> shape_levels;  // by candidate
    std::vector<Position_record> positions;
};

// Distance levels by (earlier move + 1, point) and edge levels by point, for the pass's point
// code as well (no level).
struct Point_tables {
    std::vector<std::array<uint8_t, 512>> distance =
        std::vector<std::array<uint8_t, 512>>(board_area + 1);
    std::array<uint8_t, 512> edge{};
};

// The tables of the 19x19 board.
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

// How often a shape was played.
struct Shape_count {
    Shape_weight shape;
    uint64_t played = 0;
};

// Counts the shapes of every size of the move played at p.
void count_shapes(const Group_board& board, int32_t p, int32_t colour,
                  std::unordered_map<uint64_t, Shape_count>& shapes) {
    for (int32_t k = 0; k < shape_sizes; ++k) {
        const Shape_cells cells = canonical_shape(shape_at(board, p, colour, k), k);
        Shape_count& count = shapes[shape_hash(cells, k)];
        count.shape.size = k;
        count.shape.cells = cells;
        ++count.played;
    }
}

// Counts by pattern code as the board shows it, for one thread.
struct Raw_counts {
    std::vector<uint32_t> liberty_seen = std::vector<uint32_t>(1U << 24);
    std::vector<uint32_t> liberty_played = std::vector<uint32_t>(1U << 24);
    std::vector<uint64_t> plain_seen = std::vector<uint64_t>(1U << 16);
    std::vector<uint64_t> plain_played = std::vector<uint64_t>(1U << 16);
    // The shapes of the moves played, by the hash of their canonical form.
    std::unordered_map<uint64_t, Shape_count> shapes;
    int64_t positions = 0;
    int64_t candidates = 0;
};

// Counts the patterns of every legal move of one position, and the shapes of the move played.
void count_position(const Group_board& board, const Game_position& at, Raw_counts& counts) {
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
            count_shapes(board, p, at.colour, counts.shapes);
        }
    }
}

// Counts the patterns of every position of the games of thread t.
void count_patterns(const std::vector<Sgf_game>& games, int32_t t, int32_t threads,
                    Raw_counts& counts) {
    Replay_board replay;
    for (size_t g = static_cast<size_t>(t); g < games.size(); g += static_cast<size_t>(threads)) {
        replay_game(replay, games[g],
                    [&](const Playout_position& position, const Game_position& at) {
                        count_position(position.groups, at, counts);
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
    for (const auto& [hash, count] : from.shapes) {
        Shape_count& total = into.shapes[hash];
        total.shape = count.shape;
        total.played += count.played;
    }
    into.positions += from.positions;
    into.candidates += from.candidates;
}

// The shapes played at least min_played times, at most `most` of them, the most played first;
// answers them in size and code order.
std::vector<Shape_weight> select_shapes(const std::unordered_map<uint64_t, Shape_count>& counts,
                                        int32_t most, int64_t min_played) {
    std::vector<const Shape_count*> order;
    for (const auto& entry : counts) {
        if (static_cast<int64_t>(entry.second.played) >= min_played) {
            order.push_back(&entry.second);
        }
    }
    const auto key = [](const Shape_weight& s) {
        return std::tuple(s.size, s.cells.words[2], s.cells.words[1], s.cells.words[0]);
    };
    std::sort(order.begin(), order.end(), [&](const Shape_count* a, const Shape_count* b) {
        return a->played != b->played ? a->played > b->played : key(a->shape) < key(b->shape);
    });
    order.resize(std::min(order.size(), static_cast<size_t>(most)));
    std::vector<Shape_weight> kept;
    for (const Shape_count* count : order) {
        kept.push_back(count->shape);
    }
    std::sort(kept.begin(), kept.end(),
              [&](const Shape_weight& a, const Shape_weight& b) { return key(a) < key(b); });
    return kept;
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

// The patterns kept, and the indexes from board codes to the fit's pattern and shape levels.
struct Pattern_choice {
    std::vector<uint32_t> plain;
    std::vector<uint32_t> liberty;
    Pattern_index index;
    std::vector<Shape_weight> shapes;
    Shape_index shape_index;
};

// Counts the patterns of the games and chooses those the fit rates, with their indexes;
// writes what it chose to `log`.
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
    choice.shapes = select_shapes(all.shapes, options.shapes, options.min_shape_played);
    choice.shape_index = build_shape_index(choice.shapes);
    int32_t by_size[shape_sizes] = {};
    for (const Shape_weight& shape : choice.shapes) {
        ++by_size[shape.size];
    }
    log << "shapes: " << all.shapes.size() << " played, " << choice.shapes.size()
        << " kept; by size from " << smallest_shape << ":";
    for (const int32_t count : by_size) {
        log << " " << count;
    }
    log << "\n";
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

// Adds the candidate `colour` playing at p to `shard`.
void add_candidate(const Group_board& board, const Game_position& at, int32_t p,
                   const Pattern_choice& choice, Move_scratch& scratch, Shard& shard) {
    const Move_features features = move_features(board, scratch, p, at.colour, at.context);
    const uint32_t level =
        pattern_level(choice.index, features.liberty_pattern, features.plain_pattern);
    shard.candidates.push_back(encode_candidate(level, static_cast<uint32_t>(p), features));
    shard.shape_levels.push_back(shape_level(choice.shape_index, features.shape_hashes));
}

// Adds one position and its candidates to `shard`: the move played first, be it the pass.
void add_position(const Group_board& board, const Game_position& at, const Pattern_choice& choice,
                  Move_scratch& scratch, Shard& shard) {
    Position_record record;
    record.first = static_cast<uint32_t>(shard.candidates.size());
    record.last = static_cast<int16_t>(at.context.last_move);
    record.second_last = static_cast<int16_t>(at.context.second_last_move);
    if (at.played >= 0) {
        add_candidate(board, at, at.played, choice, scratch, shard);
    }
    const uint32_t pass_level_now = at.opponent_passed ? pass_after_pass_level : pass_level;
    shard.candidates.push_back(encode_candidate(pass_level_now, pass_point_code, Move_features{}));
    shard.shape_levels.push_back(0);
    for (const int32_t p : at.legal) {
        if (p != at.played) {
            add_candidate(board, at, p, choice, scratch, shard);
        }
    }
    record.count = static_cast<uint16_t>(shard.candidates.size() - record.first);
    shard.positions.push_back(record);
}

// The candidates of every position of the games of thread t, into `shard`.
void extract_candidates(const std::vector<Sgf_game>& games, int32_t t, int32_t threads,
                        const Pattern_choice& choice, Shard& shard) {
    Replay_board replay;
    Move_scratch scratch;
    for (size_t g = static_cast<size_t>(t); g < games.size(); g += static_cast<size_t>(threads)) {
        replay_game(replay, games[g],
                    [&](const Playout_position& position, const Game_position& at) {
                        add_position(position.groups, at, choice, scratch, shard);
                    });
    }
    shard.candidates.shrink_to_fit();
    shard.shape_levels.shrink_to_fit();
    shard.positions.shrink_to_fit();
}

// The gammas during the fit: the pattern levels, the other groups' levels and the shapes'.
struct Fit_gammas {
    std::vector<float> pattern;
    std::array<std::array<float, max_feature_levels>, feature_groups> groups = neutral_levels();
    std::vector<float> shape;  // level 0, no shape, stays 1
};

// Fit groups: 0 the pattern, 1 + g the feature group g, then the shape.
constexpr int32_t shape_fit_group = 1 + feature_groups;
constexpr int32_t fit_groups = shape_fit_group + 1;

// The level in fit group G of the candidate with code c and shape level `shape` of position
// `at`.
template <int32_t G>
inline uint32_t level_of(uint32_t c, uint16_t shape, const Position_record& at,
                         const Point_tables& tables) {
    const auto point = [c] { return (c >> 13) & 511; };
    if constexpr (G == 0) {
        return c & (max_pattern_levels - 1);
    } else if constexpr (G == 1 + capture_group) {
        return (c >> 22) & 7;
    } else if constexpr (G == 1 + escape_group) {
        return (c >> 25) & 7;
    } else if constexpr (G == 1 + atari_group) {
        return (c >> 28) & 3;
    } else if constexpr (G == 1 + self_atari_group) {
        return (c >> 30) & 3;
    } else if constexpr (G == 1 + last_distance_group) {
        return tables.distance[static_cast<size_t>(at.last + 1)][point()];
    } else if constexpr (G == 1 + second_distance_group) {
        return tables.distance[static_cast<size_t>(at.second_last + 1)][point()];
    } else if constexpr (G == 1 + edge_group) {
        return tables.edge[point()];
    } else {
        return shape;
    }
}

// The gamma of a candidate: the product of its levels' gammas in every fit group.
inline float candidate_gamma(uint32_t c, uint16_t shape, const Position_record& at,
                             const Fit_gammas& gammas, const Point_tables& tables) {
    const auto& groups = gammas.groups;
    const auto level = [&](auto g) { return level_of<decltype(g)::value>(c, shape, at, tables); };
    using capture = std::integral_constant<int32_t, 1 + capture_group>;
    using escape = std::integral_constant<int32_t, 1 + escape_group>;
    using atari = std::integral_constant<int32_t, 1 + atari_group>;
    using self_atari = std::integral_constant<int32_t, 1 + self_atari_group>;
    using last = std::integral_constant<int32_t, 1 + last_distance_group>;
    using second = std::integral_constant<int32_t, 1 + second_distance_group>;
    using edge = std::integral_constant<int32_t, 1 + edge_group>;
    return gammas.pattern[level(std::integral_constant<int32_t, 0>())] * gammas.shape[shape] *
           groups[capture_group][level(capture())] * groups[escape_group][level(escape())] *
           groups[atari_group][level(atari())] * groups[self_atari_group][level(self_atari())] *
           groups[last_distance_group][level(last())] *
           groups[second_distance_group][level(second())] * groups[edge_group][level(edge())];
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
        const uint16_t* shapes = shard.shape_levels.data() + at.first;
        double total = 0.0;
        for (uint32_t k = 0; k < at.count; ++k) {
            strength[k] = candidate_gamma(candidates[k], shapes[k], at, gammas, tables);
            total += strength[k];
        }
        log_likelihood += std::log(strength[0] / total);
        const double inverse = 1.0 / total;
        for (uint32_t k = 0; k < at.count; ++k) {
            sums[level_of<G>(candidates[k], shapes[k], at, tables)] += strength[k] * inverse;
        }
    }
}

template <int32_t G>
void count_wins(const Shard& shard, const Point_tables& tables, std::vector<double>& wins) {
    for (const Position_record& at : shard.positions) {
        wins[level_of<G>(shard.candidates[at.first], shard.shape_levels[at.first], at, tables)] +=
            1.0;
    }
}

// Calls f(std::integral_constant<int32_t, G>()) for the fit group G = `group`.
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
        case 7:
            return f(std::integral_constant<int32_t, 7>());
        default:
            return f(std::integral_constant<int32_t, shape_fit_group>());
    }
}

// The gammas of fit group `group`, as one array.
float* group_gammas(Fit_gammas& gammas, int32_t group) {
    if (group == 0 || group == shape_fit_group) {
        return group == 0 ? gammas.pattern.data() : gammas.shape.data();
    }
    return gammas.groups[static_cast<size_t>(group - 1)].data();
}

// The levels of fit group `group`.
size_t group_levels(const Fit_gammas& gammas, int32_t group) {
    if (group == 0 || group == shape_fit_group) {
        return group == 0 ? gammas.pattern.size() : gammas.shape.size();
    }
    return static_cast<size_t>(feature_levels[group - 1]);
}

// One minorization-maximization step for fit group `group` over all shards; answers the mean
// log-likelihood a position before the step, and leaves in `expected` each level's expected
// wins before it (the sum over positions of its candidates' probabilities).
double update_group(const std::vector<Shard>& shards, Fit_gammas& gammas,
                    const std::vector<double>& wins, int32_t group, const Point_tables& tables,
                    int64_t positions, std::vector<double>& expected) {
    const size_t levels = group_levels(gammas, group);
    std::vector<std::vector<double>> sums(shards.size(), std::vector<double>(levels));
    std::vector<double> log_likelihoods(shards.size());
    run_threads(static_cast<int32_t>(shards.size()), [&](int32_t t) {
        for_group(group, [&](auto g) {
            accumulate<decltype(g)::value>(shards[t], gammas, tables, sums[t], log_likelihoods[t]);
        });
    });
    float* gamma = group_gammas(gammas, group);
    expected.assign(levels, 0.0);
    for (const auto& shard_sums : sums) {
        for (size_t level = 0; level < levels; ++level) {
            expected[level] += shard_sums[level];
        }
    }
    // Level 0 of a feature group is the absent feature, whose gamma stays 1.
    for (size_t level = group == 0 ? 0 : 1; level < levels; ++level) {
        const double sum = expected[level];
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

// The weights of the fit's gammas, for the patterns of `choice`.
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
    weights.shapes = choice.shapes;
    for (size_t k = 0; k < weights.shapes.size(); ++k) {
        weights.shapes[k].gamma = gammas.shape[k + 1];
    }
    return weights;
}

// The state of a fit: the gammas, each level's wins and expected wins, the positions.
struct Fit_state {
    Fit_gammas gammas;
    std::vector<std::vector<double>> wins = std::vector<std::vector<double>>(fit_groups);
    std::vector<std::vector<double>> expected = std::vector<std::vector<double>>(fit_groups);
    int64_t positions = 0;
};

// Counts the wins of every level of every group from the moves played.
void count_all_wins(const std::vector<Shard>& shards, const Point_tables& tables,
                    Fit_state& state) {
    for (int32_t group = 0; group < fit_groups; ++group) {
        state.wins[group].assign(group_levels(state.gammas, group), 0.0);
        for (const Shard& shard : shards) {
            for_group(group, [&](auto g) {
                count_wins<decltype(g)::value>(shard, tables, state.wins[group]);
            });
        }
    }
}

// Iterates minorization-maximization over every group until an iteration gains less than the
// tolerance or `iterations` have run; answers the iterations run.
int32_t run_fit(const std::vector<Shard>& shards, const Point_tables& tables, int32_t iterations,
                double tolerance, Fit_state& state, Fit_report& report, std::ostream& log,
                Clock::time_point fit_start) {
    double previous = -1e300;
    int32_t run = 0;
    for (int32_t iteration = 1; iteration <= iterations; ++iteration) {
        double log_likelihood = 0.0;
        for (int32_t group = 0; group < fit_groups; ++group) {
            const double before = update_group(shards, state.gammas, state.wins[group], group,
                                               tables, state.positions, state.expected[group]);
            log_likelihood = group == 0 ? before : log_likelihood;
        }
        run = iteration;
        report.log_likelihood = log_likelihood;
        log << "iteration " << iteration << ": log-likelihood " << log_likelihood << " after "
            << seconds_since(fit_start) << " s\n";
        if (log_likelihood - previous < tolerance) {
            break;
        }
        previous = log_likelihood;
    }
    return run;
}

// What dropping a level costs the log-likelihood, about: its moves would take the gamma of the
// level they fall back to, gamma / r, so the W wins lose W ln r and the expected wins E (the
// probability its candidates had) become E / r.
double drop_cost(double wins, double expected, double gamma, double fallback) {
    const double r = gamma / fallback;
    return wins * std::log(r) + expected * (1.0 / r - 1.0);
}

// Where each level of the pool falls back to when it is dropped: a liberty pattern to its plain
// pattern (else the rare one), a plain pattern to the rare one, a shape to its largest smaller
// shape in the pool (else none).
struct Fallbacks {
    std::vector<uint32_t> pattern;  // by pattern level; the level itself for those never dropped
    std::vector<uint32_t> shape;    // by shape level
};

// The fallbacks of the levels of `choice`.
Fallbacks fallbacks_of(const Pattern_choice& choice) {
    Fallbacks fallbacks;
    const uint32_t plain_start = first_pattern_level;
    const uint32_t liberty_start = plain_start + static_cast<uint32_t>(choice.plain.size());
    for (uint32_t level = 0; level < first_pattern_level; ++level) {
        fallbacks.pattern.push_back(level);
    }
    fallbacks.pattern.resize(liberty_start, rare_level);
    for (const uint32_t code : choice.liberty) {
        const uint32_t plain = plain_of_liberty_pattern(code);
        const auto found = std::lower_bound(choice.plain.begin(), choice.plain.end(), plain);
        fallbacks.pattern.push_back(found != choice.plain.end() && *found == plain
                                        ? plain_start +
                                              static_cast<uint32_t>(found - choice.plain.begin())
                                        : rare_level);
    }
    std::unordered_map<uint64_t, uint32_t> shape_levels;
    for (size_t i = 0; i < choice.shapes.size(); ++i) {
        shape_levels[shape_hash(choice.shapes[i].cells, choice.shapes[i].size)] =
            static_cast<uint32_t>(i + 1);
    }
    fallbacks.shape.push_back(0);
    for (const Shape_weight& shape : choice.shapes) {
        uint32_t parent = 0;
        for (int32_t k = shape.size - 1; k >= 0 && parent == 0; --k) {
            // The first cells of a shape are its smaller shapes, in the same orientation.
            Shape_cells prefix;
            const int32_t bits = 2 * shape_cell_counts[k];
            for (int32_t w = 0; w < 3; ++w) {
                const int32_t low = 64 * w;
                const uint64_t mask = bits >= low + 64 ? ~uint64_t{0}
                                      : bits <= low    ? 0
                                                       : (uint64_t{1} << (bits - low)) - 1;
                prefix.words[w] = shape.cells.words[w] & mask;
            }
            const auto found = shape_levels.find(shape_hash(canonical_shape(prefix, k), k));
            parent = found == shape_levels.end() ? 0 : found->second;
        }
        fallbacks.shape.push_back(parent);
    }
    return fallbacks;
}

// A level that may be dropped, and what dropping it costs.
struct Drop_candidate {
    bool shape = false;
    uint32_t level = 0;
    double cost = 0.0;
};

// Follows the fallbacks of `level` until a kept one.
uint32_t kept_fallback(uint32_t level, const std::vector<uint32_t>& fallback,
                       const std::vector<bool>& kept) {
    while (!kept[level]) {
        level = fallback[level];
    }
    return level;
}

// The new numbering of levels: kept ones in their order, each dropped one where it falls back.
std::vector<uint32_t> renumber(const std::vector<uint32_t>& fallback,
                               const std::vector<bool>& kept) {
    std::vector<uint32_t> compact(kept.size(), 0);
    uint32_t next = 0;
    for (size_t level = 0; level < kept.size(); ++level) {
        compact[level] = kept[level] ? next++ : 0;
    }
    std::vector<uint32_t> mapping(kept.size());
    for (size_t level = 0; level < kept.size(); ++level) {
        mapping[level] = compact[kept_fallback(static_cast<uint32_t>(level), fallback, kept)];
    }
    return mapping;
}

// Keeps the `budget` patterns and shapes of the pool whose dropping costs most, renumbers the
// candidates' levels and the gammas, and leaves `choice` listing those kept.
void prune_pool(std::vector<Shard>& shards, Pattern_choice& choice, Fit_state& state,
                int32_t budget, std::ostream& log) {
    const Fallbacks fallbacks = fallbacks_of(choice);
    const Fit_gammas& gammas = state.gammas;
    std::vector<Drop_candidate> candidates;
    for (uint32_t level = first_pattern_level; level < gammas.pattern.size(); ++level) {
        candidates.push_back(
            {false, level,
             drop_cost(state.wins[0][level], state.expected[0][level], gammas.pattern[level],
                       gammas.pattern[fallbacks.pattern[level]])});
    }
    for (uint32_t level = 1; level < gammas.shape.size(); ++level) {
        candidates.push_back(
            {true, level,
             drop_cost(state.wins[shape_fit_group][level], state.expected[shape_fit_group][level],
                       gammas.shape[level], gammas.shape[fallbacks.shape[level]])});
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Drop_candidate& a, const Drop_candidate& b) {
                  return a.cost != b.cost ? a.cost > b.cost
                                          : std::tie(a.shape, a.level) < std::tie(b.shape, b.level);
              });
    std::vector<bool> kept_pattern(gammas.pattern.size(), false);
    std::vector<bool> kept_shape(gammas.shape.size(), false);
    std::fill(kept_pattern.begin(), kept_pattern.begin() + first_pattern_level, true);
    kept_shape[0] = true;
    for (size_t k = 0; k < candidates.size() && static_cast<int32_t>(k) < budget; ++k) {
        (candidates[k].shape ? kept_shape : kept_pattern)[candidates[k].level] = true;
    }
    const std::vector<uint32_t> pattern_map = renumber(fallbacks.pattern, kept_pattern);
    const std::vector<uint32_t> shape_map = renumber(fallbacks.shape, kept_shape);
    run_threads(static_cast<int32_t>(shards.size()), [&](int32_t t) {
        Shard& shard = shards[static_cast<size_t>(t)];
        for (uint32_t& c : shard.candidates) {
            c = (c & ~(max_pattern_levels - 1)) | pattern_map[c & (max_pattern_levels - 1)];
        }
        for (uint16_t& level : shard.shape_levels) {
            level = static_cast<uint16_t>(shape_map[level]);
        }
    });
    Fit_gammas pruned;
    Pattern_choice kept;
    for (uint32_t level = 0; level < gammas.pattern.size(); ++level) {
        if (!kept_pattern[level]) {
            continue;
        }
        pruned.pattern.push_back(gammas.pattern[level]);
        const uint32_t liberty_start =
            first_pattern_level + static_cast<uint32_t>(choice.plain.size());
        if (level >= liberty_start) {
            kept.liberty.push_back(choice.liberty[level - liberty_start]);
        } else if (level >= first_pattern_level) {
            kept.plain.push_back(choice.plain[level - first_pattern_level]);
        }
    }
    for (uint32_t level = 0; level < gammas.shape.size(); ++level) {
        if (kept_shape[level]) {
            pruned.shape.push_back(gammas.shape[level]);
            if (level > 0) {
                kept.shapes.push_back(choice.shapes[level - 1]);
            }
        }
    }
    pruned.groups = gammas.groups;
    log << "pruned to " << kept.plain.size() << " plain and " << kept.liberty.size()
        << " liberty patterns and " << kept.shapes.size() << " shapes\n";
    choice = std::move(kept);
    state.gammas = std::move(pruned);
}

}  // namespace

Move_weights fit_move_weights(const std::vector<Sgf_game>& games, const Fit_options& options,
                              Fit_report& report, std::ostream& log) {
    const Clock::time_point start = Clock::now();
    Pattern_choice choice = choose_patterns(games, options, log);
    const uint32_t pattern_levels =
        first_pattern_level + static_cast<uint32_t>(choice.plain.size() + choice.liberty.size());
    if (pattern_levels > max_pattern_levels || choice.shapes.size() >= 65535) {
        log << "too many patterns for a candidate's code\n";
        return Move_weights{};
    }
    std::vector<Shard> shards(static_cast<size_t>(options.threads));
    run_threads(options.threads, [&](int32_t t) {
        extract_candidates(games, t, options.threads, choice, shards[t]);
    });
    Fit_state state;
    for (const Shard& shard : shards) {
        state.positions += static_cast<int64_t>(shard.positions.size());
        report.candidates += static_cast<int64_t>(shard.candidates.size());
    }
    report.positions = state.positions;
    report.extraction_seconds = seconds_since(start);
    log << "extracted " << report.positions << " positions, " << report.candidates
        << " candidates in " << report.extraction_seconds << " s\n";

    const Clock::time_point fit_start = Clock::now();
    const Point_tables tables = build_point_tables();
    state.gammas.pattern.assign(pattern_levels, 1.0F);
    state.gammas.shape.assign(choice.shapes.size() + 1, 1.0F);
    count_all_wins(shards, tables, state);
    const int64_t pool =
        static_cast<int64_t>(choice.plain.size() + choice.liberty.size() + choice.shapes.size());
    // Each round keeps a share of what the one before kept, the last round the budget.
    for (int32_t round = 1; options.budget < pool && round <= options.prune_rounds; ++round) {
        const double share = static_cast<double>(options.prune_rounds - round) /
                             static_cast<double>(options.prune_rounds);
        const double budget =
            static_cast<double>(options.budget) *
            std::pow(static_cast<double>(pool) / static_cast<double>(options.budget), share);
        report.iterations += run_fit(shards, tables, options.pool_iterations, options.tolerance,
                                     state, report, log, fit_start);
        prune_pool(shards, choice, state, static_cast<int32_t>(budget), log);
        count_all_wins(shards, tables, state);
    }
    report.iterations += run_fit(shards, tables, options.max_iterations, options.tolerance, state,
                                 report, log, fit_start);
    report.fit_seconds = seconds_since(fit_start);
    return weights_of(state.gammas, choice);
}

}  // namespace mcts_ai::learn
