// Fuzzes the analysis engine's reading of a query line with arbitrary bytes. Every line must be
// exactly one of a query, an action or a refusal; each refusal and warning must be one line of
// JSON with its message; a query must hold turns of its game, each with a colour to move, and a
// response made for one of its turns must read back as JSON; and any JSON text the reader takes
// must be written back as text that reads again to the same.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/analysis_query.h"
#include "analysis/analysis_turn.h"

namespace mcts_ai {
namespace {

// Reports a broken promise with the start of the line and stops, so that libFuzzer keeps the
// input.
[[noreturn]] void fail(const char* what, std::string_view line) {
    std::fprintf(stderr, "analysis query: %s\nline: %.300s\n", what, std::string(line).c_str());
    std::abort();
}

// A response line must be one line of JSON: an object holding `member`.
void check_line(const std::string& text, std::string_view member, std::string_view line) {
    if (text.find('\n') != std::string::npos) {
        fail("a response spans lines", line);
    }
    const Json_read read = read_json(text);
    if (!read.value || read.value->kind != Json_kind::object ||
        find_member(*read.value, member) == nullptr) {
        fail("a response is not a JSON object with its member", line);
    }
}

// A query's turns are turns of its game, and a response for the first reads back.
void check_query(const Position_query& query, std::string_view line) {
    if (query.turns.empty() || query.max_visits < 1 || query.id.kind != Json_kind::string) {
        fail("a query without turns, visits or id", line);
    }
    for (const Query_turn& turn : query.turns) {
        const int32_t colour = colour_at_turn(query, turn.number);
        if (turn.number < 0 || static_cast<std::size_t>(turn.number) > query.game.moves.size() ||
            (colour != black_stone && colour != white_stone)) {
            fail("a turn outside the game", line);
        }
    }
    const auto area = static_cast<std::size_t>(query.game.size * query.game.size);
    Turn_result result;
    result.colour = colour_at_turn(query, query.turns[0].number);
    result.playouts = 1;
    Tree_candidate pass;
    pass.visits = 1;
    pass.principal_variation = {pass_point};
    pass.variation_playouts = {1};
    result.candidates = {pass};
    result.ownership.assign(area, 0.5F);
    result.policy.assign(area + 1, -1.0F);
    check_line(turn_response(query, query.turns[0].number, result, false, Report_view::white),
               "moveInfos", line);
}

}  // namespace
}  // namespace mcts_ai

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mcts_ai;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const Parsed_line parsed = parse_query_line(line, 10);
    const int kinds = (parsed.query ? 1 : 0) + (parsed.action ? 1 : 0) + (parsed.error ? 1 : 0);
    if (kinds != 1) {
        fail("a line is not exactly one of a query, an action and a refusal", line);
    }
    if (parsed.error) {
        check_line(error_line(*parsed.error, parsed.id), "error", line);
    }
    for (const Query_problem& warning : parsed.warnings) {
        check_line(warning_line(warning, parsed.id), "warning", line);
    }
    if (parsed.query) {
        check_query(*parsed.query, line);
    }
    if (parsed.action) {
        check_line(json_text(parsed.action->query), "id", line);
    }
    const Json_read read = read_json(line);
    if (read.value) {
        const std::string written = json_text(*read.value);
        const Json_read again = read_json(written);
        if (!again.value || json_text(*again.value) != written) {
            fail("JSON written back does not read again to the same", line);
        }
    }
    return 0;
}
