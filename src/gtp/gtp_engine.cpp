#include "gtp/gtp_engine.h"
#include "gtp/gtp_command.h"
#include "host/vertex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <functional>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "gtp/gtp_analysis.h"
#include "host/project_version.h"
#include "host/sgf.h"
#include "host/time_control.h"
#include "rules/board.h"

namespace mcts_ai {

namespace {

using Command_handler = Gtp_reply (*)(Gtp_engine&, const Arguments&);

constexpr int64_t max_time_value = 2'147'483'647;

// Answers the arguments from `from` on as the time commands' values, non-negative integers;
// nothing when one is not.
std::optional<std::vector<int64_t>> time_values(const Arguments& args, std::size_t from) {
    std::vector<int64_t> values;
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::optional<int64_t> value = parse_integer(args[i], 0, max_time_value);
        if (!value) {
            return std::nullopt;
        }
        values.push_back(*value);
    }
    return values;
}

// Answers the points as vertices separated by spaces: "D4 Q16".
std::string join_vertices(const std::vector<int32_t>& points, int32_t n) {
    std::string text;
    for (const int32_t point : points) {
        if (!text.empty()) {
            text += ' ';
        }
        text += format_vertex(point, n);
    }
    return text;
}

// Makes game the engine's game, with nothing generated in it yet, no record loaded and the
// searches of the game before it freed.
void start_game(Gtp_engine& engine, Game_record game) {
    engine.game = std::move(game);
    engine.engine_played = {};
    engine.loaded_record.reset();
    engine.search = Game_engine();
    engine.dead_found.reset();
}

// Starts a new game on side n keeping the komi and the time settings, with full clocks, as
// boardsize and clear_board do.
void clear_game(Gtp_engine& engine, int32_t n) {
    start_game(engine, new_game(n, engine.game.komi));
    reset_clocks(engine.clock);
}

// The command handlers. Each takes the engine and the command's arguments, and answers the
// reply; "syntax error" for arguments of the wrong number or form. A handler that fails
// changes nothing.

Gtp_reply protocol_version(Gtp_engine&, const Arguments& args) {
    return args.empty() ? success("2") : failure("syntax error");
}

Gtp_reply name(Gtp_engine&, const Arguments& args) {
    return args.empty() ? success("mcts_ai") : failure("syntax error");
}

Gtp_reply version(Gtp_engine&, const Arguments& args) {
    return args.empty() ? success(std::string(project_version)) : failure("syntax error");
}

Gtp_reply known_command(Gtp_engine&, const Arguments& args) {
    if (args.size() != 1) {
        return failure("syntax error");
    }
    const std::vector<std::string_view>& names = gtp_command_names();
    const bool known = std::find(names.begin(), names.end(), args[0]) != names.end();
    return success(known ? "true" : "false");
}

Gtp_reply list_commands(Gtp_engine&, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    std::string text;
    for (const std::string_view command : gtp_command_names()) {
        text += std::string(command) + "\n";
    }
    return success(text);
}

Gtp_reply quit(Gtp_engine& engine, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    engine.quit = true;
    return success();
}

Gtp_reply boardsize(Gtp_engine& engine, const Arguments& args) {
    const std::optional<int64_t> size =
        args.size() == 1 ? parse_integer(args[0], std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max())
                         : std::nullopt;
    if (!size) {
        return failure("syntax error");
    }
    if (*size < 1 || *size > max_board_size) {
        return failure("unacceptable size");
    }
    clear_game(engine, static_cast<int32_t>(*size));
    return success();
}

Gtp_reply clear_board(Gtp_engine& engine, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    clear_game(engine, engine.game.size);
    return success();
}

Gtp_reply komi(Gtp_engine& engine, const Arguments& args) {
    const std::optional<double> value = args.size() == 1 ? parse_komi(args[0]) : std::nullopt;
    if (!value) {
        return failure("syntax error");
    }
    engine.game.komi = *value;
    return success();
}

Gtp_reply play(Gtp_engine& engine, const Arguments& args) {
    const std::optional<int32_t> colour = args.size() == 2 ? parse_colour(args[0]) : std::nullopt;
    if (!colour) {
        return failure("syntax error");
    }
    const std::optional<int32_t> point = parse_vertex(args[1], engine.game.size);
    if (point && engine.game.moves.size() >= max_game_moves) {
        return failure(std::string(game_too_long));
    }
    if (!point) {
        // A well-formed vertex beyond this board is a move that cannot be played; anything
        // else is not a vertex at all.
        return failure(is_vertex_text(args[1]) ? "illegal move" : "syntax error");
    }
    if (play_move(engine.game, *colour, *point) != Move_verdict::legal) {
        return failure("illegal move");
    }
    return success();
}

// Writes the line of engine.log_searches for a move of `colour` at `vertex`. A line that cannot
// be written is left out: the log is no part of the protocol.
void log_search(const Gtp_engine& engine, int32_t colour, const std::string& vertex,
                const Engine_report& report) {
    if (engine.log_searches) {
        std::fprintf(stderr, "%c %s win rate %.3f, %lld playouts in %.2f s\n",
                     colour == black_stone ? 'B' : 'W', vertex.c_str(),
                     static_cast<double>(report.win_rate), static_cast<long long>(report.playouts),
                     report.seconds);
    }
}

// Asks for the move of the colour in args, generate_move's or, for cleanup,
// generate_cleanup_move's, and plays it.
Gtp_reply generate_and_play(Gtp_engine& engine, const Arguments& args, bool cleanup) {
    const std::optional<int32_t> colour = args.size() == 1 ? parse_colour(args[0]) : std::nullopt;
    if (!colour) {
        return failure("syntax error");
    }
    if (!cleanup && should_resign(engine, *colour)) {
        // A resignation ends the game; the record keeps the position as it stands.
        return success("resign");
    }
    if (engine.game.moves.size() >= max_game_moves) {
        return failure(std::string(game_too_long));
    }
    const Move_generator& generator = cleanup ? engine.generate_cleanup : engine.generate;
    const auto start = std::chrono::steady_clock::now();
    const Engine_report report =
        generator(engine.search, engine.game, *colour, move_settings(engine, *colour));
    charge_move(engine.clock, *colour,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return success(play_generated_move(engine, *colour, report));
}

Gtp_reply genmove(Gtp_engine& engine, const Arguments& args) {
    return generate_and_play(engine, args, false);
}

// kgs-genmove_cleanup: a move that captures the opponent's dead stones before it passes, for
// a game whose players disagree on what is dead. It never resigns.
Gtp_reply genmove_cleanup(Gtp_engine& engine, const Arguments& args) {
    return generate_and_play(engine, args, true);
}

Gtp_reply undo(Gtp_engine& engine, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    return undo_move(engine.game) ? success() : failure("cannot undo");
}

// The board with coordinates round it, GTP row numbers counting up from the bottom, and the
// capture counts below.
Gtp_reply showboard(Gtp_engine& engine, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    const Game_record& game = engine.game;
    const int32_t n = game.size;
    const std::vector<int32_t>& board = current_position(game);
    std::string letters = "   ";
    for (int32_t x = 0; x < n; ++x) {
        letters += vertex_columns[x];
        letters += ' ';
    }
    letters.pop_back();
    std::string text = "\n" + letters + "\n";
    for (int32_t y = 0; y < n; ++y) {
        const std::string row = std::to_string(n - y);
        text += (row.size() == 1 ? " " : "") + row;
        for (int32_t x = 0; x < n; ++x) {
            const int32_t cell = board[y * n + x];
            text += cell == black_stone ? " X" : cell == white_stone ? " O" : " .";
        }
        text += " " + row + "\n";
    }
    text += letters + "\n";
    text += "black (X) has captured " + std::to_string(captures_by(game, black_stone)) +
            " stones\nwhite (O) has captured " + std::to_string(captures_by(game, white_stone)) +
            " stones";
    return success(text);
}

// Answers the stones of the current position the engine finds dead: nothing on a board
// without stones, else what dead_stones finds, searched once for each game and komi.
const std::vector<int32_t>& dead_stones_of(Gtp_engine& engine) {
    const Game_record& game = engine.game;
    if (!engine.dead_found || engine.dead_found->hashes != game.hashes ||
        engine.dead_found->komi != game.komi) {
        const std::vector<int32_t>& board = current_position(game);
        const bool stones = std::any_of(board.begin(), board.end(),
                                        [](int32_t cell) { return cell != empty_point; });
        std::vector<int32_t> dead = stones
                                        ? engine.dead_stones(engine.search, game, engine.settings)
                                        : std::vector<int32_t>();
        engine.dead_found = Dead_stones_found{game.hashes, game.komi, std::move(dead)};
    }
    return engine.dead_found->stones;
}

// The area score with the dead stones removed first.
Gtp_reply final_score(Gtp_engine& engine, const Arguments& args) {
    if (!args.empty()) {
        return failure("syntax error");
    }
    return success(format_score(score_without_dead_stones(engine.game, dead_stones_of(engine))));
}

// The stones of each chain on a line of their own, in board order.
std::string list_chains(const std::vector<int32_t>& board, int32_t n) {
    std::vector<bool> seen(board.size(), false);
    std::string text;
    for (int32_t start = 0; start < n * n; ++start) {
        if (board[start] == empty_point || seen[start]) {
            continue;
        }
        std::vector<int32_t> chain{start};
        seen[start] = true;
        for (std::size_t read = 0; read < chain.size(); ++read) {
            const int32_t x = chain[read] % n;
            const int32_t y = chain[read] / n;
            for (int d = 0; d < 4; ++d) {
                const int32_t nx = x + neighbour_dx[d];
                const int32_t ny = y + neighbour_dy[d];
                const int32_t e = ny * n + nx;
                if (is_on_board(n, nx, ny) && !seen[e] && board[e] == board[start]) {
                    seen[e] = true;
                    chain.push_back(e);
                }
            }
        }
        std::sort(chain.begin(), chain.end());
        text += join_vertices(chain, n) + "\n";
    }
    return text;
}

// The dead stones, and the others as alive, each chain of them on a line; seki is not told
// apart, so its list is empty and its stones count as alive.
Gtp_reply final_status_list(Gtp_engine& engine, const Arguments& args) {
    if (args.size() != 1 || (args[0] != "alive" && args[0] != "dead" && args[0] != "seki")) {
        return failure("syntax error");
    }
    if (args[0] == "seki") {
        return success();
    }
    const std::vector<int32_t>& board = current_position(engine.game);
    std::vector<int32_t> alive = board;
    std::vector<int32_t> dead(board.size(), empty_point);
    for (const int32_t point : dead_stones_of(engine)) {
        dead[point] = board[point];
        alive[point] = empty_point;
    }
    return success(list_chains(args[0] == "dead" ? dead : alive, engine.game.size));
}

// Reads the stone count of a handicap command; nothing for a malformed argument.
std::optional<int32_t> handicap_count(const Arguments& args) {
    const std::optional<int64_t> count =
        args.size() == 1 ? parse_integer(args[0], std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max())
                         : std::nullopt;
    return count ? std::optional<int32_t>(static_cast<int32_t>(*count)) : std::nullopt;
}

Gtp_reply fixed_handicap(Gtp_engine& engine, const Arguments& args) {
    const std::optional<int32_t> count = handicap_count(args);
    if (!count) {
        return failure("syntax error");
    }
    if (!is_board_empty(engine.game)) {
        return failure("board not empty");
    }
    const std::vector<int32_t> points = fixed_handicap_points(engine.game.size, *count);
    if (points.empty()) {
        return failure("invalid number of stones");
    }
    place_handicap(engine.game, points);
    return success(join_vertices(points, engine.game.size));
}

// The engine's free placement is the fixed one, with as many of the requested stones as the
// board's table holds, as GTP lets an engine place fewer than asked.
Gtp_reply place_free_handicap(Gtp_engine& engine, const Arguments& args) {
    const std::optional<int32_t> count = handicap_count(args);
    if (!count) {
        return failure("syntax error");
    }
    if (!is_board_empty(engine.game)) {
        return failure("board not empty");
    }
    const int32_t n = engine.game.size;
    if (*count < 2 || *count >= n * n) {
        return failure("invalid number of stones");
    }
    std::vector<int32_t> points;
    for (int32_t stones = std::min(*count, 9); stones >= 2 && points.empty(); --stones) {
        points = fixed_handicap_points(n, stones);
    }
    if (points.empty()) {
        return failure("invalid number of stones");
    }
    place_handicap(engine.game, points);
    return success(join_vertices(points, n));
}

Gtp_reply set_free_handicap(Gtp_engine& engine, const Arguments& args) {
    if (args.empty()) {
        return failure("syntax error");
    }
    if (!is_board_empty(engine.game)) {
        return failure("board not empty");
    }
    std::vector<int32_t> points;
    for (const std::string_view text : args) {
        const std::optional<int32_t> point = parse_vertex(text, engine.game.size);
        if (!point || *point == pass_point) {
            return failure("bad vertex list");
        }
        points.push_back(*point);
    }
    // place_handicap refuses repeated points and counts below two or up to the whole board.
    if (!place_handicap(engine.game, points)) {
        return failure("bad vertex list");
    }
    return success();
}

// time_settings MAIN BYO_YOMI_TIME BYO_YOMI_STONES: Canadian byo-yomi, as gtp_time_settings
// reads it.
Gtp_reply time_settings(Gtp_engine& engine, const Arguments& args) {
    const auto values = args.size() == 3 ? time_values(args, 0) : std::nullopt;
    if (!values) {
        return failure("syntax error");
    }
    set_time_settings(engine.clock, gtp_time_settings((*values)[0], (*values)[1], (*values)[2]));
    return success();
}

Gtp_reply time_left(Gtp_engine& engine, const Arguments& args) {
    const std::optional<int32_t> colour = args.size() == 3 ? parse_colour(args[0]) : std::nullopt;
    const auto values = colour ? time_values(args, 1) : std::nullopt;
    if (!values) {
        return failure("syntax error");
    }
    set_time_left(engine.clock, *colour, (*values)[0], (*values)[1]);
    return success();
}

Gtp_reply kgs_time_settings(Gtp_engine& engine, const Arguments& args) {
    const auto values = args.empty() ? std::nullopt : time_values(args, 1);
    const std::optional<Time_settings> settings =
        values ? read_kgs_time_settings(args[0], *values) : std::nullopt;
    if (!settings) {
        return failure("syntax error");
    }
    set_time_settings(engine.clock, *settings);
    return success();
}

// No record of a game comes near this size; the bound keeps a name such as /dev/zero from
// taking all memory.
constexpr std::size_t max_record_bytes = std::size_t{64} << 20;

// Opens path with flags (O_CLOEXEC and O_NONBLOCK added) and answers the descriptor when it is a
// regular file, else closes it and answers -1. Why O_NONBLOCK: opening a named pipe would
// otherwise wait until its other end is opened too, which may be never; it has no effect on a
// regular file. Checking the file opened, and not the name before opening it, leaves no moment
// in which the name could change what it names. Cost: one open and one fstat.
int open_regular_file(const std::string& path, int flags, struct stat& file) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        return -1;
    }
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// True when file is the file of the process's standard input, output or error: /dev/stdout
// names a regular file when the responses go to one, and a record written there would land
// among them.
bool is_standard_stream(const struct stat& file) {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat standard {};
        if (fstat(fd, &standard) == 0 && standard.st_dev == file.st_dev &&
            standard.st_ino == file.st_ino) {
            return true;
        }
    }
    return false;
}

// Answers the whole content of a regular file, or nothing when it is no regular file, cannot be
// read or holds more than max_record_bytes. Cost: reading the file, up to the bound.
std::optional<std::string> read_file(const std::string& path) {
    struct stat file {};
    const int fd = open_regular_file(path, O_RDONLY, file);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    if (file.st_size > 0 && static_cast<uint64_t>(file.st_size) <= max_record_bytes) {
        text.reserve(static_cast<std::size_t>(file.st_size));
    }
    // The size may change while the file is read, so the bound is kept on what is read.
    char block[1 << 16];
    ssize_t got = 0;
    while ((got = read(fd, block, sizeof block)) != 0) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 || text.size() + static_cast<std::size_t>(got) > max_record_bytes) {
            close(fd);
            return std::nullopt;
        }
        text.append(block, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

// Writes all of text to fd; false when a write fails or stops short. Cost: the writes.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = write(fd, text.data(), text.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Makes the regular file at path, new or old, hold exactly text; false, writing nothing, when
// path names anything else (a named pipe, a device, a directory, the process's own standard
// streams), and false when a write fails or stops short. Cost: writing the text.
bool write_file(const std::string& path, std::string_view text) {
    // No O_TRUNC: an old file is emptied only once it is known to be a regular file and none of
    // the standard streams.
    struct stat file {};
    const int fd = open_regular_file(path, O_WRONLY | O_CREAT, file);
    if (fd < 0) {
        return false;
    }
    const bool written = !is_standard_stream(file) && ftruncate(fd, 0) == 0 && write_all(fd, text);
    // A file system may report a failed write only at close.
    return close(fd) == 0 && written;
}

// Reads the record at path into record and its game, up to `moves` moves of its main line, into
// loaded; answers success, or the refusal naming why the file cannot be loaded. Cost: reading
// and replaying the record.
Gtp_reply load_record(const std::string& path, std::size_t moves, Sgf_game& record,
                      Game_record& loaded) {
    const std::optional<std::string> text = read_file(path);
    if (!text) {
        return failure("cannot load file");
    }
    Sgf_read_result read = read_sgf(*text);
    if (!read.game) {
        return failure("cannot load file: " + read.error);
    }
    loaded = game_from_sgf(*read.game, moves);
    record = std::move(*read.game);
    return success();
}

// Answers the words joined by single spaces: a file name as a command line gives it.
std::string joined_words(Arguments::const_iterator first, Arguments::const_iterator last) {
    std::string text;
    for (auto word = first; word != last; ++word) {
        if (!text.empty()) {
            text += ' ';
        }
        text += *word;
    }
    return text;
}

// True when path names something in the file system, of whatever kind.
bool file_exists(const std::string& path) {
    struct stat file {};
    return stat(path.c_str(), &file) == 0;
}

// True for a word that is written as an integer: an optional sign, then digits.
bool is_integer_word(std::string_view word) {
    word.remove_prefix(!word.empty() && (word[0] == '+' || word[0] == '-') ? 1 : 0);
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// loadsgf FILE [MOVE]: the position before move number MOVE (1 for the first move) of the
// main line, or after the whole line. FILE is the rest of the line, spaces and all, as GTP's
// cleaning leaves it: each run of spaces or tabs is one space, none at either end, and nothing
// from '#' on can be part of it. The rule between the two: the whole rest is FILE when it names
// an existing file; otherwise a last word written as an integer is MOVE and the words before it
// are FILE ("loadsgf my game.sgf 12" loads "my game.sgf" before move 12, unless a file named
// "my game.sgf 12" exists). A MOVE below 1 is a syntax error.
Gtp_reply loadsgf(Gtp_engine& engine, const Arguments& args) {
    if (args.empty()) {
        return failure("syntax error");
    }
    std::string path = joined_words(args.begin(), args.end());
    std::size_t moves = max_sgf_moves;
    if (args.size() >= 2 && is_integer_word(args.back()) && !file_exists(path)) {
        const std::optional<int64_t> number =
            parse_integer(args.back(), 1, std::numeric_limits<int64_t>::max());
        if (!number) {
            return failure("syntax error");
        }
        moves = static_cast<std::size_t>(std::min<int64_t>(*number - 1, max_sgf_moves));
        path = joined_words(args.begin(), args.end() - 1);
    }
    Sgf_game record;
    Game_record loaded;
    try {
        const Gtp_reply refusal = load_record(path, moves, record, loaded);
        if (!refusal.success) {
            return refusal;
        }
    } catch (const std::bad_alloc&) {
        // A record within max_record_bytes may still need more memory than is left; that is
        // one more reason a file cannot be loaded, and no record may end the engine. What the
        // load had taken is freed by now.
        return failure("cannot load file: out of memory");
    }
    start_game(engine, std::move(loaded));
    engine.loaded_record = std::move(record);
    return success();
}

// Answers the local date as SGF writes dates: "2024-05-17".
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return date;
}

// Answers how many moves from the start of the engine's game are the loaded record's: none
// without a record or when the two start from different setup positions, else as many as agree
// from the first. Cost: one board and a pass over the moves.
std::size_t moves_from_record(const Gtp_engine& engine) {
    const Game_record& game = engine.game;
    if (!engine.loaded_record || engine.loaded_record->size != game.size) {
        return 0;
    }
    const Sgf_game& record = *engine.loaded_record;
    std::vector<int32_t> setup(static_cast<std::size_t>(game.size) * game.size, 0);
    for (const int32_t point : record.black_setup) {
        setup[point] = black_stone;
    }
    for (const int32_t point : record.white_setup) {
        setup[point] = white_stone;
    }
    if (setup != setup_position(game)) {
        return 0;
    }
    std::size_t kept = 0;
    while (kept < game.moves.size() && kept < record.moves.size() &&
           game.moves[kept].colour == record.moves[kept].colour &&
           game.moves[kept].point == record.moves[kept].point) {
        ++kept;
    }
    return kept;
}

// Answers the name printsgf gives a player: the record's, else "mcts_ai" when the engine has
// generated moves for that colour, else none.
std::string player_name(const std::string& recorded, bool engine_played) {
    return !recorded.empty() ? recorded : engine_played ? "mcts_ai" : "";
}

// Answers the players, date and result printsgf writes when the game's first `kept` moves are
// the loaded record's. The record's date stays, with today's added once the game has
// gone on past what the record holds; its result stays while the game is the whole record
// under the record's komi. Otherwise a game ended by two passes carries its area score.
Sgf_info printed_info(const Gtp_engine& engine, std::size_t kept) {
    const Game_record& game = engine.game;
    const std::optional<Sgf_game>& record = engine.loaded_record;
    Sgf_info info;
    info.black_name = player_name(record ? record->info.black_name : "", engine.engine_played[0]);
    info.white_name = player_name(record ? record->info.white_name : "", engine.engine_played[1]);
    const std::string date = today();
    info.date = record && !record->info.date.empty() ? record->info.date : date;
    const bool ends_with_date =
        info.date.size() >= date.size() &&
        info.date.compare(info.date.size() - date.size(), date.size(), date) == 0;
    if (kept < game.moves.size() && !ends_with_date) {
        info.date += "," + date;  // SGF's list of the days a game was played on
    }
    const std::size_t count = game.moves.size();
    const bool as_recorded =
        record && kept == count && kept == record->moves.size() && record->komi == game.komi;
    if (as_recorded && !record->info.result.empty()) {
        info.result = record->info.result;
    } else if (count >= 2 && game.moves[count - 1].point == pass_point &&
               game.moves[count - 2].point == pass_point) {
        info.result = format_score(area_score(current_position(game), game.size, game.komi));
    }
    return info;
}

// Answers the event and comments printsgf writes: the loaded record's, with the comments of the
// first `kept` moves only, the moves of the game that are still the record's.
Sgf_notes printed_notes(const Gtp_engine& engine, std::size_t kept) {
    if (!engine.loaded_record) {
        return {};
    }
    Sgf_notes notes = engine.loaded_record->notes;
    if (notes.move_comments.size() > kept) {
        notes.move_comments.resize(kept);
    }
    return notes;
}

// printsgf [FILE]: the game as SGF, in the response or written to FILE, which is the rest of
// the line as loadsgf reads it (one space for each run of spaces). The engine is named as the
// player of each colour it has generated moves for, unless a loaded record names that player;
// see printed_info and printed_notes for what else a loaded record gives.
Gtp_reply printsgf(Gtp_engine& engine, const Arguments& args) {
    const std::size_t kept = moves_from_record(engine);
    const std::string text =
        write_sgf(engine.game, printed_info(engine, kept), printed_notes(engine, kept));
    if (args.empty()) {
        return success(text);
    }
    return write_file(joined_words(args.begin(), args.end()), text) ? success()
                                                                    : failure("cannot write file");
}

// gogui-interrupt: GoGui's sign that the engine reads "# interrupt" while a command runs.
Gtp_reply gogui_interrupt(Gtp_engine&, const Arguments& args) {
    return args.empty() ? success() : failure("syntax error");
}

using Stream_handler = Gtp_reply (*)(Gtp_engine&, const Arguments&, Gtp_stream&);

// A command name, its handler (or, for a command that writes as it works, its stream handler)
// and how run_gtp runs it; the table below is also what list_commands lists.
struct Gtp_command {
    std::string_view name;
    Command_handler handler = nullptr;
    Gtp_mode mode = Gtp_mode::immediate;
    Stream_handler stream = nullptr;
};

constexpr Gtp_command commands[] = {
    {"protocol_version", protocol_version},
    {"name", name},
    {"version", version},
    {"known_command", known_command},
    {"list_commands", list_commands},
    {"quit", quit},
    {"boardsize", boardsize},
    {"clear_board", clear_board},
    {"komi", komi},
    {"play", play},
    {"genmove", genmove, Gtp_mode::background},
    {"undo", undo},
    {"showboard", showboard},
    {"final_score", final_score, Gtp_mode::background},
    {"final_status_list", final_status_list, Gtp_mode::background},
    {"fixed_handicap", fixed_handicap},
    {"place_free_handicap", place_free_handicap},
    {"set_free_handicap", set_free_handicap},
    {"time_settings", time_settings},
    {"time_left", time_left},
    {"kgs-time_settings", kgs_time_settings},
    {"kgs-genmove_cleanup", genmove_cleanup, Gtp_mode::background},
    {"loadsgf", loadsgf},
    {"printsgf", printsgf},
    {"analyze", nullptr, Gtp_mode::analysis, lz_analyze},
    {"lz-analyze", nullptr, Gtp_mode::analysis, lz_analyze},
    {"kata-analyze", nullptr, Gtp_mode::analysis, kata_analyze},
    {"genmove_analyze", nullptr, Gtp_mode::background, lz_genmove_analyze},
    {"lz-genmove_analyze", nullptr, Gtp_mode::background, lz_genmove_analyze},
    {"kata-genmove_analyze", nullptr, Gtp_mode::background, kata_genmove_analyze},
    {"gogui-analyze_commands", gogui_analyze_commands},
    {"gogui-interrupt", gogui_interrupt},
    {"mcts-win_rates", gfx_win_rates, Gtp_mode::background},
    {"mcts-visits", gfx_visits, Gtp_mode::background},
    {"mcts-ownership", ownership_board, Gtp_mode::background},
    {"mcts-principal_variation", principal_variation_text, Gtp_mode::background},
    {"mcts-param", engine_parameters},
};

// Answers the command of that name, or nothing.
const Gtp_command* find_command(std::string_view name) {
    for (const Gtp_command& command : commands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

// Answers a byte of a line as GTP reads it: a tab as a space, any other control character or
// DEL as '\0' (removed), anything else as itself. A '#', which starts a comment, is the
// caller's to see first.
char gtp_byte(char c) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '\t') {
        return ' ';
    }
    return code < 0x20 || code == 0x7f ? '\0' : c;
}

// The line as GTP reads it: control characters except tab removed, tabs as spaces, nothing
// from '#' on.
std::string clean_line(std::string_view line) {
    std::string clean;
    for (const char c : line) {
        if (c == '#') {
            break;
        }
        if (const char kept = gtp_byte(c); kept != '\0') {
            clean += kept;
        }
    }
    return clean;
}

// Answers the words of a cleaned line, split at runs of spaces.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        pos = end;
    }
    return words;
}

// The response framing: the status character, the id, a space, the result, and the blank line
// that ends every response. No line of the result may be empty, since a blank line would end the
// response early; a result may start with a line break, as the board does.
std::string frame(const Gtp_reply& reply, const std::optional<int64_t>& id) {
    std::string response = reply.success ? "=" : "?";
    if (id) {
        response += std::to_string(*id);
    }
    response += ' ';
    for (const char c : reply.text) {
        if (c != '\n' || response.back() != '\n') {
            response += c;
        }
    }
    while (response.back() == '\n') {
        response.pop_back();
    }
    return response + "\n\n";
}

// Takes the id off the front of a line's words, when its first word is one: digits only, within
// GTP's range; a longer run of digits stays as the command name. Answers the id.
std::optional<int64_t> take_id(std::vector<std::string_view>& words) {
    if (!std::all_of(words[0].begin(), words[0].end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const std::optional<int64_t> id =
        parse_integer(words[0], 0, std::numeric_limits<int32_t>::max());
    if (id) {
        words.erase(words.begin());
    }
    return id;
}

// A line of input cleaned piece by piece as it is read, as clean_line cleans a whole line, but
// with each run of spaces kept as one space and at most max_gtp_line_bytes of text kept in all.
struct Cleaned_line {
    std::string text;
    bool comment = false;   // a '#' was read: the rest of the line is dropped
    bool too_long = false;  // the text reached the bound with more to come, which was dropped
    // The start of the comment, enough to tell GoGui's "# interrupt".
    std::string comment_start;
};

// The most of a comment a Cleaned_line keeps.
constexpr std::size_t kept_comment_bytes = 16;

// Adds a piece of a line to what has been kept of it. Spaces are squeezed so that no length of
// blanks between words, nor of control characters or comment, counts against the bound.
void clean_piece(Cleaned_line& line, std::string_view piece) {
    for (const char c : piece) {
        if (line.comment) {
            if (line.comment_start.size() < kept_comment_bytes) {
                line.comment_start += c;
            }
            continue;
        }
        if (c == '#') {
            line.comment = true;
            continue;
        }
        const char kept = gtp_byte(c);
        if (kept == '\0' || (kept == ' ' && (line.text.empty() || line.text.back() == ' '))) {
            continue;
        }
        // One space may follow text that fills the bound: it ends the last word and counts for
        // nothing, while any other byte after it would be text beyond the bound.
        if (line.text.size() >= max_gtp_line_bytes &&
            (kept != ' ' || line.text.size() > max_gtp_line_bytes)) {
            line.too_long = true;
            return;
        }
        line.text += kept;
    }
}

// True when the line is GoGui's interrupt: only the comment "# interrupt".
bool is_interrupt(const Cleaned_line& line) {
    const std::string comment = clean_line(line.comment_start);
    const std::vector<std::string_view> words = split_words(comment);
    return line.text.empty() && line.comment && words.size() == 1 && words[0] == "interrupt";
}

// Answers a line too long to keep: a syntax error, with the id that begins it, if any.
std::string refuse_long_line(std::string_view kept) {
    std::vector<std::string_view> words = split_words(kept);
    return frame(failure("syntax error"), take_id(words));
}

}  // namespace

std::optional<double> parse_komi(std::string_view text) {
    const std::optional<int64_t> tenths = parse_tenths(text);
    if (!tenths || static_cast<double>(*tenths < 0 ? -*tenths : *tenths) > 10 * max_komi) {
        return std::nullopt;
    }
    return static_cast<double>(*tenths) / 10.0;
}

const std::vector<std::string_view>& gtp_command_names() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list;
        for (const Gtp_command& command : commands) {
            list.push_back(command.name);
        }
        return list;
    }();
    return names;
}

bool gtp_execute(Gtp_engine& engine, std::string_view line, const Gtp_sink& sink) {
    const std::string clean = clean_line(line);
    std::vector<std::string_view> words = split_words(clean);
    if (words.empty()) {
        return true;
    }
    const std::optional<int64_t> id = take_id(words);
    if (words.empty()) {
        return sink(frame(failure("syntax error"), id));
    }
    const Arguments args(words.begin() + 1, words.end());
    const Gtp_command* command = find_command(words[0]);
    if (command == nullptr) {
        return sink(frame(failure("unknown command"), id));
    }
    if (command->stream == nullptr) {
        return sink(frame(command->handler(engine, args), id));
    }
    Gtp_stream stream{&sink, id};
    const Gtp_reply reply = command->stream(engine, args, stream);
    if (!stream.opened) {
        return sink(frame(reply, id));
    }
    // An opened response ends with the reply's text, if any, and the blank line.
    return !stream.failed && sink(reply.text.empty() ? "\n" : reply.text + "\n\n");
}

std::string gtp_respond(Gtp_engine& engine, std::string_view line) {
    std::string response;
    gtp_execute(engine, line, [&response](std::string_view text) {
        response += text;
        return true;
    });
    return response;
}

Gtp_mode gtp_mode_of(std::string_view line) {
    const std::string clean = clean_line(line);
    std::vector<std::string_view> words = split_words(clean);
    if (words.empty()) {
        return Gtp_mode::immediate;
    }
    take_id(words);
    const Gtp_command* command = words.empty() ? nullptr : find_command(words[0]);
    return command == nullptr ? Gtp_mode::immediate : command->mode;
}

std::optional<int64_t> parse_integer(std::string_view text, int64_t low, int64_t high) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

bool open_stream(Gtp_stream& stream) {
    if (!stream.opened && !stream.failed) {
        stream.opened = true;
        std::string head = "=";
        if (stream.id) {
            head += std::to_string(*stream.id);
        }
        head += '\n';
        stream.failed = !(*stream.sink)(head);
    }
    return !stream.failed;
}

bool write_stream_line(Gtp_stream& stream, std::string_view text) {
    if (open_stream(stream)) {
        std::string line(text);
        line += '\n';
        stream.failed = !(*stream.sink)(line);
    }
    return !stream.failed;
}

bool should_resign(const Gtp_engine& engine, int32_t colour) {
    if (!engine.resign_margin) {
        return false;
    }
    // The area score is a fair count only once the board has filled, hence the half-board wait.
    const Game_record& game = engine.game;
    if (2 * static_cast<int64_t>(game.moves.size()) < int64_t{game.size} * game.size) {
        return false;
    }
    const double lead = area_score(current_position(game), game.size, game.komi);
    return (colour == black_stone ? -lead : lead) > *engine.resign_margin;
}

Engine_settings move_settings(const Gtp_engine& engine, int32_t colour) {
    Engine_settings settings = clocked_settings(engine.settings, engine.clock, colour, engine.game);
    settings.stop = engine.interrupt;
    return settings;
}

std::string play_generated_move(Gtp_engine& engine, int32_t colour, const Engine_report& report) {
    if (report.point == resign_point) {
        log_search(engine, colour, "resign", report);
        return "resign";
    }
    const bool playable = report.point != pass_point &&
                          judge_move(engine.game, colour, report.point) == Move_verdict::legal;
    const int32_t point = playable ? report.point : pass_point;
    play_move(engine.game, colour, point);
    engine.engine_played[colour - 1] = true;
    const std::string vertex = format_vertex(point, engine.game.size);
    log_search(engine, colour, vertex, report);
    return vertex;
}

Line_read read_line_pieces(std::istream& in, const std::function<void(std::string_view)>& take) {
    char piece[4096];
    bool read_any = false;
    for (;;) {
        in.getline(piece, sizeof piece);
        // A stream that fails to read sets its bad bit; the end of input sets only eof (and
        // fail when nothing came), and that difference is the whole point: a failed read is
        // never taken for the end of input.
        if (in.bad()) {
            return Line_read::error;
        }
        const auto count = static_cast<std::size_t>(in.gcount());
        // getline stops at a line feed, which it consumes and counts; at the end of input; or
        // with the piece full and the line going on, which sets fail without eof.
        const bool full = in.fail() && !in.eof();
        const bool at_end = in.eof();
        take(std::string_view(piece, full || at_end ? count : count - 1));
        read_any = read_any || count > 0;
        if (!full) {
            return at_end && !read_any ? Line_read::end : Line_read::line;
        }
        in.clear();
    }
}

namespace {

// A command run on a thread of its own while run_gtp reads on.
struct Background_command {
    std::thread thread;
    Gtp_mode mode = Gtp_mode::immediate;
    bool written = true;        // its response was written whole
    std::exception_ptr thrown;  // what it threw, rethrown where it is waited for
};

// Waits for the background command, if one runs, telling it to stop first when it is an
// analysis or `stop_any` is set; rethrows what it threw. Answers false when its response could
// not be written.
bool finish_background(Background_command& job, std::atomic<bool>& interrupt, bool stop_any) {
    if (!job.thread.joinable()) {
        return true;
    }
    if (stop_any || job.mode == Gtp_mode::analysis) {
        interrupt.store(true);
    }
    job.thread.join();
    if (job.thrown) {
        std::rethrow_exception(std::exchange(job.thrown, nullptr));
    }
    return job.written;
}

// Starts the command of a cleaned line on a thread of its own.
void start_background(Background_command& job, Gtp_mode mode, Gtp_engine& engine, std::string text,
                      const Gtp_sink& sink, std::atomic<bool>& interrupt) {
    interrupt.store(false);
    job.mode = mode;
    job.written = true;
    job.thread = std::thread([&job, &engine, &sink, text = std::move(text)] {
        try {
            job.written = gtp_execute(engine, text, sink);
        } catch (...) {
            job.thrown = std::current_exception();
        }
    });
}

// What run_gtp sets up and puts back: the engine's interrupt and the input's tie, and a
// background command stopped and waited for on the way out, however it is left.
struct Gtp_session {
    Gtp_engine& engine;
    std::istream& in;
    std::ostream* tied;
    const std::atomic<bool>* outer_interrupt;
    std::atomic<bool> interrupt{false};
    Background_command job;

    Gtp_session(Gtp_engine& e, std::istream& input)
        : engine(e), in(input), tied(input.tie(nullptr)), outer_interrupt(e.interrupt) {
        engine.interrupt = &interrupt;
    }
    Gtp_session(const Gtp_session&) = delete;
    Gtp_session& operator=(const Gtp_session&) = delete;
    ~Gtp_session() {
        if (job.thread.joinable()) {
            interrupt.store(true);
            job.thread.join();
        }
        engine.interrupt = outer_interrupt;
        in.tie(tied);
    }
};

// The loop of run_gtp on a session.
Gtp_end serve(Gtp_session& session, const Gtp_sink& sink) {
    Gtp_engine& engine = session.engine;
    while (!engine.quit) {
        Cleaned_line line;
        const Line_read read = read_line_pieces(
            session.in, [&line](std::string_view piece) { clean_piece(line, piece); });
        if (read != Line_read::line) {
            if (!finish_background(session.job, session.interrupt, false)) {
                return Gtp_end::write_error;
            }
            return read == Line_read::end ? Gtp_end::end_of_input : Gtp_end::read_error;
        }
        if (session.job.thread.joinable()) {
            if (is_interrupt(line)) {
                session.interrupt.store(true);
                continue;
            }
            // Any line ends an analysis; a command waits for the one before it.
            if (!finish_background(session.job, session.interrupt, false)) {
                return Gtp_end::write_error;
            }
        }
        if (line.too_long) {
            if (!sink(refuse_long_line(line.text))) {
                return Gtp_end::write_error;
            }
            continue;
        }
        const Gtp_mode mode = gtp_mode_of(line.text);
        if (mode != Gtp_mode::immediate) {
            start_background(session.job, mode, engine, std::move(line.text), sink,
                             session.interrupt);
        } else if (!gtp_execute(engine, line.text, sink)) {
            return Gtp_end::write_error;
        }
    }
    return Gtp_end::quit;
}

}  // namespace

Gtp_end run_gtp(Gtp_engine& engine, std::istream& in, std::ostream& out) {
    // A command in the background writes its response while the next line is read; an input
    // tied to `out` would flush it from this thread meanwhile, hence no tie while serving.
    Gtp_session session(engine, in);
    const Gtp_sink sink = [&out](std::string_view text) {
        return static_cast<bool>(
            out.write(text.data(), static_cast<std::streamsize>(text.size())) && out.flush());
    };
    return serve(session, sink);
}

}  // namespace mcts_ai
