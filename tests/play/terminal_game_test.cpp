#include "play/terminal_game.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "failing_streams.h"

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

}  // namespace
}  // namespace mcts_ai
