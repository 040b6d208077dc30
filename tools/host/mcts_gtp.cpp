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

#include "host/gtp_engine.h"
#include "host/vertex.h"
#include "mcts_ai.h"

namespace {

constexpr const char* usage_text =
    "usage: mcts-gtp [--resign-margin POINTS] [--help]\n"
    "\n"
    "Speaks the Go Text Protocol, version 2, on standard input and output: one command per\n"
    "line, each answered by '=' or '?' and a blank line. Nothing else is written to standard\n"
    "output. The end of input, or 'quit', ends the program with status 0; input it cannot\n"
    "read or output it cannot write ends it with status 1 and one line on standard error.\n"
    "\n"
    "Boards from 1x1 to 25x25; area scoring; positional superko. genmove asks the engine\n"
    "(libmcts_ai) for its move and passes instead of filling one of its own single-point\n"
    "eyes, of repeating an earlier position, or, after the opponent's pass, when it leads on\n"
    "area score. It resigns only when --resign-margin asks it to. 'list_commands' lists the\n"
    "commands.\n"
    "\n"
    "  --resign-margin POINTS  answer genmove with 'resign' once at least half the board's\n"
    "                          points have been played as moves and the engine's colour trails\n"
    "                          by more than POINTS on area score (komi included); POINTS\n"
    "                          is a number of at least 0 with at most one decimal\n"
    "  --help                  print this text and exit\n";

// Answers text as a margin: a number of points as the host reads numbers (mcts_ai::parse_tenths:
// a plain decimal with at most one decimal), at least 0, and nothing else.
std::optional<double> read_margin(const char* text) {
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
    if (std::fputs(usage_text, stdout) < 0 || std::fflush(stdout) != 0) {
        return stream_failure("write standard output");
    }
    return 0;
}

}  // namespace

// Runs the GTP loop with the real engine as the move source; exit status 2, with one line on
// standard error, for an option it does not know or a bad margin; 1, with one line, for a
// standard stream that fails or exhausted memory.
int main(int argc, char** argv) {
    mcts_ai::Gtp_engine engine;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            return print_usage();
        }
        if (arg == "--resign-margin" && i + 1 < argc) {
            const std::optional<double> margin = read_margin(argv[++i]);
            if (!margin) {
                std::fprintf(stderr,
                             "mcts-gtp: --resign-margin needs a number of points, at least 0 and "
                             "with at most one decimal, not '%s'\n",
                             mcts_ai::printable(argv[i]).c_str());
                return 2;
            }
            engine.resign_margin = margin;
            continue;
        }
        std::fprintf(stderr, "mcts-gtp: unknown option '%s' (see --help)\n",
                     mcts_ai::printable(arg).c_str());
        return 2;
    }
    // Past the file-size limit a write raises SIGXFSZ, whose default ends the program; ignored,
    // the write fails instead and printsgf answers it as the error it is.
    std::signal(SIGXFSZ, SIG_IGN);
    // Unsynchronised, the standard streams read and write the descriptors themselves, and a
    // read that fails sets the input's bad bit; through C's stdio it would look like the end.
    std::ios::sync_with_stdio(false);
    mcts_ai::Gtp_end end = mcts_ai::Gtp_end::quit;
    try {
        // The fourth argument of get_best_move is reserved and never read.
        engine.source = [](const int32_t* board, const int32_t* prev_board, int32_t n,
                           int32_t player) {
            return get_best_move(board, prev_board, n, 0, player);
        };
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
