// Fuzzes the GTP engine in memory: the input is split into lines, and each is answered by
// gtp_respond on one engine whose move and dead-stone searches are fast fakes, so there is no
// process and no search. After every line the response must be framed as GTP frames it, the game
// record must hold together, and a refused command, or one that changes no game, must leave the
// engine as it was. After every change to a small game, after every loadsgf and at the end of the
// input, the whole game is replayed from its setup on a fresh record and must pass through the same
// positions.
//
// Files: loadsgf and printsgf name files, and a fuzzed name could read a device that never ends
// or overwrite anything the process may write. A line that could hold either command is never
// sent as it came: it is rebuilt from the words this fuzzer reads in it, with the file name
// replaced. printsgf writes, and loadsgf reads, one record file in a directory of the session's
// own, except that a loadsgf name starting with '(' is the text of a record, which is written to
// a second file there and loaded.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "gtp/gtp_engine.h"
#include "host/sgf.h"
#include "host/vertex.h"

namespace mcts_ai {
namespace {

// Reports a broken promise with the line at fault and stops, so that libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, std::string_view line, std::string_view response = {}) {
    std::fprintf(stderr, "gtp: %s\nline: %.200s\nresponse: %.400s\n", what,
                 std::string(line).c_str(), std::string(response).c_str());
    std::abort();
}

// The directory of one session for the files loadsgf and printsgf are pointed at: made when the
// session starts and removed when it ends, so that no input sees the files of another and each
// one replays alike. libFuzzer ends its process without running destructors of statics, which
// is why the directory does not live as long as the process.
struct file_sandbox {
    std::filesystem::path directory;
    std::string record;  // where printsgf writes and loadsgf reads
    std::string given;   // a record written from a loadsgf line

    file_sandbox() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gtp_fuzzer.XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            fail("cannot make the sandbox directory", pattern);
        }
        directory = pattern;
        record = (directory / "record.sgf").string();
        given = (directory / "given.sgf").string();
        // The names go into command lines, which split at spaces and end at '#'.
        if (directory.string().find_first_of(" #\t\r\n") != std::string::npos) {
            fail("the temporary directory's name cannot go into a GTP line", directory.string());
        }
    }
    ~file_sandbox() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
};

// A line as this fuzzer reads GTP, independently of the engine: control characters other than
// tab dropped, tabs as spaces, nothing from '#' on, words split at spaces, and a first word of
// digits worth at most 2^31 - 1 taken as the id.
struct read_line {
    std::vector<std::string> words;  // the words after the id
    std::optional<int64_t> id;
    bool blank = true;  // no word at all, id included: the line needs no response
};

// Answers the words and id of a raw line as read_line describes. Cost: linear in the line.
read_line read_gtp_line(std::string_view raw) {
    std::string clean;
    for (const char c : raw) {
        if (c == '#') {
            break;
        }
        const auto code = static_cast<unsigned char>(c);
        if (c == '\t') {
            clean += ' ';
        } else if (code >= 0x20 && code != 0x7f) {
            clean += c;
        }
    }
    read_line line;
    std::size_t pos = 0;
    while (pos < clean.size()) {
        const std::size_t start = clean.find_first_not_of(' ', pos);
        if (start == std::string::npos) {
            break;
        }
        const std::size_t end = std::min(clean.find(' ', start), clean.size());
        line.words.push_back(clean.substr(start, end - start));
        pos = end;
    }
    line.blank = line.words.empty();
    if (!line.blank && std::all_of(line.words[0].begin(), line.words[0].end(),
                                   [](char c) { return c >= '0' && c <= '9'; })) {
        const std::string& first = line.words[0];
        const std::size_t digits = first.find_first_not_of('0');
        const std::string significant = digits == std::string::npos ? "0" : first.substr(digits);
        if (significant.size() <= 10 && std::stoll(significant) <= 2147483647) {
            line.id = std::stoll(significant);
            line.words.erase(line.words.begin());
        }
    }
    return line;
}

// True when the line, with every control character dropped, holds the name of a command that
// touches files anywhere: such a line is never sent as it came.
bool may_touch_files(std::string_view raw) {
    std::string visible;
    for (const char c : raw) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= 0x20 && code != 0x7f) {
            visible += c;
        }
    }
    return visible.find("loadsgf") != std::string::npos ||
           visible.find("printsgf") != std::string::npos;
}

// Answers the line the engine is sent for a raw line that may touch files: its words rebuilt
// with single spaces, the file name of loadsgf or printsgf replaced by a sandbox file. The words
// are read again from the result, so the checks judge exactly what was sent.
std::string neutralise(const read_line& line, const file_sandbox& sandbox) {
    std::vector<std::string> words = line.words;
    if (words.size() >= 2 && words[0] == "printsgf") {
        words[1] = sandbox.record;
    } else if (words.size() >= 2 && words[0] == "loadsgf") {
        if (words[1][0] == '(') {
            std::ofstream(sandbox.given, std::ios::binary) << words[1];
            words[1] = sandbox.given;
        } else {
            words[1] = sandbox.record;
        }
    }
    std::string text = line.id ? std::to_string(*line.id) : "";
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// The fake engine: each call reads one byte of the input, cyclically. A move is a pass, a point
// off the board, or the first empty point from an offset the byte chooses; dead stones are the
// stones the byte's bits pick, a colour at a time or both. It reads every cell of the game's
// position, so that a short array shows under AddressSanitizer.
struct fake_engine {
    std::string_view input;
    std::size_t calls = 0;

    // Answers the next byte of the input, cyclically.
    uint8_t next_byte() {
        return input.empty() ? uint8_t{0}
                             : static_cast<uint8_t>(input[(calls++ * 7919) % input.size()]);
    }

    // Takes the game and colour a move is generated for; answers its position, checked.
    const std::vector<int32_t>& checked_position(const Game_record& game, int32_t colour) {
        const int32_t n = game.size;
        const std::vector<int32_t>& board = current_position(game);
        if (n < 1 || n > max_board_size || (colour != black_stone && colour != white_stone) ||
            board.size() != static_cast<std::size_t>(n * n)) {
            fail("the engine was asked outside its contract", "genmove");
        }
        for (int32_t p = 0; p < n * n; ++p) {
            if (board[p] < 0 || board[p] > 2) {
                fail("the engine was handed a bad cell", "genmove");
            }
        }
        return board;
    }

    // Takes generate_move's arguments; answers the fake's move. Cost: one pass over the board.
    Engine_report move(const Game_record& game, int32_t colour) {
        const std::vector<int32_t>& board = checked_position(game, colour);
        const int32_t n = game.size;
        const uint8_t byte = next_byte();
        Engine_report report;
        if (byte % 8 == 0) {
            return report;
        }
        if (byte % 8 == 1) {
            report.point = byte % 2 == 0 ? n * n + byte : -3 - byte;
            return report;
        }
        const int32_t area = n * n;
        for (int32_t k = 0; k < area; ++k) {
            const int32_t p = (byte * 37 + k) % area;
            if (board[p] == 0) {
                report.point = p;
                return report;
            }
        }
        return report;
    }

    // Takes find_dead_stones's arguments; answers the fake's dead stones, in ascending order.
    std::vector<int32_t> dead_stones(const Game_record& game) {
        const std::vector<int32_t>& board = checked_position(game, black_stone);
        const uint8_t byte = next_byte();
        std::vector<int32_t> dead;
        for (int32_t p = 0; p < game.size * game.size; ++p) {
            const bool colour_picked = byte % 3 == 0 || board[p] == byte % 3;
            if (board[p] != 0 && colour_picked && (byte >> (p % 5)) % 2 != 0) {
                dead.push_back(p);
            }
        }
        return dead;
    }
};

// What a command may change, compared before and after it; the whole position history is
// covered by its hashes and checked by replay.
struct engine_state {
    int32_t size = 0;
    double komi = 0;
    int32_t handicap = 0;
    std::vector<int32_t> colours;
    std::vector<int32_t> points;
    std::vector<uint64_t> hashes;
    std::vector<int32_t> captured;
    std::vector<int32_t> current;
    std::vector<int32_t> before_last;
    std::size_t snapshots = 0;
    std::array<bool, 2> engine_played{};

    bool operator==(const engine_state&) const = default;
};

// Answers the engine's state. Cost: linear in the moves, plus one board.
engine_state state_of(const Gtp_engine& engine) {
    const Game_record& game = engine.game;
    engine_state state;
    state.size = game.size;
    state.komi = game.komi;
    state.handicap = game.handicap;
    for (const Game_move& move : game.moves) {
        state.colours.push_back(move.colour);
        state.points.push_back(move.point);
    }
    state.hashes = game.hashes;
    state.captured = game.captured;
    state.current = game.current;
    state.before_last = game.before_last;
    state.snapshots = game.snapshots.size();
    state.engine_played = engine.engine_played;
    return state;
}

// The record's parallel lists agree in length, every board has the side's cells, and every
// cell is empty or a colour. Cost: one pass over the current board.
void check_shape(const Game_record& game, std::string_view line) {
    if (game.size < 1 || game.size > max_board_size) {
        fail("the board size left 1..25", line);
    }
    if (game.hashes.size() != game.moves.size() + 1 || game.captured.size() != game.moves.size() ||
        game.snapshots.size() != game.moves.size() / snapshot_interval + 1) {
        fail("the record's lists disagree in length", line);
    }
    const std::size_t area = static_cast<std::size_t>(game.size) * game.size;
    if (game.current.size() != area || game.before_last.size() != area ||
        game.snapshots.front().size() != area) {
        fail("a board does not have the side's cells", line);
    }
    for (const int32_t cell : game.current) {
        if (cell < 0 || cell > 2) {
            fail("a cell holds neither empty nor a colour", line);
        }
    }
    if (game.handicap < 0 || static_cast<std::size_t>(game.handicap) > area) {
        fail("the handicap is not a stone count of the board", line);
    }
}

// Replays the moves from the setup position on a fresh record: every move must be legal, and
// the boards, hashes and captures must be the record's. Cost: replaying the game.
void check_replay(const Game_record& game, std::string_view line) {
    Game_record fresh = new_game(game.size, game.komi);
    const std::vector<int32_t>& setup = setup_position(game);
    for (std::size_t p = 0; p < setup.size(); ++p) {
        if (setup[p] != 0 && !add_setup_stone(fresh, setup[p], static_cast<int32_t>(p))) {
            fail("the setup position cannot be set up", line);
        }
    }
    for (const Game_move& move : game.moves) {
        if (move.colour != black_stone && move.colour != white_stone) {
            fail("a move has no colour", line);
        }
        if (play_move(fresh, move.colour, move.point) != Move_verdict::legal) {
            fail("a move of the record is illegal on replay", line);
        }
    }
    for (const std::vector<int32_t>& position : game.snapshots) {
        for (const int32_t cell : position) {
            if (cell < 0 || cell > 2) {
                fail("an earlier position holds a bad cell", line);
            }
        }
    }
    if (fresh.current != game.current || fresh.before_last != game.before_last ||
        fresh.snapshots != game.snapshots || fresh.hashes != game.hashes ||
        fresh.captured != game.captured) {
        fail("the record's positions are not those its moves make", line);
    }
}

// True for the genmove commands that write an analysis as they search.
bool generates_with_analysis(std::string_view command) {
    return command == "genmove_analyze" || command == "lz-genmove_analyze" ||
           command == "kata-genmove_analyze";
}

// True for the analysis commands, whose responses stream line by line.
bool streams(std::string_view command) {
    return command == "analyze" || command == "lz-analyze" || command == "kata-analyze" ||
           generates_with_analysis(command);
}

// The response is empty for a blank line; otherwise '=' or '?', the id when the line has one,
// a space, text without control characters other than line feeds, and one blank line at its
// end and nowhere else. An unknown command gets GTP's error.
void check_framing(const read_line& read, std::string_view line, const std::string& response) {
    if (read.blank) {
        if (!response.empty()) {
            fail("a blank or comment line was answered", line, response);
        }
        return;
    }
    if (response.size() < 3 || (response[0] != '=' && response[0] != '?')) {
        fail("the response does not start with '=' or '?'", line, response);
    }
    const std::size_t digits_end = response.find_first_not_of("0123456789", 1);
    const std::string id = response.substr(1, digits_end - 1);
    if (id != (read.id ? std::to_string(*read.id) : "")) {
        fail("the response's id does not echo the command's", line, response);
    }
    // An analysis opens its response with the status and id on a line of their own.
    const bool streamed = digits_end != std::string::npos && response[digits_end] == '\n';
    if (streamed && (response[0] != '=' || read.words.empty() || !streams(read.words[0]))) {
        fail("a response opened on a line of its own by no analysis", line, response);
    }
    if (!streamed && (digits_end == std::string::npos || response[digits_end] != ' ')) {
        fail("no space after the status and id", line, response);
    }
    if (response.find("\n\n") != response.size() - 2) {
        fail("the response does not end at its one blank line", line, response);
    }
    for (const char c : response) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
            fail("a control character in the response", line, response);
        }
    }
    if (read.words.empty()) {
        if (response != "?" + id + " syntax error\n\n") {
            fail("an id without a command is not a syntax error", line, response);
        }
        return;
    }
    const std::vector<std::string_view>& names = gtp_command_names();
    if (std::find(names.begin(), names.end(), read.words[0]) == names.end() &&
        response != "?" + id + " unknown command\n\n") {
        fail("a line that names no command got another answer", line, response);
    }
}

// The commands whose success may change the engine; quit changes only the quit flag.
bool changes_game(std::string_view command) {
    for (const std::string_view name :
         {"boardsize", "clear_board", "komi", "play", "genmove", "kgs-genmove_cleanup", "undo",
          "fixed_handicap", "place_free_handicap", "set_free_handicap", "loadsgf"}) {
        if (command == name) {
            return true;
        }
    }
    return generates_with_analysis(command);
}

// True when the earlier state's moves and hashes are a prefix of the later's.
bool extends(const engine_state& earlier, const engine_state& later) {
    return later.points.size() >= earlier.points.size() &&
           std::equal(earlier.points.begin(), earlier.points.end(), later.points.begin()) &&
           std::equal(earlier.colours.begin(), earlier.colours.end(), later.colours.begin()) &&
           std::equal(earlier.hashes.begin(), earlier.hashes.end(), later.hashes.begin());
}

// What an accepted command did to the game, for the commands whose effect is plain.
void check_effect(const read_line& read, std::string_view line, const std::string& response,
                  const engine_state& before, const Gtp_engine& engine) {
    const engine_state after = state_of(engine);
    const std::string_view command = read.words[0];
    const Game_record& game = engine.game;
    const bool analysed = generates_with_analysis(command);
    // An analysed move is the response's last line, "play VERTEX".
    const std::size_t play_at = response.rfind("play ");
    const std::string result = !analysed ? response.substr(response.find(' ') + 1)
                               : play_at == std::string::npos ? std::string()
                                                              : response.substr(play_at + 5);
    const bool generates = command == "genmove" || command == "kgs-genmove_cleanup" || analysed;
    if (generates && result == "resign\n\n") {
        if (!engine.resign_margin || after != before) {
            fail("a resignation without a margin, or one that changed the game", line, response);
        }
    } else if (command == "play" || generates) {
        // An analysed move's colour is optional: the colour to move when none is named.
        const std::optional<int32_t> colour =
            read.words.size() > 1 ? parse_colour(read.words[1]) : std::nullopt;
        if (after.points.size() != before.points.size() + 1 || !extends(before, after) ||
            after.size != before.size || after.komi != before.komi || (!colour && !analysed) ||
            (colour && after.colours.back() != *colour)) {
            fail("an accepted move did not add exactly that colour's move", line, response);
        }
        const int32_t point = after.points.back();
        const std::string vertex = format_vertex(point, game.size);
        if (command == "play" ? parse_vertex(read.words[2], game.size) != point
                              : result != vertex + "\n\n") {
            fail("the move added is not the one named", line, response);
        }
    } else if (command == "undo") {
        if (after.points.size() + 1 != before.points.size() || !extends(after, before)) {
            fail("undo did not take back exactly the last move", line, response);
        }
    } else if (command == "boardsize" || command == "clear_board") {
        const bool empty = std::all_of(after.current.begin(), after.current.end(),
                                       [](int32_t cell) { return cell == 0; });
        const int32_t size = command == "boardsize" ? std::stoi(read.words[1]) : before.size;
        if (!after.points.empty() || !empty || after.size != size || after.komi != before.komi ||
            after.handicap != 0) {
            fail("the board was not cleared to the size asked", line, response);
        }
    } else if (command == "komi") {
        engine_state same = after;
        same.komi = before.komi;
        if (same != before) {
            fail("komi changed more than the komi", line, response);
        }
    } else if (command.find("handicap") != std::string_view::npos) {
        // The stones placed are black, counted as the handicap, and the ones the engine chose
        // are listed in its answer.
        std::vector<int32_t> black;
        for (std::size_t p = 0; p < after.current.size(); ++p) {
            if (after.current[p] == white_stone) {
                fail("a handicap command placed a white stone", line, response);
            }
            if (after.current[p] == black_stone) {
                black.push_back(static_cast<int32_t>(p));
            }
        }
        if (!after.points.empty() || black.size() < 2 ||
            static_cast<std::size_t>(after.handicap) != black.size() || after.size != before.size ||
            after.komi != before.komi) {
            fail("the handicap stones are not the handicap", line, response);
        }
        if (command != "set_free_handicap") {
            std::vector<int32_t> listed;
            std::size_t pos = 0;
            while (pos < result.size() && result[pos] != '\n') {
                const std::size_t end = result.find_first_of(" \n", pos);
                listed.push_back(
                    parse_vertex(result.substr(pos, end - pos), game.size).value_or(-2));
                pos = end + (result[end] == ' ' ? 1 : 0);
            }
            std::sort(listed.begin(), listed.end());
            if (listed != black) {
                fail("the handicap answer does not list the stones placed", line, response);
            }
        }
    } else if (command == "loadsgf") {
        check_replay(game, line);
    }
}

// Answers every line of the input on one engine and checks each response and its effect.
void check_session(const uint8_t* bytes, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    const file_sandbox sandbox;
    fake_engine fake{input};
    Gtp_engine engine;
    // An odd last byte gives the engine a resignation margin of up to 15 points, as mcts-gtp's
    // --resign-margin does.
    if (!input.empty() && input.back() % 2 != 0) {
        engine.resign_margin = static_cast<uint8_t>(input.back()) / 2 % 16;
    }
    engine.generate = [&fake](Game_engine&, const Game_record& game, int32_t colour,
                              const Engine_settings&) { return fake.move(game, colour); };
    engine.generate_cleanup = engine.generate;
    engine.dead_stones = [&fake](Game_engine&, const Game_record& game, const Engine_settings&) {
        return fake.dead_stones(game);
    };
    std::size_t start = 0;
    while (start <= input.size() && !engine.quit) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        const std::string_view raw = input.substr(start, end - start);
        start = end + 1;
        std::string rebuilt;
        std::string_view line = raw;
        if (may_touch_files(raw)) {
            rebuilt = neutralise(read_gtp_line(raw), sandbox);
            line = rebuilt;
        }
        const read_line read = read_gtp_line(line);
        const engine_state before = state_of(engine);
        const std::string response = gtp_respond(engine, line);
        check_framing(read, line, response);
        if (read.blank) {
            continue;
        }
        check_shape(engine.game, line);
        const std::string_view command =
            read.words.empty() ? std::string_view() : std::string_view(read.words[0]);
        if (response[0] == '?' || !changes_game(command)) {
            if (state_of(engine) != before) {
                fail("a command that changes no game changed it", line, response);
            }
            if (engine.quit != (command == "quit" && response[0] == '=')) {
                fail("quit was set by another command", line, response);
            }
            continue;
        }
        check_effect(read, line, response, before, engine);
        // Small games are replayed after every change; larger ones at the end.
        constexpr std::size_t replay_budget = 4096;
        if ((engine.game.moves.size() + 1) * engine.game.current.size() <= replay_budget) {
            check_replay(engine.game, line);
        }
    }
    check_replay(engine.game, "(end of input)");
}

}  // namespace
}  // namespace mcts_ai

// libFuzzer's entry: one session per input; always 0, since a failure aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mcts_ai::check_session(data, size);
    return 0;
}
