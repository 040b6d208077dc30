// The learned strengths (gammas) of move features: a move's gamma is the product of the gammas of
// its features (move_features.h), and in a position each legal move is played with probability
// its gamma over the sum of all of theirs (the generalised Bradley-Terry model the learner fits,
// tools/learn). The weights are a text file in this folder, move_weights.txt, compiled into the
// library, so that nothing is read at run time.
//
// The text: header lines "# key: value" first (command, data, games, date, fit and the checksum
// of the lines below them, FNV-1a 64 in hex), then one line a gamma:
//   pass GAMMA | pass-after-pass GAMMA | rare-pattern GAMMA
//   GROUP LEVEL GAMMA       for the feature groups (capture, escape, atari, self-atari,
//                           last-distance, second-distance, edge), every level from 1 once
//   plain HEX GAMMA         a canonical plain pattern
//   liberty HEX GAMMA       a canonical liberty pattern
//   shape D HEX GAMMA       a canonical shape of size D (4 to 10), its cells as one hex number
// A move whose liberty pattern is listed takes its gamma; else its plain pattern's, else the
// rare pattern's. Its largest listed shape, if any, multiplies in its gamma.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "patterns/move_features.h"
#include "rules/group_board.h"
#include "rules/ladder.h"

namespace mcts_ai {

// The header of a weights file: how it was made.
struct Move_weights_header {
    std::string command;  // the command that made it
    std::string data;     // the game file and its SHA-256
    std::string games;    // which games of it the fit used
    std::string date;     // when it was made
    std::string fit;      // the fit's iterations and log-likelihood
};

// The most levels a feature group has.
constexpr int32_t max_feature_levels = distance_levels;

// A gamma of 1 for every level of every feature group.
constexpr std::array<std::array<float, max_feature_levels>, feature_groups> neutral_levels() {
    std::array<std::array<float, max_feature_levels>, feature_groups> levels{};
    for (auto& group : levels) {
        for (float& gamma : group) {
            gamma = 1.0F;
        }
    }
    return levels;
}

// A shape and its gamma; `size` is the size index k (distance smallest_shape + k).
struct Shape_weight {
    int32_t size = 0;
    Shape_cells cells;
    float gamma = 1.0F;
};

// The weights as the file holds them; as constructed, every gamma 1 and no pattern listed.
struct Move_weights {
    Move_weights_header header;
    float pass = 1.0F;
    float pass_after_pass = 1.0F;
    float rare_pattern = 1.0F;
    // By feature group and level; level 0 (none) and the levels a group lacks hold 1.
    std::array<std::array<float, max_feature_levels>, feature_groups> groups = neutral_levels();
    std::vector<std::pair<uint32_t, float>> plain;    // canonical plain pattern, gamma
    std::vector<std::pair<uint32_t, float>> liberty;  // canonical liberty pattern, gamma
    std::vector<Shape_weight> shapes;                 // canonical shapes
};

// The weights as text, header and checksum included. Cost: linear in the patterns.
std::string write_move_weights(const Move_weights& weights);

// Reads weights text into `weights`; answers false with a one-line `error` ("line 7: ...") when
// a header line is missing, the checksum differs, a line is not of the forms above, a level or
// pattern code is out of range or not canonical, a gamma is not a positive finite number, or a
// gamma is given twice or not at all. Cost: linear in the text.
bool read_move_weights(std::string_view text, Move_weights& weights, std::string& error);

// From every way a board shows a listed pattern (its eight images) to its level: plain patterns
// in a table by code, liberty patterns in a hash table probed only for a plain pattern that some
// listed liberty pattern refines.
struct Pattern_index {
    std::vector<uint16_t> plain;    // by plain code: the level, with refined_flag
    std::vector<uint64_t> entries;  // liberty code << 16 | level; empty_entry for none
    uint32_t shift = 0;             // the hash takes the top bits
    static constexpr uint16_t refined_flag = 0x8000;
    static constexpr uint64_t empty_entry = ~uint64_t{0};
};

// An index of the given canonical patterns, each with its level (below refined_flag); any other
// pattern gets `rare_level`. Cost: linear in the patterns and the 65,536 plain codes.
Pattern_index build_pattern_index(const std::vector<std::pair<uint32_t, uint16_t>>& plain,
                                  const std::vector<std::pair<uint32_t, uint16_t>>& liberty,
                                  uint16_t rare_level);

// The level of a point whose patterns, as the board shows them, are `liberty` and `plain`.
// Cost: one table read, and for a refined plain pattern a few hash probes.
inline uint16_t pattern_level(const Pattern_index& index, uint32_t liberty, uint32_t plain) {
    const uint16_t entry = index.plain[plain];
    if ((entry & Pattern_index::refined_flag) != 0) {
        const size_t mask = index.entries.size() - 1;
        for (size_t slot = (liberty * 0x9E3779B97F4A7C15ULL) >> index.shift;;
             slot = (slot + 1) & mask) {
            const uint64_t e = index.entries[slot];
            if (e == Pattern_index::empty_entry) {
                break;
            }
            if (e >> 16 == liberty) {
                return static_cast<uint16_t>(e & 0xFFFF);
            }
        }
    }
    return entry & static_cast<uint16_t>(~Pattern_index::refined_flag);
}

// From the hash of every image of a listed shape to its level: shapes[i] of the list it was
// built from has level i + 1; level 0 is no listed shape.
struct Shape_index {
    std::vector<uint64_t> keys;  // 0 for an empty slot
    std::vector<uint16_t> levels;
    uint32_t shift = 0;
};

// The index of `shapes`. Cost: linear in the shapes and their cells.
Shape_index build_shape_index(const std::vector<Shape_weight>& shapes);

// The level of the largest listed shape among `hashes` (one a size, smallest first, as
// shape_hashes_at gives them), or 0. Cost: a probe or two a size.
inline uint16_t shape_level(const Shape_index& index, const uint64_t* hashes) {
    const size_t mask = index.keys.size() - 1;
    for (int32_t k = shape_sizes - 1; k >= 0; --k) {
        for (size_t slot = hashes[k] >> index.shift;; slot = (slot + 1) & mask) {
            const uint64_t key = index.keys[slot];
            if (key == hashes[k]) {
                return index.levels[slot];
            }
            if (key == 0) {
                break;
            }
        }
    }
    return 0;
}

// Weights ready to score moves: the pattern index and the gamma of each pattern level (level 0
// the rare pattern).
struct Move_gammas {
    Move_weights weights;
    Pattern_index index;
    std::vector<float> pattern_gammas;
    Shape_index shape_index;
    std::vector<float> shape_gammas;  // by shape level, 1 at level 0
};

// The scoring tables of `weights`. Cost: as build_pattern_index.
Move_gammas make_move_gammas(Move_weights weights);

// The weights compiled into the library, read on first use (thread-safely). A built-in text that
// does not read stops the process with its error. Cost: O(1) after the first call.
const Move_gammas& move_gammas();

// The built-in weights' text, as move_weights.txt holds it.
std::string_view builtin_move_weights_text();

// The gamma of `colour` playing at the empty legal point p of `board` after `context`. Reads
// only; ladder readings play in `scratch`. Allocates nothing once the scratch has met the
// board's side. Cost: that of move_features, plus one pattern lookup, a shape probe a size and
// seven table reads.
float move_gamma(const Move_gammas& gammas, const Group_board& board, Move_scratch& scratch,
                 int32_t p, int32_t colour, const Move_context& context);

// move_gamma for each of the `count` legal points in `points`, into `gammas_out`. Cost: count
// times move_gamma's.
void move_gammas_of(const Move_gammas& gammas, const Group_board& board, Move_scratch& scratch,
                    int32_t colour, const Move_context& context, const int32_t* points,
                    int32_t count, float* gammas_out);

// The gamma of a pass, after a pass of the opponent or not.
inline float pass_gamma(const Move_gammas& gammas, bool after_pass) {
    return after_pass ? gammas.weights.pass_after_pass : gammas.weights.pass;
}

// The gamma of the levels of `features` without the pattern, by the feature group tables of
// `weights`. Cost: seven table reads.
float feature_gamma(const Move_weights& weights, const Move_features& features);

}  // namespace mcts_ai
