// The queries of the JSON analysis engine, one JSON object a line as KataGo's analysis engine
// takes them: a game to analyse at some of its turns, or an action (query_version, terminate,
// terminate_all, clear_cache). Reading a line checks everything at once, the moves replayed
// under the engine's rules, so that a query is refused whole, with the field at fault, before
// any of it is searched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/json.h"
#include "game/game_record.h"

namespace mcts_ai {

// The most visits a query may ask a position to be searched with.
constexpr int64_t max_query_visits = int64_t{1} << 40;
// The longest interval of reportDuringSearchEvery: a day.
constexpr double max_report_seconds = 86400.0;
// The largest komi either way, as KataGo's analysis engine takes it.
constexpr double max_query_komi = 150.0;

// A refusal or a warning about a query: the field it concerns ("" for the whole line) and why.
struct Query_problem {
    std::string field;
    std::string message;
};

// One turn of a query to analyse: its number (0 is the position before the first move) and the
// priority it is taken in (higher first, then in the order the turns arrived).
struct Query_turn {
    int32_t number = 0;
    int64_t priority = 0;
};

// An analysis query, checked: the game with every one of its moves played, and what is asked.
struct Position_query {
    Json_value id;  // a string
    // The game: size, komi (white's handicap bonus included), setup stones and every move.
    Game_record game;
    // The colour to move at turn 0: initialPlayer, else the first move's colour, else black.
    int32_t initial_player = black_stone;
    std::vector<Query_turn> turns;  // in the order asked
    int64_t max_visits = 0;
    double report_every = 0.0;  // seconds between reports during a search; 0: none
    bool include_ownership = false;
    bool include_policy = false;
    bool include_pv_visits = false;
    int32_t pv_length = -1;  // moves after the first of each variation; -1: all the search has
};

enum class Action_kind { query_version, terminate, terminate_all, clear_cache };

// An action, checked. The engine answers it with the query itself echoed (plus, for
// query_version, the version).
struct Action_query {
    Action_kind kind = Action_kind::query_version;
    Json_value id;
    Json_value query;  // the whole query as read, to echo
    std::optional<std::string> terminate_id;
    std::optional<std::vector<int32_t>> turn_numbers;  // none: every turn
};

// What one line of input is: a query, an action, or a refusal, with the warnings about fields
// that were ignored. `id` is the line's id as given (null when it has none or the line is not
// an object), for the answer to a refusal.
struct Parsed_line {
    std::optional<Position_query> query;
    std::optional<Action_query> action;
    std::optional<Query_problem> error;
    std::vector<Query_problem> warnings;
    Json_value id;
};

// Reads one line of input. Exactly one of query, action and error is set. Analysis queries
// without maxVisits take `default_visits`. Rules: names of area scoring with positional superko
// and no suicide ("chinese", "chinese-ogs", "chinese-kgs", "tromp-taylor") or an object of
// such rules; any other is refused, naming the field. Boards must be square, 1 to 25. Fields
// that do not change the analysis (search tuning, unknown fields) are warnings. Cost:
// O(length of the line) plus replaying the moves, each checked for superko against the
// positions before it.
Parsed_line parse_query_line(std::string_view line, int64_t default_visits);

// The colour to move at turn `number` of `query`: the other colour than the move before it,
// or at turn 0 the initial player. Cost: O(1).
int32_t colour_at_turn(const Position_query& query, int32_t number);

// A refusal as one response line: {"error":MESSAGE,"field":FIELD,"id":ID}, without the field
// when it is "" and without the id when it is null. Cost: O(size of the line).
std::string error_line(const Query_problem& problem, const Json_value& id);

// A warning as one response line: {"warning":MESSAGE,"field":FIELD,"id":ID}. Cost: as
// error_line.
std::string warning_line(const Query_problem& problem, const Json_value& id);

}  // namespace mcts_ai
