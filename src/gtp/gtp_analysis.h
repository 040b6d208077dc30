// Analysis over GTP as graphical front ends read it: the live analysis of Leela Zero and KataGo
// (lz-analyze, kata-analyze and their genmove forms, which Sabaki and Lizzie speak) and GoGui's
// analyze commands (a win-rate and a visit map, ownership, the principal variation and the
// engine's settings).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/game_engine.h"
#include "gtp/gtp_command.h"
#include "host/win_rate.h"

namespace mcts_ai {

// An analysis as asked: `[colour] [interval] [key value]...` with the keys interval, minmoves,
// maxmoves and, for the KataGo form, ownership (true or false).
struct Analysis_request {
    int32_t colour = black_stone;
    int64_t interval_centiseconds = 100;  // 0: no lines while searching
    int64_t min_moves = 0;                // at least this many moves, as far as the search has them
    int64_t max_moves = 0;                // at most this many moves; 0: all
    bool ownership = false;
    bool kata = false;  // KataGo's form: win rates and priors as fractions; ownership
};

// The longest interval an analysis takes: a day, in centiseconds.
constexpr int64_t max_analysis_interval = int64_t{100} * 86400;

// Reads an analysis request from the arguments, for `to_move` when they name no colour; answers
// it, or nothing for arguments of the wrong form (an unknown key, a value out of range, a key
// without a value). Cost: O(arguments).
std::optional<Analysis_request> parse_analysis_request(const Arguments& args, int32_t to_move,
                                                       bool kata);

// One line of analysis for a search's report on a board of side n: "info move D4 visits 120
// winrate 5630 prior 420 lcb 5121 order 0 pv D4 E5 ..." for each candidate (Leela Zero's form:
// win rates, priors and lower confidence bounds in ten-thousandths), or with fractions in
// KataGo's, followed there by "ownership" and n*n values from the top-left point row by row,
// for the colour to move, when asked. Every value is from the view of the colour to move.
// `ownership` is the analysis's ownership (black positive), empty for none. Cost: O(candidates *
// principal variation + n*n).
std::string analysis_line(const Engine_report& report, const Analysis_request& request, int32_t n,
                          const std::vector<float>& ownership);

// The commands. Each takes the engine, the arguments and, for the streaming ones, the stream
// its lines go out on, and answers the reply; "syntax error" for arguments of the wrong form.

// lz-analyze and kata-analyze: searches the current position for the colour until the session's
// interrupt is set (a new line of input), a line each interval; without an interrupt, one
// interval.
Gtp_reply lz_analyze(Gtp_engine& engine, const Arguments& args, Gtp_stream& stream);
Gtp_reply kata_analyze(Gtp_engine& engine, const Arguments& args, Gtp_stream& stream);

// lz-genmove_analyze and kata-genmove_analyze: genmove, writing the analysis's lines while the
// move is searched, and ending with "play VERTEX".
Gtp_reply lz_genmove_analyze(Gtp_engine& engine, const Arguments& args, Gtp_stream& stream);
Gtp_reply kata_genmove_analyze(Gtp_engine& engine, const Arguments& args, Gtp_stream& stream);

// gogui-analyze_commands: GoGui's list of the analyze commands below, one "type/label/command"
// a line.
Gtp_reply gogui_analyze_commands(Gtp_engine& engine, const Arguments& args);

// mcts-win_rates and mcts-visits: a search of the current position for the colour to move,
// drawn for GoGui (gfx): an influence square and a label per candidate (its win rate, or its
// visits), the best line as a variation, and a status text.
Gtp_reply gfx_win_rates(Gtp_engine& engine, const Arguments& args);
Gtp_reply gfx_visits(Gtp_engine& engine, const Arguments& args);

// mcts-ownership: the ownership of the current position as a board of numbers from -1 (white)
// to 1 (black), its top row first (GoGui's dboard).
Gtp_reply ownership_board(Gtp_engine& engine, const Arguments& args);

// mcts-principal_variation: the moves the search expects from the current position, the
// colour to move first.
Gtp_reply principal_variation_text(Gtp_engine& engine, const Arguments& args);

// mcts-param: without arguments, the engine's settings as GoGui's parameter lines ("[string]
// level 8"); with a key and a value, sets that one (level, playouts, seconds, threads) as the
// command line would.
Gtp_reply engine_parameters(Gtp_engine& engine, const Arguments& args);

}  // namespace mcts_ai
