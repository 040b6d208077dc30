// Hostile GTP input, against the engine in memory and against the mcts-gtp program (its path in
// the MCTS_GTP variable): lines of a megabyte, NUL bytes, unknown commands, bad vertices and
// sizes, illegal moves of every kind, undo past the start, loadsgf of files that are missing,
// not records, not files or endless. Each line of the table gets the response it gives (a GTP
// error, or nothing for a line that is only a comment), the engine keeps answering, and the game
// is as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_fakes.h"
#include "gtp/gtp_engine.h"
#include "host/sgf.h"
#include "host_boards.h"

namespace mcts_ai {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t megabyte = 1 << 20;

// The position most cases start from, on 9x9 with komi 6.5: black has just taken the ko at C8
// (white's retake at B8 repeats a position), white's A9 and black's J9 are suicide, and black
// has captured one stone.
const std::vector<std::string> ko_position = {"boardsize 9", "komi 6.5",  "play b B9", "play b A8",
                                              "play b B7",   "play w C9", "play w D8", "play w C7",
                                              "play w B8",   "play w H9", "play w J8", "play b C8"};

// One hostile line: the commands that set the game up (each accepted), the line, and the whole
// response without its closing blank line; an empty response for a line that needs none.
struct hostile_case {
    std::vector<std::string> setup;
    std::string line;
    std::string response;
};

// Files for loadsgf, in a directory of the test's own: records that are not records, or not
// legal, or too long; the directory itself is one more name that is no file.
struct record_files {
    fs::path directory;

    record_files() {
        directory = fs::temp_directory_path() / ("mcts_hostile_gtp_" + std::to_string(getpid()));
        fs::create_directories(directory);
        write("empty.sgf", "");
        write("binary.sgf", {'\x7f', 'E', 'L', 'F', '\x02', '\x01', '\0', '\0', '(', ';'});
        write("truncated.sgf", "(;SZ[9];B[ee];W[d");
        write("wide.sgf", "(;SZ[26];B[aa])");
        write("suicide.sgf", "(;SZ[3]AB[ab][ba];W[aa])");
        write("comment.sgf", "(;SZ[9]C[" + std::string(megabyte, 'x'));
        std::string passes = "(;SZ[9]";
        for (std::size_t i = 0; i <= max_sgf_moves; ++i) {
            passes += i % 2 == 0 ? ";B[]" : ";W[]";
        }
        write("long.sgf", passes + ")");
        // A named pipe with no writer: opening it to read would wait for one forever.
        mkfifo(path("pipe.sgf").c_str(), 0600);
    }
    ~record_files() {
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }
    // Writes text as the file `name` of the directory.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(directory / name, std::ios::binary) << text;
    }
    // Answers the path of the file `name` of the directory; "" names the directory itself.
    std::string path(const std::string& name) const { return (directory / name).string(); }
};

// Answers the table of hostile lines, with loadsgf pointed at the files.
std::vector<hostile_case> hostile_cases(const record_files& files) {
    const std::vector<std::string> fresh = {"boardsize 9", "play b E5", "undo"};
    const std::string load = "loadsgf " + files.path("");
    return {
        // Lines of a megabyte, and NUL bytes, which are dropped as control characters are.
        {ko_position, "play b " + std::string(megabyte, 'A'), "? syntax error"},
        {ko_position, std::string(megabyte, 'x'), "? unknown command"},
        {ko_position, std::string(megabyte, '\0') + "foo", "? unknown command"},
        {ko_position, "1" + std::string(megabyte, '0') + " name", "? unknown command"},
        {ko_position, "boardsize " + std::string(megabyte, '9'), "? syntax error"},
        {ko_position, "komi " + std::string(megabyte, '1'), "? syntax error"},
        {ko_position, "set_free_handicap" + std::string(megabyte / 4, ' ') + "A1 B2",
         "? board not empty"},
        {ko_position, "name #" + std::string(megabyte, '#'), "= mcts_ai"},
        {ko_position, "# " + std::string(megabyte, 'p'), ""},
        {ko_position, std::string(1000, '\0'), ""},
        {ko_position,
         std::string("7 pl\0ay b C\0"
                     "8",
                     13),
         "?7 illegal move"},
        // Unknown commands: names are case-sensitive, and an id alone is no command.
        {ko_position, "foo", "? unknown command"},
        {ko_position, "3 PLAY b A1", "?3 unknown command"},
        {ko_position, "\xff\xfe play b A1", "? unknown command"},
        {ko_position, "42", "?42 syntax error"},
        // Bad vertices: malformed ones are syntax errors, well-formed ones off the board are
        // illegal moves.
        {ko_position, "play b A0", "? syntax error"},
        {ko_position, "play b E05", "? syntax error"},
        {ko_position, "play b 5E", "? syntax error"},
        {ko_position, "play b EE", "? syntax error"},
        {ko_position, "play b Z26", "? syntax error"},
        {ko_position,
         "play b \xc3\x89"
         "5",
         "? syntax error"},
        {ko_position, "play b A10", "? illegal move"},
        {ko_position, "play w Z25", "? illegal move"},
        // Board sizes GTP cannot have or the engine refuses.
        {ko_position, "boardsize 0", "? unacceptable size"},
        {ko_position, "boardsize 26", "? unacceptable size"},
        {ko_position, "boardsize -1", "? unacceptable size"},
        {ko_position, "boardsize 99999999999", "? syntax error"},
        {ko_position, "boardsize +9", "? syntax error"},
        {ko_position, "boardsize 9.0", "? syntax error"},
        {ko_position, "boardsize 9 9", "? syntax error"},
        // Illegal moves: occupied by either colour, suicide for either, the ko retake.
        {ko_position, "play b C8", "? illegal move"},
        {ko_position, "play w b9", "? illegal move"},
        {ko_position, "play w A9", "? illegal move"},
        {ko_position, "play black J9", "? illegal move"},
        {ko_position, "12 play w B8", "?12 illegal move"},
        // Undo past the start, and after the moves were taken back.
        {{"boardsize 9"}, "undo", "? cannot undo"},
        {fresh, "5 undo", "?5 cannot undo"},
        // loadsgf of what is no readable record.
        {ko_position, "loadsgf " + files.path("missing.sgf"), "? cannot load file"},
        {ko_position, "loadsgf " + std::string(megabyte, 'f'), "? cannot load file"},
        {ko_position, load, "? cannot load file"},
        {ko_position, "loadsgf /dev/zero", "? cannot load file"},
        {ko_position, "loadsgf " + files.path("pipe.sgf"), "? cannot load file"},
        {ko_position, "loadsgf " + files.path("empty.sgf"),
         "? cannot load file: line 1: no game tree: a record starts with '('"},
        {ko_position, "loadsgf " + files.path("binary.sgf"),
         "? cannot load file: line 1: no game tree: a record starts with '('"},
        {ko_position, "loadsgf " + files.path("truncated.sgf"),
         "? cannot load file: line 1: unterminated value of W: no closing ']'"},
        {ko_position, "loadsgf " + files.path("wide.sgf"),
         "? cannot load file: line 1: SZ[26]: the size must be within 1..25"},
        {ko_position, "loadsgf " + files.path("suicide.sgf"),
         "? cannot load file: line 1: move 1 (white A3) is illegal: suicide"},
        {ko_position, "loadsgf " + files.path("comment.sgf"),
         "? cannot load file: line 1: unterminated value of C: no closing ']'"},
        {ko_position, "loadsgf " + files.path("long.sgf"),
         "? cannot load file: line 1: more than 10000 moves in the main line"},
        {ko_position, "loadsgf " + files.path("suicide.sgf") + " -1", "? syntax error"},
        // Only the last word may be the move number: the file "suicide.sgf 1" is not there.
        {ko_position, "loadsgf " + files.path("suicide.sgf") + " 1 2", "? cannot load file"},
    };
}

// A short name for a case in failure messages: the line's first characters, bytes shown.
std::string shown(const std::string& line) {
    std::string text;
    for (const char c : line.substr(0, 40)) {
        text += static_cast<unsigned char>(c) < 0x20 ? '^' : c;
    }
    return line.size() > 40 ? text + "... (" + std::to_string(line.size()) + " bytes)" : text;
}

// Everything a command may change: the game, the players named and the board as shown.
struct engine_view {
    Game_record game;
    std::array<bool, 2> engine_played;
    std::string board;
};

// Answers the view of the engine, showboard's response included; showboard changes nothing.
engine_view view_of(Gtp_engine& engine) {
    return {engine.game, engine.engine_played, gtp_respond(engine, "showboard")};
}

// Expects every part of the two views to agree, naming the line when one does not.
void expect_same(const engine_view& before, const engine_view& after, const std::string& line) {
    EXPECT_EQ(after.board, before.board) << shown(line);
    EXPECT_EQ(after.game.size, before.game.size) << shown(line);
    EXPECT_EQ(after.game.komi, before.game.komi) << shown(line);
    EXPECT_EQ(after.game.handicap, before.game.handicap) << shown(line);
    EXPECT_EQ(host_test::positions_of(after.game), host_test::positions_of(before.game))
        << shown(line);
    EXPECT_EQ(after.game.hashes, before.game.hashes) << shown(line);
    EXPECT_EQ(after.game.captured, before.game.captured) << shown(line);
    ASSERT_EQ(after.game.moves.size(), before.game.moves.size()) << shown(line);
    for (std::size_t i = 0; i < before.game.moves.size(); ++i) {
        EXPECT_EQ(after.game.moves[i].colour, before.game.moves[i].colour) << shown(line);
        EXPECT_EQ(after.game.moves[i].point, before.game.moves[i].point) << shown(line);
    }
    EXPECT_EQ(after.engine_played, before.engine_played) << shown(line);
}

// The engine in memory: each case on a fresh engine, its response exactly as the table says,
// nothing changed, and the engine still answering.
TEST(HostileGtp, RefusedLinesInMemoryChangeNothing) {
    const record_files files;
    for (const hostile_case& c : hostile_cases(files)) {
        Gtp_engine engine;
        // No case generates a move or asks for dead stones.
        host_test::forbid_searches(engine);
        for (const std::string& command : c.setup) {
            ASSERT_EQ(gtp_respond(engine, command).substr(0, 1), "=") << command;
        }
        const engine_view before = view_of(engine);
        const std::string response = gtp_respond(engine, c.line);
        EXPECT_EQ(response, c.response.empty() ? "" : c.response + "\n\n") << shown(c.line);
        expect_same(before, view_of(engine), c.line);
        EXPECT_EQ(gtp_respond(engine, "name"), "= mcts_ai\n\n") << shown(c.line);
    }
}

// A record's komi, however extreme, either loads and then prints as a record that loads again
// with that very komi, or is refused at the first load: printsgf keeps six decimals, so a finer
// komi, which it would write rounded, is refused.
TEST(HostileGtp, ExtremeKomiLoadsAndPrintsAgainOrIsRefused) {
    struct case_t {
        std::string komi;
        std::string response;
    };
    const std::vector<case_t> cases = {
        {"6.5", "= "},
        {"-999999.999999", "= "},
        {"1000000", "= "},
        {"0.000001", "= "},
        {"999999.9999996",
         "? cannot load file: line 1: KM[999999.9999996] has more than the six decimals a record "
         "keeps"},
        {"-0.0000001",
         "? cannot load file: line 1: KM[-0.0000001] has more than the six decimals a record "
         "keeps"},
        {"1000000.5",
         "? cannot load file: line 1: KM[1000000.5] is beyond a million points either way"},
        {"-999999999.9999999",
         "? cannot load file: line 1: KM[-999999999.9999999] is beyond a million points either "
         "way"},
    };
    const record_files files;
    for (const case_t& c : cases) {
        files.write("komi.sgf", "(;SZ[9]KM[" + c.komi + "];B[ee])");
        Gtp_engine engine;
        ASSERT_EQ(gtp_respond(engine, "komi 0.5"), "= \n\n");
        EXPECT_EQ(gtp_respond(engine, "loadsgf " + files.path("komi.sgf")), c.response + "\n\n")
            << c.komi;
        if (c.response != "= ") {
            EXPECT_EQ(engine.game.komi, 0.5) << c.komi;
            continue;
        }
        const double komi = std::stod(c.komi);
        EXPECT_EQ(engine.game.komi, komi) << c.komi;
        ASSERT_EQ(gtp_respond(engine, "printsgf " + files.path("printed.sgf")), "= \n\n");
        Gtp_engine again;
        EXPECT_EQ(gtp_respond(again, "loadsgf " + files.path("printed.sgf")), "= \n\n") << c.komi;
        EXPECT_EQ(again.game.komi, komi) << c.komi;
        EXPECT_EQ(host_test::positions_of(again.game), host_test::positions_of(engine.game))
            << c.komi;
    }
}

// Runs the program with the file `in` as standard input and `out`, `err` as its output; answers
// its wait status.
int run_program(const std::string& program, const fs::path& in, const fs::path& out,
                const fs::path& err) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int input = open(in.c_str(), O_RDONLY);
        const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (input < 0 || output < 0 || errors < 0) {
            _exit(126);
        }
        dup2(input, 0);
        dup2(output, 1);
        dup2(errors, 2);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return status;
}

// Splits the program's output into its responses, each without its closing blank line.
std::vector<std::string> split_responses(const std::string& output) {
    std::vector<std::string> responses;
    std::size_t start = 0;
    for (std::size_t end = output.find("\n\n"); end != std::string::npos;
         end = output.find("\n\n", start)) {
        responses.push_back(output.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, output.size()) << "output after the last response";
    return responses;
}

// The game as the program reports it: its record, without the date that printsgf adds, and its
// board with the captures.
std::string without_date(std::string record) {
    const std::size_t date = record.find("DT[");
    if (date != std::string::npos) {
        record.erase(date, record.find(']', date) + 1 - date);
    }
    return record;
}

// The real program, one session for the whole table: each case's setup, the record and board
// before and after its line, and its response; the session ends with the program still
// answering and exiting normally.
TEST(HostileGtp, RefusedLinesLeaveTheProgramRunningAndTheGameUnchanged) {
    const char* program = std::getenv("MCTS_GTP");
    if (program == nullptr) {
        GTEST_SKIP() << "MCTS_GTP is not set";
    }
    const record_files files;
    const std::vector<hostile_case> cases = hostile_cases(files);
    std::string session;
    for (const hostile_case& c : cases) {
        for (const std::string& command : c.setup) {
            session += command + "\n";
        }
        session += "printsgf\nshowboard\n" + c.line + "\nprintsgf\nshowboard\n";
    }
    session += "name\n";
    files.write("session.in", session);
    const int status = run_program(program, files.path("session.in"), files.path("session.out"),
                                   files.path("session.err"));
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream err(files.path("session.err"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(err), {}), "");
    std::ifstream out(files.path("session.out"), std::ios::binary);
    const std::vector<std::string> responses =
        split_responses(std::string(std::istreambuf_iterator<char>(out), {}));

    std::size_t next = 0;
    for (const hostile_case& c : cases) {
        const std::size_t expected = c.setup.size() + 4 + (c.response.empty() ? 0 : 1);
        ASSERT_LE(next + expected, responses.size()) << "the program stopped at " << shown(c.line);
        for (std::size_t i = 0; i < c.setup.size(); ++i) {
            ASSERT_EQ(responses[next++].substr(0, 1), "=") << c.setup[i];
        }
        const std::string record = without_date(responses[next++]);
        const std::string board = responses[next++];
        if (!c.response.empty()) {
            EXPECT_EQ(responses[next++], c.response) << shown(c.line);
        }
        EXPECT_EQ(without_date(responses[next++]), record) << shown(c.line);
        EXPECT_EQ(responses[next++], board) << shown(c.line);
    }
    ASSERT_EQ(next + 1, responses.size());
    EXPECT_EQ(responses[next], "= mcts_ai");
}

}  // namespace
}  // namespace mcts_ai
