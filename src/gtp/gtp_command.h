// What the GTP engine's command handlers share: a command's reply, its arguments, the stream a
// command that reports as it works writes through, the steps genmove and its analysing forms
// have in common, and the start of a new game. Defined in gtp_command.cpp, which calls nothing
// else of the GTP engine: the protocol, the handlers and the analysis all call down into it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/game_engine.h"
#include "game/game_record.h"
#include "gtp/gtp_engine.h"

namespace mcts_ai {

// A command's outcome: its result text on success, its error message on failure.
struct Gtp_reply {
    bool success = true;
    std::string text;
};

// The replies of a command that succeeded with text, or failed with a GTP error message.
inline Gtp_reply success(std::string text = {}) {
    return {true, std::move(text)};
}

inline Gtp_reply failure(std::string message) {
    return {false, std::move(message)};
}

using Arguments = std::vector<std::string_view>;

// The response of a command that writes as it works: once opened ("=" and the id on a line of
// their own), each line goes out at once; the reply the command answers at the end closes it.
struct Gtp_stream {
    const Gtp_sink* sink = nullptr;
    std::optional<int64_t> id;
    bool opened = false;
    bool failed = false;  // a write failed: the command should stop
};

// Opens the stream's response as a success, once. Answers false when the stream has failed.
// Cost: one write.
bool open_stream(Gtp_stream& stream);

// Writes text as one line of the stream's response, opening it first. The text holds no line
// break. Answers false when the stream has failed. Cost: one write.
bool write_stream_line(Gtp_stream& stream, std::string_view text);

// Answers a whole token as an integer within [low, high], or nothing. Cost: O(length of text).
std::optional<int64_t> parse_integer(std::string_view text, int64_t low, int64_t high);

// True when the engine has a resignation margin and `colour` trails past it, so that genmove
// answers "resign". Cost: one area count.
bool should_resign(const Gtp_engine& engine, int32_t colour);

// What the engine's move for `colour` is searched with: engine.settings, shortened to what the
// colour's clock allows when time settings are in force (clocked_settings), with the interrupt
// of the session as the search's stop. Cost: O(1).
Engine_settings move_settings(const Gtp_engine& engine, int32_t colour);

// Plays the generated move of `report` for `colour` in the engine's game and answers its vertex,
// or "resign" (playing nothing). An answer the rules refuse is played as a pass, so that every
// move answered is the move the game now holds. Writes the log line when the engine logs
// searches. Cost: one judgement and one move.
std::string play_generated_move(Gtp_engine& engine, int32_t colour, const Engine_report& report);

// Makes game the engine's game, with nothing generated in it yet, no record loaded and the
// searches of the game before it freed.
void start_game(Gtp_engine& engine, Game_record game);

// The engine's refusal of a move past the longest game it holds.
constexpr std::string_view game_too_long = "game too long";

}  // namespace mcts_ai
