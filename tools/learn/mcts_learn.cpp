// mcts-learn: learns the gammas of move features from game records, and measures how well they
// predict the moves of other games. See tools/learn/README.md.
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dump.h"
#include "evaluate.h"
#include "fit.h"
#include "game_lines.h"
#include "host/sgf.h"
#include "patterns/move_gammas.h"
#include "sha256.h"
#include "threads.h"

namespace mcts_ai::learn {
namespace {

constexpr const char* usage =
    "usage:\n"
    "  mcts-learn fit --data GAMES.sgf.gz --train FIRST:COUNT --out WEIGHTS [--threads N]\n"
    "             [--iterations N] [--liberty-patterns N] [--plain-patterns N] [--min-played N]\n"
    "             [--shapes N] [--min-shape-played N] [--budget N] [--pool-iterations N]\n"
    "             [--prune-rounds N]\n"
    "  mcts-learn evaluate --data GAMES.sgf.gz --test FIRST:COUNT [--weights WEIGHTS]\n"
    "             [--threads N]\n"
    "  mcts-learn time --data GAMES.sgf.gz --test FIRST:COUNT [--weights WEIGHTS]\n"
    "  mcts-learn dump --data GAMES.sgf.gz --games FIRST:COUNT --out POSITIONS [--threads N]\n"
    "Lines are counted from 0; evaluate and time use the built-in weights unless given a file.\n";

// The options of a command line: --name value pairs after the command.
struct Command_line {
    std::string command;
    std::map<std::string, std::string> options;
    std::vector<std::string> order;  // the option names as given
};

// Reads the command and its options; false when they are not of that form.
bool parse_command_line(int argc, char** argv, Command_line& line) {
    if (argc < 2) {
        return false;
    }
    line.command = argv[1];
    for (int k = 2; k < argc; k += 2) {
        const std::string name = argv[k];
        if (name.rfind("--", 0) != 0 || k + 1 >= argc) {
            return false;
        }
        line.options[name.substr(2)] = argv[k + 1];
        line.order.push_back(name.substr(2));
    }
    return true;
}

// The value of option `name`, or `fallback` when not given.
std::string option(const Command_line& line, const std::string& name,
                   const std::string& fallback = "") {
    const auto found = line.options.find(name);
    return found == line.options.end() ? fallback : found->second;
}

// Reads option `name` as a number >= 0 into `value` when given; false when it is not one.
bool int_option(const Command_line& line, const std::string& name, int64_t& value) {
    const auto found = line.options.find(name);
    if (found == line.options.end()) {
        return true;
    }
    const std::string& text = found->second;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && value >= 0;
}

// The file name of `path` without its folders.
std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The command as the weights' header records it: file arguments by their names alone, so that
// no machine's paths are kept.
std::string recorded_command(const Command_line& line) {
    std::string text = "mcts-learn " + line.command;
    for (const std::string& name : line.order) {
        const std::string value = option(line, name);
        text += " --" + name + " " + (name == "data" || name == "out" ? base_name(value) : value);
    }
    return text;
}

// The checksum that SHA256SUMS beside `path` gives it, or "" when there is none.
std::string listed_sha256(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::ifstream sums(folder + "SHA256SUMS");
    std::string digest;
    std::string name;
    const std::string wanted = base_name(path);
    while (sums >> digest >> name) {
        // A name may carry sha256sum's '*' of binary mode.
        if (name == wanted || (name.size() == wanted.size() + 1 && name.ends_with(wanted))) {
            return digest;
        }
    }
    return "";
}

// The games of `lines` that read as 19x19 records, in line order; `kept` receives the index in
// `lines` of each.
std::vector<Sgf_game> parse_games(const std::vector<std::string>& lines, int32_t threads,
                                  int64_t& refused, std::vector<int64_t>& kept) {
    std::vector<std::optional<Sgf_game>> parsed(lines.size());
    run_threads(threads, [&](int32_t t) {
        for (size_t k = static_cast<size_t>(t); k < lines.size();
             k += static_cast<size_t>(threads)) {
            Sgf_read_result result = read_sgf(lines[k]);
            if (result.game && result.game->size == 19) {
                parsed[k] = std::move(result.game);
            }
        }
    });
    std::vector<Sgf_game> games;
    refused = 0;
    kept.clear();
    for (size_t k = 0; k < parsed.size(); ++k) {
        if (std::optional<Sgf_game>& game = parsed[k]) {
            games.push_back(std::move(*game));
            kept.push_back(static_cast<int64_t>(k));
        } else {
            ++refused;
        }
    }
    return games;
}

// Reads the games of the line range of option `range_option`, with the line of each in
// `game_lines` when given; false, said on standard error, when they cannot be read.
bool load_games(const Command_line& line, const std::string& range_option, int32_t threads,
                std::vector<Sgf_game>& games, Line_range& range,
                std::vector<int64_t>* game_lines = nullptr) {
    const std::optional<Line_range> parsed = parse_line_range(option(line, range_option));
    if (!parsed) {
        std::cerr << "mcts-learn: --" << range_option << " wants FIRST:COUNT\n";
        return false;
    }
    range = *parsed;
    std::vector<std::string> lines;
    std::string error;
    if (!read_game_lines(option(line, "data"), range, lines, error)) {
        std::cerr << "mcts-learn: " << error << "\n";
        return false;
    }
    int64_t refused = 0;
    std::vector<int64_t> kept;
    games = parse_games(lines, threads, refused, kept);
    if (game_lines != nullptr) {
        game_lines->clear();
        for (const int64_t k : kept) {
            game_lines->push_back(range.first + k);
        }
    }
    std::cerr << games.size() << " games read from " << describe_range(range) << ", " << refused
              << " refused\n";
    return true;
}

// The data file's SHA-256, checked against the SHA256SUMS beside it; nothing, said on standard
// error, when it cannot be read or differs.
std::optional<std::string> checked_sha256(const std::string& data) {
    const std::optional<std::string> digest = file_sha256(data);
    const std::string listed = listed_sha256(data);
    if (!digest || (!listed.empty() && listed != *digest)) {
        std::cerr << "mcts-learn: " << data << " cannot be read or differs from its SHA256SUMS\n";
        return std::nullopt;
    }
    return digest;
}

// Today's date, UTC, as YYYY-MM-DD.
std::string today() {
    const std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::gmtime(&now));
    return text;
}

// mcts-learn fit: answers the exit status.
int fit_command(const Command_line& line) {
    Fit_options options;
    int64_t threads = options.threads;
    int64_t iterations = options.max_iterations;
    int64_t liberty = options.liberty_patterns;
    int64_t plain = options.plain_patterns;
    int64_t shapes = options.shapes;
    int64_t pool_iterations = options.pool_iterations;
    int64_t prune_rounds = options.prune_rounds;
    if (!int_option(line, "threads", threads) || !int_option(line, "iterations", iterations) ||
        !int_option(line, "liberty-patterns", liberty) ||
        !int_option(line, "plain-patterns", plain) ||
        !int_option(line, "min-played", options.min_played) ||
        !int_option(line, "shapes", shapes) ||
        !int_option(line, "min-shape-played", options.min_shape_played) ||
        !int_option(line, "budget", options.budget) ||
        !int_option(line, "pool-iterations", pool_iterations) ||
        !int_option(line, "prune-rounds", prune_rounds) || option(line, "out").empty() ||
        threads < 1 || iterations < 1) {
        std::cerr << usage;
        return 2;
    }
    options.threads = static_cast<int32_t>(threads);
    options.max_iterations = static_cast<int32_t>(iterations);
    options.liberty_patterns = static_cast<int32_t>(liberty);
    options.plain_patterns = static_cast<int32_t>(plain);
    options.shapes = static_cast<int32_t>(shapes);
    options.pool_iterations = static_cast<int32_t>(pool_iterations);
    options.prune_rounds = static_cast<int32_t>(prune_rounds);
    const std::string data = option(line, "data");
    const std::optional<std::string> digest = checked_sha256(data);
    if (!digest) {
        return 1;
    }
    std::vector<Sgf_game> games;
    Line_range range;
    if (!load_games(line, "train", options.threads, games, range)) {
        return 1;
    }
    Fit_report report;
    Move_weights weights = fit_move_weights(games, options, report, std::cerr);
    weights.header.command = recorded_command(line);
    weights.header.data = base_name(data) + " sha256 " + *digest;
    weights.header.games = describe_range(range) + ": " + std::to_string(games.size()) +
                           " games, " + std::to_string(report.positions) + " moves";
    weights.header.date = today();
    std::ostringstream fit;
    fit << report.iterations << " iterations of minorization-maximization, log-likelihood "
        << report.log_likelihood << " a move; " << weights.liberty.size() << " liberty and "
        << weights.plain.size() << " plain patterns, " << weights.shapes.size() << " shapes";
    weights.header.fit = fit.str();
    std::ofstream out(option(line, "out"));
    out << write_move_weights(weights);
    if (!out) {
        std::cerr << "mcts-learn: cannot write " << option(line, "out") << "\n";
        return 1;
    }
    std::cerr << "extraction " << report.extraction_seconds << " s, fit " << report.fit_seconds
              << " s\n";
    return 0;
}

// mcts-learn dump: answers the exit status.
int dump_command(const Command_line& line) {
    int64_t threads = 6;
    const std::string path = option(line, "out");
    if (!int_option(line, "threads", threads) || threads < 1 || path.empty()) {
        std::cerr << usage;
        return 2;
    }
    const std::string data = option(line, "data");
    const std::optional<std::string> digest = checked_sha256(data);
    std::vector<Sgf_game> games;
    std::vector<int64_t> game_lines;
    Line_range range;
    if (!digest ||
        !load_games(line, "games", static_cast<int32_t>(threads), games, range, &game_lines)) {
        return 1;
    }
    std::ofstream out(path, std::ios::binary);
    const Dump_header header{
        recorded_command(line), base_name(data) + " sha256 " + *digest,
        describe_range(range) + ": " + std::to_string(games.size()) + " games"};
    const int64_t records =
        dump_positions(games, game_lines, header, static_cast<int32_t>(threads), out);
    out.close();
    if (!out) {
        std::cerr << "mcts-learn: cannot write " << path << "\n";
        return 1;
    }
    std::cerr << records << " positions written to " << path << "\n";
    return 0;
}

// The weights of --weights, or the built-in ones.
bool load_weights(const Command_line& line, Move_gammas& gammas) {
    const std::string path = option(line, "weights");
    if (path.empty()) {
        gammas = move_gammas();
        return true;
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    Move_weights weights;
    std::string error;
    if (!in || !read_move_weights(text.str(), weights, error)) {
        std::cerr << "mcts-learn: " << path << ": " << (in ? error : "cannot be read") << "\n";
        return false;
    }
    gammas = make_move_gammas(std::move(weights));
    return true;
}

// mcts-learn evaluate, or time when `timing`: answers the exit status.
int evaluate_command(const Command_line& line, bool timing) {
    int64_t threads = 6;
    if (!int_option(line, "threads", threads) || threads < 1) {
        std::cerr << usage;
        return 2;
    }
    Move_gammas gammas;
    std::vector<Sgf_game> games;
    Line_range range;
    if (!load_weights(line, gammas) ||
        !load_games(line, "test", static_cast<int32_t>(threads), games, range)) {
        return 1;
    }
    if (timing) {
        time_move_gammas(games, gammas, std::cout);
        return 0;
    }
    print_evaluation(evaluate_predictions(games, gammas, static_cast<int32_t>(threads)), std::cout);
    return 0;
}

}  // namespace
}  // namespace mcts_ai::learn

int main(int argc, char** argv) {
    using namespace mcts_ai::learn;
    Command_line line;
    if (!parse_command_line(argc, argv, line) || option(line, "data").empty()) {
        std::cerr << usage;
        return 2;
    }
    if (line.command == "fit") {
        return fit_command(line);
    }
    if (line.command == "dump") {
        return dump_command(line);
    }
    if (line.command == "evaluate" || line.command == "time") {
        return evaluate_command(line, line.command == "time");
    }
    std::cerr << usage;
    return 2;
}
