// Stand-ins for the game library's searches in the host's tests, so that a test of the GTP
// engine's commands runs no search it does not mean to.
#pragma once

#include "gtp/gtp_engine.h"

namespace mcts_ai::host_test {

// Makes every move and dead-stone search of engine a test failure: for tests whose commands
// must generate no move and find no dead stones.
void forbid_searches(Gtp_engine& engine);

}  // namespace mcts_ai::host_test
