// The host's rules against GNU Go's, on seeded random games: GTP play acceptance against GNU Go's
// is_legal, the stones on the board and the capture counts after each move, and the fixed
// handicap points. GNU Go runs as a GTP subprocess; its path comes in the GNUGO variable.
//
// GNU Go's is_legal knows only simple ko, where the host forbids any repetition of an earlier
// position (positional superko). A move GNU Go allows and the host refuses must therefore
// recreate an earlier position of the game, which is checked here from the position itself with
// the bare rules, independently of the game record; such a move is then played by neither side.
// Every other verdict must agree.

#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fakes.h"
#include "gtp/gtp_engine.h"
#include "host_boards.h"
#include "rules/board.h"
#include "rules/rules.h"

namespace mcts_ai {
namespace {

// A GTP program on two pipes.
struct gtp_process {
    pid_t pid = -1;
    std::FILE* to = nullptr;
    std::FILE* from = nullptr;
};

// Starts GNU Go in GTP mode on two pipes; a pid of -1 when the pipes cannot be made.
gtp_process start_gnugo(const char* path) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        close(to_child[1]);
        close(from_child[0]);
        execl(path, path, "--mode", "gtp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    return {pid, fdopen(to_child[1], "w"), fdopen(from_child[0], "r")};
}

// Sends quit, closes the pipes and waits for GNU Go to end.
void stop_gnugo(gtp_process& process) {
    std::fputs("quit\n", process.to);
    std::fclose(process.to);
    std::fclose(process.from);
    int status = 0;
    waitpid(process.pid, &status, 0);
}

// Sends one command and answers GNU Go's result without "= ", or its whole response ("? ...")
// for a failure, or "<eof>" when GNU Go has gone.
std::string ask(gtp_process& process, const std::string& command) {
    std::fprintf(process.to, "%s\n", command.c_str());
    std::fflush(process.to);
    std::string response;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, process.from) != nullptr) {
        const std::string line = buffer;
        if (line == "\n") {
            if (!response.empty()) {
                break;
            }
            continue;
        }
        response += line;
    }
    if (response.empty()) {
        return "<eof>";
    }
    while (!response.empty() && (response.back() == '\n' || response.back() == ' ')) {
        response.pop_back();
    }
    if (response[0] == '=') {
        return response.substr(std::min<std::size_t>(2, response.size()));
    }
    response[0] = '?';
    return response;
}

// The vertices of a whitespace-separated list, as a set.
std::set<std::string> vertex_set(const std::string& text) {
    std::istringstream words(text);
    std::set<std::string> set;
    for (std::string word; words >> word;) {
        set.insert(word);
    }
    return set;
}

// The vertices of the stones of colour in the game's current position.
std::set<std::string> stones_of(const Game_record& game, int32_t colour) {
    std::set<std::string> set;
    const std::vector<int32_t>& board = current_position(game);
    for (int32_t point = 0; point < game.size * game.size; ++point) {
        if (board[point] == colour) {
            set.insert(format_vertex(point, game.size));
        }
    }
    return set;
}

// Answers the position after colour plays on the empty point by the bare rules (no ko), or
// nothing for a suicide.
std::optional<std::vector<int32_t>> position_after(const Game_record& game, int32_t colour,
                                                   int32_t point) {
    std::vector<int32_t> board = current_position(game);
    const int32_t n = game.size;
    const std::vector<int32_t> reference = board;
    Rules_scratch scratch;
    if (!try_play_move_with_ko(scratch, board.data(), reference.data(), n, point % n, point / n,
                               colour)) {
        return std::nullopt;
    }
    return board;
}

// True when colour at point gives a position that the game has already been through.
bool recreates_earlier_position(const Game_record& game, int32_t colour, int32_t point) {
    const auto after = position_after(game, colour, point);
    const std::vector<std::vector<int32_t>> positions = host_test::positions_of(game);
    return after && std::find(positions.begin(), positions.end(), *after) != positions.end();
}

class GnuGo : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("GNUGO");
        if (path == nullptr) {
            GTEST_SKIP() << "GNUGO is not set";
        }
        gnugo = start_gnugo(path);
        ASSERT_NE(gnugo.pid, -1);
        ASSERT_EQ(ask(gnugo, "protocol_version"), "2");
    }
    void TearDown() override {
        if (gnugo.pid > 0) {
            stop_gnugo(gnugo);
        }
    }
    gtp_process gnugo;
};

TEST_F(GnuGo, PlayAcceptanceAgreesWithIsLegal) {
    std::mt19937 random(7177);
    int superko_only = 0;
    int suicides = 0;
    int simple_kos = 0;
    int played = 0;
    const int32_t sizes[] = {2, 3, 4, 5, 7, 9};
    for (int game_number = 0; game_number < 48; ++game_number) {
        const int32_t n = sizes[game_number % 6];
        Gtp_engine engine;
        host_test::forbid_searches(engine);
        const std::string size_command = "boardsize " + std::to_string(n);
        ASSERT_EQ(gtp_respond(engine, size_command), "= \n\n");
        ASSERT_EQ(ask(gnugo, size_command), "");
        ASSERT_EQ(ask(gnugo, "clear_board"), "");
        int32_t colour = black_stone;
        int32_t retake = pass_point;  // where the last move captured its single stone
        for (int attempt = 0; attempt < 150; ++attempt) {
            // Mostly alternating colours, sometimes the same colour again; mostly empty points,
            // so that games fill up and capture, sometimes any point, sometimes a pass; and
            // after a single capture, often the retake, where ko is decided.
            if (random() % 10 != 0) {
                colour = opponent_of(colour);
            }
            const std::vector<int32_t> board = current_position(engine.game);
            int32_t point = static_cast<int32_t>(random() % (n * n));
            const unsigned kind = random() % 20;
            if (retake != pass_point && kind < 10) {
                colour = opponent_of(engine.game.moves.back().colour);
                point = retake;
            } else if (kind == 0) {
                point = pass_point;
            } else if (kind > 4) {
                for (int tries = 0; tries < 20 && board[point] != 0; ++tries) {
                    point = static_cast<int32_t>(random() % (n * n));
                }
            }
            retake = pass_point;
            const std::string move =
                std::string(colour == black_stone ? "b " : "w ") + format_vertex(point, n);
            const bool empty_point = point == pass_point || board[point] == 0;
            const std::string gnugo_verdict = ask(gnugo, "is_legal " + move);
            ASSERT_TRUE(gnugo_verdict == "0" || gnugo_verdict == "1") << gnugo_verdict;
            const std::string ours = gtp_respond(engine, "play " + move);
            const bool accepted = ours == "= \n\n";
            SCOPED_TRACE("game " + std::to_string(game_number) + " on " + std::to_string(n) +
                         ", attempt " + std::to_string(attempt) + ": play " + move);
            if (gnugo_verdict == "0") {
                EXPECT_EQ(ours, "? illegal move\n\n");
                if (empty_point) {
                    // Not a suicide, so a retake that simple ko forbids.
                    const bool suicide = !position_after(engine.game, colour, point);
                    suicides += suicide ? 1 : 0;
                    simple_kos += suicide ? 0 : 1;
                }
                continue;
            }
            if (!accepted) {
                EXPECT_EQ(ours, "? illegal move\n\n");
                EXPECT_TRUE(recreates_earlier_position(engine.game, colour, point));
                ++superko_only;
                continue;
            }
            ASSERT_EQ(ask(gnugo, "play " + move), "");
            ++played;
            if (engine.game.captured.back() == 1) {
                for (int32_t p = 0; p < n * n; ++p) {
                    retake = board[p] != 0 && current_position(engine.game)[p] == 0 ? p : retake;
                }
            }
            EXPECT_EQ(vertex_set(ask(gnugo, "list_stones black")),
                      stones_of(engine.game, black_stone));
            EXPECT_EQ(vertex_set(ask(gnugo, "list_stones white")),
                      stones_of(engine.game, white_stone));
            EXPECT_EQ(ask(gnugo, "captures black"),
                      std::to_string(captures_by(engine.game, black_stone)));
            EXPECT_EQ(ask(gnugo, "captures white"),
                      std::to_string(captures_by(engine.game, white_stone)));
        }
    }
    // The games must have reached what the comparison is about.
    EXPECT_GT(played, 3000);
    EXPECT_GT(suicides, 50);
    EXPECT_GT(simple_kos, 10);
    EXPECT_GT(superko_only, 5);
    std::printf("played %d; refused by both: %d suicides, %d ko retakes; by superko only %d\n",
                played, suicides, simple_kos, superko_only);
}

TEST_F(GnuGo, FixedHandicapPointsAgree) {
    for (int32_t n = 2; n <= 19; ++n) {
        for (int32_t count = 0; count <= 10; ++count) {
            Gtp_engine engine;
            const std::string size_command = "boardsize " + std::to_string(n);
            const std::string command = "fixed_handicap " + std::to_string(count);
            ASSERT_EQ(gtp_respond(engine, size_command), "= \n\n");
            ASSERT_EQ(ask(gnugo, size_command), "");
            ASSERT_EQ(ask(gnugo, "clear_board"), "");
            const std::string gnugo_points = ask(gnugo, command);
            const std::string ours = gtp_respond(engine, command);
            SCOPED_TRACE(command + " on " + std::to_string(n));
            // GNU Go counts 0 as no handicap at all; GTP asks for two stones at least.
            if (gnugo_points[0] == '?' || count < 2) {
                EXPECT_EQ(ours, "? invalid number of stones\n\n");
            } else {
                ASSERT_EQ(ours.substr(0, 2), "= ");
                EXPECT_EQ(vertex_set(ours.substr(2)), vertex_set(gnugo_points));
            }
        }
    }
}

}  // namespace
}  // namespace mcts_ai
