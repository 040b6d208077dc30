#include "analysis/analysis_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/vertex.h"

namespace mcts_ai {
namespace {

// A query on a 5x5 board with the members given (each "name":value) after the required ones.
std::string on_five(const std::string& members) {
    return "{\"id\":\"q\",\"rules\":\"chinese\",\"boardXSize\":5,\"boardYSize\":5" +
           std::string(members.empty() ? "" : ",") + members + "}";
}

// A line and the field its refusal names ("" for the whole line).
struct Refusal {
    std::string line;
    std::string field;
};

TEST(AnalysisQuery, RefusalsNameTheirField) {
    const std::vector<Refusal> cases = {
        {"{}", "id"},
        {"{\"id\":null}", "id"},
        {"[]", ""},
        {"{\"id\":\"q\"", ""},
        {on_five(""), "moves"},
        {on_five("\"moves\":[[\"B\"]]"), "moves"},
        {on_five("\"moves\":[[\"B\",\"F1\"]]"), "moves"},
        {on_five("\"moves\":[[\"B\",\"(5,0)\"]]"), "moves"},
        {on_five("\"moves\":[[\"B\",\"A1\"],[\"B\",\"A1\"]]"), "moves"},
        {on_five("\"moves\":[],\"initialStones\":[[\"B\",\"pass\"]]"), "initialStones"},
        {on_five("\"moves\":[],\"komi\":1e9"), "komi"},
        {on_five("\"moves\":[],\"analyzeTurns\":[-1]"), "analyzeTurns"},
        {on_five("\"moves\":[],\"analyzeTurns\":[0],\"priority\":1,\"priorities\":[1]"),
         "priorities"},
        {on_five("\"moves\":[],\"analysisPVLen\":-1"), "analysisPVLen"},
        {on_five("\"moves\":[],\"allowMoves\":[{}]"), "allowMoves"},
        {on_five("\"moves\":[],\"includePolicy\":\"yes\""), "includePolicy"},
        {"{\"id\":\"q\",\"moves\":[],\"rules\":\"aga\",\"boardXSize\":5,\"boardYSize\":5}",
         "rules"},
        {"{\"id\":\"q\",\"moves\":[],\"rules\":{\"tax\":\"ALL\"},\"boardXSize\":5,"
         "\"boardYSize\":5}",
         "rules"},
        {"{\"id\":\"q\",\"moves\":[],\"rules\":{\"hasButton\":true},\"boardXSize\":5,"
         "\"boardYSize\":5}",
         "rules"},
        {"{\"id\":\"q\",\"moves\":[],\"rules\":\"chinese\",\"boardXSize\":5,\"boardYSize\":7}",
         "boardYSize"},
        {"{\"id\":\"q\",\"action\":\"terminate\",\"terminateId\":\"x\",\"turnNumbers\":[\"1\"]}",
         "turnNumbers"},
    };
    for (const Refusal& c : cases) {
        const Parsed_line parsed = parse_query_line(c.line, 100);
        ASSERT_TRUE(parsed.error) << c.line;
        EXPECT_EQ(parsed.error->field, c.field) << c.line << ": " << parsed.error->message;
        EXPECT_FALSE(parsed.query || parsed.action) << c.line;
        const Json_read line = read_json(error_line(*parsed.error, parsed.id));
        ASSERT_TRUE(line.value) << c.line;
        EXPECT_NE(find_member(*line.value, "error"), nullptr);
    }
}

TEST(AnalysisQuery, ReadsEveryFieldItTakes) {
    const Parsed_line parsed = parse_query_line(
        on_five("\"moves\":[[\"W\",\"C3\"],[\"B\",\"pass\"],[\"W\",\"(0,0)\"]],"
                "\"initialStones\":[[\"B\",\"B2\"]],\"komi\":-3.5,\"analyzeTurns\":[3,0],"
                "\"maxVisits\":77,\"includeOwnership\":true,\"includePolicy\":true,"
                "\"includePVVisits\":true,\"analysisPVLen\":4,\"reportDuringSearchEvery\":0.5,"
                "\"priorities\":[2,9],\"initialPlayer\":\"W\""),
        100);
    ASSERT_TRUE(parsed.query) << parsed.error->message;
    const Position_query& query = *parsed.query;
    EXPECT_EQ(query.id.text, "q");
    EXPECT_EQ(query.game.size, 5);
    EXPECT_DOUBLE_EQ(query.game.komi, -3.5);
    ASSERT_EQ(query.game.moves.size(), 3U);
    EXPECT_EQ(query.game.moves[1].point, pass_point);
    EXPECT_EQ(query.game.moves[2].point, 0) << "(0,0) is the top-left point";
    EXPECT_EQ(setup_position(query.game)[*parse_vertex("B2", 5)], black_stone);
    ASSERT_EQ(query.turns.size(), 2U);
    EXPECT_EQ(query.turns[0].number, 3);
    EXPECT_EQ(query.turns[0].priority, 2);
    EXPECT_EQ(query.turns[1].priority, 9);
    EXPECT_EQ(query.max_visits, 77);
    EXPECT_TRUE(query.include_ownership && query.include_policy && query.include_pv_visits);
    EXPECT_EQ(query.pv_length, 4);
    EXPECT_DOUBLE_EQ(query.report_every, 0.5);
    EXPECT_EQ(colour_at_turn(query, 0), white_stone);
    EXPECT_EQ(colour_at_turn(query, 1), black_stone);
    EXPECT_EQ(colour_at_turn(query, 3), black_stone);
    EXPECT_TRUE(parsed.warnings.empty());
}

TEST(AnalysisQuery, DefaultsWhenFieldsAreLeftOut) {
    const Parsed_line parsed = parse_query_line(on_five("\"moves\":[[\"B\",\"C3\"]]"), 123);
    ASSERT_TRUE(parsed.query);
    EXPECT_DOUBLE_EQ(parsed.query->game.komi, 7.5);
    EXPECT_EQ(parsed.query->max_visits, 123);
    ASSERT_EQ(parsed.query->turns.size(), 1U);
    EXPECT_EQ(parsed.query->turns[0].number, 1) << "the last turn";
    EXPECT_EQ(parsed.query->initial_player, black_stone);
    EXPECT_FALSE(parsed.query->include_ownership || parsed.query->include_policy);
    EXPECT_EQ(parsed.query->report_every, 0.0);
}

// Rules and setups, and the komi the game gets: komi plus white's handicap bonus.
struct Bonus_case {
    std::string rules;
    std::string bonus;  // whiteHandicapBonus, or "" for none
    std::string stones;
    double komi = 0.0;
};

TEST(AnalysisQuery, WhiteHandicapBonusFollowsTheRulesOrTheField) {
    const std::string three = "[[\"B\",\"A1\"],[\"B\",\"C3\"],[\"B\",\"E5\"]]";
    const std::vector<Bonus_case> cases = {
        {"\"chinese\"", "", three, 10.5},
        {"\"chinese-kgs\"", "", three, 10.5},
        {"\"tromp-taylor\"", "", three, 7.5},
        {"\"chinese\"", "N-1", three, 9.5},
        {"\"chinese\"", "0", three, 7.5},
        {"\"tromp-taylor\"", "N", three, 10.5},
        {"{\"whiteHandicapBonus\":\"N\",\"scoring\":\"area\"}", "", three, 10.5},
        // One stone, or a white one among them, is no handicap.
        {"\"chinese\"", "", "[[\"B\",\"A1\"]]", 7.5},
        {"\"chinese\"", "", "[[\"B\",\"A1\"],[\"B\",\"C3\"],[\"W\",\"E5\"]]", 7.5},
    };
    for (const Bonus_case& c : cases) {
        std::string line = "{\"id\":\"q\",\"moves\":[],\"rules\":" + c.rules +
                           ",\"boardXSize\":5,\"boardYSize\":5,\"initialStones\":" + c.stones;
        if (!c.bonus.empty()) {
            line += ",\"whiteHandicapBonus\":\"" + c.bonus + "\"";
        }
        line += "}";
        const Parsed_line parsed = parse_query_line(line, 10);
        ASSERT_TRUE(parsed.query) << line << ": " << parsed.error->message;
        EXPECT_DOUBLE_EQ(parsed.query->game.komi, c.komi) << line;
    }
}

TEST(AnalysisQuery, WarnsOfFieldsItIgnores) {
    const Parsed_line parsed = parse_query_line(
        on_five("\"moves\":[],\"overrideSettings\":{},\"includeMovesOwnership\":true,"
                "\"avoidMoves\":[],\"shape\":1"),
        10);
    ASSERT_TRUE(parsed.query);
    std::vector<std::string> fields;
    for (const Query_problem& warning : parsed.warnings) {
        fields.push_back(warning.field);
    }
    EXPECT_EQ(fields,
              (std::vector<std::string>{"includeMovesOwnership", "overrideSettings", "shape"}));
    const Json_read line = read_json(warning_line(parsed.warnings[0], parsed.id));
    ASSERT_TRUE(line.value);
    EXPECT_EQ(find_member(*line.value, "id")->text, "q");
}

TEST(AnalysisQuery, ReadsActions) {
    const Parsed_line version = parse_query_line("{\"id\":\"v\",\"action\":\"query_version\"}", 1);
    ASSERT_TRUE(version.action);
    EXPECT_EQ(version.action->kind, Action_kind::query_version);
    const Parsed_line stop = parse_query_line(
        "{\"id\":\"t\",\"action\":\"terminate\",\"terminateId\":\"q\",\"turnNumbers\":[1,3]}", 1);
    ASSERT_TRUE(stop.action);
    EXPECT_EQ(stop.action->kind, Action_kind::terminate);
    EXPECT_EQ(*stop.action->terminate_id, "q");
    EXPECT_EQ(*stop.action->turn_numbers, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(
        json_text(stop.action->query),
        "{\"id\":\"t\",\"action\":\"terminate\",\"terminateId\":\"q\",\"turnNumbers\":[1,3]}");
    const Parsed_line all = parse_query_line("{\"id\":\"a\",\"action\":\"terminate_all\"}", 1);
    ASSERT_TRUE(all.action);
    EXPECT_FALSE(all.action->turn_numbers);
}

}  // namespace
}  // namespace mcts_ai
