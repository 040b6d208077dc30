// mcts-gtp: the engine as a GTP version 2 program on standard input and output, for graphical
// front ends, servers and match runners.

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "host/gtp_engine.h"
#include "mcts_ai.h"

namespace {

constexpr const char* usage_text =
    "usage: mcts-gtp [--help]\n"
    "\n"
    "Speaks the Go Text Protocol, version 2, on standard input and output: one command per\n"
    "line, each answered by '=' or '?' and a blank line. Nothing else is written to standard\n"
    "output. The end of input, or 'quit', ends the program with status 0.\n"
    "\n"
    "Boards from 1x1 to 25x25; area scoring; positional superko. genmove asks the engine\n"
    "(libmcts_ai) for its move and passes instead of filling one of its own single-point\n"
    "eyes, of repeating an earlier position, or, after the opponent's pass, when it leads on\n"
    "area score. It never resigns. 'list_commands' lists the commands.\n"
    "\n"
    "  --help  print this text and exit\n";

}  // namespace

// Runs the GTP loop with the real engine as the move source; exit status 2, with one line on
// standard error, for any argument other than --help.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            return 0;
        }
        std::fprintf(stderr, "mcts-gtp: unknown option '%s' (see --help)\n", arg.c_str());
        return 2;
    }
    try {
        mcts_ai::gtp_engine engine;
        // The fourth argument of get_best_move is reserved and never read.
        engine.source = [](const int32_t* board, const int32_t* prev_board, int32_t n,
                           int32_t player) {
            return get_best_move(board, prev_board, n, 0, player);
        };
        mcts_ai::run_gtp(engine, std::cin, std::cout);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mcts-gtp: %s\n", error.what());
        return 1;
    }
    return 0;
}
