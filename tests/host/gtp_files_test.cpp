// printsgf and loadsgf against what a file name may name: named pipes with and without a reader,
// devices, the engine's own standard output, a file that takes only part of the record. Each
// command runs in a child process under an alarm, so that one that waits forever fails the test
// instead of hanging it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_fakes.h"
#include "gtp/gtp_engine.h"
#include "host/sgf.h"

namespace mcts_ai {
namespace {

namespace fs = std::filesystem;

// Longer than any of these commands takes by far; a child still running then is hung.
constexpr unsigned hang_seconds = 10;

// A directory of the test's own, removed at the end.
struct Scratch_directory {
    fs::path directory;

    Scratch_directory() {
        directory = fs::temp_directory_path() / ("mcts_gtp_files_" + std::to_string(getpid()));
        fs::create_directories(directory);
    }
    ~Scratch_directory() {
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }
    // Answers the path of the file `name` of the directory; "" names the directory itself.
    std::string path(const std::string& name) const { return (directory / name).string(); }
};

// Answers the whole content of the file at path, "" when there is none.
std::string content_of(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// How the child that answers a command is set up: where its standard output goes (a path,
// opened to write; inherited when empty) and the largest file it may write.
struct Child_setup {
    std::string standard_output;
    rlim_t file_size_limit = RLIM_INFINITY;
};

// Answers the response of engine to line in a child process set up as told (the parent's engine
// is left as it was), or a
// note that there was none: the child hung past the alarm, or died. SIGXFSZ is ignored in the
// child, so that a write past the file-size limit fails instead of killing it.
std::string respond_in_child(Gtp_engine& engine, const std::string& line,
                             const Child_setup& setup) {
    int channel[2];
    if (pipe(channel) != 0) {
        return "no pipe";
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        alarm(hang_seconds);
        if (!setup.standard_output.empty()) {
            const int out = open(setup.standard_output.c_str(), O_WRONLY | O_CREAT, 0600);
            if (out < 0 || dup2(out, STDOUT_FILENO) < 0) {
                _exit(126);
            }
        }
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{setup.file_size_limit, setup.file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string response = gtp_respond(engine, line);
        const bool sent = write(channel[1], response.data(), response.size()) ==
                          static_cast<ssize_t>(response.size());
        _exit(sent ? 0 : 125);
    }
    close(channel[1]);
    std::string response;
    char block[4096];
    for (ssize_t got = 0; (got = read(channel[0], block, sizeof block)) > 0;) {
        response.append(block, static_cast<std::size_t>(got));
    }
    close(channel[0]);
    int status = -1;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "no response: wait status " + std::to_string(status);
    }
    return response;
}

// Answers what can be read from the open descriptor now, without waiting.
std::string drain(int fd) {
    std::string text;
    char block[4096];
    for (ssize_t got = 0; (got = read(fd, block, sizeof block)) > 0;) {
        text.append(block, static_cast<std::size_t>(got));
    }
    return text;
}

// An engine holding a short game, so that a record is more than its root.
Gtp_engine engine_with_a_game() {
    Gtp_engine engine;
    for (const char* line : {"boardsize 9", "play b E5", "play w C3", "play b pass"}) {
        EXPECT_EQ(gtp_respond(engine, line), "= \n\n") << line;
    }
    return engine;
}

// printsgf writes a regular file, new or old, and nothing else: a named pipe, with or without a
// reader, a device, a directory and the engine's own standard output (which holds the GTP
// responses, whether it is a pipe or a regular file) are refused, at once and with nothing
// written to them; a write cut short is refused too.
TEST(GtpFiles, PrintsgfWritesRegularFilesOnly) {
    const Scratch_directory files;
    const std::string pipe_path = files.path("pipe.sgf");
    const std::string stream_pipe = files.path("stream.pipe");
    const std::string stream_file = files.path("stream.out");
    ASSERT_EQ(mkfifo(pipe_path.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(stream_pipe.c_str(), 0600), 0);
    {
        std::ofstream(files.path("old.sgf")) << std::string(100000, 'x');
        std::ofstream(stream_file) << "";
    }
    Gtp_engine engine = engine_with_a_game();
    // The response without its framing; the record's own last line feed is the first of the two
    // that end the response.
    const std::string response = gtp_respond(engine, "printsgf");
    const std::string record = response.substr(2, response.size() - 3);

    struct File_case {
        std::string label;
        std::string target;
        Child_setup setup;
        bool written;  // whether printsgf succeeds and the target then holds the record
    };
    const std::vector<File_case> cases = {
        {"a new file", files.path("new.sgf"), {}, true},
        {"an old, longer file", files.path("old.sgf"), {}, true},
        {"a named pipe without a reader", pipe_path, {}, false},
        {"a named pipe with a reader", pipe_path, {}, false},
        {"/dev/stdout on a pipe", "/dev/stdout", {stream_pipe}, false},
        {"/dev/stdout on a regular file", "/dev/stdout", {stream_file}, false},
        {"/proc/self/fd/1 on a regular file", "/proc/self/fd/1", {stream_file}, false},
        {"/dev/null", "/dev/null", {}, false},
        {"/dev/full", "/dev/full", {}, false},
        {"a directory", files.path(""), {}, false},
        {"a file taking 64 bytes", files.path("short.sgf"), {"", 64}, false},
    };
    // Readers for the pipes, kept open and never waiting: what reaches them is what printsgf
    // wrote there. The first case has its pipe without one.
    int pipe_reader = -1;
    const int stream_reader = open(stream_pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(stream_reader, 0);
    for (const File_case& c : cases) {
        if (c.label == "a named pipe with a reader") {
            pipe_reader = open(pipe_path.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(pipe_reader, 0);
        }
        const std::string response = respond_in_child(engine, "printsgf " + c.target, c.setup);
        EXPECT_EQ(response, c.written ? "= \n\n" : "? cannot write file\n\n") << c.label;
        if (c.written) {
            EXPECT_EQ(content_of(c.target), record) << c.label;
        }
        EXPECT_EQ(drain(stream_reader), "") << c.label;
        EXPECT_EQ(content_of(stream_file), "") << c.label;
        if (pipe_reader >= 0) {
            EXPECT_EQ(drain(pipe_reader), "") << c.label;
        }
    }
    close(stream_reader);
    close(pipe_reader);
}

// Every game the engine holds is one printsgf writes and loadsgf reads back: a game reaches the
// longest main line the reader takes and no further. At that length play and genmove, whichever
// colour and move, are refused and change nothing, while undo still makes room for a move.
TEST(GtpFiles, TheLongestGamePrintsAndLoadsBack) {
    const Scratch_directory files;
    Gtp_engine engine;
    host_test::forbid_searches(engine);
    ASSERT_EQ(gtp_respond(engine, "boardsize 9"), "= \n\n");
    // Stones and passes, so the record is not all passes: black's first twenty moves are stones
    // on the odd rows below the ninth, no two adjacent, and white only passes.
    for (std::size_t i = 0; i < max_sgf_moves; ++i) {
        const std::string colour = i % 2 == 0 ? "b" : "w";
        const std::size_t stone = i / 2;
        const std::string vertex = i % 2 == 0 && stone < 20
                                       ? "ACEGJ"[stone % 5] + std::to_string(1 + 2 * (stone / 5))
                                       : "pass";
        ASSERT_EQ(gtp_respond(engine, "play " + colour + " " + vertex), "= \n\n") << i;
    }
    const Game_record full = engine.game;
    const std::string path = files.path("longest.sgf");
    ASSERT_EQ(gtp_respond(engine, "printsgf " + path), "= \n\n");
    Gtp_engine loaded;
    ASSERT_EQ(gtp_respond(loaded, "loadsgf " + path), "= \n\n");
    ASSERT_EQ(loaded.game.moves.size(), full.moves.size());
    EXPECT_EQ(current_position(loaded.game), current_position(full));

    for (Gtp_engine* at_bound : {&engine, &loaded}) {
        for (const char* line :
             {"play b pass", "play w pass", "play b J9", "10 genmove w", "kgs-genmove_cleanup b"}) {
            const std::string response = gtp_respond(*at_bound, line);
            EXPECT_EQ(response.substr(0, 1), "?") << line << " gave " << response;
            EXPECT_EQ(at_bound->game.moves.size(), max_sgf_moves) << line;
        }
        EXPECT_EQ(gtp_respond(*at_bound, "undo"), "= \n\n");
        EXPECT_EQ(gtp_respond(*at_bound, "play b J9"), "= \n\n");
        EXPECT_EQ(gtp_respond(*at_bound, "play w pass").substr(0, 1), "?");
    }
}

// Writes text to the file at path.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file name is the rest of the command's line, spaces and all, each run of spaces or tabs
// read as one space. For loadsgf, a last word that is an integer is the move number unless the
// whole rest names an existing file.
TEST(GtpFiles, FileNamesMayHoldSpaces) {
    const Scratch_directory files;
    const std::string dir = files.path("");
    Gtp_engine engine = engine_with_a_game();
    ASSERT_EQ(gtp_respond(engine, "printsgf " + dir + "my game.sgf"), "= \n\n");
    ASSERT_EQ(gtp_respond(engine, "printsgf " + dir + "two  spaces.sgf"), "= \n\n");
    EXPECT_TRUE(fs::exists(files.path("my game.sgf")));
    EXPECT_TRUE(fs::exists(files.path("two spaces.sgf")));
    EXPECT_FALSE(fs::exists(files.path("two  spaces.sgf")));
    // "game 2" holds the game; "game" an empty board, which a move number would load.
    fs::copy_file(files.path("my game.sgf"), files.path("game 2"));
    write_text(files.path("game"), "(;SZ[9])");

    struct Load_case {
        std::string line;
        std::string response;
        std::size_t moves;  // of the game loaded, when the response is "= "
    };
    const std::vector<Load_case> cases = {
        {"loadsgf " + dir + "my game.sgf", "= ", 3},
        {"loadsgf " + dir + "my   game.sgf", "= ", 3},
        {"loadsgf " + dir + "my\tgame.sgf", "= ", 3},
        {"loadsgf " + dir + "my game.sgf 2", "= ", 1},
        {"loadsgf " + dir + "two spaces.sgf 3", "= ", 2},
        {"loadsgf " + dir + "game 2", "= ", 3},
        {"loadsgf " + dir + "game 1", "= ", 0},
        {"loadsgf " + dir + "my game.sgf 0", "? syntax error", 0},
        {"loadsgf " + dir + "my game.sgf -2", "? syntax error", 0},
        {"loadsgf " + dir + "no such.sgf 2", "? cannot load file", 0},
        {"loadsgf " + dir + "my game.sgf # 2", "= ", 3},
    };
    for (const Load_case& c : cases) {
        Gtp_engine loaded;
        ASSERT_EQ(gtp_respond(loaded, "boardsize 13"), "= \n\n");
        EXPECT_EQ(gtp_respond(loaded, c.line), c.response + "\n\n") << c.line;
        if (c.response == "= ") {
            EXPECT_EQ(loaded.game.size, 9) << c.line;
            EXPECT_EQ(loaded.game.moves.size(), c.moves) << c.line;
        }
    }
}

// The printsgf record of a session, without its framing.
std::string printed(Gtp_engine& engine) {
    const std::string response = gtp_respond(engine, "printsgf");
    EXPECT_EQ(response.substr(0, 2), "= ") << response;
    return response.substr(2);
}

// Expects each of the fragments in the record and none of the absent ones.
void expect_fragments(const std::string& record, const std::vector<std::string>& present,
                      const std::vector<std::string>& absent, const std::string& step) {
    for (const std::string& fragment : present) {
        EXPECT_NE(record.find(fragment), std::string::npos) << step << ": no " << fragment;
    }
    for (const std::string& fragment : absent) {
        EXPECT_EQ(record.find(fragment), std::string::npos) << step << ": " << fragment;
    }
}

// printsgf after loadsgf keeps the record's players, event, date and comments; a move's comment
// as long as the game's moves up to it are the record's, and the result while the game ends
// where the record did. New moves add today to the date; a new game drops it all.
TEST(GtpFiles, PrintsgfKeepsWhatTheLoadedRecordSays) {
    const Scratch_directory files;
    const std::string path = files.path("famous game.sgf");
    write_text(path,
               "(;FF[4]GM[1]SZ[9]KM[6.5]PB[Honinbo Shusaku]PW[Gennan Inseki]EV[Castle game]"
               "DT[1846-09-11]RE[B+2]GC[the ear-reddening game]C[a famous game]\n"
               ";B[ee]C[first move];W[cc]C[second\\]];B[gg];W[gc]C[fourth])\n");
    const std::vector<std::string> kept = {
        "PB[Honinbo Shusaku]",        "PW[Gennan Inseki]", "EV[Castle game]",
        "GC[the ear-reddening game]", "C[a famous game]",  ";B[ee]C[first move]",
        ";W[cc]C[second\\]]",         "RU[Chinese]",       "CA[UTF-8]"};
    Gtp_engine engine;
    host_test::forbid_searches(engine);
    ASSERT_EQ(gtp_respond(engine, "loadsgf " + path), "= \n\n");
    std::vector<std::string> present = kept;
    present.insert(present.end(), {"DT[1846-09-11]", "RE[B+2]", ";W[gc]C[fourth]"});
    expect_fragments(printed(engine), present, {}, "loaded");

    ASSERT_EQ(gtp_respond(engine, "undo"), "= \n\n");
    present = kept;
    present.push_back("DT[1846-09-11]");
    expect_fragments(printed(engine), present, {"RE[", "fourth"}, "after undo");

    // The record's own fourth move brings its comment and result back.
    ASSERT_EQ(gtp_respond(engine, "play w G7"), "= \n\n");
    expect_fragments(printed(engine), {"RE[B+2]", ";W[gc]C[fourth]"}, {}, "replayed");

    ASSERT_EQ(gtp_respond(engine, "play b pass"), "= \n\n");
    const std::string extended = printed(engine);
    present = kept;
    present.push_back(";W[gc]C[fourth]");
    expect_fragments(extended, present, {"RE[", "DT[1846-09-11]"}, "a move more");
    const std::size_t date = extended.find("DT[1846-09-11,");
    ASSERT_NE(date, std::string::npos) << extended;
    EXPECT_EQ(extended.substr(date + 24, 1), "]") << extended;  // a date of ten characters

    ASSERT_EQ(gtp_respond(engine, "loadsgf " + path + " 3"), "= \n\n");
    expect_fragments(printed(engine), kept, {"RE[", "fourth"}, "loaded before move 3");

    ASSERT_EQ(gtp_respond(engine, "clear_board"), "= \n\n");
    expect_fragments(printed(engine), {"RU[Chinese]"}, {"PB[", "PW[", "EV[", "GC[", "C[", "1846"},
                     "cleared");
}

// Where the engine generated a colour's moves, it is named as that player unless the loaded
// record named one.
TEST(GtpFiles, TheEngineIsNamedWhereTheRecordNamesNoPlayer) {
    const Scratch_directory files;
    const std::string path = files.path("game.sgf");
    write_text(path, "(;SZ[9]PB[Someone])");
    Gtp_engine engine;
    engine.generate = [](Game_engine&, const Game_record&, int32_t, const Engine_settings&) {
        Engine_report report;
        report.point = pass_point;
        return report;
    };
    ASSERT_EQ(gtp_respond(engine, "loadsgf " + path), "= \n\n");
    expect_fragments(printed(engine), {"PB[Someone]"}, {"PW["}, "loaded");
    ASSERT_EQ(gtp_respond(engine, "genmove b"), "= pass\n\n");
    ASSERT_EQ(gtp_respond(engine, "genmove w"), "= pass\n\n");
    expect_fragments(printed(engine), {"PB[Someone]", "PW[mcts_ai]"}, {"PB[mcts_ai]"},
                     "after genmove");
}

}  // namespace
}  // namespace mcts_ai
