// mcts-analysis: the engine as a JSON analysis engine on standard input and output, speaking the
// protocol of KataGo's analysis engine, for tools that analyse many positions at once.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/analysis_engine.h"
#include "host/engine_options.h"
#include "host/project_version.h"
#include "host/vertex.h"

namespace {

constexpr const char* usage =
    "usage: mcts-analysis [--threads T] [--analysis-threads A] [--visits N]\n"
    "                     [--max-queued Q] [--tree-mb MB] [--seed S]\n"
    "                     [--report-as black|white|side] [--quit-without-waiting]\n"
    "                     [--version] [--help]\n"
    "\n"
    "Reads analysis queries from standard input, one JSON object a line, and writes the\n"
    "responses to standard output, one JSON object a line, as each search finishes: the\n"
    "protocol of KataGo's analysis engine. Queries: id, moves, initialStones, initialPlayer,\n"
    "rules (area scoring with positional superko: chinese, chinese-ogs, chinese-kgs,\n"
    "tromp-taylor), komi, whiteHandicapBonus, boardXSize = boardYSize (1 to 25),\n"
    "analyzeTurns, maxVisits, includeOwnership, includePolicy, includePVVisits,\n"
    "analysisPVLen, reportDuringSearchEvery, priority, priorities; actions query_version,\n"
    "terminate, terminate_all, clear_cache. A query it cannot answer gets a line\n"
    "{\"error\":...,\"field\":...,\"id\":...}. At the end of input it finishes the queued\n"
    "queries (unless --quit-without-waiting), then exits with status 0; a standard stream\n"
    "that fails ends it with status 1.\n"
    "\n"
    "  --threads T           search threads of each position, 1 to 64 (default 1)\n"
    "  --analysis-threads A  positions searched at once, 1 to 256 (default 1)\n"
    "  --visits N            the playouts of a query without maxVisits (default 1000)\n"
    "  --max-queued Q        queries read ahead of the searches before reading waits\n"
    "                        (default 64)\n"
    "  --tree-mb MB          the most memory each position's search trees take, in MiB\n"
    "                        (default 256; past it a search goes on without growing)\n"
    "  --seed S              0 (the default) seeds from the system; any other seed makes a\n"
    "                        one-thread search repeat\n"
    "  --report-as VIEW      whose view win rates, scores and ownership take: black (the\n"
    "                        default), white, or side (the colour to move)\n"
    "  --quit-without-waiting  at the end of input, stop the searches and answer each\n"
    "                        turn with what it has (a waiting one with noResults)\n"
    "  --version             print the program's name and version and exit\n"
    "  --help                print this text and exit\n";

// Writes a refused command line on standard error; answers its exit status, 2.
int refuse(const std::string& message) {
    std::fprintf(stderr, "mcts-analysis: %s\n", message.c_str());
    return 2;
}

// Prints text on standard output; answers the exit status, 0 or 1 when it cannot be written.
int print(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "mcts-analysis: cannot write standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

// Reads a whole number within [low, high].
std::optional<int64_t> read_number(std::string_view text, int64_t low, int64_t high) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// Reads one option and its value into `options`; answers why it is refused, or "".
std::string read_option(std::string_view name, std::string_view value,
                        mcts_ai::Analysis_options& options) {
    // Built by appending: g++ 12 misreads a chain of + on a short literal as an overlapping copy.
    std::string quoted = "'";
    quoted += mcts_ai::printable(value);
    quoted += '\'';
    const auto whole = [&](int64_t low, int64_t high) -> std::optional<int64_t> {
        return read_number(value, low, high);
    };
    const auto range = [&](int64_t low, int64_t high) {
        return std::string(name) + " needs a whole number from " + std::to_string(low) + " to " +
               std::to_string(high) + ", not " + quoted;
    };
    if (name == "--threads" || name == "--seed") {
        mcts_ai::Engine_settings settings;
        const std::string refusal = mcts_ai::read_engine_option(name, value, settings);
        if (!refusal.empty()) {
            return refusal;
        }
        if (name == "--seed") {
            options.search.seed = settings.seed;
            return "";
        }
        if (settings.threads < 1 || settings.threads > mcts_ai::max_tree_threads) {
            return range(1, mcts_ai::max_tree_threads);
        }
        options.search.threads = settings.threads;
        return "";
    }
    if (name == "--analysis-threads") {
        const auto count = whole(1, mcts_ai::max_analysis_threads);
        options.analysis_threads = static_cast<int32_t>(count.value_or(0));
        return count ? "" : range(1, mcts_ai::max_analysis_threads);
    }
    if (name == "--visits") {
        const auto visits = whole(1, mcts_ai::max_query_visits);
        options.default_visits = visits.value_or(0);
        return visits ? "" : range(1, mcts_ai::max_query_visits);
    }
    if (name == "--max-queued") {
        const auto queued = whole(1, static_cast<int64_t>(mcts_ai::max_queued_queries));
        options.queued_queries = static_cast<std::size_t>(queued.value_or(0));
        return queued ? "" : range(1, static_cast<int64_t>(mcts_ai::max_queued_queries));
    }
    if (name == "--tree-mb") {
        const auto megabytes = whole(1, int64_t{1} << 20);
        options.search.max_tree_bytes = megabytes.value_or(0) << 20;
        return megabytes ? "" : range(1, int64_t{1} << 20);
    }
    if (value == "black" || value == "white" || value == "side") {
        options.view = value == "black"   ? mcts_ai::Report_view::black
                       : value == "white" ? mcts_ai::Report_view::white
                                          : mcts_ai::Report_view::side_to_move;
        return "";
    }
    return "--report-as needs black, white or side, not " + quoted;
}

// Reads the command line into `options`; answers an exit status when the program is to end at
// once (after --help or --version, or a refusal written on standard error).
std::optional<int> read_command_line(int argc, char** argv, mcts_ai::Analysis_options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            return print(usage);
        }
        if (arg == "--quit-without-waiting") {
            options.quit_without_waiting = true;
            continue;
        }
        if (arg == "--version") {
            return print("mcts-analysis " + std::string(mcts_ai::project_version) + "\n");
        }
        const mcts_ai::Option_word word = mcts_ai::split_option(arg);
        const bool known = word.name == "--threads" || word.name == "--analysis-threads" ||
                           word.name == "--visits" || word.name == "--max-queued" ||
                           word.name == "--tree-mb" || word.name == "--seed" ||
                           word.name == "--report-as";
        if (!known) {
            return refuse("unknown option '" + mcts_ai::printable(arg) + "' (see --help)");
        }
        if (!word.value && i + 1 >= argc) {
            return refuse(std::string(word.name) + " needs a value (see --help)");
        }
        const std::string_view value = word.value ? *word.value : std::string_view(argv[++i]);
        const std::string refusal = read_option(word.name, value, options);
        if (!refusal.empty()) {
            return refuse(refusal);
        }
    }
    return std::nullopt;
}

}  // namespace

// Runs the analysis engine; exit status 2, with one line on standard error, for an option it
// does not know or a value it refuses; 1, with one line, for a standard stream that fails.
int main(int argc, char** argv) {
    mcts_ai::Analysis_options options;
    options.search.max_tree_bytes = int64_t{256} << 20;
    if (const std::optional<int> status = read_command_line(argc, argv, options)) {
        return *status;
    }
    // Unsynchronised, the standard streams read and write the descriptors themselves, and a
    // read that fails sets the input's bad bit; through C's stdio it would look like the end.
    std::ios::sync_with_stdio(false);
    mcts_ai::Analysis_end end = mcts_ai::Analysis_end::end_of_input;
    try {
        end = mcts_ai::run_analysis(std::cin, std::cout, options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mcts-analysis: %s\n", error.what());
        return 1;
    }
    if (end == mcts_ai::Analysis_end::read_error) {
        std::fprintf(stderr, "mcts-analysis: cannot read standard input: %s\n",
                     std::strerror(errno));
        return 1;
    }
    if (end == mcts_ai::Analysis_end::write_error) {
        std::fprintf(stderr, "mcts-analysis: cannot write standard output\n");
        return 1;
    }
    return 0;
}
