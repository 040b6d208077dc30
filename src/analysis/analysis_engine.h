// The JSON analysis engine: queries read line by line from a stream, several positions searched
// at once, each response line written as soon as it is made, in the order the searches finish.
//
// One thread reads and checks the queries and answers actions and refusals at once; the
// analysis threads take the queued turns, highest priority first and then in the order they
// came, and search each on search threads of its own. The queue holds a bounded number of
// queries: when it is full, reading waits, so that memory stays bounded however many queries
// are sent ahead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "analysis/analysis_turn.h"

namespace mcts_ai {

// The most bytes of one line of input the engine keeps: a query of a whole long game (10,000
// moves) takes about 150 KB. A longer line is read to its end and refused.
constexpr std::size_t max_query_line_bytes = std::size_t{8} << 20;
// The most analysis threads, and the most queued queries, the engine takes.
constexpr int32_t max_analysis_threads = 256;
constexpr std::size_t max_queued_queries = 1 << 20;

struct Analysis_options {
    int32_t analysis_threads = 1;     // positions searched at once
    Turn_search_settings search;      // each position's search threads, seed, tree memory
    int64_t default_visits = 1000;    // for a query without maxVisits
    std::size_t queued_queries = 64;  // queries waiting before reading waits
    Report_view view = Report_view::black;
    // At the end of input, stop the running turns and answer the waiting ones without results,
    // rather than finish them.
    bool quit_without_waiting = false;
};

// How run_analysis ended: at the end of input (every query answered), or on a stream that
// failed.
enum class Analysis_end { end_of_input, read_error, write_error };

// Answers the queries of `in` on `out`, one JSON line each response, flushing each at once,
// until `in` ends (every queued query is then analysed to its end first, or with
// quit_without_waiting answered at once with what it has) or a stream fails
// (the searches then stop, and what they found is not written). Never throws for what it is
// sent: every line gets an error line, a response, or for an analysis query one final
// response per turn asked; memory runs out only as the searches' own. Cost: the searches.
Analysis_end run_analysis(std::istream& in, std::ostream& out, const Analysis_options& options);

}  // namespace mcts_ai
