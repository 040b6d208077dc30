// The GTP engine's file commands: loadsgf reads a game record from a file, printsgf writes the
// game as one, in the response or to a file. Each takes the engine and the command's arguments
// and answers the reply; "syntax error" for arguments of the wrong form. A command that fails
// changes nothing.
#pragma once

#include "gtp/gtp_command.h"
#include "gtp/gtp_engine.h"

namespace mcts_ai {

// loadsgf FILE [MOVE]: the position before move number MOVE (1 for the first move) of the
// main line, or after the whole line. FILE is the rest of the line, spaces and all, as GTP's
// cleaning leaves it: each run of spaces or tabs is one space, none at either end, and nothing
// from '#' on can be part of it. The rule between the two: the whole rest is FILE when it names
// an existing file; otherwise a last word written as an integer is MOVE and the words before it
// are FILE ("loadsgf my game.sgf 12" loads "my game.sgf" before move 12, unless a file named
// "my game.sgf 12" exists). A MOVE below 1 is a syntax error.
Gtp_reply loadsgf(Gtp_engine& engine, const Arguments& args);

// printsgf [FILE]: the game as SGF, in the response or written to FILE, which is the rest of
// the line as loadsgf reads it (one space for each run of spaces). The engine is named as the
// player of each colour it has generated moves for, unless a loaded record names that player;
// see printed_info and printed_notes for what else a loaded record gives.
Gtp_reply printsgf(Gtp_engine& engine, const Arguments& args);

}  // namespace mcts_ai
