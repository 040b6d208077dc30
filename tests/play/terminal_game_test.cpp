#include "terminal/terminal_game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "failing_streams.h"
#include "game/game_boards.h"
#include "host/sgf.h"

namespace mcts_ai {
namespace {

// An engine that always passes, so that a session's text depends on the person's input alone.
int32_t passing_engine(const Game_record&, int32_t) {
    return pass_point;
}

// An engine that takes the first point the rules allow, in index order.
int32_t first_legal_engine(const Game_record& game, int32_t colour) {
    for (int32_t p = 0; p < game.size * game.size; ++p) {
        if (judge_move(game, colour, p) == Move_verdict::legal) {
            return p;
        }
    }
    return pass_point;
}

struct Session {
    std::string output;
    Terminal_end end = Terminal_end::read_error;
};

Session play_session(const std::string& input, const Terminal_options& options,
                     const Engine_player& engine) {
    std::istringstream in(input);
    std::ostringstream out;
    Session session;
    session.end = run_terminal_game(in, out, options, engine);
    session.output = out.str();
    return session;
}

int count_of(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(TerminalGame, DrawsCoordinatesStonesAndTheLastMove) {
    Game_record game = new_game(3, 0.0);
    ASSERT_EQ(play_move(game, black_stone, *parse_vertex("B2", 3)), Move_verdict::legal);
    ASSERT_EQ(play_move(game, white_stone, *parse_vertex("C1", 3)), Move_verdict::legal);
    EXPECT_EQ(draw_board(game),
              "    A B C\n"
              " 3  . . .  3\n"
              " 2  . X .  2\n"
              " 1  . .(O) 1\n"
              "    A B C\n");
    ASSERT_EQ(play_move(game, black_stone, *parse_vertex("A3", 3)), Move_verdict::legal);
    EXPECT_NE(draw_board(game).find(" 3 (X). .  3\n"), std::string::npos);
    ASSERT_EQ(play_move(game, white_stone, pass_point), Move_verdict::legal);
    EXPECT_EQ(draw_board(game).find('('), std::string::npos) << "a pass marks no point";
}

TEST(TerminalGame, BadInputIsExplainedAndTheGameGoesOn) {
    const Session s = play_session("help\nZ9\nJ2\nhello there\nc3\n\nC3\npass\n",
                                   {5, 7.0, black_stone}, passing_engine);
    EXPECT_EQ(s.end, Terminal_end::finished);
    EXPECT_NE(s.output.find("Commands:"), std::string::npos);
    EXPECT_EQ(count_of(s.output, "That point is not on the board."), 2);  // Z9 and J2 on 5x5
    EXPECT_NE(s.output.find("Not understood: 'hello there'"), std::string::npos);
    EXPECT_NE(s.output.find("Move 1: Black C3\n"), std::string::npos);
    // After the engine's pass, the second C3 finds the point taken.
    EXPECT_NE(s.output.find("That point is already taken."), std::string::npos);
    // One black stone owns the whole 5x5 board: 25 points against komi 7.
    EXPECT_NE(s.output.find("Both players passed: the game is over.\n"
                            "Black (X): 1 stone + 24 points of territory = 25\n"
                            "White (O): 0 stones + 0 points of territory + komi 7 = 7\n"
                            "Result: B+18\n"),
              std::string::npos)
        << s.output;
}

// What the person typed comes back in messages with every byte outside printable ASCII written
// as \xNN: an escape sequence, a bell or a C1 control must not reach the terminal as typed. (A
// CSI sequence, as the arrow keys send, is dropped from the entry before: only the OSC title
// sequence after it is left to show.)
TEST(TerminalGame, EntriesAreEchoedWithoutTheirControlBytes) {
    struct Case {
        std::string entry;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"\x1b[2J\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {std::string("d\0"
                     "4",
                     3),
         "d\\x004"},
        {"\x7f\x08x", "\\x7f\\x08x"},
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},
        {"tab\there", "tab\\x09here"},
        {"plain words", "plain words"},
    };
    for (const Case& c : cases) {
        const Session s = play_session(c.entry + "\nquit\n", {5, 7.0, black_stone}, passing_engine);
        EXPECT_NE(s.output.find("Not understood: '" + c.shown + "'"), std::string::npos)
            << s.output;
        for (const char byte : s.output) {
            const auto code = static_cast<unsigned char>(byte);
            EXPECT_TRUE(byte == '\n' || (code >= 0x20 && code < 0x7f))
                << "byte " << static_cast<int>(code) << " written for " << c.shown;
        }
    }
}

// An entry of exactly max_entry_bytes is read as typed; one byte more is not understood, however
// it begins, and the game goes on after either.
TEST(TerminalGame, EntriesPastTheBoundAreNotUnderstood) {
    const std::string padded = "pass" + std::string(max_entry_bytes - 4, ' ');
    const Session exact = play_session(padded + "\nquit\n", {5, 7.0, black_stone}, passing_engine);
    EXPECT_NE(exact.output.find("Move 1: Black passes\n"), std::string::npos);
    EXPECT_EQ(exact.output.find("Not understood"), std::string::npos);
    const Session over =
        play_session(padded + " \nquit\ny\n", {5, 7.0, black_stone}, passing_engine);
    EXPECT_NE(over.output.find("Not understood: 'pass    "), std::string::npos);
    EXPECT_EQ(over.output.find("passes"), std::string::npos);
    EXPECT_NE(over.output.find("Game left unfinished."), std::string::npos);
}

using stream_test::Failing_input;
using stream_test::Full_output;

// A read that fails is no end of input, and output that cannot be written stops the game at
// the next prompt, before any more input is read or the engine is asked again.
TEST(TerminalGame, StreamsThatFailEndTheGameAsSuch) {
    Failing_input failing("C3\n");
    std::istream in(&failing);
    std::ostringstream out;
    EXPECT_EQ(run_terminal_game(in, out, {5, 7.0, black_stone}, passing_engine),
              Terminal_end::read_error);
    EXPECT_NE(out.str().find("Move 1: Black C3\n"), std::string::npos);
    EXPECT_EQ(out.str().find("End of input"), std::string::npos);

    std::istringstream moves("C3\nD4\n");
    Full_output full(10);
    std::ostream nowhere(&full);
    int engine_calls = 0;
    const Engine_player counting = [&engine_calls](const Game_record&, int32_t) {
        ++engine_calls;
        return pass_point;
    };
    EXPECT_EQ(run_terminal_game(moves, nowhere, {5, 7.0, black_stone}, counting),
              Terminal_end::write_error);
    EXPECT_EQ(engine_calls, 0);
    std::string rest;
    EXPECT_TRUE(std::getline(moves, rest));
    EXPECT_EQ(rest, "C3") << "no entry is read once the prompt cannot be written";
}

TEST(TerminalGame, CommandsReadInAnyCase) {
    const Session s =
        play_session("HELP\nScore\nC3\nPASS\n", {5, 7.0, black_stone}, passing_engine);
    EXPECT_NE(s.output.find("Commands:"), std::string::npos);
    EXPECT_NE(s.output.find("If the game ended now:\n"), std::string::npos);
    EXPECT_NE(s.output.find("Result: W+7\n"), std::string::npos);
    EXPECT_EQ(s.output.find("Not understood"), std::string::npos);
    // C3, the engine's pass and then the person's: two passes in a row end the game.
    EXPECT_NE(s.output.find("Both players passed: the game is over.\n"), std::string::npos);
}

TEST(TerminalGame, RulesRefusalsNameTheReason) {
    // On 1x1 the only point is suicide for either colour.
    const Session s = play_session("a1\npass\n", {1, 0.5, black_stone}, passing_engine);
    EXPECT_NE(s.output.find("(suicide)"), std::string::npos);
    EXPECT_NE(s.output.find("Result: W+0.5\n"), std::string::npos);
}

TEST(TerminalGame, UndoTakesBackTheEnginesAnswerToo) {
    // The engine plays white at A5 in answer to C3; undo removes both, a second undo has
    // nothing of the person's left; then C3 is free again.
    const Session s = play_session("C3\nundo\nundo\nscore\nC3\nquit\ny\n", {5, 7.0, black_stone},
                                   first_legal_engine);
    EXPECT_NE(s.output.find("Move 2: White A5\n"), std::string::npos);
    EXPECT_NE(s.output.find("There is no move of yours to take back."), std::string::npos);
    EXPECT_NE(s.output.find("Black (X): 0 stones + 0 points of territory = 0\n"), std::string::npos)
        << "the board is empty again after undo";
    EXPECT_EQ(count_of(s.output, "Move 1: Black C3\n"), 2);
    EXPECT_NE(s.output.find("Game left unfinished."), std::string::npos);
}

TEST(TerminalGame, EngineMovesFirstForAWhitePersonAndEndOfInputEndsCleanly) {
    const Session s = play_session("", {9, 7.0, white_stone}, first_legal_engine);
    EXPECT_EQ(s.end, Terminal_end::finished);
    EXPECT_NE(s.output.find("Move 1: Black A9\n"), std::string::npos);
    EXPECT_NE(s.output.find("End of input"), std::string::npos);
}

// The end of the game, as "score" before it, names the engine's dead stones and counts without
// them; nothing else asks for them.
TEST(TerminalGame, TheEndNamesTheDeadStonesAndScoresWithoutThem) {
    int readings = 0;
    const auto dead_c3 = [&readings](const Game_record& game) {
        ++readings;
        return std::vector<int32_t>{*parse_vertex("C3", game.size)};
    };
    std::istringstream in("C3\nD4\npass\n");
    std::ostringstream out;
    run_terminal_game(in, out, {5, 7.0, black_stone}, passing_engine, dead_c3);
    // Two black stones own the board; without C3 one still does, by one stone and 24 points.
    EXPECT_NE(out.str().find("Both players passed: the game is over.\n"
                             "The engine finds dead, and removes before counting: C3.\n"
                             "Black (X): 1 stone + 24 points of territory = 25\n"
                             "White (O): 0 stones + 0 points of territory + komi 7 = 7\n"
                             "Result: B+18\n"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(readings, 1);
    std::istringstream none("pass\n");
    std::ostringstream quiet;
    run_terminal_game(none, quiet, {5, 7.0, black_stone}, passing_engine,
                      [](const Game_record&) { return std::vector<int32_t>(); });
    EXPECT_NE(quiet.str().find("The engine finds no dead stones.\n"), std::string::npos);
}

// The engine's resignation is announced and ends the game at once: no move is played for it,
// no score is given and no further entry is read.
TEST(TerminalGame, TheEnginesResignationEndsTheGame) {
    int engine_calls = 0;
    const Engine_player resigning_second = [&engine_calls](const Game_record& game,
                                                           int32_t colour) {
        ++engine_calls;
        return engine_calls == 1 ? first_legal_engine(game, colour) : resign_point;
    };
    const Session s = play_session("C3\nD4\nquit\ny\n", {5, 7.0, black_stone}, resigning_second);
    EXPECT_EQ(s.end, Terminal_end::finished);
    EXPECT_EQ(engine_calls, 2);
    EXPECT_NE(s.output.find("Move 2: White A5\n"), std::string::npos);
    EXPECT_NE(s.output.find("Move 3: Black D4\nWhite (O) resigns: Black (X) wins (B+R).\n"),
              std::string::npos)
        << s.output;
    EXPECT_EQ(s.output.find("Quit this game?"), std::string::npos) << "quit was not read";
    EXPECT_EQ(s.output.find("Result:"), std::string::npos);
    // Black resigning at once, before any move of the person playing white.
    const Session first = play_session("", {5, 7.0, white_stone},
                                       [](const Game_record&, int32_t) { return resign_point; });
    EXPECT_NE(first.output.find("Black (X) resigns: White (O) wins (W+R).\n"), std::string::npos)
        << first.output;
}

// An engine that plays the given vertices in turn, whatever the position, then passes.
Engine_player scripted_engine(std::vector<std::string> vertices) {
    auto next = std::make_shared<std::size_t>(0);
    return [vertices = std::move(vertices), next](const Game_record& game, int32_t) {
        return *next < vertices.size() ? *parse_vertex(vertices[(*next)++], game.size) : pass_point;
    };
}

// Each move is reported with its number, and one that captures with its captures, the
// person's and the engine's alike; the board's counts follow.
TEST(TerminalGame, MovesAreNumberedAndCapturesAnnounced) {
    struct Case {
        std::string input;
        std::vector<std::string> engine;
        std::vector<std::string> lines;  // in this order in the output
    };
    const std::vector<Case> cases = {
        {"B1\nA2\nquit\ny\n",
         {"A1", "E5"},
         {"Move 1: Black B1\n", "Move 2: White A1\n", "Move 3: Black A2\n",
          "Black captures 1 stone at A2\n", "Move 4: White E5\n",
          "Black (X) has captured 1 stone\nWhite (O) has captured 0 stones\n"}},
        {"A1\nA2\npass\nquit\ny\n",
         {"B1", "B2", "A3"},
         {"Move 5: Black passes\n", "Move 6: White A3\nWhite captures 2 stones at A3\n",
          "Black (X) has captured 0 stones\nWhite (O) has captured 2 stones\n"}},
    };
    for (const Case& c : cases) {
        const Session s = play_session(c.input, {5, 7.0, black_stone}, scripted_engine(c.engine));
        std::size_t at = 0;
        for (const std::string& line : c.lines) {
            at = s.output.find(line, at);
            ASSERT_NE(at, std::string::npos) << "no '" << line << "' in order in\n" << s.output;
        }
        EXPECT_EQ(count_of(s.output, " captures "), 1) << s.output;
    }
}

// The star points of the usual boards, as vertices, and none on the others.
TEST(TerminalGame, StarPointsOfTheUsualBoards) {
    struct Case {
        int32_t size;
        std::vector<std::string> points;
    };
    const std::vector<Case> cases = {
        {9, {"C3", "G3", "E5", "C7", "G7"}},
        {13, {"D4", "K4", "G7", "D10", "K10"}},
        {19, {"D4", "K4", "Q4", "D10", "K10", "Q10", "D16", "K16", "Q16"}},
        {7, {}},
        {8, {}},
        {25, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found;
        for (const int32_t point : star_points(c.size)) {
            found.push_back(format_vertex(point, c.size));
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> expected = c.points;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << c.size << "x" << c.size;
    }
}

// A stone covers its star point, an empty one shows '+'; the marked stone on the last column,
// or on the first, keeps a space between its parentheses and the row number.
TEST(TerminalGame, TheBoardShowsStarPointsAndMarksEdgeStonesApartFromTheLabels) {
    Game_record game = new_game(9, 7.0);
    ASSERT_EQ(play_move(game, black_stone, *parse_vertex("C3", 9)), Move_verdict::legal);
    ASSERT_EQ(play_move(game, white_stone, *parse_vertex("J7", 9)), Move_verdict::legal);
    EXPECT_EQ(draw_board(game),
              "    A B C D E F G H J\n"
              " 9  . . . . . . . . .  9\n"
              " 8  . . . . . . . . .  8\n"
              " 7  . . + . . . + .(O) 7\n"
              " 6  . . . . . . . . .  6\n"
              " 5  . . . . + . . . .  5\n"
              " 4  . . . . . . . . .  4\n"
              " 3  . . X . . . + . .  3\n"
              " 2  . . . . . . . . .  2\n"
              " 1  . . . . . . . . .  1\n"
              "    A B C D E F G H J\n");
    ASSERT_EQ(play_move(game, black_stone, *parse_vertex("A1", 9)), Move_verdict::legal);
    EXPECT_NE(draw_board(game).find("\n 1 (X). . . . . . . .  1\n"), std::string::npos)
        << draw_board(game);
    Game_record wide = new_game(13, 7.0);
    ASSERT_EQ(play_move(wide, black_stone, *parse_vertex("N10", 13)), Move_verdict::legal);
    EXPECT_NE(draw_board(wide).find("\n10  . . . + . . . . . + . .(X) 10\n"), std::string::npos)
        << draw_board(wide);
}

// The count's two parts for each colour: a region bordering one colour is its territory, one
// bordering both or none is nobody's; black's area minus white's is area_score's difference.
TEST(TerminalGame, AreaCountSplitsStonesAndTerritory) {
    struct Case {
        std::string_view board;
        Area_count count;
    };
    const std::vector<Case> cases = {
        {R"(
            . X O . .
            X X O . .
            . X O O O
            X X O . .
            . X O . .)",
         {{7, 7}, {3, 8}}},
        {R"(
            . . .
            . X .
            . . O)",
         {{1, 1}, {0, 0}}},
        {R"(
            . .
            . .)",
         {{0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        const Game_record game = game_test::game_from_text(c.board, 0.0);
        const Area_count count = count_area(current_position(game), game.size);
        EXPECT_EQ(count.stones, c.count.stones) << c.board;
        EXPECT_EQ(count.territory, c.count.territory) << c.board;
        EXPECT_EQ(count.stones[0] + count.territory[0] - count.stones[1] - count.territory[1],
                  area_score(current_position(game), game.size, 0.0))
            << c.board;
    }
}

// "score" asks the engine for the dead stones each time, removes them and counts the rest.
TEST(TerminalGame, ScoreCountsEachColourWithoutTheDeadStones) {
    const Game_record game = game_test::game_from_text(R"(
        . X O . .
        X X O . .
        . X O O O
        X X O . .
        . X O . .)",
                                                       0.5);
    int readings = 0;
    const Dead_stone_reader dead_b5 = [&readings](const Game_record& g) {
        ++readings;
        return std::vector<int32_t>{*parse_vertex("B5", g.size)};
    };
    std::istringstream in("score\nscore\nquit\ny\n");
    std::ostringstream out;
    play_terminal_game(in, out, game, black_stone, passing_engine, dead_b5);
    // Without B5, A5 and B5 border both colours: black keeps A3 and A1.
    EXPECT_EQ(count_of(out.str(),
                       "If the game ended now:\n"
                       "The engine finds dead, and removes before counting: B5.\n"
                       "Black (X): 6 stones + 2 points of territory = 8\n"
                       "White (O): 7 stones + 8 points of territory + komi 0.5 = 15.5\n"
                       "Result: W+7.5\n"),
              2)
        << out.str();
    EXPECT_EQ(readings, 2);
}

// Arrow keys and other CSI or SS3 sequences, with any parameters, are dropped from an entry:
// alone they are a blank entry, and around a vertex they leave the vertex. One the line cuts
// short takes what follows it as its parameters, so it is tried alone only.
TEST(TerminalGame, EscapeSequencesInEntriesAreIgnored) {
    std::vector<std::string> sequences = {
        "\x1b[A", "\x1bOA", "\x1b[1;5C", "\x1b[200~", "\x1b[3~", "\x1bOP", "\x1b[?25h", "\x1bO2Q",
    };
    for (const std::string& sequence : sequences) {
        const Session around = play_session("d" + sequence + "4" + sequence + "\nquit\ny\n",
                                            {5, 7.0, black_stone}, passing_engine);
        EXPECT_NE(around.output.find("Move 1: Black D4\n"), std::string::npos) << around.output;
    }
    sequences.push_back("\x1b[");
    sequences.push_back("\x1b[12;");
    for (const std::string& sequence : sequences) {
        const Session alone =
            play_session(sequence + "\nquit\ny\n", {5, 7.0, black_stone}, passing_engine);
        EXPECT_EQ(alone.output.find("Not understood"), std::string::npos) << alone.output;
    }
    // An escape that starts no such sequence stays, and is shown as the bytes it is.
    const Session other = play_session(
        "\x1b"
        "d4\nquit\ny\n",
        {5, 7.0, black_stone}, passing_engine);
    EXPECT_NE(other.output.find("Not understood: '\\x1bd4'"), std::string::npos) << other.output;
}

// quit and exit ask first: yes leaves the game, no goes on with it, anything else asks again,
// and the end of input during the question still just ends the game.
TEST(TerminalGame, QuitIsConfirmedFirst) {
    struct Case {
        std::string input;
        bool left;       // "Game left unfinished." is said
        bool played_on;  // D4 after the question was played
        int questions;   // times the question was asked
    };
    const std::vector<Case> cases = {
        {"quit\ny\nD4\n", true, false, 1},         {"EXIT\nYes\nD4\n", true, false, 1},
        {"quit\nn\nD4\nquit\ny\n", true, true, 2}, {"exit\nno\nD4\n", false, true, 1},
        {"quit\nmaybe\n\nY\n", true, false, 3},    {"quit\n", false, false, 1},
    };
    for (const Case& c : cases) {
        const Session s = play_session(c.input, {5, 7.0, black_stone}, passing_engine);
        EXPECT_EQ(s.end, Terminal_end::finished);
        EXPECT_EQ(count_of(s.output, "Quit this game? (y/n) "), c.questions) << c.input;
        EXPECT_EQ(s.output.find("Game left unfinished.\n") != std::string::npos, c.left) << c.input;
        EXPECT_EQ(s.output.find("Move 1: Black D4") != std::string::npos, c.played_on) << c.input;
        if (c.played_on) {
            EXPECT_NE(s.output.find("The game goes on.\n"), std::string::npos) << c.input;
        }
    }
}

// A vertex in the I column is told why there is none, with the board's columns.
TEST(TerminalGame, TheIColumnIsExplained) {
    struct Case {
        int32_t size;
        std::string entry;
        std::string last_column;
    };
    const std::vector<Case> cases = {
        {9, "I5", "J"}, {19, "i19", "T"}, {5, "I1", "E"}, {25, "I25", "Z"}};
    for (const Case& c : cases) {
        const Session s =
            play_session(c.entry + "\nquit\ny\n", {c.size, 7.0, black_stone}, passing_engine);
        EXPECT_NE(s.output.find("There is no column I: Go coordinates skip I, so that it is not "
                                "confused with J, and the column after H is J. This board's "
                                "columns are A to " +
                                c.last_column + ".\n"),
                  std::string::npos)
            << s.output;
        EXPECT_EQ(s.output.find("Not understood"), std::string::npos) << s.output;
    }
    const Session no_row = play_session("I0\nquit\ny\n", {9, 7.0, black_stone}, passing_engine);
    EXPECT_NE(no_row.output.find("Not understood: 'I0'"), std::string::npos) << no_row.output;
}

// The person's resignation ends the game at once with the result; nothing more is read.
TEST(TerminalGame, ThePersonResigns) {
    for (const int32_t human : {black_stone, white_stone}) {
        int engine_calls = 0;
        const Engine_player counting = [&engine_calls](const Game_record& game, int32_t colour) {
            ++engine_calls;
            return first_legal_engine(game, colour);
        };
        const Session s = play_session("Resign\nD4\n", {5, 7.0, human}, counting);
        EXPECT_EQ(s.end, Terminal_end::finished);
        EXPECT_NE(
            s.output.find(human == black_stone ? "Black (X) resigns: White (O) wins (W+R).\n"
                                               : "White (O) resigns: Black (X) wins (B+R).\n"),
            std::string::npos)
            << s.output;
        EXPECT_EQ(s.output.find("D4"), std::string::npos) << "no entry is read after it";
        EXPECT_EQ(engine_calls, human == black_stone ? 0 : 1);
    }
}

// hint asks the engine for the person's colour and plays nothing.
TEST(TerminalGame, HintShowsTheEnginesMoveWithoutPlayingIt) {
    struct Case {
        Engine_player engine;
        std::string said;
    };
    const std::vector<Case> cases = {
        {first_legal_engine, "The engine suggests A5 for White (O).\n"},
        {passing_engine, "The engine suggests a pass.\n"},
        {[](const Game_record&, int32_t) { return resign_point; },
         "The engine would resign in your place.\n"},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> asked;
        // Black's opening move is C3 in every case; the hint is the case's engine's answer.
        const Engine_player engine = [&](const Game_record& game, int32_t colour) {
            asked.push_back(colour);
            return colour == black_stone ? *parse_vertex("C3", game.size) : c.engine(game, colour);
        };
        const Session s = play_session("hint\nquit\ny\n", {5, 7.0, white_stone}, engine);
        EXPECT_NE(s.output.find(c.said), std::string::npos) << s.output;
        EXPECT_EQ(asked, (std::vector<int32_t>{black_stone, white_stone}));
        EXPECT_EQ(s.output.find("Move 2"), std::string::npos) << "the hint was played";
        EXPECT_EQ(count_of(s.output, "Black (X) has captured"), 1) << "the board was redrawn";
    }
}

// A handicap puts black's stones on the table's points and lets white move first; the komi
// stays as given; a count the board does not define places nothing.
TEST(TerminalGame, HandicapStonesAndWhiteFirst) {
    const Session s = play_session("quit\ny\n", {9, 0.5, black_stone, 2}, first_legal_engine);
    EXPECT_EQ(s.output.rfind("You play Black (X) on 9x9, komi 0.5, handicap 2. Type 'help'", 0), 0U)
        << s.output;
    EXPECT_NE(s.output.find("Move 1: White A9\n"), std::string::npos) << s.output;
    EXPECT_NE(s.output.find(" 9 (O). . . . . . . .  9\n"), std::string::npos) << s.output;
    EXPECT_NE(s.output.find(" 7  . . + . . . X . .  7\n"), std::string::npos) << s.output;
    EXPECT_NE(s.output.find(" 3  . . X . . . + . .  3\n"), std::string::npos) << s.output;
    struct Case {
        int32_t size;
        int32_t handicap;
        int32_t stones;
    };
    for (const Case& c : std::vector<Case>{
             {9, 9, 9}, {19, 5, 5}, {8, 4, 4}, {8, 5, 0}, {9, 1, 0}, {5, 2, 0}, {9, 0, 0}}) {
        const Game_record game = starting_game({c.size, 7.0, black_stone, c.handicap});
        const Area_count count = count_area(current_position(game), game.size);
        EXPECT_EQ(count.stones[0], c.stones) << c.size << " " << c.handicap;
        EXPECT_EQ(game.handicap, c.stones) << c.size << " " << c.handicap;
        EXPECT_EQ(game.komi, 7.0);
        EXPECT_TRUE(game.moves.empty());
    }
}

// A scratch directory of the test's own, removed at the end.
struct Scratch {
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("mcts_terminal_game_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + std::to_string(getpid()));
    Scratch() { std::filesystem::create_directories(directory); }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
};

std::string file_text(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// save writes the game to the file the rest of the line names (spaces and case kept); the
// record read back resumes the same position, with the same player to move.
TEST(TerminalGame, SavedGamesResumeWhereTheyWere) {
    const Scratch scratch;
    const std::filesystem::path file = scratch.directory / "My Game 1.sgf";
    const Session s = play_session("C3\nD4\nSAVE  " + file.string() + "  \nquit\ny\n",
                                   {5, 6.5, black_stone}, first_legal_engine);
    EXPECT_NE(s.output.find("Saved the game (4 moves) to '" + file.string() + "'.\n"),
              std::string::npos)
        << s.output;
    const Sgf_read_result read = read_sgf(file_text(file));
    ASSERT_TRUE(read.game) << read.error;
    EXPECT_EQ(read.game->info.white_name, "mcts-play");
    const Game_record resumed = game_from_sgf(*read.game, read.game->moves.size());
    Game_record played = new_game(5, 6.5);
    for (const std::string vertex : {"C3", "A5", "D4", "B5"}) {
        ASSERT_EQ(play_move(played, game_colour_to_move(played), *parse_vertex(vertex, 5)),
                  Move_verdict::legal);
    }
    EXPECT_EQ(draw_board(resumed), draw_board(played));
    EXPECT_EQ(resumed.komi, 6.5);
    std::istringstream in("quit\ny\n");
    std::ostringstream out;
    play_terminal_game(in, out, resumed, black_stone, first_legal_engine);
    EXPECT_NE(out.str().find("The game resumes after move 4.\n\n" + draw_board(played)),
              std::string::npos)
        << out.str();
    EXPECT_EQ(out.str().find("Move 5"), std::string::npos) << "black, the person, is to move";
}

// A save that fails is explained and the game goes on; a save without a name asks for one.
TEST(TerminalGame, SaveFailuresAreExplained) {
    const Scratch scratch;
    struct Case {
        std::string entry;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"save " + (scratch.directory / "no such folder" / "g.sgf").string(),
         ": No such file or directory. The game goes on.\n"},
        {"save " + scratch.directory.string(), ": Is a directory. The game goes on.\n"},
        {"save", "Say which file to save to: save FILE\n"},
        {"save   ", "Say which file to save to: save FILE\n"},
        {std::string("save a\0b", 8), "Could not save to 'a\\x00b': a file name holds no NUL"},
    };
    for (const Case& c : cases) {
        const Session s =
            play_session(c.entry + "\nC3\nquit\ny\n", {5, 7.0, black_stone}, passing_engine);
        EXPECT_NE(s.output.find(c.said), std::string::npos) << s.output;
        EXPECT_NE(s.output.find("Move 1: Black C3\n"), std::string::npos) << s.output;
    }
    if (std::filesystem::exists("/dev/full")) {
        const Session full =
            play_session("save /dev/full\nquit\ny\n", {5, 7.0, black_stone}, passing_engine);
        EXPECT_NE(full.output.find("Could not save to '/dev/full': No space left on device."),
                  std::string::npos)
            << full.output;
    }
}

// The stones a count finds dead are drawn in lower case, the last move still marked.
TEST(TerminalGame, DeadStonesAreDrawnInLowerCase) {
    Game_record game = new_game(3, 0.0);
    ASSERT_EQ(play_move(game, black_stone, *parse_vertex("B2", 3)), Move_verdict::legal);
    ASSERT_EQ(play_move(game, white_stone, *parse_vertex("C1", 3)), Move_verdict::legal);
    ASSERT_EQ(play_move(game, black_stone, *parse_vertex("A3", 3)), Move_verdict::legal);
    EXPECT_EQ(draw_board(game, {*parse_vertex("C1", 3), *parse_vertex("A3", 3)}),
              "    A B C\n"
              " 3 (x). .  3\n"
              " 2  . X .  2\n"
              " 1  . . o  1\n"
              "    A B C\n");
}

// Reads the record saved in `path`; fails the test when it is no record.
Sgf_game read_saved(const std::filesystem::path& path) {
    const Sgf_read_result read = read_sgf(file_text(path));
    if (!read.game) {
        ADD_FAILURE() << path << ": " << read.error;
        return {};
    }
    return *read.game;
}

// A game two passes or a resignation end shows its end, then offers to save the record, which
// holds the result; FILE in the input stands for the file's name.
TEST(TerminalGame, AFinishedGameIsSavedAtThePrompt) {
    const auto dead_c3 = [](const Game_record& game) {
        return std::vector<int32_t>{*parse_vertex("C3", game.size)};
    };
    const Engine_player resigning = [](const Game_record&, int32_t) { return resign_point; };
    struct Case {
        std::string input;
        Engine_player engine;
        std::string shown;  // a part of the output before the prompt
        std::string result;
        std::size_t moves;
    };
    const std::vector<Case> cases = {
        // C3 and D4 for black, each answered by a pass, and black's pass: C3 is dead.
        {"C3\nD4\npass\nFILE\n", passing_engine,
         " 3  . . x . .  3\n 2  . . . . .  2\n 1  . . . . .  1\n    A B C D E\n"
         "Black (X) has captured 0 stones\nWhite (O) has captured 0 stones\n"
         "Dead stones are drawn in lower case: x for black, o for white.\n"
         "Both players passed: the game is over.\n"
         "The engine finds dead, and removes before counting: C3.\n",
         "B+18", 5},
        {"C3\nresign\nFILE\n", passing_engine, "Black (X) resigns: White (O) wins (W+R).\n", "W+R",
         2},
        {"C3\nFILE\n", resigning, "White (O) resigns: Black (X) wins (B+R).\n", "B+R", 1},
    };
    for (const Case& c : cases) {
        const Scratch scratch;
        const std::filesystem::path file = scratch.directory / "the end.sgf";
        std::string input = c.input;
        input.replace(input.find("FILE"), 4, file.string());
        std::istringstream in(input);
        std::ostringstream out;
        EXPECT_EQ(run_terminal_game(in, out, {5, 7.0, black_stone}, c.engine, dead_c3, {true, ""}),
                  Terminal_end::finished);
        const std::string said = out.str();
        const std::string prompt = "Save the game? Type a file name, or press Enter to skip: ";
        const std::size_t shown = said.find(c.shown);
        EXPECT_NE(shown, std::string::npos) << said;
        EXPECT_GT(
            said.find(prompt + "Saved the game (" + std::to_string(c.moves) +
                      (c.moves == 1 ? " move" : " moves") + ") to '" + file.string() + "'.\n"),
            shown)
            << said;
        const Sgf_game saved = read_saved(file);
        EXPECT_EQ(saved.info.result, c.result) << c.input;
        EXPECT_EQ(saved.moves.size(), c.moves) << c.input;
    }
}

// The prompt after the game: Enter saves nothing, a failed save is explained and asked again,
// the end of input ends it; a game without offer_save is not asked about.
TEST(TerminalGame, TheSavePromptSkipsOnEnterAndAsksAgainAfterAFailure) {
    const Scratch scratch;
    const std::filesystem::path file = scratch.directory / "g.sgf";
    const std::string missing = (scratch.directory / "no such folder" / "g.sgf").string();
    const std::string prompt = "Save the game? Type a file name, or press Enter to skip: ";
    struct Case {
        std::string input;
        bool offer_save;
        std::string said;  // "" when the output must not hold the prompt
        bool saved;
    };
    const std::vector<Case> cases = {
        {"pass\n\n" + file.string() + "\n", true, prompt + "The game is not saved.\n", false},
        {"pass\n" + missing + "\n" + file.string() + "\n", true,
         prompt + "Could not save to '" + missing + "': No such file or directory. " + prompt +
             "Saved the game (2 moves)",
         true},
        {"pass\n", true, prompt + "\n", false},
        {"pass\n" + file.string() + "\n", false, "", false},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        EXPECT_EQ(run_terminal_game(in, out, {5, 7.0, black_stone}, passing_engine, {},
                                    {c.offer_save, ""}),
                  Terminal_end::finished);
        if (c.said.empty()) {
            EXPECT_EQ(out.str().find(prompt), std::string::npos) << out.str();
        } else {
            EXPECT_NE(out.str().find(c.said), std::string::npos) << out.str();
        }
        EXPECT_EQ(std::filesystem::exists(file), c.saved) << c.input;
        std::filesystem::remove(file);
    }
}

// sgf_out saves the game however it ends, without asking: two passes (with the result), a
// resignation, "quit" and the end of input; a save that fails is explained and answered.
TEST(TerminalGame, SgfOutSavesTheGameHoweverItEnds) {
    const Scratch scratch;
    const std::string file = (scratch.directory / "out.sgf").string();
    struct Case {
        std::string input;
        std::string result;
        std::size_t moves;
    };
    const std::vector<Case> cases = {
        {"C3\npass\nD4\n", "B+18", 3},
        {"C3\nresign\nD4\n", "W+R", 2},
        {"C3\nquit\ny\n", "", 2},
        {"C3\n", "", 2},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        EXPECT_EQ(
            run_terminal_game(in, out, {5, 7.0, black_stone}, passing_engine, {}, {true, file}),
            Terminal_end::finished);
        EXPECT_NE(out.str().find("Saved the game (" + std::to_string(c.moves) + " moves) to '" +
                                 file + "'.\n"),
                  std::string::npos)
            << out.str();
        EXPECT_EQ(out.str().find("Save the game?"), std::string::npos) << "nothing is asked";
        EXPECT_EQ(out.str().find("D4"), std::string::npos) << "nothing is read after the end";
        const Sgf_game saved = read_saved(file);
        EXPECT_EQ(saved.info.result, c.result) << c.input;
        EXPECT_EQ(saved.moves.size(), c.moves) << c.input;
    }
    const std::string missing = (scratch.directory / "no such folder" / "g.sgf").string();
    std::istringstream in("pass\n");
    std::ostringstream out;
    EXPECT_EQ(
        run_terminal_game(in, out, {5, 7.0, black_stone}, passing_engine, {}, {false, missing}),
        Terminal_end::save_error);
    EXPECT_NE(out.str().find("Could not save to '" + missing + "': No such file or directory.\n"),
              std::string::npos)
        << out.str();
}

// The help names every command.
TEST(TerminalGame, HelpNamesEveryCommand) {
    const Session s = play_session("help\nquit\ny\n", {5, 7.0, black_stone}, passing_engine);
    for (const char* command :
         {"pass", "undo", "hint", "score", "save FILE", "resign", "quit", "help", "skip I"}) {
        EXPECT_NE(s.output.find(command), std::string::npos) << command;
    }
}

}  // namespace
}  // namespace mcts_ai
