// Test hooks of the random stream: scripted draws. Not used by the engine itself.
#pragma once

#include <cstdint>
#include <span>

#include "playout/random.h"

namespace mcts_ai {

// Makes the next draws of `s` return `draws` in order (each in [0, 1)); afterwards the generator
// continues. The caller keeps `draws` alive while they last. Scripted draws count as draws. An
// empty span cancels a script.
void script_random_draws(Random_stream& s, std::span<const float> draws);

}  // namespace mcts_ai
