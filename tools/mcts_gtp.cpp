// mcts-gtp: the engine as a GTP version 2 program on standard input and output, for graphical
// front ends, servers and match runners.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "gtp/gtp_engine.h"
#include "host/engine_options.h"
#include "host/project_version.h"
#include "host/vertex.h"

namespace {

// The usage text around the engine options: the program and what it does, then the options of
// its own.
constexpr const char* usage_head =
    "usage: mcts-gtp [--level N] [--playouts N] [--seconds S] [--threads T] [--seed S]\n"
    "                [--resign-below W] [--resign-margin POINTS] [--verbose] [--version]\n"
    "                [--help]\n"
    "\n"
    "Speaks the Go Text Protocol, version 2, on standard input and output: one command per\n"
    "line, each answered by '=' or '?' and a blank line. Nothing else is written to standard\n"
    "output. The end of input, or 'quit', ends the program with status 0; input it cannot\n"
    "read or output it cannot write ends it with status 1 and one line on standard error.\n"
    "\n"
    "Boards from 1x1 to 25x25; area scoring; positional superko. genmove asks the game\n"
    "library's engine for its move at the level below; it never fills one of its own\n"
    "single-point eyes nor repeats an earlier position. final_score and final_status_list\n"
    "count the stones the engine's search finds dead as removed; kgs-genmove_cleanup\n"
    "captures them before it passes. genmove resigns a lost game as --resign-below says\n"
    "(by default at the stronger levels), or as --resign-margin asks; kgs-genmove_cleanup\n"
    "and the analysis commands never resign.\n"
    "time_settings and kgs-time_settings give each colour a clock, which time_left sets; at\n"
    "levels 1 to 10 genmove then stops at the time its clock allows or at the level's own\n"
    "limits, whichever comes first. Level 0, and a game without a time limit, are not timed.\n"
    "'list_commands' lists the commands. Each option takes its value as the next\n"
    "argument or after '=' (--level=3).\n"
    "\n";
constexpr const char* usage_tail =
    "  --resign-margin POINTS\n"
    "                  answer genmove with 'resign' once at least half the board's\n"
    "                  points have been played as moves and the engine's colour trails\n"
    "                  by more than POINTS on area score (komi included); POINTS is a\n"
    "                  number of at least 0 with at most one decimal\n"
    "  --verbose       write a line on standard error for each move the engine\n"
    "                  generates: its win rate, playouts and seconds\n"
    "  --version       print the program's name and version and exit\n"
    "  --help          print this text and exit\n";

// Answers the whole usage text.
std::string usage_text() {
    return usage_head + mcts_ai::engine_options_usage() + usage_tail;
}

// Answers text as a margin: a number of points as the host reads numbers (mcts_ai::parse_tenths:
// a plain decimal with at most one decimal), at least 0, and nothing else.
std::optional<double> read_margin(std::string_view text) {
    const std::optional<int64_t> tenths = mcts_ai::parse_tenths(text);
    if (!tenths || *tenths < 0) {
        return std::nullopt;
    }
    return static_cast<double>(*tenths) / 10.0;
}

// Writes the failure to read or write a standard stream on standard error, with the reason the
// failed call left in errno; answers the exit status for it, 1.
int stream_failure(const char* what) {
    std::fprintf(stderr, "mcts-gtp: cannot %s: %s\n", what, std::strerror(errno));
    return 1;
}

// Prints the usage text; answers the exit status: 0, or 1 when it could not be written.
int print_usage() {
    if (std::fputs(usage_text().c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        return stream_failure("write standard output");
    }
    return 0;
}

// Prints "mcts-gtp VERSION"; answers the exit status: 0, or 1 when it could not be written.
int print_version() {
    const std::string line = "mcts-gtp " + std::string(mcts_ai::project_version) + "\n";
    if (std::fputs(line.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        return stream_failure("write standard output");
    }
    return 0;
}

// Writes a refused command line on standard error; answers its exit status, 2.
int refuse(const std::string& message) {
    std::fprintf(stderr, "mcts-gtp: %s\n", message.c_str());
    return 2;
}

// Reads the command line into engine; answers an exit status when the program is to end at
// once (after --help or --version, or a refused option or value, which is written on standard
// error), or nothing to go on.
std::optional<int> read_command_line(int argc, char** argv, mcts_ai::Gtp_engine& engine) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            return print_usage();
        }
        if (arg == "--version") {
            return print_version();
        }
        if (arg == "--verbose") {
            engine.log_searches = true;
            continue;
        }
        const mcts_ai::Option_word word = mcts_ai::split_option(arg);
        if (word.name != "--resign-margin" && !mcts_ai::is_engine_option(word.name)) {
            return refuse("unknown option '" + mcts_ai::printable(arg) + "' (see --help)");
        }
        if (!word.value && i + 1 >= argc) {
            return refuse(std::string(word.name) + " needs a value (see --help)");
        }
        const std::string_view value = word.value ? *word.value : std::string_view(argv[++i]);
        if (word.name == "--resign-margin") {
            const std::optional<double> margin = read_margin(value);
            if (!margin) {
                return refuse(
                    "--resign-margin needs a number of points, at least 0 and with at most one "
                    "decimal, not '" +
                    mcts_ai::printable(value) + "'");
            }
            engine.resign_margin = margin;
            continue;
        }
        const std::string refusal = mcts_ai::read_engine_option(word.name, value, engine.settings);
        if (!refusal.empty()) {
            return refuse(refusal);
        }
    }
    const std::string problem = mcts_ai::settings_problem(engine.settings);
    if (!problem.empty()) {
        return refuse(problem);
    }
    return std::nullopt;
}

}  // namespace

// Runs the GTP loop with the game library's engine; exit status 2, with one line on standard
// error, for an option it does not know or a value it refuses; 1, with one line, for a standard
// stream that fails or exhausted memory.
int main(int argc, char** argv) {
    mcts_ai::Gtp_engine engine;
    if (const std::optional<int> status = read_command_line(argc, argv, engine)) {
        return *status;
    }
    // Past the file-size limit a write raises SIGXFSZ, whose default ends the program; ignored,
    // the write fails instead and printsgf answers it as the error it is.
    std::signal(SIGXFSZ, SIG_IGN);
    // Unsynchronised, the standard streams read and write the descriptors themselves, and a
    // read that fails sets the input's bad bit; through C's stdio it would look like the end.
    std::ios::sync_with_stdio(false);
    mcts_ai::Gtp_end end = mcts_ai::Gtp_end::quit;
    try {
        end = mcts_ai::run_gtp(engine, std::cin, std::cout);
    } catch (const std::bad_alloc&) {
        std::fputs("mcts-gtp: out of memory\n", stderr);
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mcts-gtp: %s\n", error.what());
        return 1;
    }
    // errno is read at once, while it still holds the failed call's reason. A closed pipe
    // normally never gets here: SIGPIPE, left at its default as for any filter, ends the
    // program first; only a parent that ignores the signal lets the write fail with EPIPE.
    if (end == mcts_ai::Gtp_end::read_error) {
        return stream_failure("read standard input");
    }
    if (end == mcts_ai::Gtp_end::write_error || !std::cout.flush()) {
        return stream_failure("write standard output");
    }
    return 0;
}
