// The GTP engine (Go Text Protocol, version 2) as an object in memory: its state, a function
// answering one line of input, and a loop over streams. mcts-gtp runs it on standard input and
// output with the real engine as its move source; tests and fuzzers drive it with their own.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/engine_move.h"
#include "host/game_record.h"

namespace mcts_ai {

// The board GTP starts on and its komi, until boardsize and komi change them.
constexpr int32_t gtp_default_size = 19;
constexpr double gtp_default_komi = 7.5;

// What the engine holds between commands. A refused command leaves it exactly as it was.
struct Gtp_engine {
    Game_record game = new_game(gtp_default_size, gtp_default_komi);
    Move_source source;
    bool quit = false;  // set by quit: the loop stops after answering it
    // Whether genmove has played black ([0]) and white ([1]) in this game, which names the
    // engine as that player in printsgf.
    std::array<bool, 2> engine_played{};
    // When set, genmove answers "resign" instead of a move once the board is at least half
    // full of moves and the colour trails by more than this many points on area score.
    std::optional<double> resign_margin;
};

// Answers the names of the commands the engine implements, in list_commands' order.
const std::vector<std::string_view>& gtp_command_names();

// Takes one line of input (without its line feed) and answers the whole response: "=[id]
// result" or "?[id] message", ending in one blank line and holding no other; or an empty
// string for a line that needs no response (blank, or only a comment). The line is first
// cleaned as GTP requires: control characters other than tab removed, tabs read as spaces,
// everything from '#' on dropped. Command names are case-sensitive; colours and vertices are
// not. Cost: that of the command; genmove calls the move source once at most.
std::string gtp_respond(Gtp_engine& engine, std::string_view line);

// Answers each line of `in` on `out`, flushing each response at once, until quit has been
// answered or `in` ends. Cost: that of the commands.
void run_gtp(Gtp_engine& engine, std::istream& in, std::ostream& out);

}  // namespace mcts_ai
