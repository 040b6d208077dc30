// The GTP engine's command table: each command's name, its handler and how run_gtp runs it. The
// handlers of the game, its scoring, handicaps and clocks are in gtp_commands.cpp with the table;
// the file commands are gtp_files.cpp's, the analysis commands gtp_analysis.cpp's.
#pragma once

#include <string_view>

#include "gtp/gtp_command.h"
#include "gtp/gtp_engine.h"

namespace mcts_ai {

// A command's handler: it takes the engine and the arguments and answers the reply, or, for a
// command that writes as it works, writes its lines through the stream before it answers.
using Command_handler = Gtp_reply (*)(Gtp_engine&, const Arguments&);
using Stream_handler = Gtp_reply (*)(Gtp_engine&, const Arguments&, Gtp_stream&);

// A command name, its handler (or, for a command that writes as it works, its stream handler)
// and how run_gtp runs it; the table of them in gtp_commands.cpp is also what list_commands
// lists.
struct Gtp_command {
    std::string_view name;
    Command_handler handler = nullptr;
    Gtp_mode mode = Gtp_mode::immediate;
    Stream_handler stream = nullptr;
};

// Answers the command of that name, or nothing. Cost: O(commands).
const Gtp_command* find_command(std::string_view name);

}  // namespace mcts_ai
