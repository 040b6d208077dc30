// mcts-play: a game of Go against the engine at the terminal.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "game/game_engine.h"
#include "game/game_record.h"
#include "gtp/gtp_engine.h"
#include "host/engine_options.h"
#include "host/project_version.h"
#include "host/sgf.h"
#include "host/vertex.h"
#include "terminal/terminal_game.h"

namespace {

// The usage text before the engine options: the program, what it does and its game's options.
constexpr const char* usage_head =
    "usage: mcts-play [--size N] [--komi K] [--color black|white] [--handicap N]\n"
    "                 [--load FILE] [--sgf-out FILE] [--level N] [--playouts N]\n"
    "                 [--seconds S] [--threads T] [--seed S] [--resign-below W]\n"
    "                 [--help] [--version]\n"
    "\n"
    "Plays a game of Go against the engine at the terminal. Type a point such as D4 to\n"
    "play there (Go coordinates skip the letter I), or pass, undo, hint, score,\n"
    "save FILE, resign, help, quit. Two passes in a row end the game, scored by area\n"
    "(stones plus surrounded points, the engine's dead stones removed) with komi to\n"
    "white; then it offers to save the game. The engine passes back when passing wins,\n"
    "and resigns a game it has lost (see --resign-below). Each option takes its value\n"
    "as the next argument or after '=' (--size=13).\n"
    "\n"
    "  --size N        board side, 1 to 25 (default 9)\n"
    "  --komi K        points given to white, with at most one decimal (default 7)\n"
    "  --color C       your colour, black or white, b or w (default black; black moves\n"
    "                  first)\n"
    "  --handicap N    N black stones on the star points before the game, 2 to 9 on odd\n"
    "                  boards from 9x9, 2 to 4 on 7x7 and even boards from 8x8; white\n"
    "                  then moves first, and the komi stays as given (default 0, none)\n"
    "  --load FILE     resume the game saved in FILE (an SGF record, as 'save' writes\n"
    "                  it), with its board, komi and handicap, whoever is to move\n"
    "  --sgf-out FILE  save the game to FILE as an SGF record when it ends, finished\n"
    "                  or left, instead of offering to save it\n";

// Answers the whole usage text.
std::string usage_text() {
    return usage_head + mcts_ai::engine_options_usage() +
           "  --help          print this text and exit\n"
           "  --version       print the program's version and exit\n";
}

// Answers text as a whole number within low..high: ASCII digits only (from_chars takes no space
// and no '+', and a '-' is refused here); nothing else.
std::optional<int32_t> read_count(const std::string& text, int32_t low, int32_t high) {
    int32_t count = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, count);
    if (text.empty() || text[0] == '-' || error != std::errc() || stop != end || count < low ||
        count > high) {
        return std::nullopt;
    }
    return count;
}

// Answers the message for a komi that parse_komi refused: a number within the bound that has
// too many decimals is told so; anything else is told the range.
std::string komi_refusal(const std::string& text) {
    const std::string bound = mcts_ai::format_real(mcts_ai::max_komi);
    // The form is checked first, so that strtod reads no hex, infinity or leading space here.
    if (mcts_ai::is_number_text(text) &&
        std::fabs(std::strtod(text.c_str(), nullptr)) <= mcts_ai::max_komi) {
        return "komi must be given with at most one decimal, not '" + text + "'";
    }
    return "komi must be a number from -" + bound + " to " + bound + ", not '" +
           mcts_ai::printable(text) + "'";
}

// What the command line asks for: a game (new, or resumed from --load's file), or a text.
enum class Request { play, help, version };

// The command line as read: the request, the new game's options, the engine's settings, the file
// of --load, and the first option naming the board, which --load takes from its record instead.
struct Command_line {
    Request request = Request::play;
    mcts_ai::Terminal_options options;
    mcts_ai::Engine_settings settings;
    std::optional<std::string> load;
    mcts_ai::Terminal_saving saving;
    std::string board_option;  // --size, --komi or --handicap, when one was given
};

// Writes the failure to read or write a standard stream on standard error, with the reason the
// failed call left in errno; answers the exit status for it, 1.
int stream_failure(const char* what) {
    std::fprintf(stderr, "mcts-play: cannot %s: %s\n", what, std::strerror(errno));
    return 1;
}

// Writes message on standard error, as one line, and ends the program with status 2.
[[noreturn]] void fail_start(const std::string& message) {
    std::fprintf(stderr, "mcts-play: %s\n", message.c_str());
    std::exit(2);
}

[[noreturn]] void refuse(const std::string& message) {
    fail_start(message + " (see --help)");
}

// Answers the most fixed handicap stones a board of side n takes, 0 when it takes none.
int32_t most_handicap_stones(int32_t n) {
    int32_t most = 0;
    for (int32_t count = 2; !mcts_ai::fixed_handicap_points(n, count).empty(); ++count) {
        most = count;
    }
    return most;
}

// Refuses, through refuse, a handicap that the board's table does not define; 0 is none.
void check_handicap(const mcts_ai::Terminal_options& options) {
    const int32_t n = options.size;
    if (options.handicap == 0 || !mcts_ai::fixed_handicap_points(n, options.handicap).empty()) {
        return;
    }
    const std::string board = std::to_string(n) + "x" + std::to_string(n);
    const std::string given = ", not " + std::to_string(options.handicap);
    const int32_t most = most_handicap_stones(n);
    if (most == 0) {
        refuse("no handicap on " + board + " (from 7x7 up)" + given);
    }
    refuse("handicap must be 0 (none) or 2 to " + std::to_string(most) + " on " + board + given);
}

// Reads the value of one of the game's own options into line; exits through refuse when the
// value is refused.
void read_game_option(std::string_view name, const std::string& value, Command_line& line) {
    mcts_ai::Terminal_options& options = line.options;
    if (name == "--size") {
        const std::optional<int32_t> size = read_count(value, 1, mcts_ai::max_board_size);
        if (!size) {
            refuse("board size must be 1 to 25, not '" + mcts_ai::printable(value) + "'");
        }
        options.size = *size;
    } else if (name == "--komi") {
        const std::optional<double> komi = mcts_ai::parse_komi(value);
        if (!komi) {
            refuse(komi_refusal(value));
        }
        options.komi = *komi;
    } else if (name == "--handicap") {
        const std::optional<int32_t> stones =
            read_count(value, 0, std::numeric_limits<int32_t>::max());
        if (!stones) {
            refuse("--handicap needs a whole number of stones, not '" + mcts_ai::printable(value) +
                   "'");
        }
        options.handicap = *stones;
    } else if (name == "--load") {
        line.load = value;
        return;
    } else if (name == "--sgf-out") {
        if (value.empty()) {
            refuse("--sgf-out needs a file name");
        }
        line.saving.sgf_out = value;
        return;
    } else {
        const auto colour = mcts_ai::parse_colour(value);
        if (!colour) {
            refuse("colour must be black or white, not '" + mcts_ai::printable(value) + "'");
        }
        options.human_colour = *colour;
        return;
    }
    if (line.board_option.empty()) {
        line.board_option = name;
    }
}

bool is_game_option(std::string_view name) {
    return name == "--size" || name == "--komi" || name == "--color" || name == "--colour" ||
           name == "--handicap" || name == "--load" || name == "--sgf-out";
}

// Reads the command line into line. Answers at the first --help or --version; exits through
// refuse for an option or value it refuses, for settings that settings_problem refuses, for a
// handicap the board does not take, and for --load with an option naming the board.
void parse_options(int argc, char** argv, Command_line& line) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            line.request = arg == "--version" ? Request::version : Request::help;
            return;
        }
        const mcts_ai::Option_word word = mcts_ai::split_option(arg);
        const std::string_view name = word.name;
        const bool game_option = is_game_option(name);
        if (!game_option && !mcts_ai::is_engine_option(name)) {
            refuse("unknown option '" + mcts_ai::printable(arg) + "'");
        }
        if (!word.value && i + 1 >= argc) {
            refuse(std::string(name) + " needs a value");
        }
        const std::string value(word.value ? *word.value : std::string_view(argv[++i]));
        if (game_option) {
            read_game_option(name, value, line);
            continue;
        }
        const std::string refusal = mcts_ai::read_engine_option(name, value, line.settings);
        if (!refusal.empty()) {
            refuse(refusal);
        }
    }
    const std::string problem = mcts_ai::settings_problem(line.settings);
    if (!problem.empty()) {
        refuse(problem);
    }
    if (line.load && !line.board_option.empty()) {
        refuse("--load takes the board, komi and handicap from its record, so " +
               line.board_option + " cannot go with it");
    }
    check_handicap(line.options);
}

// The most bytes of a record --load reads: a record of max_sgf_moves moves is under 100 KB, so
// this leaves room for any comments, and a file without end (a device) cannot fill the memory.
constexpr std::size_t max_record_bytes = std::size_t{16} << 20;

// Answers the text of the file named `file`, or exits through fail_start (status 2) when it
// cannot be read or passes max_record_bytes.
std::string read_record_file(const std::string& file) {
    const std::string shown = "'" + mcts_ai::printable(file) + "'";
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (stream == nullptr) {
        fail_start("cannot read " + shown + ": " + std::strerror(errno));
    }
    std::string text;
    char buffer[1 << 16];
    std::size_t got = 0;
    while (text.size() <= max_record_bytes &&
           (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        text.append(buffer, got);
    }
    const bool failed = std::ferror(stream) != 0;
    const int read_errno = errno;
    std::fclose(stream);
    if (failed) {
        fail_start("cannot read " + shown + ": " + std::strerror(read_errno));
    }
    if (text.size() > max_record_bytes) {
        fail_start(shown + " is too large for a game record (over " +
                   std::to_string(max_record_bytes >> 20) + " MiB)");
    }
    return text;
}

// Answers the game the SGF record in the file named `file` holds, all its main line played; exits
// through fail_start (status 2), saying why, when the file cannot be read or is no valid record.
mcts_ai::Game_record load_game(const std::string& file) {
    const mcts_ai::Sgf_read_result read = mcts_ai::read_sgf(read_record_file(file));
    if (!read.game) {
        fail_start("'" + mcts_ai::printable(file) +
                   "' is not a game record it can read: " + read.error);
    }
    return mcts_ai::game_from_sgf(*read.game, read.game->moves.size());
}

// Writes text on standard output; answers the exit status: 0, or 1 when it cannot be written.
int print_text(const std::string& text) {
    const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    return written ? 0 : stream_failure("write standard output");
}

}  // namespace

// Plays one game at the terminal; exit status 2, with one line on standard error, for a command
// line it refuses or a record --load cannot read; 1, with one line, for a standard stream that
// fails, exhausted memory or a game --sgf-out could not save; else 0.
int main(int argc, char** argv) {
    Command_line line;
    parse_options(argc, argv, line);
    line.saving.offer_save = line.saving.sgf_out.empty();
    if (line.request == Request::help) {
        return print_text(usage_text());
    }
    if (line.request == Request::version) {
        return print_text("mcts-play " + std::string(mcts_ai::project_version) + "\n");
    }
    const mcts_ai::Engine_settings& settings = line.settings;
    // Unsynchronised, the standard streams read and write the descriptors themselves, and a
    // read that fails sets the input's bad bit; through C's stdio it would look like the end.
    std::ios::sync_with_stdio(false);
    // One game, so one engine context: its trees carry over from move to move.
    mcts_ai::Game_engine search;
    mcts_ai::Terminal_end end = mcts_ai::Terminal_end::finished;
    try {
        mcts_ai::Game_record game =
            line.load ? load_game(*line.load) : mcts_ai::starting_game(line.options);
        end = mcts_ai::play_terminal_game(
            std::cin, std::cout, std::move(game), line.options.human_colour,
            [&search, &settings](const mcts_ai::Game_record& game, int32_t colour) {
                return mcts_ai::generate_move(search, game, colour, settings).point;
            },
            [&search, &settings](const mcts_ai::Game_record& game) {
                return mcts_ai::find_dead_stones(search, game, settings);
            },
            line.saving);
    } catch (const std::bad_alloc&) {
        std::fputs("mcts-play: out of memory\n", stderr);
        return 1;
    }
    // errno is read at once, while it still holds the failed call's reason. A closed pipe
    // normally ends the program by SIGPIPE, left at its default; where a parent ignores the
    // signal, the write fails with EPIPE and is reported here.
    if (end == mcts_ai::Terminal_end::read_error) {
        return stream_failure("read standard input");
    }
    if (end == mcts_ai::Terminal_end::write_error || !std::cout.flush()) {
        return stream_failure("write standard output");
    }
    if (end == mcts_ai::Terminal_end::save_error) {
        std::fprintf(stderr, "mcts-play: the game was not saved to '%s'\n",
                     mcts_ai::printable(line.saving.sgf_out).c_str());
        return 1;
    }
    return 0;
}
