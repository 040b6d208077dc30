#include "gtp/gtp_command.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <utility>

#include "host/time_control.h"
#include "host/vertex.h"

namespace mcts_ai {

namespace {

// Writes the line of engine.log_searches for a move of `colour` at `vertex`. A line that cannot
// be written is left out: the log is no part of the protocol.
void log_search(const Gtp_engine& engine, int32_t colour, const std::string& vertex,
                const Engine_report& report) {
    if (engine.log_searches) {
        std::fprintf(stderr, "%c %s win rate %.3f, %lld playouts in %.2f s\n",
                     colour == black_stone ? 'B' : 'W', vertex.c_str(),
                     static_cast<double>(report.win_rate), static_cast<long long>(report.playouts),
                     report.seconds);
    }
}

}  // namespace

std::optional<int64_t> parse_integer(std::string_view text, int64_t low, int64_t high) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

bool open_stream(Gtp_stream& stream) {
    if (!stream.opened && !stream.failed) {
        stream.opened = true;
        std::string head = "=";
        if (stream.id) {
            head += std::to_string(*stream.id);
        }
        head += '\n';
        stream.failed = !(*stream.sink)(head);
    }
    return !stream.failed;
}

bool write_stream_line(Gtp_stream& stream, std::string_view text) {
    if (open_stream(stream)) {
        std::string line(text);
        line += '\n';
        stream.failed = !(*stream.sink)(line);
    }
    return !stream.failed;
}

bool should_resign(const Gtp_engine& engine, int32_t colour) {
    if (!engine.resign_margin) {
        return false;
    }
    // The area score is a fair count only once the board has filled, hence the half-board wait.
    const Game_record& game = engine.game;
    if (2 * static_cast<int64_t>(game.moves.size()) < int64_t{game.size} * game.size) {
        return false;
    }
    const double lead = area_score(current_position(game), game.size, game.komi);
    return (colour == black_stone ? -lead : lead) > *engine.resign_margin;
}

Engine_settings move_settings(const Gtp_engine& engine, int32_t colour) {
    Engine_settings settings = clocked_settings(engine.settings, engine.clock, colour, engine.game);
    settings.stop = engine.interrupt;
    return settings;
}

std::string play_generated_move(Gtp_engine& engine, int32_t colour, const Engine_report& report) {
    if (report.point == resign_point) {
        log_search(engine, colour, "resign", report);
        return "resign";
    }
    const bool playable = report.point != pass_point &&
                          judge_move(engine.game, colour, report.point) == Move_verdict::legal;
    const int32_t point = playable ? report.point : pass_point;
    play_move(engine.game, colour, point);
    engine.engine_played[colour - 1] = true;
    const std::string vertex = format_vertex(point, engine.game.size);
    log_search(engine, colour, vertex, report);
    return vertex;
}

void start_game(Gtp_engine& engine, Game_record game) {
    engine.game = std::move(game);
    engine.engine_played = {};
    engine.loaded_record.reset();
    engine.search = Game_engine();
    engine.dead_found.reset();
}

}  // namespace mcts_ai
