// A game of Go at the terminal: a person against an engine player, over text streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "game/game_engine.h"
#include "game/game_record.h"
#include "host/vertex.h"

namespace mcts_ai {

// The engine's side of the game: takes the game and the colour to move and answers a point
// that is legal for that colour, pass_point, or resign_point (game/game_engine.h).
using Engine_player = std::function<int32_t(const Game_record& game, int32_t colour)>;

// The engine's reading of a game's end: takes the game and answers the stones of its current
// position that the engine finds dead, as find_dead_stones does.
using Dead_stone_reader = std::function<std::vector<int32_t>(const Game_record& game)>;

// What a game at the terminal is set up with.
struct Terminal_options {
    int32_t size = 9;
    double komi = 7.0;
    int32_t human_colour = black_stone;
};

// The most of one entry the game keeps: every command is a word of a few letters, and the rest of
// a longer line is read and dropped, so that a line of any length takes bounded memory.
constexpr std::size_t max_entry_bytes = 1024;

// How a game at the terminal ended: played out, left by "quit" or at the end of input
// (finished), or stopped because `in` failed to read or `out` to write.
enum class Terminal_end { finished, read_error, write_error };

// Plays one game: shows the board with coordinates and the last move marked, the captures and
// whose turn it is; reads the person's commands from `in` (a vertex such as "D4", "pass",
// "undo", "score", "quit", "help", in any case) and answers each engine turn with `engine`.
// Illegal or malformed input is explained and asked again; it never ends the game, nor does a
// line longer than max_entry_bytes, which is one entry not understood. Two passes in a row end
// the game with the area score and, when `dead_stones` is given, the stones it finds dead and
// the score without them; so do "quit" and the end of `in`, without a score, and the engine's
// resignation, which is announced. A read that fails is no end of input, and a prompt that
// cannot be written leaves nobody to play: the game stops at either. Answers which way it
// ended. Cost: one engine call per engine turn, and one call of dead_stones at the end.
Terminal_end run_terminal_game(std::istream& in, std::ostream& out, const Terminal_options& options,
                               const Engine_player& engine,
                               const Dead_stone_reader& dead_stones = {});

// Draws the position of `game` as the terminal shows it: column letters above and below, row
// numbers at both sides (GTP's, 1 at the bottom), 'X' black, 'O' white, '.' empty, and the
// last move (when it is a stone) between parentheses. Cost: O(n*n).
std::string draw_board(const Game_record& game);

}  // namespace mcts_ai
