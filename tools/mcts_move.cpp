// mcts-move: asks the engine for one move on a position read as text.
//
// The position is one row per line, '.' empty, 'X' colour 1, 'O' colour 2; the first line is
// row 0. The answer is printed as the linear index and a GTP vertex ("40 E5"), or "pass" when
// the engine answers -1 (the colour to move has no legal point).

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/project_version.h"
#include "host/vertex.h"
#include "mcts_ai.h"

namespace {

using mcts_ai::max_board_size;

constexpr const char* usage_text =
    "usage: mcts-move [--color X|O|b|w|black|white|1|2] [--previous FILE] [FILE]\n"
    "       mcts-move --version | --help\n"
    "\n"
    "Reads a square Go position (one row per line: '.' empty, 'X' colour 1, 'O' colour 2;\n"
    "the first line is row 0) from FILE, or standard input when FILE is absent or '-',\n"
    "and prints the engine's move for the colour to move as '<index> <vertex>', e.g.\n"
    "'40 E5', or 'pass' when that colour has no legal move.\n"
    "\n"
    "  --color C        colour to move, case-insensitive (default X)\n"
    "  --previous FILE  the position before the opponent's last move, the reference of\n"
    "                   the ko rule (default: the position itself, which forbids nothing)\n"
    "  --version        print the program's name and version and exit\n"
    "  --help           print this text and exit\n";

// Any problem with the command line or the input; main prints it and exits with status 2.
struct Input_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A board as the engine reads it: size*size cells, row-major, 0 empty, 1 X, 2 O.
struct Position {
    int32_t size = 0;
    std::vector<int32_t> cells;
};

// What the command line asks for; the defaults are those of a bare "mcts-move < position".
struct Options {
    std::string position_file = "-";
    std::string previous_file;  // empty: the position itself is the ko reference
    int32_t player = 1;
};

// Answers the whole content of path ("-" is standard input); throws Input_error naming the
// file and the system's reason when it cannot be opened or read (a directory, for instance).
std::string read_text(const std::string& path) {
    const bool from_stdin = path == "-";
    std::FILE* file = from_stdin ? stdin : std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        throw Input_error("cannot open " + path + ": " + std::strerror(errno));
    }
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    const bool failed = std::ferror(file) != 0;
    const int read_errno = errno;
    if (!from_stdin) {
        std::fclose(file);
    }
    if (failed) {
        throw Input_error("cannot read " + path + ": " + std::strerror(read_errno));
    }
    return text;
}

// Answers text split at '\n', each line without its trailing spaces, tabs and '\r', and without
// the blank lines at the end, so that an editor's final newline or blank line adds no row.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        line.erase(line.find_last_not_of(" \t\r") + 1);
        lines.push_back(line);
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

// Answers c as it may appear in a message: itself when printable, else its hexadecimal code.
std::string describe_char(char c) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code < 0x7f) {
        return std::string("'") + c + "'";
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", code);
    return hex;
}

// Answers the cells of one line (spaces and tabs between cells are skipped); throws
// Input_error naming source, the 1-based line and column of the first unknown character.
std::vector<int32_t> parse_row(const std::string& line, int line_number,
                               const std::string& source) {
    std::vector<int32_t> row;
    for (std::size_t column = 0; column < line.size(); ++column) {
        const char c = line[column];
        if (c == ' ' || c == '\t') {
            continue;
        }
        if (c == '.' || c == 'X' || c == 'O') {
            row.push_back(c == '.' ? 0 : c == 'X' ? 1 : 2);
            continue;
        }
        throw Input_error(source + ":" + std::to_string(line_number) + ":" +
                          std::to_string(column + 1) + ": unknown character " + describe_char(c) +
                          " (expected '.', 'X' or 'O')");
    }
    return row;
}

// Answers the square position in text; throws Input_error, naming source, for an empty text, a
// row whose width differs from the first row's, a board that is not square, or one wider than
// the 25 columns GTP can name.
Position parse_position(const std::string& text, const std::string& source) {
    const std::vector<std::string> lines = split_lines(text);
    if (lines.empty()) {
        throw Input_error(source + ": empty position");
    }
    Position result;
    std::size_t width = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int line_number = static_cast<int>(i) + 1;
        const std::vector<int32_t> row = parse_row(lines[i], line_number, source);
        if (i == 0) {
            width = row.size();
        } else if (row.size() != width) {
            throw Input_error(source + ":" + std::to_string(line_number) + ": ragged row: width " +
                              std::to_string(row.size()) + ", but line 1 has width " +
                              std::to_string(width));
        }
        result.cells.insert(result.cells.end(), row.begin(), row.end());
    }
    if (width != lines.size()) {
        throw Input_error(source + ": " + std::to_string(lines.size()) + " rows of " +
                          std::to_string(width) + " cells; the board must be square");
    }
    if (lines.size() > static_cast<std::size_t>(max_board_size)) {
        throw Input_error(source + ": board of size " + std::to_string(lines.size()) +
                          " is larger than " + std::to_string(max_board_size));
    }
    result.size = static_cast<int32_t>(lines.size());
    return result;
}

// Answers the engine's colour (1 or 2) for name, in any case: a colour as mcts-play and GTP
// name it (b, black, w, white), a stone letter of the position (X, O) or the engine's code (1,
// 2); throws Input_error for anything else.
int32_t parse_color(const std::string& name) {
    if (const std::optional<int32_t> colour = mcts_ai::parse_colour(name)) {
        return *colour;
    }
    const char letter = name.size() == 1 ? mcts_ai::lower_ascii(name[0]) : '\0';
    if (letter == 'x' || letter == '1') {
        return mcts_ai::black_stone;
    }
    if (letter == 'o' || letter == '2') {
        return mcts_ai::white_stone;
    }
    throw Input_error("unknown colour '" + name + "' (expected b, w, black, white, X, O, 1 or 2)");
}

// Fills out from argv and answers true, or prints the usage or the name and version and answers
// false for --help or --version; throws Input_error for an unknown option, a missing option
// value or a second position file.
bool parse_options(int argc, char** argv, Options& out) {
    bool have_file = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            return false;
        }
        if (arg == "--version") {
            std::printf("mcts-move %s\n", std::string(mcts_ai::project_version).c_str());
            return false;
        }
        if (arg == "--color" || arg == "--previous") {
            if (i + 1 == argc) {
                throw Input_error(arg + " needs a value");
            }
            const std::string value = argv[++i];
            if (arg == "--color") {
                out.player = parse_color(value);
            } else {
                out.previous_file = value;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw Input_error("unknown option '" + arg + "' (see --help)");
        } else if (have_file) {
            throw Input_error("more than one position file: '" + arg + "'");
        } else {
            out.position_file = arg;
            have_file = true;
        }
    }
    return true;
}

// Answers how messages name the input at path: "<stdin>" for "-", else the path itself.
std::string source_name(const std::string& path) {
    return path == "-" ? "<stdin>" : path;
}

// Answers move as the engine's index and a GTP vertex, "40 E5", or "pass" for -1.
std::string format_move(int32_t move, int32_t size) {
    if (move < 0) {
        return "pass";
    }
    return std::to_string(move) + " " + mcts_ai::format_vertex(move, size);
}

}  // namespace

// Reads the options and positions, asks the engine, prints its answer; exit status 2, with one
// line on standard error, for any problem with the command line or the input.
int main(int argc, char** argv) {
    try {
        Options opts;
        if (!parse_options(argc, argv, opts)) {
            return 0;
        }
        const Position current =
            parse_position(read_text(opts.position_file), source_name(opts.position_file));
        Position previous = current;
        if (!opts.previous_file.empty()) {
            previous =
                parse_position(read_text(opts.previous_file), source_name(opts.previous_file));
            if (previous.size != current.size) {
                throw Input_error("previous position is " + std::to_string(previous.size) + "x" +
                                  std::to_string(previous.size) + " but the position is " +
                                  std::to_string(current.size) + "x" +
                                  std::to_string(current.size));
            }
        }
        // The fourth argument is reserved and never read by the engine.
        const int32_t move = get_best_move(current.cells.data(), previous.cells.data(),
                                           current.size, 0, opts.player);
        std::puts(format_move(move, current.size).c_str());
        return 0;
    } catch (const Input_error& error) {
        std::fprintf(stderr, "mcts-move: %s\n", error.what());
        return 2;
    }
}
