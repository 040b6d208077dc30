#include "analysis/analysis_turn.h"

#include <algorithm>
#include <cmath>

#include "host/vertex.h"
#include "host/win_rate.h"
#include "rules/board_constants.h"

namespace mcts_ai {

namespace {

// The decimals each kind of number of a response keeps.
constexpr int32_t rate_decimals = 6;
constexpr int32_t score_decimals = 3;
constexpr int32_t ownership_decimals = 4;
// The shortest step of a search that reports while it runs.
constexpr double min_step_seconds = 0.001;

// The search's view of turn `number`: the moves before it (a closing run of passes cut to one),
// their colours, and the position.
struct Searched_turn {
    std::vector<int32_t> moves;
    std::vector<int32_t> colours;
    std::vector<int32_t> board;
    Tree_search_game game;
};

// Fills `turn` for turn `number` of `query`.
void prepare_turn(const Position_query& query, int32_t number, Searched_turn& turn) {
    const Game_record& game = query.game;
    auto count = static_cast<std::size_t>(number);
    // Two passes end a game, and every playout from there would stop at once. A pass repeats
    // its position, so the positions left out repeat the one kept.
    while (count >= 2 && game.moves[count - 1].point == pass_point &&
           game.moves[count - 2].point == pass_point) {
        --count;
    }
    // The search keeps its tree from step to step only when handed the moves' colours: storage
    // reserved makes them a pointer even for a game without moves.
    turn.moves.reserve(count + 1);
    turn.colours.reserve(count + 1);
    for (std::size_t k = 0; k < count; ++k) {
        turn.moves.push_back(game.moves[k].point);
        turn.colours.push_back(game.moves[k].colour);
    }
    turn.board = position_after(game, count);
    turn.game.board = turn.board.data();
    turn.game.n = game.size;
    turn.game.to_move = colour_at_turn(query, number);
    turn.game.komi = game.komi;
    turn.game.hashes = game.hashes.data();
    turn.game.hash_count = static_cast<int64_t>(count) + 1;
    turn.game.moves = turn.moves.data();
    turn.game.move_colours = turn.colours.data();
    turn.game.move_count = static_cast<int64_t>(count);
}

// Sums of the steps of a search, each weighed by its playouts.
struct Step_sums {
    std::vector<double> ownership;
    double score = 0.0;
};

// Adds a step's result into the sums and the turn's result.
void add_step(Tree_search_result&& step, Step_sums& sums, Turn_result& result) {
    const auto playouts = static_cast<double>(step.playouts);
    sums.ownership.resize(step.ownership.size(), 0.0);
    for (std::size_t p = 0; p < step.ownership.size() && step.playouts > 0; ++p) {
        sums.ownership[p] += static_cast<double>(step.ownership[p]) * playouts;
    }
    sums.score += static_cast<double>(step.mean_score) * playouts;
    result.playouts += step.playouts;
    // The tree is kept from step to step, so the last step's candidates hold every playout.
    result.candidates = std::move(step.candidates);
    result.policy = std::move(step.root_priors);
    const double total = std::max(static_cast<double>(result.playouts), 1.0);
    result.mean_score = sums.score / total;
    result.ownership.assign(sums.ownership.size(), 0.0F);
    for (std::size_t p = 0; p < sums.ownership.size(); ++p) {
        result.ownership[p] = static_cast<float>(sums.ownership[p] / total);
    }
}

// A win rate of the colour to move seen in `view`.
double rate_in_view(double win_rate, int32_t colour, Report_view view) {
    const bool flip = (view == Report_view::black && colour == white_stone) ||
                      (view == Report_view::white && colour == black_stone);
    return flip ? 1.0 - win_rate : win_rate;
}

// Black's score (or ownership) seen in `view`.
double black_value_in_view(double value, int32_t colour, Report_view view) {
    const bool flip =
        view == Report_view::white || (view == Report_view::side_to_move && colour == white_stone);
    return flip ? -value : value;
}

// The moves of a candidate's principal variation as vertices, cut to the query's length.
Json_value variation(const Tree_candidate& candidate, const Position_query& query, int32_t n,
                     bool visits) {
    Json_value moves = json_array();
    std::size_t length = candidate.principal_variation.size();
    if (query.pv_length >= 0) {
        length = std::min(length, static_cast<std::size_t>(query.pv_length) + 1);
    }
    for (std::size_t k = 0; k < length; ++k) {
        if (visits) {
            // Past the first move the playouts are those of one search thread's tree.
            add_item(moves,
                     json_integer(k == 0 ? candidate.visits : candidate.variation_playouts[k]));
        } else {
            add_item(moves, json_string(format_vertex(candidate.principal_variation[k], n)));
        }
    }
    return moves;
}

// The moveInfos entry of candidate `order`.
Json_value move_info(const Tree_candidate& candidate, int64_t order, const Position_query& query,
                     int32_t colour, Report_view view) {
    const int32_t n = query.game.size;
    const double lead = black_value_in_view(candidate.mean_score, colour, view);
    Json_value info = json_object();
    set_member(info, "move", json_string(format_vertex(candidate.point, n)));
    set_member(info, "visits", json_integer(candidate.visits));
    set_member(info, "winrate",
               json_real(rate_in_view(candidate.win_rate, colour, view), rate_decimals));
    set_member(info, "scoreLead", json_real(lead, score_decimals));
    set_member(info, "scoreMean", json_real(lead, score_decimals));
    // As KataGo reports it: the mover's lower bound, seen in the view (so an upper bound of the
    // other colour's rate).
    const double lcb = win_rate_lower_bound(candidate.win_rate, candidate.visits);
    set_member(info, "lcb", json_real(rate_in_view(lcb, colour, view), rate_decimals));
    set_member(info, "prior", json_real(candidate.prior, rate_decimals));
    set_member(info, "order", json_integer(order));
    set_member(info, "pv", variation(candidate, query, n, false));
    if (query.include_pv_visits) {
        set_member(info, "pvVisits", variation(candidate, query, n, true));
    }
    return info;
}

// The rootInfo of a result: the win rate over all the root's playouts, black's mean score, the
// visits and the colour to move.
Json_value root_info(const Turn_result& result, Report_view view) {
    double wins = 0.0;
    double visits = 0.0;
    for (const Tree_candidate& candidate : result.candidates) {
        wins += static_cast<double>(candidate.win_rate) * static_cast<double>(candidate.visits);
        visits += static_cast<double>(candidate.visits);
    }
    const double win_rate = visits > 0 ? wins / visits : 0.5;
    Json_value info = json_object();
    set_member(info, "winrate",
               json_real(rate_in_view(win_rate, result.colour, view), rate_decimals));
    const double lcb = win_rate_lower_bound(win_rate, static_cast<int64_t>(visits));
    set_member(info, "lcb", json_real(rate_in_view(lcb, result.colour, view), rate_decimals));
    const double lead = black_value_in_view(result.mean_score, result.colour, view);
    set_member(info, "scoreLead", json_real(lead, score_decimals));
    set_member(info, "visits", json_integer(result.playouts));
    set_member(info, "currentPlayer", json_string(result.colour == black_stone ? "B" : "W"));
    return info;
}

// Values per point as a JSON array, each `sign` times the value.
Json_value point_values(const std::vector<float>& values, double sign, int32_t decimals) {
    Json_value array = json_array();
    array.items.reserve(values.size());
    for (const float value : values) {
        add_item(array, json_real(sign * static_cast<double>(value), decimals));
    }
    return array;
}

}  // namespace

Turn_result search_turn(const Position_query& query, int32_t number,
                        const Turn_search_settings& settings, const std::atomic<bool>& stop,
                        const Turn_report& report) {
    Searched_turn turn;
    prepare_turn(query, number, turn);
    Turn_result result;
    result.colour = turn.game.to_move;
    Tree_search_state state;
    Step_sums sums;
    double step_seconds =
        query.report_every > 0 ? std::max(query.report_every, min_step_seconds) : 0.0;
    for (uint64_t step = 0;; ++step) {
        Tree_search_limits limits;
        limits.playouts = query.max_visits - result.playouts;
        limits.seconds = step_seconds;
        limits.threads = settings.threads;
        // Each step draws anew: the same seed would replay the first step's draws.
        limits.seed = settings.seed == 0 ? 0 : settings.seed + step;
        limits.max_tree_bytes = settings.max_tree_bytes;
        limits.stop = &stop;
        Tree_search_result found = tree_search(state, turn.game, limits);
        const bool idle = found.playouts == 0;
        add_step(std::move(found), sums, result);
        if (result.playouts >= query.max_visits || stop.load()) {
            return result;
        }
        // A step can end before its first playout (its time gone while the threads started):
        // the next one gets twice the time, so that the search always gets on.
        if (idle && step_seconds <= 0.0) {
            return result;  // a search by playouts alone that cannot get on
        }
        if (idle) {
            step_seconds *= 2.0;
            continue;
        }
        report(result);
    }
}

std::string turn_response(const Position_query& query, int32_t number, const Turn_result& result,
                          bool during_search, Report_view view) {
    if (result.playouts == 0) {
        return no_results_line(query.id, number);
    }
    Json_value line = json_object();
    set_member(line, "id", query.id);
    set_member(line, "isDuringSearch", json_bool(during_search));
    set_member(line, "turnNumber", json_integer(number));
    Json_value infos = json_array();
    for (std::size_t k = 0; k < result.candidates.size(); ++k) {
        add_item(infos, move_info(result.candidates[k], static_cast<int64_t>(k), query,
                                  result.colour, view));
    }
    set_member(line, "moveInfos", std::move(infos));
    set_member(line, "rootInfo", root_info(result, view));
    if (query.include_ownership) {
        const double sign = black_value_in_view(1.0, result.colour, view);
        set_member(line, "ownership", point_values(result.ownership, sign, ownership_decimals));
    }
    if (query.include_policy) {
        set_member(line, "policy", point_values(result.policy, 1.0, rate_decimals));
    }
    return json_text(line);
}

std::string no_results_line(const Json_value& id, int32_t number) {
    Json_value line = json_object();
    set_member(line, "id", id);
    set_member(line, "isDuringSearch", json_bool(false));
    set_member(line, "noResults", json_bool(true));
    set_member(line, "turnNumber", json_integer(number));
    return json_text(line);
}

}  // namespace mcts_ai
