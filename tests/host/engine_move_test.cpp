#include "host/engine_move.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_boards.h"

namespace mcts_ai {
namespace {

using host_test::game_from_rows;

// A position, a point the engine answers for `colour`, and what the host makes of it.
struct Eye_case {
    const char* name;
    const char* vertex;
    int32_t colour;
    bool own_eye;        // fills_own_eye's verdict
    const char* played;  // choose_engine_move's move: the vertex, or "pass"
    std::vector<std::string> rows;
};

// Black's eye in the A5 corner.
const std::vector<std::string> corner_eye = {
    ".X...",  //
    "XX...",  //
    ".....",  //
    ".....",  //
    ".....",  //
};

const std::vector<Eye_case> eye_cases = {
    {"a corner eye", "A5", black_stone, true, "pass", corner_eye},
    {"the eye in the middle of one group",
     "C3",
     white_stone,
     true,
     "pass",
     {".....",  //
      ".OOO.",  //
      ".O.O.",  //
      ".OOO.",  //
      "....."}},
    // B5's neighbours are all black, but the stone on A5 has no other liberty: B5 connects it.
    {"an edge point beside an own stone in atari",
     "B5",
     black_stone,
     false,
     "B5",
     {"X.XO.",  //
      "OXX..",  //
      ".O...",  //
      ".....",  //
      "....."}},
    // Both diagonals are white, so C5 is no real eye, but no group beside it is in atari yet:
    // filling it gains nothing until white threatens one.
    {"a false eye on the edge with no group in atari",
     "C5",
     black_stone,
     true,
     "pass",
     {".X.X.",  //
      ".OXO.",  //
      ".....",  //
      ".....",  //
      "....."}},
    // A5 is the group's last liberty: not an eye to keep, and filling it is suicide.
    {"the last liberty of a group",
     "A5",
     black_stone,
     false,
     "pass",
     {".XO..",  //
      "XXO..",  //
      "OOO..",  //
      ".....",  //
      "....."}},
    {"a point beside an opponent stone",
     "A5",
     black_stone,
     false,
     "A5",
     {".X...",  //
      "O....",  //
      ".....",  //
      ".....",  //
      "....."}},
    {"the opponent's eye", "A5", white_stone, false, "pass", corner_eye},
};

TEST(EngineMove, OwnEyesAreKeptUnlessAGroupBesideThemIsInAtari) {
    for (const Eye_case& c : eye_cases) {
        const Game_record game = game_from_rows(c.rows);
        const int32_t point = *parse_vertex(c.vertex, game.size);
        EXPECT_EQ(fills_own_eye(current_position(game), game.size, point, c.colour), c.own_eye)
            << c.name;
        const Move_source answer = [point](const int32_t*, const int32_t*, int32_t, int32_t) {
            return point;
        };
        const int32_t played = choose_engine_move(game, c.colour, answer);
        EXPECT_EQ(played == pass_point ? std::string("pass") : format_vertex(played, game.size),
                  c.played)
            << c.name;
    }
}

}  // namespace
}  // namespace mcts_ai
