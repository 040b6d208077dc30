// The ladder fixtures the ladder reader's and the move features' tests share: X's stone at (3,3)
// in O's ladder, before and after O's atari, with and without an X breaker on the path.
#pragma once

namespace mcts_ai::testing {

// X's stone at (3,3) has one liberty, (4,3): running there leaves it two, and O's ataris drive it
// down and to the right until the corner catches it.
inline constexpr const char* ladder_works =
    ". . . . . . . . .\n"
    ". . . . . . . . .\n"
    ". . . O O . . . .\n"
    ". . O X . . . . .\n"
    ". . . O . . . . .\n"
    ". . . . . . . . .\n"
    ". . . . . . . . .\n"
    ". . . . . . . . .\n"
    ". . . . . . . . .\n";

// The same with O's stone at (3,2) not yet played: that move is the atari that starts the ladder.
inline constexpr const char* ladder_to_start =
    ". . . . . . . . .\n"
    ". . . . . . . . .\n"
    ". . . . O . . . .\n"
    ". . O X . . . . .\n"
    ". . . O . . . . .\n"
    ". . . . . . . . .\n"
    ". . . . . . . . .\n"
    ". . . . . . . . .\n"
    ". . . . . . . . .\n";

// An X stone on the ladder's path: the runner reaches it and gets out.
inline constexpr const char* ladder_broken =
    ". . . . . . . . .\n"
    ". . . . . . . . .\n"
    ". . . O O . . . .\n"
    ". . O X . . . . .\n"
    ". . . O . . . . .\n"
    ". . . . . . . . .\n"
    ". . . . . . X . .\n"
    ". . . . . . . . .\n"
    ". . . . . . . . .\n";

// ladder_to_start with the breaker of ladder_broken.
inline constexpr const char* broken_ladder_to_start =
    ". . . . . . . . .\n"
    ". . . . . . . . .\n"
    ". . . . O . . . .\n"
    ". . O X . . . . .\n"
    ". . . O . . . . .\n"
    ". . . . . . . . .\n"
    ". . . . . . X . .\n"
    ". . . . . . . . .\n"
    ". . . . . . . . .\n";

}  // namespace mcts_ai::testing
