#include "gtp/gtp_analysis.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "host/engine_options.h"
#include "host/vertex.h"
#include "rules/board_constants.h"

namespace mcts_ai {

namespace {

using Clock = std::chrono::steady_clock;

// Answers a number with `decimals` decimals, always with its point: Sabaki tells KataGo's
// fractions from Leela Zero's ten-thousandths by the point.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Answers a fraction in [0, 1] in ten-thousandths, rounded.
std::string ten_thousandths(double value) {
    return std::to_string(std::lround(std::clamp(value, 0.0, 1.0) * 10000.0));
}

// Reads a key's value in an analysis request into `request`; false for an unknown key or a bad
// value.
bool read_analysis_key(std::string_view key, std::string_view value, Analysis_request& request) {
    if (key == "interval") {
        const std::optional<int64_t> interval = parse_integer(value, 0, max_analysis_interval);
        request.interval_centiseconds = interval.value_or(0);
        return interval.has_value();
    }
    if (key == "minmoves" || key == "maxmoves") {
        const std::optional<int64_t> count =
            parse_integer(value, 0, max_board_size * max_board_size + 1);
        (key == "minmoves" ? request.min_moves : request.max_moves) = count.value_or(0);
        return count.has_value();
    }
    if (key == "ownership" && request.kata && (value == "true" || value == "false")) {
        request.ownership = value == "true";
        return true;
    }
    return false;
}

// True when the session's interrupt is set: the analysis or the search is to end.
bool interrupted(const Gtp_engine& engine) {
    return engine.interrupt != nullptr && engine.interrupt->load(std::memory_order_relaxed);
}

// The settings of a search that reads the position without playing: the engine's, as a tree
// search (level 0, the exact search, reports no candidates to read, so it searches as level 1),
// stopped by the session's interrupt, never resigning.
Engine_settings reading_settings(const Gtp_engine& engine) {
    Engine_settings settings = engine.settings;
    settings.level = std::max(settings.level, 1);
    settings.resign_below = -1.0;
    settings.stop = engine.interrupt;
    return settings;
}

// The settings of one step of an analysis: the reading search for the interval alone.
Engine_settings analysis_step(const Gtp_engine& engine, double seconds) {
    Engine_settings step = reading_settings(engine);
    step.playouts = 0;
    step.seconds = seconds;
    return step;
}

// The seconds of a step of an analysis asked with `request`: its interval, or a second when it
// writes no lines.
double step_seconds(const Analysis_request& request) {
    return request.interval_centiseconds > 0
               ? static_cast<double>(request.interval_centiseconds) / 100.0
               : 1.0;
}

// Ownership averaged over the steps of an analysis, each weighed by its playouts.
struct Ownership_sum {
    std::vector<double> sum;
    int64_t playouts = 0;
};

// Adds a step's report to the sum.
void add_ownership(Ownership_sum& total, const Engine_report& report, int32_t n) {
    const auto area = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    total.sum.resize(area, 0.0);
    if (report.ownership.size() != area || report.playouts <= 0) {
        return;
    }
    for (std::size_t p = 0; p < area; ++p) {
        total.sum[p] +=
            static_cast<double>(report.ownership[p]) * static_cast<double>(report.playouts);
    }
    total.playouts += report.playouts;
}

// The average the sum holds, per point.
std::vector<float> mean_ownership(const Ownership_sum& total) {
    std::vector<float> mean(total.sum.size(), 0.0F);
    for (std::size_t p = 0; p < mean.size() && total.playouts > 0; ++p) {
        mean[p] = static_cast<float>(total.sum[p] / static_cast<double>(total.playouts));
    }
    return mean;
}

// Writes the analysis line of a step, unless it is empty (a search with no candidate yet): an
// empty line would end the response. Answers false when the stream has failed.
bool write_analysis(Gtp_stream& stream, const Engine_report& report,
                    const Analysis_request& request, int32_t n, const Ownership_sum& ownership) {
    const std::string line = analysis_line(
        report, request, n, request.ownership ? mean_ownership(ownership) : std::vector<float>());
    return line.empty() ? !stream.failed : write_stream_line(stream, line);
}

// The analysis of lz-analyze and kata-analyze: steps of a search until interrupted, a line after
// each step that was not.
Gtp_reply analyze(Gtp_engine& engine, const Arguments& args, Gtp_stream& stream, bool kata) {
    const std::optional<Analysis_request> request =
        parse_analysis_request(args, game_colour_to_move(engine.game), kata);
    if (!request) {
        return failure("syntax error");
    }
    if (!open_stream(stream)) {
        return success();
    }
    const int32_t n = engine.game.size;
    Ownership_sum ownership;
    while (!interrupted(engine)) {
        const Engine_report report = engine.generate(engine.search, engine.game, request->colour,
                                                     analysis_step(engine, step_seconds(*request)));
        // A step cut short by the next command describes a position the front end has left.
        if (interrupted(engine)) {
            break;
        }
        add_ownership(ownership, report, n);
        if (request->interval_centiseconds > 0 &&
            !write_analysis(stream, report, *request, n, ownership)) {
            break;
        }
        if (engine.interrupt == nullptr) {
            break;
        }
    }
    return success();
}

// Searches the move of `colour` in steps of the request's interval within the move's budget,
// writing a line after each step; answers the last step's report with the playouts and seconds
// of all of them.
Engine_report search_in_steps(Gtp_engine& engine, const Analysis_request& request,
                              const Engine_settings& settings, Gtp_stream& stream) {
    // The move's limits as generate_move reads its settings: playouts and seconds, 0 for none.
    const Tree_search_limits budget = tree_limits(settings, settings.level);
    const Clock::time_point start = Clock::now();
    const int32_t n = engine.game.size;
    Ownership_sum ownership;
    int64_t playouts = 0;
    Engine_report report;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        Engine_settings step = settings;
        step.playouts = budget.playouts > 0 ? budget.playouts - playouts : 0;
        step.seconds = budget.seconds > 0 ? budget.seconds - elapsed : 0.0;
        if (request.interval_centiseconds > 0) {
            const double interval = step_seconds(request);
            step.seconds = step.seconds > 0 ? std::min(step.seconds, interval) : interval;
        }
        report = engine.generate(engine.search, engine.game, request.colour, step);
        playouts += report.playouts;
        add_ownership(ownership, report, n);
        const double done = std::chrono::duration<double>(Clock::now() - start).count();
        const bool spent = (budget.playouts > 0 && playouts >= budget.playouts) ||
                           (budget.seconds > 0 && done >= budget.seconds) || report.playouts == 0;
        if (request.interval_centiseconds > 0 &&
            !write_analysis(stream, report, request, n, ownership)) {
            break;
        }
        if (spent || interrupted(engine)) {
            break;
        }
    }
    report.playouts = playouts;
    report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return report;
}

// lz-genmove_analyze and kata-genmove_analyze: genmove's move, its search written as analysis
// lines as it goes, then "play VERTEX".
Gtp_reply genmove_analyze(Gtp_engine& engine, const Arguments& args, Gtp_stream& stream,
                          bool kata) {
    const std::optional<Analysis_request> request =
        parse_analysis_request(args, game_colour_to_move(engine.game), kata);
    if (!request) {
        return failure("syntax error");
    }
    const int32_t colour = request->colour;
    if (should_resign(engine, colour)) {
        return open_stream(stream) ? success("play resign") : success();
    }
    if (engine.game.moves.size() >= max_game_moves) {
        return failure(std::string(game_too_long));
    }
    if (!open_stream(stream)) {
        return success();
    }
    const Engine_settings settings = move_settings(engine, colour);
    const Clock::time_point start = Clock::now();
    // The exact search (level 0) runs whole and writes no lines; the tree search runs in steps.
    const Engine_report report = settings.level == 0
                                     ? engine.generate(engine.search, engine.game, colour, settings)
                                     : search_in_steps(engine, *request, settings, stream);
    charge_move(engine.clock, colour, std::chrono::duration<double>(Clock::now() - start).count());
    if (stream.failed) {
        return success();
    }
    return success("play " + play_generated_move(engine, colour, report));
}

// The search the GoGui commands draw: the move's search for the colour to move, as genmove
// would run it with no clock (the tree search; level 0 searches as level 1), its tree kept for
// the next move.
Engine_report gogui_search(Gtp_engine& engine) {
    const int32_t colour = game_colour_to_move(engine.game);
    return engine.generate(engine.search, engine.game, colour, reading_settings(engine));
}

// The candidates worth drawing: those with at least a hundredth of the best one's visits, so
// that the map shows what the search weighed and not its stray tries.
std::vector<const Tree_candidate*> drawn_candidates(const Engine_report& report) {
    std::vector<const Tree_candidate*> drawn;
    const int64_t best = report.candidates.empty() ? 0 : report.candidates.front().visits;
    for (const Tree_candidate& candidate : report.candidates) {
        if (candidate.point != pass_point && candidate.visits * 100 >= best) {
            drawn.push_back(&candidate);
        }
    }
    return drawn;
}

// Answers a count as a short label: "950", "12k", "1.3M".
std::string short_count(int64_t count) {
    if (count < 1000) {
        return std::to_string(count);
    }
    if (count < 10000) {
        return fixed(static_cast<double>(count) / 1000.0, 1) + "k";
    }
    if (count < 1000000) {
        return std::to_string(count / 1000) + "k";
    }
    return fixed(static_cast<double>(count) / 1e6, 1) + "M";
}

// The gfx lines GoGui draws for a search: per drawn candidate an influence value and a label
// made by the functions given, the best move's line as a variation, and the status text.
std::string gfx_of(const Gtp_engine& engine, const Engine_report& report,
                   double (*influence)(const Tree_candidate&, const Engine_report&, int32_t),
                   std::string (*label)(const Tree_candidate&)) {
    const int32_t n = engine.game.size;
    const int32_t colour = game_colour_to_move(engine.game);
    std::string influences = "INFLUENCE";
    std::string labels = "LABEL";
    for (const Tree_candidate* candidate : drawn_candidates(report)) {
        const std::string vertex = format_vertex(candidate->point, n);
        influences += " " + vertex + " " + fixed(influence(*candidate, report, colour), 3);
        labels += " " + vertex + " " + label(*candidate);
    }
    std::string text = influences + "\n" + labels + "\n";
    if (!report.candidates.empty()) {
        std::string line = "VAR";
        int32_t mover = colour;
        for (const int32_t point : report.candidates.front().principal_variation) {
            line += std::string(mover == black_stone ? " b " : " w ") + format_vertex(point, n);
            mover = opponent_of(mover);
        }
        text += line + "\n";
    }
    const std::string player = colour == black_stone ? "Black" : "White";
    const std::string best =
        report.candidates.empty() ? "pass" : format_vertex(report.candidates.front().point, n);
    text += "TEXT " + player + " " + best + ", win rate " + fixed(100.0 * report.win_rate, 1) +
            " %, " + std::to_string(report.playouts) + " playouts";
    return text;
}

// A candidate's win rate as influence: black's view, from -1 (white wins) to 1 (black wins).
double win_rate_influence(const Tree_candidate& candidate, const Engine_report&, int32_t colour) {
    const double lead = 2.0 * static_cast<double>(candidate.win_rate) - 1.0;
    return colour == black_stone ? lead : -lead;
}

std::string win_rate_label(const Tree_candidate& candidate) {
    return std::to_string(std::lround(100.0 * static_cast<double>(candidate.win_rate)));
}

// A candidate's visits as influence: its share of the best one's, in the mover's colour.
double visit_influence(const Tree_candidate& candidate, const Engine_report& report,
                       int32_t colour) {
    const double best = static_cast<double>(std::max<int64_t>(report.candidates.front().visits, 1));
    const double share = static_cast<double>(candidate.visits) / best;
    return colour == black_stone ? share : -share;
}

std::string visit_label(const Tree_candidate& candidate) {
    return short_count(candidate.visits);
}

}  // namespace

std::optional<Analysis_request> parse_analysis_request(const Arguments& args, int32_t to_move,
                                                       bool kata) {
    Analysis_request request;
    request.colour = to_move;
    request.kata = kata;
    std::size_t next = 0;
    if (next < args.size()) {
        if (const std::optional<int32_t> colour = parse_colour(args[next])) {
            request.colour = *colour;
            ++next;
        }
    }
    if (next < args.size()) {
        if (const std::optional<int64_t> interval =
                parse_integer(args[next], 0, max_analysis_interval)) {
            request.interval_centiseconds = *interval;
            ++next;
        }
    }
    for (; next < args.size(); next += 2) {
        if (next + 1 >= args.size() || !read_analysis_key(args[next], args[next + 1], request)) {
            return std::nullopt;
        }
    }
    return request;
}

std::string analysis_line(const Engine_report& report, const Analysis_request& request, int32_t n,
                          const std::vector<float>& ownership) {
    std::string line;
    const std::size_t shown =
        request.max_moves > 0
            ? std::min(report.candidates.size(), static_cast<std::size_t>(request.max_moves))
            : report.candidates.size();
    for (std::size_t order = 0; order < shown; ++order) {
        const Tree_candidate& candidate = report.candidates[order];
        const double win_rate = candidate.win_rate;
        const double lcb = win_rate_lower_bound(win_rate, candidate.visits);
        const auto value = [&request](double fraction) {
            return request.kata ? fixed(fraction, 6) : ten_thousandths(fraction);
        };
        line += line.empty() ? "info" : " info";
        line += " move " + format_vertex(candidate.point, n) + " visits " +
                std::to_string(candidate.visits) + " winrate " + value(win_rate) + " prior " +
                value(candidate.prior) + " lcb " + value(lcb) + " order " + std::to_string(order) +
                " pv";
        for (const int32_t point : candidate.principal_variation) {
            line += ' ';
            line += format_vertex(point, n);
        }
    }
    if (request.kata && request.ownership) {
        line += line.empty() ? "ownership" : " ownership";
        const double sign = request.colour == black_stone ? 1.0 : -1.0;
        const auto area = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
        for (std::size_t p = 0; p < area; ++p) {
            const double owned = p < ownership.size() ? static_cast<double>(ownership[p]) : 0.0;
            line += ' ';
            line += fixed(sign * owned, 4);
        }
    }
    return line;
}

Gtp_reply lz_analyze(Gtp_engine& engine, const Arguments& args, Gtp_stream& stream) {
    return analyze(engine, args, stream, false);
}

Gtp_reply kata_analyze(Gtp_engine& engine, const Arguments& args, Gtp_stream& stream) {
    return analyze(engine, args, stream, true);
}

Gtp_reply lz_genmove_analyze(Gtp_engine& engine, const Arguments& args, Gtp_stream& stream) {
    return genmove_analyze(engine, args, stream, false);
}

Gtp_reply kata_genmove_analyze(Gtp_engine& engine, const Arguments& args, Gtp_stream& stream) {
    return genmove_analyze(engine, args, stream, true);
}

Gtp_reply gogui_analyze_commands(Gtp_engine&, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    return success(
        "gfx/Win rates/mcts-win_rates\n"
        "gfx/Visits/mcts-visits\n"
        "dboard/Ownership/mcts-ownership\n"
        "var/Principal variation/mcts-principal_variation\n"
        "plist/Dead stones/final_status_list dead\n"
        "string/Final score/final_score\n"
        "param/Settings/mcts-param\n");
}

Gtp_reply gfx_win_rates(Gtp_engine& engine, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    return success(gfx_of(engine, gogui_search(engine), win_rate_influence, win_rate_label));
}

Gtp_reply gfx_visits(Gtp_engine& engine, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    return success(gfx_of(engine, gogui_search(engine), visit_influence, visit_label));
}

Gtp_reply ownership_board(Gtp_engine& engine, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    const Engine_report report = gogui_search(engine);
    const int32_t n = engine.game.size;
    std::string text;
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            const auto p = static_cast<std::size_t>(y * n + x);
            const double owned =
                p < report.ownership.size() ? static_cast<double>(report.ownership[p]) : 0.0;
            if (x > 0) {
                text += ' ';
            }
            text += fixed(owned, 2);
        }
        text += "\n";
    }
    return success(text);
}

Gtp_reply principal_variation_text(Gtp_engine& engine, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    const Engine_report report = gogui_search(engine);
    std::string text;
    if (!report.candidates.empty()) {
        for (const int32_t point : report.candidates.front().principal_variation) {
            if (!text.empty()) {
                text += ' ';
            }
            text += format_vertex(point, engine.game.size);
        }
    }
    return success(text);
}

Gtp_reply engine_parameters(Gtp_engine& engine, const Arguments& args) {
    const Engine_settings& settings = engine.settings;
    if (args.empty()) {
        return success("[string] level " + std::to_string(settings.level) + "\n[string] playouts " +
                       std::to_string(settings.playouts) + "\n[string] seconds " +
                       format_real(settings.seconds) + "\n[string] threads " +
                       std::to_string(settings.threads));
    }
    const std::string key(args[0]);
    if (args.size() != 2 ||
        (key != "level" && key != "playouts" && key != "seconds" && key != "threads")) {
        return failure("syntax error");
    }
    Engine_settings changed = settings;
    const std::string refusal = read_engine_option("--" + key, args[1], changed);
    const std::string problem = refusal.empty() ? settings_problem(changed) : refusal;
    if (!problem.empty()) {
        return failure(problem);
    }
    engine.settings = changed;
    return success();
}

}  // namespace mcts_ai
