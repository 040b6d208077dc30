#include "gtp/gtp_commands.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gtp/gtp_analysis.h"
#include "gtp/gtp_command.h"
#include "gtp/gtp_engine.h"
#include "gtp/gtp_files.h"
#include "host/project_version.h"
#include "host/time_control.h"
#include "host/vertex.h"
#include "rules/board.h"

namespace mcts_ai {

namespace {

constexpr int64_t max_time_value = 2'147'483'647;

// Answers the arguments from `from` on as the time commands' values, non-negative integers;
// nothing when one is not.
std::optional<std::vector<int64_t>> time_values(const Arguments& args, std::size_t from) {
    std::vector<int64_t> values;
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::optional<int64_t> value = parse_integer(args[i], 0, max_time_value);
        if (!value) {
            return std::nullopt;
        }
        values.push_back(*value);
    }
    return values;
}

// Answers the points as vertices separated by spaces: "D4 Q16".
std::string join_vertices(const std::vector<int32_t>& points, int32_t n) {
    std::string text;
    for (const int32_t point : points) {
        if (!text.empty()) {
            text += ' ';
        }
        text += format_vertex(point, n);
    }
    return text;
}

// Starts a new game on side n keeping the komi and the time settings, with full clocks, as
// boardsize and clear_board do.
void clear_game(Gtp_engine& engine, int32_t n) {
    start_game(engine, new_game(n, engine.game.komi));
    reset_clocks(engine.clock);
}

// The command handlers. Each takes the engine and the command's arguments, and answers the
// reply; "syntax error" for arguments of the wrong number or form. A handler that fails
// changes nothing.

Gtp_reply protocol_version(Gtp_engine&, const Arguments& args) {
    return args.empty() ? success("2") : failure("syntax error");
}

Gtp_reply name(Gtp_engine&, const Arguments& args) {
    return args.empty() ? success("mcts_ai") : failure("syntax error");
}

Gtp_reply version(Gtp_engine&, const Arguments& args) {
    return args.empty() ? success(std::string(project_version)) : failure("syntax error");
}

Gtp_reply known_command(Gtp_engine&, const Arguments& args) {
    if (args.size() != 1) {
        return failure("syntax error");
    }
    const std::vector<std::string_view>& names = gtp_command_names();
    const bool known = std::find(names.begin(), names.end(), args[0]) != names.end();
    return success(known ? "true" : "false");
}

Gtp_reply list_commands(Gtp_engine&, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    std::string text;
    for (const std::string_view command : gtp_command_names()) {
        text += std::string(command) + "\n";
    }
    return success(text);
}

Gtp_reply quit(Gtp_engine& engine, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    engine.quit = true;
    return success();
}

Gtp_reply boardsize(Gtp_engine& engine, const Arguments& args) {
    const std::optional<int64_t> size =
        args.size() == 1 ? parse_integer(args[0], std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max())
                         : std::nullopt;
    if (!size) {
        return failure("syntax error");
    }
    if (*size < 1 || *size > max_board_size) {
        return failure("unacceptable size");
    }
    clear_game(engine, static_cast<int32_t>(*size));
    return success();
}

Gtp_reply clear_board(Gtp_engine& engine, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    clear_game(engine, engine.game.size);
    return success();
}

Gtp_reply komi(Gtp_engine& engine, const Arguments& args) {
    const std::optional<double> value = args.size() == 1 ? parse_komi(args[0]) : std::nullopt;
    if (!value) {
        return failure("syntax error");
    }
    engine.game.komi = *value;
    return success();
}

Gtp_reply play(Gtp_engine& engine, const Arguments& args) {
    const std::optional<int32_t> colour = args.size() == 2 ? parse_colour(args[0]) : std::nullopt;
    if (!colour) {
        return failure("syntax error");
    }
    const std::optional<int32_t> point = parse_vertex(args[1], engine.game.size);
    if (point && engine.game.moves.size() >= max_game_moves) {
        return failure(std::string(game_too_long));
    }
    if (!point) {
        // A well-formed vertex beyond this board is a move that cannot be played; anything
        // else is not a vertex at all.
        return failure(is_vertex_text(args[1]) ? "illegal move" : "syntax error");
    }
    if (play_move(engine.game, *colour, *point) != Move_verdict::legal) {
        return failure("illegal move");
    }
    return success();
}

// Asks for the move of the colour in args, generate_move's or, for cleanup,
// generate_cleanup_move's, and plays it.
Gtp_reply generate_and_play(Gtp_engine& engine, const Arguments& args, bool cleanup) {
    const std::optional<int32_t> colour = args.size() == 1 ? parse_colour(args[0]) : std::nullopt;
    if (!colour) {
        return failure("syntax error");
    }
    if (!cleanup && should_resign(engine, *colour)) {
        // A resignation ends the game; the record keeps the position as it stands.
        return success("resign");
    }
    if (engine.game.moves.size() >= max_game_moves) {
        return failure(std::string(game_too_long));
    }
    const Move_generator& generator = cleanup ? engine.generate_cleanup : engine.generate;
    const auto start = std::chrono::steady_clock::now();
    const Engine_report report =
        generator(engine.search, engine.game, *colour, move_settings(engine, *colour));
    charge_move(engine.clock, *colour,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return success(play_generated_move(engine, *colour, report));
}

Gtp_reply genmove(Gtp_engine& engine, const Arguments& args) {
    return generate_and_play(engine, args, false);
}

// kgs-genmove_cleanup: a move that captures the opponent's dead stones before it passes, for
// a game whose players disagree on what is dead. It never resigns.
Gtp_reply genmove_cleanup(Gtp_engine& engine, const Arguments& args) {
    return generate_and_play(engine, args, true);
}

Gtp_reply undo(Gtp_engine& engine, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    return undo_move(engine.game) ? success() : failure("cannot undo");
}

// The board with coordinates round it, GTP row numbers counting up from the bottom, and the
// capture counts below.
Gtp_reply showboard(Gtp_engine& engine, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    const Game_record& game = engine.game;
    const int32_t n = game.size;
    const std::vector<int32_t>& board = current_position(game);
    std::string letters = "   ";
    for (int32_t x = 0; x < n; ++x) {
        letters += vertex_columns[x];
        letters += ' ';
    }
    letters.pop_back();
    std::string text = "\n" + letters + "\n";
    for (int32_t y = 0; y < n; ++y) {
        const std::string row = std::to_string(n - y);
        text += (row.size() == 1 ? " " : "") + row;
        for (int32_t x = 0; x < n; ++x) {
            const int32_t cell = board[y * n + x];
            text += cell == black_stone ? " X" : cell == white_stone ? " O" : " .";
        }
        text += " " + row + "\n";
    }
    text += letters + "\n";
    text += "black (X) has captured " + std::to_string(captures_by(game, black_stone)) +
            " stones\nwhite (O) has captured " + std::to_string(captures_by(game, white_stone)) +
            " stones";
    return success(text);
}

// Answers the stones of the current position the engine finds dead: nothing on a board
// without stones, else what dead_stones finds, searched once for each game and komi. The
// search stops at the session's interrupt with the stones it finds dead so far, which are
// answered but not kept: the next command searches again.
std::vector<int32_t> dead_stones_of(Gtp_engine& engine) {
    const Game_record& game = engine.game;
    if (engine.dead_found && engine.dead_found->hashes == game.hashes &&
        engine.dead_found->komi == game.komi) {
        return engine.dead_found->stones;
    }
    const std::vector<int32_t>& board = current_position(game);
    const bool stones =
        std::any_of(board.begin(), board.end(), [](int32_t cell) { return cell != empty_point; });
    if (!stones) {
        return {};
    }
    Engine_settings settings = engine.settings;
    settings.stop = engine.interrupt;
    std::vector<int32_t> dead = engine.dead_stones(engine.search, game, settings);
    if (engine.interrupt == nullptr || !engine.interrupt->load()) {
        engine.dead_found = Dead_stones_found{game.hashes, game.komi, dead};
    }
    return dead;
}

// The area score with the dead stones removed first.
Gtp_reply final_score(Gtp_engine& engine, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    return success(format_score(score_without_dead_stones(engine.game, dead_stones_of(engine))));
}

// The stones of each chain on a line of their own, in board order.
std::string list_chains(const std::vector<int32_t>& board, int32_t n) {
    Rules_scratch scratch;
    set_storage_failure(scratch, Storage_failure::throw_bad_alloc);  // "out of memory", as all
    std::vector<bool> seen(board.size(), false);
    std::vector<int32_t> chain;
    std::string text;
    for (int32_t start = 0; start < n * n; ++start) {
        if (board[start] == empty_point || seen[start]) {
            continue;
        }
        group_stones(scratch, board.data(), n, start % n, start / n, chain);
        for (const int32_t stone : chain) {
            seen[stone] = true;
        }
        text += join_vertices(chain, n) + "\n";
    }
    return text;
}

// The dead stones, and the others as alive, each chain of them on a line; seki is not told
// apart, so its list is empty and its stones count as alive.
Gtp_reply final_status_list(Gtp_engine& engine, const Arguments& args) {
    if (args.size() != 1 || (args[0] != "alive" && args[0] != "dead" && args[0] != "seki")) {
        return failure("syntax error");
    }
    if (args[0] == "seki") {
        return success();
    }
    const std::vector<int32_t>& board = current_position(engine.game);
    std::vector<int32_t> alive = board;
    std::vector<int32_t> dead(board.size(), empty_point);
    for (const int32_t point : dead_stones_of(engine)) {
        dead[point] = board[point];
        alive[point] = empty_point;
    }
    return success(list_chains(args[0] == "dead" ? dead : alive, engine.game.size));
}

// Reads the stone count of a handicap command; nothing for a malformed argument.
std::optional<int32_t> handicap_count(const Arguments& args) {
    const std::optional<int64_t> count =
        args.size() == 1 ? parse_integer(args[0], std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max())
                         : std::nullopt;
    return count ? std::optional<int32_t>(static_cast<int32_t>(*count)) : std::nullopt;
}

Gtp_reply fixed_handicap(Gtp_engine& engine, const Arguments& args) {
    const std::optional<int32_t> count = handicap_count(args);
    if (!count) {
        return failure("syntax error");
    }
    if (!is_board_empty(engine.game)) {
        return failure("board not empty");
    }
    const std::vector<int32_t> points = fixed_handicap_points(engine.game.size, *count);
    if (points.empty()) {
        return failure("invalid number of stones");
    }
    place_handicap(engine.game, points);
    return success(join_vertices(points, engine.game.size));
}

// The engine's free placement is the fixed one, with as many of the requested stones as the
// board's table holds, as GTP lets an engine place fewer than asked.
Gtp_reply place_free_handicap(Gtp_engine& engine, const Arguments& args) {
    const std::optional<int32_t> count = handicap_count(args);
    if (!count) {
        return failure("syntax error");
    }
    if (!is_board_empty(engine.game)) {
        return failure("board not empty");
    }
    const int32_t n = engine.game.size;
    if (*count < 2 || *count >= n * n) {
        return failure("invalid number of stones");
    }
    std::vector<int32_t> points;
    for (int32_t stones = std::min(*count, 9); stones >= 2 && points.empty(); --stones) {
        points = fixed_handicap_points(n, stones);
    }
    if (points.empty()) {
        return failure("invalid number of stones");
    }
    place_handicap(engine.game, points);
    return success(join_vertices(points, n));
}

Gtp_reply set_free_handicap(Gtp_engine& engine, const Arguments& args) {
    if (args.empty()) {
        return failure("syntax error");
    }
    if (!is_board_empty(engine.game)) {
        return failure("board not empty");
    }
    std::vector<int32_t> points;
    for (const std::string_view text : args) {
        const std::optional<int32_t> point = parse_vertex(text, engine.game.size);
        if (!point || *point == pass_point) {
            return failure("bad vertex list");
        }
        points.push_back(*point);
    }
    // place_handicap refuses repeated points and counts below two or up to the whole board.
    if (!place_handicap(engine.game, points)) {
        return failure("bad vertex list");
    }
    return success();
}

// time_settings MAIN BYO_YOMI_TIME BYO_YOMI_STONES: Canadian byo-yomi, as gtp_time_settings
// reads it.
Gtp_reply time_settings(Gtp_engine& engine, const Arguments& args) {
    const auto values = args.size() == 3 ? time_values(args, 0) : std::nullopt;
    if (!values) {
        return failure("syntax error");
    }
    set_time_settings(engine.clock, gtp_time_settings((*values)[0], (*values)[1], (*values)[2]));
    return success();
}

Gtp_reply time_left(Gtp_engine& engine, const Arguments& args) {
    const std::optional<int32_t> colour = args.size() == 3 ? parse_colour(args[0]) : std::nullopt;
    const auto values = colour ? time_values(args, 1) : std::nullopt;
    if (!values) {
        return failure("syntax error");
    }
    set_time_left(engine.clock, *colour, (*values)[0], (*values)[1]);
    return success();
}

Gtp_reply kgs_time_settings(Gtp_engine& engine, const Arguments& args) {
    const auto values = args.empty() ? std::nullopt : time_values(args, 1);
    const std::optional<Time_settings> settings =
        values ? read_kgs_time_settings(args[0], *values) : std::nullopt;
    if (!settings) {
        return failure("syntax error");
    }
    set_time_settings(engine.clock, *settings);
    return success();
}

// gogui-interrupt: GoGui's sign that the engine reads "# interrupt" while a command runs.
Gtp_reply gogui_interrupt(Gtp_engine&, const Arguments& args) {
    return args.empty() ? success() : failure("syntax error");
}

constexpr Gtp_command commands[] = {
    {"protocol_version", protocol_version},
    {"name", name},
    {"version", version},
    {"known_command", known_command},
    {"list_commands", list_commands},
    {"quit", quit},
    {"boardsize", boardsize},
    {"clear_board", clear_board},
    {"komi", komi},
    {"play", play},
    {"genmove", genmove, Gtp_mode::background},
    {"undo", undo},
    {"showboard", showboard},
    {"final_score", final_score, Gtp_mode::background},
    {"final_status_list", final_status_list, Gtp_mode::background},
    {"fixed_handicap", fixed_handicap},
    {"place_free_handicap", place_free_handicap},
    {"set_free_handicap", set_free_handicap},
    {"time_settings", time_settings},
    {"time_left", time_left},
    {"kgs-time_settings", kgs_time_settings},
    {"kgs-genmove_cleanup", genmove_cleanup, Gtp_mode::background},
    {"loadsgf", loadsgf},
    {"printsgf", printsgf},
    {"analyze", nullptr, Gtp_mode::analysis, lz_analyze},
    {"lz-analyze", nullptr, Gtp_mode::analysis, lz_analyze},
    {"kata-analyze", nullptr, Gtp_mode::analysis, kata_analyze},
    {"genmove_analyze", nullptr, Gtp_mode::background, lz_genmove_analyze},
    {"lz-genmove_analyze", nullptr, Gtp_mode::background, lz_genmove_analyze},
    {"kata-genmove_analyze", nullptr, Gtp_mode::background, kata_genmove_analyze},
    {"gogui-analyze_commands", gogui_analyze_commands},
    {"gogui-interrupt", gogui_interrupt},
    {"mcts-win_rates", gfx_win_rates, Gtp_mode::background},
    {"mcts-visits", gfx_visits, Gtp_mode::background},
    {"mcts-ownership", ownership_board, Gtp_mode::background},
    {"mcts-principal_variation", principal_variation_text, Gtp_mode::background},
    {"mcts-param", engine_parameters},
};

}  // namespace

const Gtp_command* find_command(std::string_view name) {
    for (const Gtp_command& command : commands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

std::optional<double> parse_komi(std::string_view text) {
    const std::optional<int64_t> tenths = parse_tenths(text);
    if (!tenths) {
        return std::nullopt;
    }
    const double komi = static_cast<double>(*tenths) / 10.0;
    return is_host_komi(komi) ? std::optional<double>(komi) : std::nullopt;
}

const std::vector<std::string_view>& gtp_command_names() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list;
        for (const Gtp_command& command : commands) {
            list.push_back(command.name);
        }
        return list;
    }();
    return names;
}

}  // namespace mcts_ai
