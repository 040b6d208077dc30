// The GTP engine (Go Text Protocol, version 2) as an object in memory: its state, a function
// answering one line of input, and a loop over streams. mcts-gtp runs it on standard input and
// output with the game library's engine; tests and fuzzers drive it with their own.
//
// Its files, each calling only those after it: gtp_protocol.cpp (cleaning, framing, ids, the
// loop and its interrupts), gtp_commands.cpp (the command table and the game's commands),
// gtp_files.cpp (loadsgf, printsgf) and gtp_analysis.cpp (the analysis commands), and
// gtp_command.cpp (the helpers they share).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_engine.h"
#include "game/game_record.h"
#include "host/sgf.h"
#include "host/time_control.h"
#include "host/vertex.h"

namespace mcts_ai {

// The board GTP starts on and its komi, until boardsize and komi change them.
constexpr int32_t gtp_default_size = 19;
constexpr double gtp_default_komi = 7.5;

// How the engine asks for a move: generate_move's contract (and generate_cleanup_move's).
using Move_generator =
    std::function<Engine_report(Game_engine&, const Game_record&, int32_t, const Engine_settings&)>;

// How the engine asks for the dead stones of a game: find_dead_stones's contract.
using Dead_stone_finder =
    std::function<std::vector<int32_t>(Game_engine&, const Game_record&, const Engine_settings&)>;

// The dead stones found for a game, and the game they were found for (its positions' hashes
// and its komi): final_score and final_status_list answer the same stones for one position.
struct Dead_stones_found {
    std::vector<uint64_t> hashes;
    double komi = 0.0;
    std::vector<int32_t> stones;
};

// What the engine holds between commands. A refused command leaves it exactly as it was.
struct Gtp_engine {
    Game_record game = new_game(gtp_default_size, gtp_default_komi);
    // What every search is asked with: the level and limits of mcts-gtp's command line.
    Engine_settings settings;
    // The time settings and both colours' clocks; genmove's search is shortened to the time
    // its clock allows (clocked_settings) and its wall time charged to it.
    Time_control clock;
    // This game's searches: the trees they keep for the next move. A new game (boardsize,
    // clear_board, loadsgf) starts a new one, so a session holds one game's searches at most.
    Game_engine search;
    // The game library's functions, which mcts-gtp keeps; tests and fuzzers put fakes here.
    Move_generator generate = generate_move;
    Move_generator generate_cleanup = generate_cleanup_move;
    Dead_stone_finder dead_stones = find_dead_stones;
    std::optional<Dead_stones_found> dead_found;
    bool quit = false;  // set by quit: the loop stops after answering it
    // Whether genmove has played black ([0]) and white ([1]) in this game, which names the
    // engine as that player in printsgf.
    std::array<bool, 2> engine_played{};
    // The record loadsgf read this game from, for printsgf to keep what it says of the game: its
    // players, event, date and comments, and its result while the game still ends as it did. A
    // new game (boardsize, clear_board, another loadsgf) drops it.
    std::optional<Sgf_game> loaded_record;
    // When set, genmove answers "resign" instead of a move once the board is at least half
    // full of moves and the colour trails by more than this many points on area score.
    std::optional<double> resign_margin;
    // When set, each generated move writes one line on standard error: the colour, the move, its
    // win rate and the search's playouts and seconds ("B D4 win rate 0.562, 45000 playouts in
    // 0.71 s"), for logs and the strength scripts.
    bool log_searches = false;
    // Set by run_gtp while a command runs in the background: searches stop soon after it turns
    // true ("# interrupt" sets it, and for an analysis any new line of input). An analysis runs
    // until it is set; without it (gtp_respond alone) an analysis takes one interval.
    const std::atomic<bool>* interrupt = nullptr;
};

// Where a response goes as it is made: each piece of text in order. Answers false once the text
// cannot be written.
using Gtp_sink = std::function<bool(std::string_view)>;

// Takes a komi as text, as the komi command and mcts-play's --komi read it: a number that
// parse_tenths takes, within max_komi either way. Answers the komi, or nothing. A komi finer
// than a tenth is refused because final_score and printsgf would show it rounded, even as 0,
// while the engine plays by the unrounded value. Cost: O(length of text).
std::optional<double> parse_komi(std::string_view text);

// Answers the names of the commands the engine implements, in list_commands' order.
const std::vector<std::string_view>& gtp_command_names();

// Takes one line of input (without its line feed) and answers the whole response: "=[id]
// result" or "?[id] message", ending in one blank line and holding no other; or an empty
// string for a line that needs no response (blank, or only a comment). The line is first
// cleaned as GTP requires: control characters other than tab removed, tabs read as spaces,
// everything from '#' on dropped. Command names are case-sensitive; colours and vertices are
// not. Cost: that of the command; genmove and kgs-genmove_cleanup ask for one move at most,
// final_score and final_status_list for the dead stones once per position at most.
std::string gtp_respond(Gtp_engine& engine, std::string_view line);

// How a command runs in run_gtp: at once, as most do; in the background, while the next line is
// read and "# interrupt" can stop its search (genmove and the commands that search); or as an
// analysis, which any new line of input stops.
enum class Gtp_mode { immediate, background, analysis };

// Takes a cleaned line as gtp_respond does and answers how run_gtp runs it. Cost: O(length).
Gtp_mode gtp_mode_of(std::string_view line);

// As gtp_respond, but writing the response to `sink` as it is made: an analysis's lines go out
// as they come. Answers false when the sink failed. Cost: that of the command.
bool gtp_execute(Gtp_engine& engine, std::string_view line, const Gtp_sink& sink);

// The most text of one line that run_gtp keeps, counted after the cleaning gtp_respond does and
// with each run of spaces as one: far beyond any command (a full set_free_handicap list on 25x25
// is under 3 KB), and a bound on the memory a line can take whatever its length.
constexpr std::size_t max_gtp_line_bytes = std::size_t{2} << 20;

// How reading one line of input ended: with a line (the last one may lack its line feed), at
// the end of input with no more bytes, or on an error of the stream.
enum class Line_read { line, end, error };

// Reads the next line of `in` up to its line feed, which is consumed and not passed on, handing
// its bytes to `take` a piece of at most a few kilobytes at a time (a piece may hold NUL bytes
// and may be empty). Only one piece is held at once, so a line of any length takes bounded
// memory here; what `take` keeps is its own affair. A line is answered as soon as its line feed
// arrives: nothing waits for a full piece. Cost: O(length of the line).
Line_read read_line_pieces(std::istream& in, const std::function<void(std::string_view)>& take);

// How run_gtp ended: quit answered, the end of input, or a stream that failed.
enum class Gtp_end { quit, end_of_input, read_error, write_error };

// Answers each line of `in` on `out`, flushing each response at once, until quit has been
// answered, `in` ends or fails, or a response cannot be written; answers which. A line whose
// cleaned text passes max_gtp_line_bytes is read to its end and answered "syntax error" (with
// its id); a line that is only a comment, spaces or control characters is nothing, at any
// length. Cost: that of the commands; memory for a line is bounded by max_gtp_line_bytes.
Gtp_end run_gtp(Gtp_engine& engine, std::istream& in, std::ostream& out);

}  // namespace mcts_ai
