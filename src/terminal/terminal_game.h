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
#include "terminal/board_text.h"

namespace mcts_ai {

// The engine's side of the game: takes the game and the colour to move and answers a point
// that is legal for that colour, pass_point, or resign_point (game/game_engine.h). It is asked
// for the engine's moves, and for the person's colour when the person asks for a hint.
using Engine_player = std::function<int32_t(const Game_record& game, int32_t colour)>;

// The engine's reading of a game's end: takes the game and answers the stones of its current
// position that the engine finds dead, as find_dead_stones does.
using Dead_stone_reader = std::function<std::vector<int32_t>(const Game_record& game)>;

// What a game at the terminal is set up with.
struct Terminal_options {
    int32_t size = 9;
    double komi = 7.0;
    int32_t human_colour = black_stone;
    int32_t handicap = 0;  // fixed handicap stones for black (then white moves first); 0: none
};

// The most of one entry the game keeps: every command is a word of a few letters, and the rest of
// a longer line is read and dropped, so that a line of any length takes bounded memory.
constexpr std::size_t max_entry_bytes = 1024;

// How a game at the terminal ended: played out, resigned, left by "quit" or at the end of input
// (finished), stopped because `in` failed to read or `out` to write, or finished but not saved to
// the file Terminal_saving::sgf_out names.
enum class Terminal_end { finished, read_error, write_error, save_error };

// What a game at the terminal does with its record once it ends.
struct Terminal_saving {
    // After two passes or a resignation, ask for a file name to save the game to (Enter: none).
    bool offer_save = false;
    // When not empty, the file the game is saved to however it ends, without asking.
    std::string sgf_out;
};

// Takes the options of a new game; answers its record: an empty board of options.size with
// options.komi and, when options.handicap is a count fixed_handicap_points defines for the
// size, those handicap stones (any other count places none). Cost: one board per stone.
Game_record starting_game(const Terminal_options& options);

// Plays one game from `game` as it stands (a new game, or one read back from a record), the
// person playing `human_colour` and `engine` the other colour, whoever is to move
// (game_colour_to_move). Begins with a line naming the person's colour, the board, the komi and
// any handicap, and one naming the move the game resumes after, if any. Shows the board with
// coordinates, star points and the last move marked, the stones each colour has captured and whose
// turn it is; reports every move with its number and the stones it captured. Reads the person's
// commands from `in`, in any case: a vertex such as "D4", "pass", "undo", "score", "hint", "save
// FILE", "resign", "quit" (asked to be confirmed), "help". Terminal escape sequences typed with an
// entry (the arrow keys' CSI and SS3 sequences) are dropped from it. Illegal or malformed input is
// explained and asked again; it never ends the game, nor does a line longer than max_entry_bytes,
// which is one entry not understood. Two passes in a row end the game with the final board, the
// stones `dead_stones` finds dead (when it is given) drawn in lower case, and the score, counted as
// "score" counts it: those stones removed, then each colour's stones and territory, komi and the
// result. A resignation of either side ends it with the result, and so do a confirmed "quit" and
// the end of `in` without one. A read that fails is no end of input, and a prompt that cannot be
// written leaves nobody to play: the game stops at either. Then `saving` says where the record
// goes: to the file sgf_out names, whatever the end (a failure is explained and answered as
// save_error); else, after two passes or a resignation and when offer_save is set, to the file
// named at a prompt, asked again after a failure, until a save succeeds or the answer is empty or
// the input ends. A record saved after two passes or a resignation holds the result. Answers which
// way it ended. Cost: one engine call per engine turn and per hint, and one call of dead_stones per
// score.
Terminal_end play_terminal_game(std::istream& in, std::ostream& out, Game_record game,
                                int32_t human_colour, const Engine_player& engine,
                                const Dead_stone_reader& dead_stones = {},
                                const Terminal_saving& saving = {});

// Plays a new game set up by `options` (starting_game), as play_terminal_game does. Cost: as
// play_terminal_game.
Terminal_end run_terminal_game(std::istream& in, std::ostream& out, const Terminal_options& options,
                               const Engine_player& engine,
                               const Dead_stone_reader& dead_stones = {},
                               const Terminal_saving& saving = {});

}  // namespace mcts_ai
