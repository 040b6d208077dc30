// One turn of an analysis query: the tree search of the game's position at that turn, and its
// response line as KataGo's analysis engine writes one (moveInfos, rootInfo, ownership, policy).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis_query.h"
#include "search/tree/tree_search.h"

namespace mcts_ai {

// Whose view the win rates, score leads and ownership of a response take: black's (as KataGo's
// example configuration reports them), white's, or the colour to move's.
enum class Report_view { black, white, side_to_move };

// How each turn is searched, the same for every query.
struct Turn_search_settings {
    int32_t threads = 1;
    uint64_t seed = 0;           // 0: from the system
    int64_t max_tree_bytes = 0;  // the search's trees; 0: the tree search's default
};

// What the search of a turn found so far: the colour to move, the playouts, the candidates most
// visited first (win rates for the colour to move, mean scores black's), and over all playouts
// black's mean score and ownership (black positive), and the root's policy.
struct Turn_result {
    int32_t colour = black_stone;
    int64_t playouts = 0;
    double mean_score = 0.0;
    std::vector<Tree_candidate> candidates;
    std::vector<float> ownership;
    std::vector<float> policy;  // n*n values, then the pass; -1 for no legal move
};

// Called with the result so far each query.report_every seconds of a search, before its end.
using Turn_report = std::function<void(const Turn_result&)>;

// Searches turn `number` of `query` (a number it analyses) for the colour to move there, on
// trees of its own (nothing is reused from another turn), until query.max_visits playouts or
// until `stop` turns true. A game that two passes ended is read as after the first of them, so
// that the search plays on. With query.report_every, the search runs in steps of that many
// seconds, the tree kept from step to step, and `report` gets the result after each step but
// the last. Throws std::bad_alloc when memory runs out. Cost: the playouts.
Turn_result search_turn(const Position_query& query, int32_t number,
                        const Turn_search_settings& settings, const std::atomic<bool>& stop,
                        const Turn_report& report);

// The response line of turn `number` of `query` for `result`: id, isDuringSearch, turnNumber,
// moveInfos (move, visits, winrate, scoreLead, scoreMean, lcb, prior, order, pv, and pvVisits
// when asked), rootInfo (winrate, lcb, scoreLead, visits, currentPlayer), and ownership and policy
// when asked; values in `view`. A result without playouts has no data: the line says noResults
// instead. Cost: O(candidates * variation + n*n).
std::string turn_response(const Position_query& query, int32_t number, const Turn_result& result,
                          bool during_search, Report_view view);

// The final line of a turn never searched: {"id":ID,"isDuringSearch":false,"noResults":true,
// "turnNumber":NUMBER}. Cost: O(size of the id).
std::string no_results_line(const Json_value& id, int32_t number);

}  // namespace mcts_ai
