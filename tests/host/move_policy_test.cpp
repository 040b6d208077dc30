#include "game/move_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_boards.h"

namespace mcts_ai {
namespace {

using host_test::game_from_rows;

// A position, a point `colour` might fill, and whether it is that colour's own eye.
struct Eye_case {
    const char* name;
    const char* vertex;
    int32_t colour;
    bool own_eye;  // fills_own_eye's verdict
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
    {"a corner eye", "A5", black_stone, true, corner_eye},
    {"the eye in the middle of one group",
     "C3",
     white_stone,
     true,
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
     {".XO..",  //
      "XXO..",  //
      "OOO..",  //
      ".....",  //
      "....."}},
    {"a point beside an opponent stone",
     "A5",
     black_stone,
     false,
     {".X...",  //
      "O....",  //
      ".....",  //
      ".....",  //
      "....."}},
    {"the opponent's eye", "A5", white_stone, false, corner_eye},
};

TEST(MovePolicy, OwnEyesAreKeptUnlessAGroupBesideThemIsInAtari) {
    for (const Eye_case& c : eye_cases) {
        const Game_record game = game_from_rows(c.rows);
        const int32_t point = *parse_vertex(c.vertex, game.size);
        EXPECT_EQ(fills_own_eye(current_position(game), game.size, point, c.colour), c.own_eye)
            << c.name;
    }
}

}  // namespace
}  // namespace mcts_ai
