// The engine options the host programs share: the strength level and the limits of each move's
// search, as mcts-gtp and mcts-play read them from their command lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/game_engine.h"

namespace mcts_ai {

// Answers the lines of the programs' --help texts that describe the engine options. Cost: O(1).
std::string engine_options_usage();

// A command-line argument split at its first '=': "--level=3" names --level with the value
// "3"; an argument without '=' is a name alone, whose value is the next argument.
struct Option_word {
    std::string_view name;
    std::optional<std::string_view> value;
};

// Answers arg split as Option_word describes. Cost: O(length of arg).
Option_word split_option(std::string_view arg);

// True when name is one of the engine options: --level, --playouts, --seconds, --threads,
// --seed, --resign-below. Cost: O(1).
bool is_engine_option(std::string_view name);

// Takes the name of an engine option and its value as given; reads the value into settings and
// answers "", or answers why the value is refused ("--level needs a whole number, not 'x'",
// the value quoted as printable shows it) and leaves settings as they were. Only the value's
// form is checked here: the ranges, and how the options combine, are settings_problem's to
// judge once every option has been read. Cost: O(length of value).
std::string read_engine_option(std::string_view name, std::string_view value,
                               Engine_settings& settings);

}  // namespace mcts_ai
