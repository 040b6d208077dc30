// The twelve weighted 3x3 patterns and the score of a window against them.
#pragma once

#include <array>
#include <cstdint>

#include "patterns/pattern.h"

namespace mcts_ai {

struct Pattern_row {
    const char*
        text;  // nine characters in window-text order: '1' own, '2' opponent, '3' empty, '?'
    int32_t weight;
};

// Each row stands for all eight of its rotations and mirror images. The centre is character 4 of
// a row: rows 0, 10 and 11 ask for an own stone there, so they never match a playout candidate,
// which is an empty point. Over every neighbourhood of an empty point the score lies in -33..+62,
// so a candidate's weight (score + 1, or 1 below 0) lies in 1..63.
constexpr std::array<Pattern_row, 12> pattern_table{{
    {"?2??1?333", +20},   // ??3 / 213 / ??3: own centre pushed from one side, open on the other
    {"13???????", +15},   // 1?? / 3?? / ???
    {"?1?????3?", +10},   // ??? / 1?3 / ???
    {"1????????", +5},    // 1?? / ??? / ???
    {"?11??????", -50},   // ??? / 1?? / 1??
    {"1?1?3?1?1", +15},   // 1?1 / ?3? / 1?1
    {"131??????", +10},   // 1?? / 3?? / 1??
    {"1???3????", +12},   // 1?? / ?3? / ???
    {"1?3??????", +10},   // 1?? / ??? / 3??
    {"111?3????", +12},   // 1?? / 13? / 1??
    {"?1?111?1?", -100},  // ?1? / 111 / ?1?: own stone surrounded by own stones
    {"?2?212?3?", -100},  // ?2? / 213 / ?2?: own stone with one liberty left
}};

// The sum of the weights of every table row that matches `window` under some symmetry; each row
// counts once. Lies in -250..+109 for any window (-33..+62 when the centre is empty). Cost: twelve
// match_any_symmetry tests.
int32_t evaluate_pattern_3x3(const Window& window);

}  // namespace mcts_ai
