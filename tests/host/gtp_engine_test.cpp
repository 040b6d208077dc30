#include "gtp/gtp_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/project_version.h"
#include "host/sgf.h"
#include "host_boards.h"

namespace mcts_ai {
namespace {

// A stand-in for the game library's engine: answers the move and the dead stones the test tells
// it, and remembers how it was asked.
struct scripted_engine {
    int32_t answer = pass_point;
    std::vector<int32_t> dead;
    int calls = 0;          // moves asked for by genmove
    int cleanup_calls = 0;  // moves asked for by kgs-genmove_cleanup
    int dead_calls = 0;     // dead-stone searches
    Game_record game;       // the game of the last move asked for
    int32_t colour = 0;
    Engine_settings settings;
    const Game_engine* search = nullptr;
};

// An engine whose searches are the script.
Gtp_engine engine_with(const std::shared_ptr<scripted_engine>& script) {
    Gtp_engine engine;
    const auto answer = [script](int scripted_engine::*counter) {
        return [script, counter](Game_engine& search, const Game_record& game, int32_t colour,
                                 const Engine_settings& settings) {
            ++(*script.*counter);
            script->game = game;
            script->colour = colour;
            script->settings = settings;
            script->search = &search;
            Engine_report report;
            report.point = script->answer;
            return report;
        };
    };
    engine.generate = answer(&scripted_engine::calls);
    engine.generate_cleanup = answer(&scripted_engine::cleanup_calls);
    engine.dead_stones = [script](Game_engine&, const Game_record&, const Engine_settings&) {
        ++script->dead_calls;
        return script->dead;
    };
    return engine;
}

// Sends each command, expecting success; answers the last response.
std::string send_all(Gtp_engine& engine, const std::vector<std::string>& lines) {
    std::string response;
    for (const std::string& line : lines) {
        response = gtp_respond(engine, line);
        EXPECT_EQ(response.substr(0, 1), "=") << line << " gave " << response;
    }
    return response;
}

// The point of a vertex on the engine's board.
int32_t point_of(const Gtp_engine& engine, const char* vertex) {
    return *parse_vertex(vertex, engine.game.size);
}

TEST(GtpEngine, FramesResponsesAsGtpDoes) {
    struct case_t {
        std::string line;
        std::string response;
    };
    const std::vector<case_t> cases = {
        {"protocol_version", "= 2\n\n"},
        {"12 name", "=12 mcts_ai\n\n"},
        {" 7\tversion\t ", "=7 " + std::string(project_version) + "\n\n"},
        {"nme", "? unknown command\n\n"},
        {"3 Name", "?3 unknown command\n\n"},
        {"", ""},
        {"   \t ", ""},
        {"# interrupt", ""},
        {"\r", ""},
        {"name # a comment", "= mcts_ai\n\n"},
        {"na\x01me\r", "= mcts_ai\n\n"},
        {std::string("na\0me", 5), "= mcts_ai\n\n"},
        {"99999999999 name", "? unknown command\n\n"},
        {"5", "?5 syntax error\n\n"},
        {"known_command play", "= true\n\n"},
        {"known_command kgs-genmove_cleanup", "= true\n\n"},
        {"known_command PLAY", "= false\n\n"},
        {"known_command is_legal", "= false\n\n"},
        {"0 known_command", "?0 syntax error\n\n"},
    };
    for (const case_t& c : cases) {
        Gtp_engine engine;
        EXPECT_EQ(gtp_respond(engine, c.line), c.response) << c.line;
    }
}

// list_commands names exactly the commands that are answered as known.
TEST(GtpEngine, ListsWhatItImplements) {
    Gtp_engine engine = engine_with(std::make_shared<scripted_engine>());
    const std::string listed = gtp_respond(engine, "list_commands");
    std::string expected = "= ";
    for (const std::string_view command : gtp_command_names()) {
        expected += std::string(command) + "\n";
        EXPECT_EQ(gtp_respond(engine, "known_command " + std::string(command)), "= true\n\n");
        if (command != "quit") {
            EXPECT_NE(gtp_respond(engine, std::string(command)), "? unknown command\n\n");
        }
    }
    EXPECT_EQ(listed, expected + "\n");
}

// Each refused command answers its error and leaves the game as it was.
TEST(GtpEngine, RefusedCommandsChangeNothing) {
    const std::filesystem::path bad_record =
        std::filesystem::temp_directory_path() / "mcts_host_test_bad.sgf";
    std::ofstream(bad_record) << "(;SZ[9];B[ee];W[ee])";
    struct case_t {
        std::string line;
        std::string error;
    };
    const std::vector<case_t> cases = {
        {"play b E5", "illegal move"},
        {"play w D4", "illegal move"},
        {"play b K5", "illegal move"},
        {"play b T19", "illegal move"},
        {"play b I5", "syntax error"},
        {"play x E6", "syntax error"},
        {"play b", "syntax error"},
        {"play b E6 E7", "syntax error"},
        {"boardsize 0", "unacceptable size"},
        {"boardsize 26", "unacceptable size"},
        {"boardsize -1", "unacceptable size"},
        {"boardsize nine", "syntax error"},
        {"boardsize 99999999999999999999", "syntax error"},
        {"clear_board now", "syntax error"},
        {"komi abc", "syntax error"},
        {"komi nan", "syntax error"},
        {"komi inf", "syntax error"},
        {"komi 6.5x", "syntax error"},
        {"komi 1e7", "syntax error"},
        {"komi 1000000.5", "syntax error"},
        {"komi -1000000.5", "syntax error"},
        {"fixed_handicap 2", "board not empty"},
        {"place_free_handicap 2", "board not empty"},
        {"set_free_handicap A1 A2", "board not empty"},
        {"fixed_handicap two", "syntax error"},
        {"genmove x", "syntax error"},
        {"kgs-genmove_cleanup", "syntax error"},
        {"undo 2", "syntax error"},
        {"final_status_list", "syntax error"},
        {"final_status_list unknown", "syntax error"},
        {"time_settings 300 30", "syntax error"},
        {"time_settings 300 30 -1", "syntax error"},
        {"time_left b 10", "syntax error"},
        {"time_left x 10 0", "syntax error"},
        {"kgs-time_settings byoyomi 300 30", "syntax error"},
        {"kgs-time_settings fischer 300 30", "syntax error"},
        {"kgs-time_settings", "syntax error"},
        {"loadsgf", "syntax error"},
        {"loadsgf no/such/file.sgf", "cannot load file"},
        {"loadsgf " + bad_record.string(),
         "cannot load file: line 1: move 2 (white E5) is illegal: the point is occupied"},
        {"loadsgf " + bad_record.string() + " 0", "syntax error"},
        // The rest of the line is the file name, spaces and all.
        {"printsgf no/such/directory/a b.sgf", "cannot write file"},
    };
    auto script = std::make_shared<scripted_engine>();
    Gtp_engine engine = engine_with(script);
    send_all(engine, {"boardsize 9", "komi 5.5", "play b E5", "play w D4", "play b pass"});
    const Game_record before = engine.game;
    for (const case_t& c : cases) {
        EXPECT_EQ(gtp_respond(engine, c.line), "? " + c.error + "\n\n") << c.line;
        EXPECT_EQ(engine.game.size, before.size) << c.line;
        EXPECT_EQ(engine.game.komi, before.komi) << c.line;
        EXPECT_EQ(host_test::positions_of(engine.game), host_test::positions_of(before)) << c.line;
        EXPECT_EQ(engine.game.moves.size(), before.moves.size()) << c.line;
    }
    EXPECT_EQ(script->calls + script->cleanup_calls + script->dead_calls, 0);
    std::filesystem::remove(bad_record);
}

// Komi is taken up to the host's bound, a million points either way (beyond it is refused
// above).
TEST(GtpEngine, KomiIsTakenUpToAMillionEitherWay) {
    struct case_t {
        std::string text;
        double komi;
    };
    const std::vector<case_t> cases = {
        {"1000000", 1e6}, {"-1000000", -1e6}, {"999999.5", 999999.5}, {"-0.5", -0.5}};
    Gtp_engine engine;
    for (const case_t& c : cases) {
        EXPECT_EQ(gtp_respond(engine, "komi " + c.text), "= \n\n") << c.text;
        EXPECT_EQ(engine.game.komi, c.komi) << c.text;
    }
}

// Every form of the time commands is accepted (what they set is the clock's tests' affair).
TEST(GtpEngine, AcceptsEveryFormOfTheTimeCommands) {
    Gtp_engine engine;
    for (const char* line :
         {"time_settings 300 30 5", "time_settings 0 0 0", "time_left B 120 0",
          "time_left white 30 5", "kgs-time_settings none", "kgs-time_settings absolute 600",
          "kgs-time_settings byoyomi 0 30 5", "kgs-time_settings canadian 600 300 25"}) {
        EXPECT_EQ(gtp_respond(engine, line), "= \n\n") << line;
    }
}

// The same colour may play twice; play checks superko for either colour; undo goes back to the
// start, restoring captured stones and the ko.
TEST(GtpEngine, PlayAndUndoThroughAKo) {
    Gtp_engine engine;
    // Black B5 A4 B3, white C5 D4 C3 B4: black C4 takes the ko.
    send_all(engine, {"boardsize 5", "play b B5", "play b A4", "play B b3", "play W C5",
                      "play white d4", "play w c3", "play w B4", "play b C4"});
    EXPECT_EQ(current_position(engine.game)[point_of(engine, "B4")], 0);
    EXPECT_EQ(gtp_respond(engine, "play w B4"), "? illegal move\n\n");
    send_all(engine, {"play w pass", "play b pass"});
    EXPECT_EQ(gtp_respond(engine, "play w B4"), "? illegal move\n\n");
    send_all(engine, {"undo", "undo", "undo"});
    EXPECT_EQ(current_position(engine.game)[point_of(engine, "B4")], white_stone);
    EXPECT_EQ(current_position(engine.game)[point_of(engine, "C4")], 0);
    EXPECT_NE(gtp_respond(engine, "showboard").find("black (X) has captured 0 stones"),
              std::string::npos);
    send_all(engine, {"undo", "undo", "undo", "undo", "undo", "undo", "undo"});
    EXPECT_EQ(gtp_respond(engine, "undo"), "? cannot undo\n\n");
    EXPECT_EQ(current_position(engine.game), std::vector<int32_t>(25, 0));
}

// genmove plays the engine's answer; a pass, a resignation and an answer the rules refuse are
// answered as such, and kgs-genmove_cleanup asks for the cleanup move.
TEST(GtpEngine, GenmovePlaysTheEnginesAnswer) {
    auto script = std::make_shared<scripted_engine>();
    Gtp_engine engine = engine_with(script);
    send_all(engine, {"boardsize 9", "komi 0"});
    EXPECT_EQ(gtp_respond(engine, "genmove b"), "= pass\n\n");
    EXPECT_EQ(script->colour, black_stone);
    ASSERT_EQ(engine.game.moves.size(), 1u);
    EXPECT_EQ(engine.game.moves[0].point, pass_point);
    script->answer = point_of(engine, "C3");
    EXPECT_EQ(gtp_respond(engine, "7 genmove WHITE"), "=7 C3\n\n");
    EXPECT_EQ(script->colour, white_stone);
    EXPECT_EQ(current_position(engine.game)[script->answer], white_stone);
    script->answer = point_of(engine, "D4");
    EXPECT_EQ(gtp_respond(engine, "kgs-genmove_cleanup b"), "= D4\n\n");
    EXPECT_EQ(engine.game.moves.back().colour, black_stone);
    EXPECT_EQ(script->calls, 2);
    EXPECT_EQ(script->cleanup_calls, 1);
    EXPECT_EQ(engine.engine_played, (std::array<bool, 2>{true, true}));
    // An answer that cannot be played is not: it becomes a pass.
    for (const char* occupied : {"C3", "D4"}) {
        script->answer = point_of(engine, occupied);
        EXPECT_EQ(gtp_respond(engine, "genmove w"), "= pass\n\n");
    }
    for (const int32_t off_board : {81, -7}) {
        script->answer = off_board;
        EXPECT_EQ(gtp_respond(engine, "genmove w"), "= pass\n\n");
    }
    // A resignation plays nothing.
    const std::size_t moves = engine.game.moves.size();
    script->answer = resign_point;
    EXPECT_EQ(gtp_respond(engine, "genmove b"), "= resign\n\n");
    EXPECT_EQ(engine.game.moves.size(), moves);
}

// The engine is asked about the game as it stands, with the settings of the command line, and
// with one search context for the whole game: a new game starts a new one.
TEST(GtpEngine, GenmoveAsksAboutTheGameWithTheSettings) {
    auto script = std::make_shared<scripted_engine>();
    Gtp_engine engine = engine_with(script);
    engine.settings.level = 3;
    engine.settings.seed = 11;
    send_all(engine, {"boardsize 5", "komi 2.5", "play b C3", "play w D3"});
    script->answer = point_of(engine, "B2");
    send_all(engine, {"genmove b"});
    ASSERT_EQ(script->game.moves.size(), 2u);
    EXPECT_EQ(current_position(script->game), position_after(engine.game, 2));
    EXPECT_EQ(script->game.komi, 2.5);
    EXPECT_EQ(script->settings.level, 3);
    EXPECT_EQ(script->settings.seed, 11u);
    EXPECT_EQ(script->search, &engine.search);
    EXPECT_EQ(current_position(engine.game)[point_of(engine, "B2")], black_stone);
}

// The host's guard: a retake the rules forbid is played as a pass.
TEST(GtpEngine, GenmoveRefusesARepetition) {
    auto script = std::make_shared<scripted_engine>();
    Gtp_engine engine = engine_with(script);
    send_all(engine, {"boardsize 5", "play b B5", "play b A4", "play b B3", "play w C5",
                      "play w D4", "play w C3", "play w B4", "play b C4"});
    script->answer = point_of(engine, "B4");
    EXPECT_EQ(gtp_respond(engine, "genmove w"), "= pass\n\n");
}

TEST(GtpEngine, ResignsOnlyPastTheMarginOnAHalfFullBoard) {
    auto script = std::make_shared<scripted_engine>();
    Gtp_engine engine = engine_with(script);
    // Five moves on nine points, and black owns the whole board: white trails by 9 - 0.5.
    send_all(engine, {"boardsize 3", "komi 0.5", "play b A1", "play b A2", "play b B1", "play b C1",
                      "play b C3"});
    script->answer = point_of(engine, "B3");
    EXPECT_EQ(gtp_respond(engine, "genmove w"), "= B3\n\n") << "no margin: never resigns";
    send_all(engine, {"undo"});
    engine.resign_margin = 8.0;
    EXPECT_EQ(gtp_respond(engine, "genmove w"), "= resign\n\n");
    EXPECT_EQ(engine.game.moves.size(), 5U) << "a resignation plays nothing";
    engine.resign_margin = 8.5;
    EXPECT_EQ(gtp_respond(engine, "genmove w"), "= B3\n\n") << "8.5 is not more than 8.5";
    send_all(engine, {"undo"});
    engine.resign_margin = 0.0;
    EXPECT_EQ(gtp_respond(engine, "kgs-genmove_cleanup w"), "= B3\n\n") << "cleanup plays on";
    send_all(engine, {"undo", "undo", "undo"});  // three moves on nine points: too early
    EXPECT_EQ(gtp_respond(engine, "genmove w"), "= B3\n\n");
}

TEST(GtpEngine, HandicapCommands) {
    struct case_t {
        int32_t size;
        std::string command;
        std::string response;
    };
    const std::vector<case_t> cases = {
        {19, "fixed_handicap 9", "= D4 Q16 D16 Q4 D10 Q10 K4 K16 K10\n\n"},
        {19, "fixed_handicap 10", "? invalid number of stones\n\n"},
        {19, "fixed_handicap 1", "? invalid number of stones\n\n"},
        {8, "fixed_handicap 5", "? invalid number of stones\n\n"},
        {6, "fixed_handicap 2", "? invalid number of stones\n\n"},
        {9, "place_free_handicap 3", "= C3 G7 C7\n\n"},
        {19, "place_free_handicap 12", "= D4 Q16 D16 Q4 D10 Q10 K4 K16 K10\n\n"},
        {8, "place_free_handicap 7", "= C3 F6 C6 F3\n\n"},
        {9, "place_free_handicap 1", "? invalid number of stones\n\n"},
        {9, "place_free_handicap 81", "? invalid number of stones\n\n"},
        {5, "place_free_handicap 2", "? invalid number of stones\n\n"},
        {9, "set_free_handicap A1 J9 e5", "= \n\n"},
        {2, "set_free_handicap A1 B1 A2", "= \n\n"},
        {2, "set_free_handicap A1 B1 A2 B2", "? bad vertex list\n\n"},
        {9, "set_free_handicap A1", "? bad vertex list\n\n"},
        {9, "set_free_handicap A1 a1", "? bad vertex list\n\n"},
        {9, "set_free_handicap A1 pass", "? bad vertex list\n\n"},
        {9, "set_free_handicap A1 K1", "? bad vertex list\n\n"},
        {9, "set_free_handicap A1 I1", "? bad vertex list\n\n"},
        {9, "set_free_handicap", "? syntax error\n\n"},
    };
    for (const case_t& c : cases) {
        Gtp_engine engine;
        send_all(engine, {"boardsize " + std::to_string(c.size)});
        EXPECT_EQ(gtp_respond(engine, c.command), c.response) << c.command;
        int32_t stones = 0;
        for (const int32_t cell : current_position(engine.game)) {
            EXPECT_NE(cell, white_stone);
            stones += cell == black_stone ? 1 : 0;
        }
        EXPECT_EQ(engine.game.handicap, stones) << c.command;
        EXPECT_TRUE(engine.game.moves.empty());
        if (stones > 0) {
            EXPECT_EQ(gtp_respond(engine, c.command), "? board not empty\n\n");
        }
    }
}

TEST(GtpEngine, ScoresFinishedGames) {
    auto script = std::make_shared<scripted_engine>();
    Gtp_engine engine = engine_with(script);
    // A wall on the C column: black owns A and B (10 points), white D and E with komi.
    std::vector<std::string> moves = {"boardsize 5", "komi 0.5"};
    for (const char* row : {"1", "2", "3", "4", "5"}) {
        moves.push_back(std::string("play b B") + row);
        moves.push_back(std::string("play w D") + row);
    }
    send_all(engine, moves);
    EXPECT_EQ(gtp_respond(engine, "final_score"), "= W+0.5\n\n");
    EXPECT_EQ(gtp_respond(engine, "final_status_list alive"),
              "= B5 B4 B3 B2 B1\nD5 D4 D3 D2 D1\n\n");
    EXPECT_EQ(gtp_respond(engine, "final_status_list dead"), "= \n\n");
    EXPECT_EQ(gtp_respond(engine, "final_status_list seki"), "= \n\n");
    // C3 adds a stone, and its neighbours on the C column stay neutral.
    send_all(engine, {"play b C3"});
    EXPECT_EQ(gtp_respond(engine, "final_score"), "= B+0.5\n\n");
    send_all(engine, {"clear_board"});
    EXPECT_EQ(gtp_respond(engine, "final_score"), "= W+0.5\n\n");
    EXPECT_EQ(gtp_respond(engine, "final_status_list alive"), "= \n\n");
    EXPECT_EQ(script->dead_calls, 2) << "one search for each position with stones";
}

// The stones the engine finds dead are listed as dead, chain by chain, and left out of the
// alive list and of the score; one search serves every query on one position and komi.
TEST(GtpEngine, DeadStonesAreListedAndRemovedFromTheScore) {
    auto script = std::make_shared<scripted_engine>();
    Gtp_engine engine = engine_with(script);
    // Black's wall on B, white's on D: the white pair A4 A3 and the black E3 are dead.
    engine.game = host_test::game_from_rows({".X.O.",  //
                                             "OX.O.",  //
                                             "OX.OX",  //
                                             ".X.O.",  //
                                             ".X.O."},
                                            0.5);
    script->dead = {point_of(engine, "A4"), point_of(engine, "A3"), point_of(engine, "E3")};
    EXPECT_EQ(gtp_respond(engine, "final_status_list dead"), "= A4 A3\nE3\n\n");
    EXPECT_EQ(gtp_respond(engine, "final_status_list alive"),
              "= B5 B4 B3 B2 B1\nD5 D4 D3 D2 D1\n\n");
    EXPECT_EQ(gtp_respond(engine, "final_status_list seki"), "= \n\n");
    // Without them each side owns its two columns; with them on the board, W+1.5.
    EXPECT_EQ(gtp_respond(engine, "final_score"), "= W+0.5\n\n");
    EXPECT_EQ(script->dead_calls, 1);
    // A new komi, or a move, is a new question.
    send_all(engine, {"komi 1.5"});
    gtp_respond(engine, "final_score");
    EXPECT_EQ(script->dead_calls, 2);
    send_all(engine, {"play b pass"});
    gtp_respond(engine, "final_status_list dead");
    EXPECT_EQ(script->dead_calls, 3);
}

// A settled 5x5 game for the real engine: black's chain on the left with three eyes, white's
// on the right with two, and a lone black stone on E5 inside white's corner, which cannot live.
const std::vector<std::string> settled_with_a_dead_stone = {
    "play b B5", "play b A4", "play b B4", "play b B3", "play b A2",
    "play b B2", "play b B1", "play w C5", "play w C4", "play w C3",
    "play w C2", "play w C1", "play w D3", "play w E3", "play b E5"};

// An engine with the game library's own searches at a small level, seeded.
Gtp_engine real_engine(int32_t level) {
    Gtp_engine engine;
    engine.settings.level = level;
    engine.settings.seed = 17;
    return engine;
}

// The real engine finds E5 dead: the dead list names it, the alive list leaves it out and the
// score counts white's corner as white's (W+0.5 with the stone on the board).
TEST(GtpEngineSearch, FindsTheDeadStoneOfASettledGame) {
    Gtp_engine engine = real_engine(1);
    std::vector<std::string> session = {"boardsize 5", "komi 0.5"};
    session.insert(session.end(), settled_with_a_dead_stone.begin(),
                   settled_with_a_dead_stone.end());
    send_all(engine, session);
    EXPECT_EQ(gtp_respond(engine, "final_status_list dead"), "= E5\n\n");
    EXPECT_EQ(gtp_respond(engine, "final_status_list alive"),
              "= B5 A4 B4 B3 A2 B2 B1\nC5 C4 C3 D3 E3 C2 C1\n\n");
    EXPECT_EQ(gtp_respond(engine, "final_score"), "= W+5.5\n\n");
}

// kgs-genmove_cleanup plays on, at level 0 and in the tree search, until the dead stone is
// captured.
TEST(GtpEngineSearch, CleanupCapturesTheDeadStoneBeforePassing) {
    for (const int32_t level : {0, 1}) {
        Gtp_engine engine = real_engine(level);
        send_all(engine, {"boardsize 5", "komi 0.5"});
        send_all(engine, settled_with_a_dead_stone);
        const int32_t e5 = point_of(engine, "E5");
        EXPECT_NE(gtp_respond(engine, "kgs-genmove_cleanup w"), "= pass\n\n") << level;
        for (int turn = 0; turn < 10 && current_position(engine.game)[e5] != 0; ++turn) {
            send_all(engine, {"play b pass", "kgs-genmove_cleanup w"});
        }
        EXPECT_EQ(current_position(engine.game)[e5], 0)
            << level << gtp_respond(engine, "showboard");
        EXPECT_EQ(gtp_respond(engine, "final_status_list dead"), "= \n\n") << level;
    }
}

// Level 0 keeps the policy around the exact search: it fills none of its own eyes, and after
// the opponent's pass it passes when the board is settled and it leads, and plays on behind.
TEST(GtpEngineSearch, LevelZeroKeepsItsEyesAndPassesOnlyAhead) {
    Gtp_engine engine = real_engine(0);
    // Every empty point is one of black's eyes, and suicide for white.
    send_all(engine,
             {"boardsize 3", "play b B3", "play b A2", "play b B2", "play b C2", "play b B1"});
    EXPECT_EQ(gtp_respond(engine, "genmove b"), "= pass\n\n");
    EXPECT_EQ(gtp_respond(engine, "genmove w"), "= pass\n\n");
    // One black stone owns the 5x5 board: black passes back, white plays on.
    send_all(engine, {"boardsize 5", "komi 0.5", "play b C3", "play w pass"});
    EXPECT_EQ(gtp_respond(engine, "genmove b"), "= pass\n\n");
    EXPECT_NE(gtp_respond(engine, "genmove w"), "= pass\n\n");
}

// A game's searches keep their trees from move to move; a new game starts without them.
TEST(GtpEngineSearch, ANewGameFreesTheTrees) {
    for (const char* new_game : {"clear_board", "boardsize 7"}) {
        Gtp_engine engine = real_engine(1);
        send_all(engine, {"boardsize 5", "genmove b"});
        EXPECT_FALSE(engine.search.trees.workers.empty());
        send_all(engine, {new_game});
        EXPECT_TRUE(engine.search.trees.workers.empty()) << new_game;
    }
}

// The SGF text in a printsgf response, without its framing.
std::string printed_sgf(Gtp_engine& engine) {
    const std::string response = gtp_respond(engine, "printsgf");
    EXPECT_EQ(response.substr(0, 2), "= ");
    EXPECT_EQ(response.substr(response.size() - 2), "\n\n");
    EXPECT_EQ(response.find("\n\n"), response.size() - 2);
    return response.substr(2, response.size() - 4);
}

TEST(GtpEngine, PrintsAndLoadsRecords) {
    auto script = std::make_shared<scripted_engine>();
    Gtp_engine engine = engine_with(script);
    send_all(engine, {"boardsize 9", "komi 6.5", "fixed_handicap 2", "play w E5", "play b D5"});
    script->answer = point_of(engine, "F5");
    send_all(engine, {"genmove w", "play b pass", "play w pass"});
    const std::string text = printed_sgf(engine);
    EXPECT_NE(text.find("PW[mcts_ai]"), std::string::npos) << text;
    EXPECT_EQ(text.find("PB["), std::string::npos) << text;
    EXPECT_NE(text.find("HA[2]AB[gc][cg]"), std::string::npos) << text;
    EXPECT_NE(text.find("RE[W+5.5]"), std::string::npos) << text;  // 2 + 1 to 2 + 6.5
    const Sgf_read_result read = read_sgf(text);
    ASSERT_TRUE(read.game) << read.error;
    EXPECT_EQ(host_test::positions_of(game_from_sgf(*read.game, 99)),
              host_test::positions_of(engine.game));

    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "mcts_host_test_game.sgf";
    EXPECT_EQ(gtp_respond(engine, "printsgf " + path.string()), "= \n\n");
    Gtp_engine loaded;
    send_all(loaded, {"boardsize 13", "komi 0", "play b A1", "loadsgf " + path.string()});
    EXPECT_EQ(loaded.game.size, 9);
    EXPECT_EQ(loaded.game.komi, 6.5);
    EXPECT_EQ(loaded.game.handicap, 2);
    EXPECT_EQ(host_test::positions_of(loaded.game), host_test::positions_of(engine.game));
    // Move number 3 loads the position before the third move: two moves played.
    send_all(loaded, {"loadsgf " + path.string() + " 3"});
    EXPECT_EQ(loaded.game.moves.size(), 2u);
    EXPECT_EQ(current_position(loaded.game), position_after(engine.game, 2));
    send_all(loaded, {"loadsgf " + path.string() + " 1"});
    EXPECT_TRUE(loaded.game.moves.empty());
    EXPECT_EQ(gtp_respond(loaded, "fixed_handicap 2"), "? board not empty\n\n");
    send_all(loaded, {"loadsgf " + path.string() + " 1000000000000", "undo"});
    EXPECT_EQ(loaded.game.moves.size(), 4u);
    std::filesystem::remove(path);
}

// Lines of any length and content are answered; quit stops the loop; the last line needs no
// line feed.
TEST(GtpEngine, LoopSurvivesHostileLines) {
    Gtp_engine engine;
    std::string input = "play b " + std::string(1 << 20, 'A') + "\n";
    input += std::string(1 << 20, 'x') + "\n";
    input += std::string(1 << 20, '\0') + "\n";
    input += std::string(1 << 20, '\0') + "name\n";
    input += "1 quit\nname\n";
    std::istringstream in(input);
    std::ostringstream out;
    run_gtp(engine, in, out);
    EXPECT_EQ(out.str(), "? syntax error\n\n? unknown command\n\n= mcts_ai\n\n=1 \n\n");

    Gtp_engine second;
    std::istringstream unfinished("boardsize 7\r\nname");
    std::ostringstream answers;
    run_gtp(second, unfinished, answers);
    EXPECT_EQ(answers.str(), "= \n\n= mcts_ai\n\n");
    EXPECT_EQ(second.game.size, 7);
}

// Seeded random command lines against an engine that answers anything (a point, off the board,
// a pass, a resignation) and calls any stones dead: every response is framed, and the game
// record stays consistent.
TEST(GtpEngine, RandomCommandsKeepTheFramingAndTheRecord) {
    std::mt19937 random(424242);
    const std::vector<std::string> tokens = {
        "b",    "w",    "white",   "pass",     "A1", "b2", "C3", "J9", "E5", "T19", "Z25", "I1",
        "0",    "1",    "2",       "3",        "5",  "9",  "19", "25", "-1", "6.5", "x",   "alive",
        "dead", "none", "byoyomi", "absolute", "#",  "\t", "\r", "=",  "?",  "\xff"};
    const std::vector<std::string_view>& names = gtp_command_names();
    Gtp_engine engine;
    engine.generate = [&random](Game_engine&, const Game_record& game, int32_t,
                                const Engine_settings&) {
        Engine_report report;
        report.point = static_cast<int32_t>(random() % (game.size * game.size + 5)) - 3;
        return report;
    };
    engine.generate_cleanup = engine.generate;
    // Any stones at all may be called dead, each with an even chance.
    engine.dead_stones = [&random](Game_engine&, const Game_record& game, const Engine_settings&) {
        std::vector<int32_t> dead;
        const std::vector<int32_t>& board = current_position(game);
        for (int32_t p = 0; p < game.size * game.size; ++p) {
            if (board[p] != 0 && random() % 2 == 0) {
                dead.push_back(p);
            }
        }
        return dead;
    };
    int moves_seen = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string line = random() % 3 == 0 ? std::to_string(random() % 100) + " " : "";
        const unsigned kind = random() % 10;
        const std::string colour = random() % 2 == 0 ? "b" : "w";
        const int32_t n = engine.game.size;
        if (kind < 4) {
            // Mostly points of this board, so that games grow and capture.
            line +=
                "play " + colour + " " +
                (random() % 8 == 0 ? tokens[random() % tokens.size()]
                                   : format_vertex(static_cast<int32_t>(random() % (n * n)), n));
        } else if (kind < 6) {
            line += "genmove " + colour;
        } else if (kind < 7) {
            line += "undo";
        } else {
            const std::string_view name = names[random() % names.size()];
            if (name == "quit" || name == "loadsgf" || (name == "boardsize" && random() % 4 != 0)) {
                continue;
            }
            line += std::string(name);
            // printsgf with an argument would write a file.
            const unsigned count = name == "printsgf" ? 0 : random() % 4;
            for (unsigned a = 0; a < count; ++a) {
                line += " " + tokens[random() % tokens.size()];
            }
        }
        const std::string response = gtp_respond(engine, line);
        if (response.empty()) {
            continue;  // the line became a comment
        }
        ASSERT_TRUE(response[0] == '=' || response[0] == '?') << line;
        ASSERT_GE(response.size(), 3u) << line;
        ASSERT_EQ(response.find("\n\n"), response.size() - 2) << line << "\n" << response;
        const Game_record& game = engine.game;
        const std::size_t area = static_cast<std::size_t>(game.size * game.size);
        ASSERT_EQ(game.hashes.size(), game.moves.size() + 1);
        ASSERT_EQ(game.captured.size(), game.moves.size());
        ASSERT_EQ(game.snapshots.size(), game.moves.size() / snapshot_interval + 1);
        ASSERT_EQ(current_position(game).size(), area);
        ASSERT_EQ(position_before_last_move(game).size(), area);
        ASSERT_EQ(position_after(game, game.moves.size()), current_position(game));
        moves_seen = std::max(moves_seen, static_cast<int>(game.moves.size()));
    }
    EXPECT_GT(moves_seen, 50);  // the games grew long enough to fill boards and capture
}

}  // namespace
}  // namespace mcts_ai
