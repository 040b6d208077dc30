#include "analysis/analysis_query.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "host/vertex.h"
#include "rules/board.h"
#include "rules/board_constants.h"

namespace mcts_ai {

namespace {

// A query being read: its object, and the first refusal and the warnings found so far.
struct Query_reader {
    const Json_value& object;
    std::optional<Query_problem> error;
    std::vector<Query_problem> warnings;
};

// Records a refusal of `field` (the first one stands); answers nothing for the caller to pass on.
std::nullopt_t refuse(Query_reader& reader, std::string_view field, std::string message) {
    if (!reader.error) {
        reader.error = Query_problem{std::string(field), std::move(message)};
    }
    return std::nullopt;
}

// The fields an analysis query may have. Those of `ignored_fields` tune KataGo's own search and
// are ignored with a warning; any other name is warned of as unknown.
constexpr std::array<std::string_view, 24> query_fields = {
    "id",
    "action",
    "moves",
    "initialStones",
    "initialPlayer",
    "rules",
    "komi",
    "whiteHandicapBonus",
    "boardXSize",
    "boardYSize",
    "analyzeTurns",
    "maxVisits",
    "includeOwnership",
    "includePolicy",
    "includePVVisits",
    "includeMovesOwnership",
    "includeOwnershipStdev",
    "includeMovesOwnershipStdev",
    "reportDuringSearchEvery",
    "priority",
    "priorities",
    "analysisPVLen",
    "avoidMoves",
    "allowMoves",
};
constexpr std::array<std::string_view, 6> ignored_fields = {
    "rootPolicyTemperature", "rootFpuReductionMax",       "overrideSettings",
    "includeNoResultValue",  "rootNumSymmetriesToSample", "humanSLProfile"};

// The value of member `name` when it has the kind asked for; nothing, recording a refusal, when
// it has another; nothing when it is absent (and `required` records that too).
const Json_value* member_of_kind(Query_reader& reader, std::string_view name, Json_kind kind,
                                 std::string_view what, bool required = false) {
    const Json_value* value = find_member(reader.object, name);
    if (value == nullptr) {
        if (required) {
            refuse(reader, name, std::string(name) + " is required");
        }
        return nullptr;
    }
    if (value->kind != kind) {
        refuse(reader, name, std::string(name) + " must be " + std::string(what));
        return nullptr;
    }
    return value;
}

// An integer member within [low, high], or nothing (absent, or refused).
std::optional<int64_t> integer_member(Query_reader& reader, std::string_view name, int64_t low,
                                      int64_t high, bool required = false) {
    const Json_value* value =
        member_of_kind(reader, name, Json_kind::number, "an integer", required);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->integral || value->integer < low || value->integer > high) {
        return refuse(reader, name,
                      std::string(name) + " must be an integer from " + std::to_string(low) +
                          " to " + std::to_string(high));
    }
    return value->integer;
}

// A boolean member, or `otherwise` when absent (or refused).
bool bool_member(Query_reader& reader, std::string_view name, bool otherwise = false) {
    const Json_value* value = member_of_kind(reader, name, Json_kind::boolean, "true or false");
    return value == nullptr ? otherwise : value->boolean;
}

// Takes a player's text, "B" or "W" (also "black", "white", in any case).
std::optional<int32_t> read_player(std::string_view text) {
    return parse_colour(text);
}

// Reads "(x,y)": column x from the left and row y from the top, both from 0.
std::optional<int32_t> read_coordinates(std::string_view text, int32_t n) {
    if (text.size() < 5 || text.size() > 7 || text.front() != '(' || text.back() != ')') {
        return std::nullopt;
    }
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const auto number = [](std::string_view digits) -> std::optional<int32_t> {
        if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) {
            return std::nullopt;
        }
        int32_t value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const std::optional<int32_t> x = number(text.substr(1, comma - 1));
    const std::optional<int32_t> y = number(text.substr(comma + 1, text.size() - comma - 2));
    if (!x || !y || *x >= n || *y >= n) {
        return std::nullopt;
    }
    return *y * n + *x;
}

// Takes a location: a GTP vertex ("C4"), "pass", or "(x,y)"; answers the point or pass_point.
std::optional<int32_t> read_location(std::string_view text, int32_t n) {
    if (!text.empty() && text.front() == '(') {
        return read_coordinates(text, n);
    }
    return parse_vertex(text, n);
}

// One [player, location] pair of `field`, the index-th, read on a board of side n.
std::optional<Game_move> read_placement(Query_reader& reader, const Json_value& pair,
                                        std::string_view field, std::size_t index, int32_t n) {
    const std::string where = std::string(field) + "[" + std::to_string(index) + "]";
    if (pair.kind != Json_kind::array || pair.items.size() != 2 ||
        pair.items[0].kind != Json_kind::string || pair.items[1].kind != Json_kind::string) {
        return refuse(reader, field, where + " must be a pair of strings [player, location]");
    }
    const std::optional<int32_t> colour = read_player(pair.items[0].text);
    if (!colour) {
        return refuse(reader, field,
                      where + " has the player \"" + printable(pair.items[0].text) +
                          "\", not \"B\" or \"W\"");
    }
    const std::optional<int32_t> point = read_location(pair.items[1].text, n);
    if (!point) {
        return refuse(reader, field,
                      where + " has the location \"" + printable(pair.items[1].text) +
                          "\", which is no point of a " + std::to_string(n) + "x" +
                          std::to_string(n) + " board");
    }
    return Game_move{*colour, *point};
}

// The board's side from boardXSize and boardYSize: equal, 1 to max_board_size.
std::optional<int32_t> read_size(Query_reader& reader) {
    const std::optional<int64_t> x = integer_member(reader, "boardXSize", 1, max_board_size, true);
    const std::optional<int64_t> y = integer_member(reader, "boardYSize", 1, max_board_size, true);
    if (!x || !y) {
        return std::nullopt;
    }
    if (*x != *y) {
        return refuse(reader, "boardYSize",
                      "boardXSize and boardYSize must be equal: this engine plays square boards "
                      "only");
    }
    return static_cast<int32_t>(*x);
}

// How many handicap stones' worth of points white gets on top of komi.
enum class Handicap_bonus { none, stones, stones_less_one };

// Reads a whiteHandicapBonus value, "0", "N" or "N-1".
std::optional<Handicap_bonus> read_bonus(std::string_view text) {
    if (text == "0") {
        return Handicap_bonus::none;
    }
    if (text == "N") {
        return Handicap_bonus::stones;
    }
    if (text == "N-1") {
        return Handicap_bonus::stones_less_one;
    }
    return std::nullopt;
}

// The text folded to lower case.
std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = lower_ascii(c);
    }
    return out;
}

constexpr std::string_view rules_refusal =
    " are not supported: this engine scores by area with positional superko and no suicide "
    "(rules \"chinese\", \"chinese-ogs\", \"chinese-kgs\" or \"tromp-taylor\")";

// Reads a member of a rules object, answering false (with a refusal) when it asks for rules
// the engine does not play. Ko rules: positional superko, or simple ko as Chinese rules name
// it, which plays the same games but for the rare long cycles superko forbids.
bool read_rule(Query_reader& reader, const std::string& key, const Json_value& value,
               Handicap_bonus& bonus) {
    const auto text_is = [&value](std::initializer_list<std::string_view> accepted) {
        if (value.kind != Json_kind::string) {
            return false;
        }
        const std::string word = folded(value.text);
        return std::find(accepted.begin(), accepted.end(), word) != accepted.end();
    };
    bool accepted = false;
    if (key == "ko" || key == "koRule") {
        accepted = text_is({"positional", "simple"});
    } else if (key == "scoring" || key == "scoringRule") {
        accepted = text_is({"area"});
    } else if (key == "tax" || key == "taxRule") {
        accepted = text_is({"none"});
    } else if (key == "hasButton") {
        accepted = value.kind == Json_kind::boolean && !value.boolean;
    } else if (key == "suicide" || key == "multiStoneSuicideLegal" || key == "friendlyPassOk") {
        // Suicide is refused as a move; a search that never plays one analyses either game.
        accepted = value.kind == Json_kind::boolean;
    } else if (key == "whiteHandicapBonus") {
        const std::optional<Handicap_bonus> read =
            value.kind == Json_kind::string ? read_bonus(value.text) : std::nullopt;
        bonus = read.value_or(bonus);
        accepted = read.has_value();
    }
    if (!accepted) {
        refuse(
            reader, "rules",
            "rules with " + key + " " + printable(json_text(value)) + std::string(rules_refusal));
    }
    return accepted;
}

// Reads the rules: a name or an object of rules; answers white's handicap bonus they give.
std::optional<Handicap_bonus> read_rules(Query_reader& reader) {
    const Json_value* rules = find_member(reader.object, "rules");
    if (rules == nullptr) {
        return refuse(reader, "rules", "rules is required");
    }
    if (rules->kind == Json_kind::string) {
        const std::string name = folded(rules->text);
        if (name == "tromp-taylor") {
            return Handicap_bonus::none;
        }
        if (name == "chinese" || name == "chinese-ogs" || name == "chinese-kgs") {
            return Handicap_bonus::stones;
        }
        return refuse(reader, "rules",
                      "rules \"" + printable(rules->text) + "\"" + std::string(rules_refusal));
    }
    if (rules->kind != Json_kind::object) {
        return refuse(reader, "rules", "rules must be a name or an object");
    }
    Handicap_bonus bonus = Handicap_bonus::none;
    for (const auto& [key, value] : rules->members) {
        if (!read_rule(reader, key, value, bonus)) {
            return std::nullopt;
        }
    }
    return bonus;
}

// Reads komi: a whole or half number within max_query_komi, 7.5 when absent.
std::optional<double> read_komi(Query_reader& reader) {
    const Json_value* komi = member_of_kind(reader, "komi", Json_kind::number, "a number");
    if (komi == nullptr) {
        return reader.error ? std::nullopt : std::optional<double>(7.5);
    }
    const double doubled = komi->number * 2.0;
    if (std::abs(komi->number) > max_query_komi || doubled != std::floor(doubled)) {
        return refuse(reader, "komi", "komi must be a whole or half number from -150 to 150");
    }
    return komi->number;
}

// Places the setup stones of initialStones on the game; refuses a stone on a taken point and a
// setup that leaves a group without a liberty, which no game can reach.
bool place_setup(Query_reader& reader, Game_record& game) {
    const Json_value* stones =
        member_of_kind(reader, "initialStones", Json_kind::array, "an array of [player, location]");
    if (stones == nullptr) {
        return !reader.error;
    }
    const int32_t n = game.size;
    for (std::size_t k = 0; k < stones->items.size(); ++k) {
        const std::optional<Game_move> stone =
            read_placement(reader, stones->items[k], "initialStones", k, n);
        if (!stone) {
            return false;
        }
        if (stone->point == pass_point || !add_setup_stone(game, stone->colour, stone->point)) {
            refuse(reader, "initialStones",
                   "initialStones[" + std::to_string(k) + "] is a pass or a point taken already");
            return false;
        }
    }
    Rules_scratch scratch;
    const std::vector<int32_t>& board = current_position(game);
    for (int32_t p = 0; p < n * n; ++p) {
        int32_t count = 0;
        int32_t liberties = 0;
        get_group_info(scratch, board.data(), n, p % n, p / n, count, liberties);
        if (count > 0 && liberties == 0) {
            refuse(
                reader, "initialStones",
                "initialStones leave the group at " + format_vertex(p, n) + " without a liberty");
            return false;
        }
    }
    return true;
}

// Plays the moves of `moves` on the game under its rules; refuses the first illegal one.
bool play_moves(Query_reader& reader, Game_record& game) {
    const Json_value* moves =
        member_of_kind(reader, "moves", Json_kind::array, "an array of [player, location]", true);
    if (moves == nullptr) {
        return false;
    }
    if (moves->items.size() > max_game_moves) {
        refuse(reader, "moves", "moves holds more than " + std::to_string(max_game_moves));
        return false;
    }
    for (std::size_t k = 0; k < moves->items.size(); ++k) {
        const std::optional<Game_move> move =
            read_placement(reader, moves->items[k], "moves", k, game.size);
        if (!move) {
            return false;
        }
        const Move_verdict verdict = play_move(game, move->colour, move->point);
        if (verdict != Move_verdict::legal) {
            refuse(reader, "moves",
                   "moves[" + std::to_string(k) + "] " + printable(json_text(moves->items[k])) +
                       " is illegal: " + verdict_text(verdict, Verdict_wording::reason));
            return false;
        }
    }
    return true;
}

// The handicap stones white's bonus counts: the black setup stones, when the setup holds two
// or more and no white stone.
int32_t handicap_stones(const Game_record& game) {
    const std::vector<int32_t>& setup = setup_position(game);
    const auto black = std::count(setup.begin(), setup.end(), black_stone);
    const auto white = std::count(setup.begin(), setup.end(), white_stone);
    return black >= 2 && white == 0 ? static_cast<int32_t>(black) : 0;
}

// Reads the turns asked, analyzeTurns or the last turn, at priority 0.
bool read_turn_numbers(Query_reader& reader, Position_query& query) {
    const auto last = static_cast<int64_t>(query.game.moves.size());
    const Json_value* turns =
        member_of_kind(reader, "analyzeTurns", Json_kind::array, "an array of turn numbers");
    if (turns == nullptr) {
        query.turns.push_back(Query_turn{static_cast<int32_t>(last), 0});
        return !reader.error;
    }
    if (turns->items.empty()) {
        refuse(reader, "analyzeTurns", "analyzeTurns is empty: there is nothing to analyse");
        return false;
    }
    std::unordered_set<int64_t> seen;
    for (const Json_value& turn : turns->items) {
        if (turn.kind != Json_kind::number || !turn.integral || turn.integer < 0 ||
            turn.integer > last || !seen.insert(turn.integer).second) {
            refuse(reader, "analyzeTurns",
                   "analyzeTurns must hold distinct turn numbers from 0 to " +
                       std::to_string(last) + " (the number of moves)");
            return false;
        }
        query.turns.push_back(Query_turn{static_cast<int32_t>(turn.integer), 0});
    }
    return true;
}

// Reads the turns' priorities: priority for all, or priorities one a turn.
bool read_priorities(Query_reader& reader, Position_query& query) {
    const std::optional<int64_t> priority =
        integer_member(reader, "priority", INT64_MIN / 2, INT64_MAX / 2);
    const Json_value* priorities =
        member_of_kind(reader, "priorities", Json_kind::array, "an array of integers");
    if (reader.error) {
        return false;
    }
    if (priority && priorities != nullptr) {
        refuse(reader, "priorities", "priority and priorities cannot both be given");
        return false;
    }
    for (Query_turn& turn : query.turns) {
        turn.priority = priority.value_or(0);
    }
    if (priorities == nullptr) {
        return true;
    }
    if (priorities->items.size() != query.turns.size()) {
        refuse(reader, "priorities", "priorities must hold one integer per analysed turn");
        return false;
    }
    for (std::size_t k = 0; k < query.turns.size(); ++k) {
        const Json_value& value = priorities->items[k];
        if (value.kind != Json_kind::number || !value.integral) {
            refuse(reader, "priorities", "priorities must hold integers");
            return false;
        }
        query.turns[k].priority = value.integer;
    }
    return true;
}

// Reads what is asked of the search and the reports.
void read_options(Query_reader& reader, Position_query& query, int64_t default_visits) {
    query.max_visits =
        integer_member(reader, "maxVisits", 1, max_query_visits).value_or(default_visits);
    query.include_ownership = bool_member(reader, "includeOwnership");
    query.include_policy = bool_member(reader, "includePolicy");
    query.include_pv_visits = bool_member(reader, "includePVVisits");
    query.pv_length =
        static_cast<int32_t>(integer_member(reader, "analysisPVLen", 0, 1000).value_or(-1));
    for (const std::string_view name :
         {"includeMovesOwnership", "includeOwnershipStdev", "includeMovesOwnershipStdev"}) {
        if (bool_member(reader, name)) {
            reader.warnings.push_back(
                Query_problem{std::string(name), "this engine does not report it; ignored"});
        }
    }
    const Json_value* every =
        member_of_kind(reader, "reportDuringSearchEvery", Json_kind::number, "a number of seconds");
    if (every != nullptr) {
        if (!(every->number > 0.0) || every->number > max_report_seconds) {
            refuse(reader, "reportDuringSearchEvery",
                   "reportDuringSearchEvery must be a number of seconds above 0, at most a day");
        }
        query.report_every = every->number;
    }
}

// Refuses a non-empty allowMoves or avoidMoves (the search cannot be restricted), and warns
// of every field that is ignored or unknown.
void check_other_fields(Query_reader& reader) {
    for (const std::string_view name : {"allowMoves", "avoidMoves"}) {
        const Json_value* moves =
            member_of_kind(reader, name, Json_kind::array, "an array of move restrictions");
        if (moves != nullptr && !moves->items.empty()) {
            refuse(reader, name,
                   std::string(name) +
                       " is not supported: this engine's search "
                       "cannot be restricted to some moves");
        }
    }
    for (const auto& [name, value] : reader.object.members) {
        const bool known =
            std::find(query_fields.begin(), query_fields.end(), name) != query_fields.end();
        const bool ignored =
            std::find(ignored_fields.begin(), ignored_fields.end(), name) != ignored_fields.end();
        if (ignored) {
            reader.warnings.push_back(
                Query_problem{name, "this engine's search has no such setting; ignored"});
        } else if (!known) {
            reader.warnings.push_back(Query_problem{name, "unknown field; ignored"});
        }
    }
}

// Reads the game: its size, rules and komi, setup stones and moves, white's handicap bonus
// added to komi.
std::optional<Game_record> read_game(Query_reader& reader) {
    const std::optional<int32_t> n = read_size(reader);
    const std::optional<Handicap_bonus> bonus = read_rules(reader);
    const std::optional<double> komi = read_komi(reader);
    const Json_value* bonus_field =
        member_of_kind(reader, "whiteHandicapBonus", Json_kind::string, "\"0\", \"N\" or \"N-1\"");
    const std::optional<Handicap_bonus> bonus_override =
        bonus_field != nullptr ? read_bonus(bonus_field->text) : std::nullopt;
    if (bonus_field != nullptr && !bonus_override) {
        refuse(reader, "whiteHandicapBonus", "whiteHandicapBonus must be \"0\", \"N\" or \"N-1\"");
    }
    if (reader.error || !n || !bonus || !komi) {
        return std::nullopt;
    }
    Game_record game = new_game(*n, *komi);
    if (!place_setup(reader, game) || !play_moves(reader, game)) {
        return std::nullopt;
    }
    const int32_t stones = handicap_stones(game);
    const Handicap_bonus given = bonus_override.value_or(*bonus);
    game.komi += given == Handicap_bonus::stones            ? stones
                 : given == Handicap_bonus::stones_less_one ? std::max(stones - 1, 0)
                                                            : 0;
    return game;
}

// Reads who moves at turn 0: initialPlayer, else the first move's colour, else black.
std::optional<int32_t> read_initial_player(Query_reader& reader, const Game_record& game) {
    const Json_value* player =
        member_of_kind(reader, "initialPlayer", Json_kind::string, "\"B\" or \"W\"");
    if (player == nullptr) {
        return reader.error ? std::nullopt
                            : std::optional<int32_t>(!game.moves.empty() ? game.moves.front().colour
                                                                         : black_stone);
    }
    const std::optional<int32_t> colour = read_player(player->text);
    if (!colour) {
        return refuse(reader, "initialPlayer", "initialPlayer must be \"B\" or \"W\"");
    }
    return colour;
}

// Reads an analysis query from its object.
std::optional<Position_query> read_position_query(Query_reader& reader, int64_t default_visits) {
    Position_query query;
    query.id = *find_member(reader.object, "id");
    std::optional<Game_record> game = read_game(reader);
    if (!game) {
        return std::nullopt;
    }
    query.game = std::move(*game);
    const std::optional<int32_t> player = read_initial_player(reader, query.game);
    if (!player || !read_turn_numbers(reader, query) || !read_priorities(reader, query)) {
        return std::nullopt;
    }
    query.initial_player = *player;
    read_options(reader, query, default_visits);
    check_other_fields(reader);
    if (reader.error) {
        return std::nullopt;
    }
    return query;
}

// Reads an action from its object.
std::optional<Action_query> read_action(Query_reader& reader, const Json_value& action) {
    Action_query read;
    read.id = *find_member(reader.object, "id");
    read.query = reader.object;
    const std::string name = action.kind == Json_kind::string ? action.text : std::string();
    if (name == "query_version") {
        read.kind = Action_kind::query_version;
    } else if (name == "clear_cache") {
        read.kind = Action_kind::clear_cache;
    } else if (name == "terminate" || name == "terminate_all") {
        read.kind = name == "terminate" ? Action_kind::terminate : Action_kind::terminate_all;
        if (read.kind == Action_kind::terminate) {
            const Json_value* target =
                member_of_kind(reader, "terminateId", Json_kind::string, "a string", true);
            if (target == nullptr) {
                return std::nullopt;
            }
            read.terminate_id = target->text;
        }
        const Json_value* turns =
            member_of_kind(reader, "turnNumbers", Json_kind::array, "an array of turn numbers");
        if (turns != nullptr) {
            read.turn_numbers.emplace();
            for (const Json_value& turn : turns->items) {
                if (turn.kind != Json_kind::number || !turn.integral || turn.integer < 0 ||
                    turn.integer > static_cast<int64_t>(max_game_moves)) {
                    return refuse(reader, "turnNumbers", "turnNumbers must hold turn numbers");
                }
                read.turn_numbers->push_back(static_cast<int32_t>(turn.integer));
            }
        }
    } else {
        return refuse(reader, "action",
                      "action must be \"query_version\", \"terminate\", \"terminate_all\" or "
                      "\"clear_cache\"");
    }
    if (reader.error) {
        return std::nullopt;
    }
    return read;
}

// Appends a problem's members to `line`: the kind's message, its field and the id.
std::string problem_line(std::string_view kind, const Query_problem& problem,
                         const Json_value& id) {
    Json_value line = json_object();
    set_member(line, kind, json_string(problem.message));
    if (!problem.field.empty()) {
        set_member(line, "field", json_string(problem.field));
    }
    if (id.kind != Json_kind::null) {
        set_member(line, "id", id);
    }
    return json_text(line);
}

}  // namespace

Parsed_line parse_query_line(std::string_view line, int64_t default_visits) {
    Parsed_line parsed;
    Json_read read = read_json(line);
    if (!read.value) {
        parsed.error = Query_problem{
            "", "the line is not JSON: " + read.error + " at byte " + std::to_string(read.offset)};
        return parsed;
    }
    if (read.value->kind != Json_kind::object) {
        parsed.error = Query_problem{"", "a query must be a JSON object"};
        return parsed;
    }
    Query_reader reader{*read.value, std::nullopt, {}};
    const Json_value* id = find_member(*read.value, "id");
    if (id == nullptr || id->kind != Json_kind::string) {
        parsed.id = id != nullptr ? *id : json_null();
        parsed.error =
            Query_problem{"id", id == nullptr ? "id is required" : "id must be a string"};
        return parsed;
    }
    parsed.id = *id;
    if (const Json_value* action = find_member(*read.value, "action")) {
        parsed.action = read_action(reader, *action);
    } else {
        parsed.query = read_position_query(reader, default_visits);
    }
    parsed.error = reader.error;
    parsed.warnings = std::move(reader.warnings);
    if (parsed.error) {
        parsed.query.reset();
        parsed.action.reset();
        parsed.warnings.clear();
    }
    return parsed;
}

int32_t colour_at_turn(const Position_query& query, int32_t number) {
    if (number <= 0 || query.game.moves.empty()) {
        return query.initial_player;
    }
    return opponent_of(query.game.moves[static_cast<std::size_t>(number - 1)].colour);
}

std::string error_line(const Query_problem& problem, const Json_value& id) {
    return problem_line("error", problem, id);
}

std::string warning_line(const Query_problem& problem, const Json_value& id) {
    return problem_line("warning", problem, id);
}

}  // namespace mcts_ai
