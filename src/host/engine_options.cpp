#include "host/engine_options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "host/vertex.h"

namespace mcts_ai {

std::string engine_options_usage() {
    const std::string levels = "0 to " + std::to_string(max_level);
    return "  --level N       the engine's strength, " + levels + " (default " +
           std::to_string(default_level) +
           ": within about a\n"
           "                  second a move on 9x9 on one core); 0 is the exact search\n"
           "                  of get_best_move, 1 to 10 the tree search\n"
           "  --playouts N    playouts per move, instead of the level's own (not at level 0)\n"
           "  --seconds S     seconds per move at most (not at level 0); with --playouts,\n"
           "                  whichever comes first\n"
           "  --threads T     search threads (default 1)\n"
           "  --seed S        0 (the default) seeds the search from the system; any other\n"
           "                  seed, with one thread and no --seconds, plays the same moves\n"
           "                  in the same game every run\n"
           "  --resign-below W resign once the win rate has been below W (0 to 1) for " +
           std::to_string(default_resign_moves) +
           "\n"
           "                  own moves in a row; 0: never (default " +
           format_real(default_resign_below) + " from level " + std::to_string(min_resign_level) +
           " up,\n"
           "                  never below it)\n";
}

namespace {

// Answers text as a whole number of type T: ASCII digits only (from_chars takes no space and
// no sign here), within T's range; nothing else.
template <typename T>
std::optional<T> read_whole(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return std::nullopt;
    }
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Answers text as seconds: a plain number as komi takes it (sign, ASCII digits, a point, an
// exponent; no hex, no infinity), at least 0 and finite; nothing else.
std::optional<double> read_seconds(std::string_view text) {
    if (!is_number_text(text)) {
        return std::nullopt;
    }
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    if (!(value >= 0.0) || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Answers text as a win rate: a plain number as read_seconds takes it, from 0 to 1; nothing
// else.
std::optional<double> read_win_rate(std::string_view text) {
    const std::optional<double> value = read_seconds(text);
    if (!value || *value > 1.0) {
        return std::nullopt;
    }
    return value;
}

// Stores a value read for the option `name` in field and answers "", or answers the refusal of
// the value as given, saying what the option needs, when nothing was read.
template <typename T>
std::string store(T& field, const std::optional<T>& read, std::string_view name, const char* needs,
                  std::string_view value) {
    if (!read) {
        return std::string(name) + " needs " + needs + ", not '" + printable(value) + "'";
    }
    field = *read;
    return {};
}

}  // namespace

Option_word split_option(std::string_view arg) {
    const std::size_t equals = arg.find('=');
    if (equals == std::string_view::npos) {
        return {arg, std::nullopt};
    }
    return {arg.substr(0, equals), arg.substr(equals + 1)};
}

bool is_engine_option(std::string_view name) {
    return name == "--level" || name == "--playouts" || name == "--seconds" ||
           name == "--threads" || name == "--seed" || name == "--resign-below";
}

std::string read_engine_option(std::string_view name, std::string_view value,
                               Engine_settings& settings) {
    if (name == "--seconds") {
        return store(settings.seconds, read_seconds(value), name, "a number of seconds, at least 0",
                     value);
    }
    if (name == "--seed") {
        return store(settings.seed, read_whole<uint64_t>(value), name,
                     "a whole number from 0 to 18446744073709551615", value);
    }
    if (name == "--resign-below") {
        return store(settings.resign_below, read_win_rate(value), name,
                     "a win rate from 0 to 1 (0: never resign)", value);
    }
    if (name == "--playouts") {
        return store(settings.playouts, read_whole<int64_t>(value), name,
                     "a whole number of playouts", value);
    }
    int32_t& field = name == "--level" ? settings.level : settings.threads;
    return store(field, read_whole<int32_t>(value), name, "a whole number", value);
}

}  // namespace mcts_ai
