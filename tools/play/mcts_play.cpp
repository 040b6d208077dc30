// mcts-play: a game of Go against the engine at the terminal.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "game/game_engine.h"
#include "game/game_record.h"
#include "host/engine_options.h"
#include "host/gtp_engine.h"
#include "host/vertex.h"
#include "play/terminal_game.h"

namespace {

// The usage text before the engine options: the program, what it does and its game's options.
constexpr const char* usage_head =
    "usage: mcts-play [--size N] [--komi K] [--color black|white] [--level N]\n"
    "                 [--playouts N] [--seconds S] [--threads T] [--seed S]\n"
    "\n"
    "Plays a game of Go against the engine at the terminal. Type a point such as D4 to\n"
    "play there, or pass, undo, score, help, quit. Two passes in a row end the game,\n"
    "scored by area (stones plus surrounded points) with komi to white. Each option\n"
    "takes its value as the next argument or after '=' (--size=13).\n"
    "\n"
    "  --size N        board side, 1 to 25 (default 9)\n"
    "  --komi K        points given to white, with at most one decimal (default 7)\n"
    "  --color C       your colour, black or white, b or w (default black; black moves\n"
    "                  first)\n";

// Answers the whole usage text.
std::string usage_text() {
    return usage_head + mcts_ai::engine_options_usage() +
           "  --help          print this text and exit\n";
}

// Answers text as a board side: ASCII digits only (from_chars takes no space and no '+'), within
// 1..max_board_size; nothing else.
std::optional<int32_t> read_size(const std::string& text) {
    int32_t size = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, size);
    if (error != std::errc() || stop != end || size < 1 || size > mcts_ai::max_board_size) {
        return std::nullopt;
    }
    return size;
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

// Writes the failure to read or write a standard stream on standard error, with the reason the
// failed call left in errno; answers the exit status for it, 1.
int stream_failure(const char* what) {
    std::fprintf(stderr, "mcts-play: cannot %s: %s\n", what, std::strerror(errno));
    return 1;
}

[[noreturn]] void refuse(const std::string& message) {
    std::fprintf(stderr, "mcts-play: %s (see --help)\n", message.c_str());
    std::exit(2);
}

// Reads the value of one of the game's own options into options; exits through refuse when
// the value is refused.
void read_game_option(std::string_view name, const std::string& value,
                      mcts_ai::Terminal_options& options) {
    if (name == "--size") {
        const std::optional<int32_t> size = read_size(value);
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
    } else {
        const auto colour = mcts_ai::parse_colour(value);
        if (!colour) {
            refuse("colour must be black or white, not '" + mcts_ai::printable(value) + "'");
        }
        options.human_colour = *colour;
    }
}

// Fills options and settings from the command line; false when --help was asked. Exits through
// refuse for an option or value it refuses, and for settings that settings_problem refuses.
bool parse_options(int argc, char** argv, mcts_ai::Terminal_options& options,
                   mcts_ai::Engine_settings& settings) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            return false;
        }
        const mcts_ai::Option_word word = mcts_ai::split_option(arg);
        const std::string_view name = word.name;
        const bool game_option =
            name == "--size" || name == "--komi" || name == "--color" || name == "--colour";
        if (!game_option && !mcts_ai::is_engine_option(name)) {
            refuse("unknown option '" + mcts_ai::printable(arg) + "'");
        }
        if (!word.value && i + 1 >= argc) {
            refuse(std::string(name) + " needs a value");
        }
        const std::string value(word.value ? *word.value : std::string_view(argv[++i]));
        if (game_option) {
            read_game_option(name, value, options);
            continue;
        }
        const std::string refusal = mcts_ai::read_engine_option(name, value, settings);
        if (!refusal.empty()) {
            refuse(refusal);
        }
    }
    const std::string problem = mcts_ai::settings_problem(settings);
    if (!problem.empty()) {
        refuse(problem);
    }
    return true;
}

}  // namespace

// Plays one game at the terminal; exit status 2, with one line on standard error, for a command
// line it refuses; 1, with one line, for a standard stream that fails or exhausted memory; else
// 0.
int main(int argc, char** argv) {
    mcts_ai::Terminal_options options;
    mcts_ai::Engine_settings settings;
    if (!parse_options(argc, argv, options, settings)) {
        const bool written =
            std::fputs(usage_text().c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
        return written ? 0 : stream_failure("write standard output");
    }
    // Unsynchronised, the standard streams read and write the descriptors themselves, and a
    // read that fails sets the input's bad bit; through C's stdio it would look like the end.
    std::ios::sync_with_stdio(false);
    // One game, so one engine context: its trees carry over from move to move.
    mcts_ai::Game_engine search;
    mcts_ai::Terminal_end end = mcts_ai::Terminal_end::finished;
    try {
        end = mcts_ai::run_terminal_game(
            std::cin, std::cout, options,
            [&search, &settings](const mcts_ai::Game_record& game, int32_t colour) {
                return mcts_ai::generate_move(search, game, colour, settings).point;
            },
            [&search, &settings](const mcts_ai::Game_record& game) {
                return mcts_ai::find_dead_stones(search, game, settings);
            });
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
    return 0;
}
