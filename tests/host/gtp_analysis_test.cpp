// The analysis commands: their requests, the lines Leela Zero's and KataGo's front ends read,
// GoGui's analyze commands, and how the command loop stops an analysis or a search.
#include "gtp/gtp_analysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtp/gtp_engine.h"
#include "host/vertex.h"

namespace mcts_ai {
namespace {

constexpr int32_t n9 = 9;

int32_t at(std::string_view vertex) {
    return *parse_vertex(vertex, n9);
}

// A search's report as the fake engine answers it: D4 well ahead of C3, the ownership of every
// point black's at the top row and white's below it.
Engine_report fake_report(int64_t playouts) {
    Engine_report report;
    report.point = at("D4");
    report.win_rate = 0.6F;
    report.playouts = playouts;
    report.candidates = {{at("D4"), 300, 0.6F, 0.25F, {at("D4"), at("E5")}},
                         {at("C3"), 100, 0.4F, 0.5F, {at("C3")}}};
    report.ownership.assign(n9 * n9, -0.5F);
    for (int32_t x = 0; x < n9; ++x) {
        report.ownership[static_cast<std::size_t>(x)] = 1.0F;
    }
    return report;
}

// What the fake engine saw of its calls.
struct Fake_calls {
    int calls = 0;
    std::vector<Engine_settings> settings;
    std::vector<int32_t> colours;
};

// An engine on 9x9 whose move searches answer fake_report at once.
Gtp_engine fake_engine(const std::shared_ptr<Fake_calls>& calls, int64_t playouts = 1000) {
    Gtp_engine engine;
    engine.game = new_game(n9, 7.0);
    engine.generate = [calls, playouts](Game_engine&, const Game_record&, int32_t colour,
                                        const Engine_settings& settings) {
        ++calls->calls;
        calls->settings.push_back(settings);
        calls->colours.push_back(colour);
        return fake_report(playouts);
    };
    return engine;
}

TEST(GtpAnalysis, ReadsRequests) {
    struct case_t {
        std::vector<std::string_view> args;
        bool kata;
        bool valid;
        int32_t colour;
        int64_t interval;
        int64_t max_moves;
        bool ownership;
    };
    const case_t cases[] = {
        {{}, false, true, white_stone, 100, 0, false},
        {{"B", "50"}, false, true, black_stone, 50, 0, false},
        {{"25"}, true, true, white_stone, 25, 0, false},
        {{"b", "interval", "20", "minmoves", "3", "maxmoves", "5"},
         false,
         true,
         black_stone,
         20,
         5,
         false},
        {{"W", "10", "ownership", "true"}, true, true, white_stone, 10, 0, true},
        {{"ownership", "true"}, false, false, 0, 0, 0, false},  // Leela Zero's form has none
        {{"ownership", "yes"}, true, false, 0, 0, 0, false},
        {{"interval"}, false, false, 0, 0, 0, false},
        {{"interval", "x"}, false, false, 0, 0, 0, false},
        {{"B", "-5"}, false, false, 0, 0, 0, false},
        {{"avoid", "b", "D4", "1"}, false, false, 0, 0, 0, false},
        {{"maxmoves", "1000"}, false, false, 0, 0, 0, false},
    };
    for (const case_t& c : cases) {
        const std::optional<Analysis_request> request =
            parse_analysis_request(c.args, white_stone, c.kata);
        ASSERT_EQ(request.has_value(), c.valid) << (c.args.empty() ? "" : c.args[0]);
        if (request) {
            EXPECT_EQ(request->colour, c.colour);
            EXPECT_EQ(request->interval_centiseconds, c.interval);
            EXPECT_EQ(request->max_moves, c.max_moves);
            EXPECT_EQ(request->ownership, c.ownership);
        }
    }
}

TEST(GtpAnalysis, BoundsWinRatesFromBelow) {
    EXPECT_EQ(win_rate_lower_bound(0.5, 0), 0.0);
    EXPECT_NEAR(win_rate_lower_bound(0.5, 100), 0.5 - 1.96 * 0.05, 1e-9);
    EXPECT_EQ(win_rate_lower_bound(1.0, 10), 1.0);
    EXPECT_EQ(win_rate_lower_bound(0.01, 4), 0.0);
    EXPECT_LT(win_rate_lower_bound(0.6, 100), win_rate_lower_bound(0.6, 10000));
}

TEST(GtpAnalysis, WritesLeelaZeroAndKataGoLines) {
    const Engine_report report = fake_report(1000);
    Analysis_request lz;
    const std::string lz_line = analysis_line(report, lz, n9, {});
    EXPECT_TRUE(std::regex_match(
        lz_line,
        std::regex("info move D4 visits 300 winrate 6000 prior 2500 lcb 5[0-9]{3} order 0 "
                   "pv D4 E5 info move C3 visits 100 winrate 4000 prior 5000 lcb 3[0-9]{3} "
                   "order 1 pv C3")))
        << lz_line;

    Analysis_request kata;
    kata.kata = true;
    kata.max_moves = 1;
    kata.ownership = true;
    kata.colour = white_stone;
    const std::string kata_line = analysis_line(report, kata, n9, report.ownership);
    const std::string head = "info move D4 visits 300 winrate 0.600000 prior 0.250000 lcb 0.5";
    EXPECT_EQ(kata_line.substr(0, head.size()), head) << kata_line;
    EXPECT_EQ(kata_line.find("C3"), std::string::npos) << "maxmoves 1";
    // White's view of the ownership, top row first: the top row black's, the rest white's.
    const std::size_t at_ownership = kata_line.find(" ownership ");
    ASSERT_NE(at_ownership, std::string::npos);
    std::istringstream values(kata_line.substr(at_ownership + 11));
    std::vector<double> owned;
    for (double value = 0; values >> value;) {
        owned.push_back(value);
    }
    ASSERT_EQ(owned.size(), 81u);
    EXPECT_EQ(owned[0], -1.0);
    EXPECT_EQ(owned[8], -1.0);
    EXPECT_EQ(owned[9], 0.5);
    EXPECT_EQ(owned[80], 0.5);
}

// Without the loop's interrupt an analysis takes one interval: its settings, its one line.
TEST(GtpAnalysis, AnalysesOneIntervalWhenAlone) {
    const auto calls = std::make_shared<Fake_calls>();
    Gtp_engine engine = fake_engine(calls);
    engine.settings.level = 0;
    const std::string response = gtp_respond(engine, "7 lz-analyze b 10");
    EXPECT_EQ(response.substr(0, 3), "=7\n");
    EXPECT_EQ(response.substr(response.size() - 2), "\n\n");
    EXPECT_EQ(response.find("\n\n"), response.size() - 2) << "one line, no blank one";
    EXPECT_NE(response.find("\ninfo move D4 visits 300 winrate 6000"), std::string::npos);
    ASSERT_EQ(calls->calls, 1);
    EXPECT_EQ(calls->colours[0], black_stone);
    EXPECT_EQ(calls->settings[0].level, 1) << "level 0 analyses with the tree search";
    EXPECT_EQ(calls->settings[0].seconds, 0.1);
    EXPECT_EQ(calls->settings[0].playouts, 0);
    EXPECT_TRUE(engine.game.moves.empty()) << "an analysis plays nothing";

    EXPECT_EQ(gtp_respond(engine, "kata-analyze b 10 ownership maybe"), "? syntax error\n\n");
    EXPECT_EQ(gtp_respond(engine, "lz-analyze purple"), "? syntax error\n\n");
}

// A search that has no candidate yet writes no line: an empty one would end the response.
TEST(GtpAnalysis, WritesNoEmptyLine) {
    Gtp_engine engine;
    engine.game = new_game(n9, 7.0);
    engine.generate = [](Game_engine&, const Game_record&, int32_t, const Engine_settings&) {
        return Engine_report{};
    };
    EXPECT_EQ(gtp_respond(engine, "lz-analyze 10"), "=\n\n");
    EXPECT_EQ(gtp_respond(engine, "lz-genmove_analyze b 10"), "=\nplay pass\n\n");
}

// genmove_analyze searches in steps until the move's playouts are spent, a line after each,
// and plays the move it ends with.
TEST(GtpAnalysis, GeneratesAMoveInSteps) {
    const auto calls = std::make_shared<Fake_calls>();
    Gtp_engine engine = fake_engine(calls, 1000);
    engine.settings.playouts = 2500;
    const std::string response = gtp_respond(engine, "3 kata-genmove_analyze w 20");
    ASSERT_EQ(calls->calls, 3);
    EXPECT_EQ(calls->settings[0].playouts, 2500);
    EXPECT_EQ(calls->settings[1].playouts, 1500);
    EXPECT_EQ(calls->settings[2].playouts, 500);
    EXPECT_EQ(calls->settings[0].seconds, 0.2);
    const std::vector<std::string> lines = [&response] {
        std::vector<std::string> split;
        std::istringstream in(response);
        for (std::string line; std::getline(in, line);) {
            split.push_back(line);
        }
        return split;
    }();
    ASSERT_EQ(lines.size(), 6u) << response;
    EXPECT_EQ(lines[0], "=3");
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(lines[i].substr(0, 40), "info move D4 visits 300 winrate 0.600000");
    }
    EXPECT_EQ(lines[4], "play D4");
    EXPECT_EQ(lines[5], "");
    ASSERT_EQ(engine.game.moves.size(), 1u);
    EXPECT_EQ(engine.game.moves[0].point, at("D4"));
    EXPECT_EQ(engine.game.moves[0].colour, white_stone);
}

// With time settings in force, genmove_analyze's steps stay within the clock's budget for the
// move, as genmove's search does.
TEST(GtpAnalysis, GeneratesWithinTheClock) {
    const auto calls = std::make_shared<Fake_calls>();
    Gtp_engine engine = fake_engine(calls, 1000);
    ASSERT_EQ(gtp_respond(engine, "time_settings 5 0 0"), "= \n\n");
    ASSERT_EQ(gtp_respond(engine, "lz-genmove_analyze b 100").substr(0, 2), "=\n");
    ASSERT_GE(calls->calls, 1);
    EXPECT_GT(calls->settings[0].seconds, 0.0);
    EXPECT_LT(calls->settings[0].seconds, 1.0) << "a second's interval, a fraction of 5 s left";
}

// gogui-analyze_commands: GoGui's "type/label/command" lines, each of a type GoGui knows and
// each command one the engine answers.
TEST(GtpAnalysis, ListsGoGuiAnalyzeCommands) {
    const auto calls = std::make_shared<Fake_calls>();
    Gtp_engine engine = fake_engine(calls);
    const std::string response = gtp_respond(engine, "gogui-analyze_commands");
    ASSERT_EQ(response.substr(0, 2), "= ");
    std::istringstream lines(response.substr(2));
    const std::regex form("(gfx|dboard|var|plist|string|param)/[^/]+/([^ ]+)( [^ ]+)*");
    int count = 0;
    for (std::string line; std::getline(lines, line) && !line.empty(); ++count) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, form)) << line;
        EXPECT_EQ(gtp_respond(engine, "known_command " + match[2].str()), "= true\n\n") << line;
        const std::string answer = gtp_respond(engine, line.substr(line.rfind('/') + 1));
        EXPECT_EQ(answer.substr(0, 1), "=") << line << ": " << answer;
    }
    EXPECT_GE(count, 5);
}

TEST(GtpAnalysis, DrawsCandidatesForGoGui) {
    const auto calls = std::make_shared<Fake_calls>();
    Gtp_engine engine = fake_engine(calls);
    EXPECT_EQ(gtp_respond(engine, "mcts-win_rates"),
              "= INFLUENCE D4 0.200 C3 -0.200\nLABEL D4 60 C3 40\nVAR b D4 w E5\n"
              "TEXT Black D4, win rate 60.0 %, 1000 playouts\n\n");
    EXPECT_EQ(gtp_respond(engine, "mcts-visits"),
              "= INFLUENCE D4 1.000 C3 0.333\nLABEL D4 300 C3 100\nVAR b D4 w E5\n"
              "TEXT Black D4, win rate 60.0 %, 1000 playouts\n\n");
    EXPECT_EQ(gtp_respond(engine, "mcts-principal_variation"), "= D4 E5\n\n");
    const std::string board = gtp_respond(engine, "mcts-ownership");
    EXPECT_EQ(board.substr(0, 30), "= 1.00 1.00 1.00 1.00 1.00 1.0");
    EXPECT_NE(board.find("\n-0.50 -0.50"), std::string::npos);
    EXPECT_EQ(std::count(board.begin(), board.end(), '\n'), 10);
}

TEST(GtpAnalysis, ShowsAndSetsTheSettings) {
    Gtp_engine engine;
    EXPECT_EQ(gtp_respond(engine, "mcts-param"),
              "= [string] level 8\n[string] playouts 0\n[string] seconds 0\n"
              "[string] threads 1\n\n");
    EXPECT_EQ(gtp_respond(engine, "mcts-param level 3"), "= \n\n");
    EXPECT_EQ(gtp_respond(engine, "mcts-param seconds 1.5"), "= \n\n");
    EXPECT_EQ(engine.settings.level, 3);
    EXPECT_EQ(engine.settings.seconds, 1.5);
    EXPECT_EQ(gtp_respond(engine, "mcts-param level 11"), "? level must be 0 to 10\n\n");
    EXPECT_EQ(gtp_respond(engine, "mcts-param threads x").substr(0, 2), "? ");
    EXPECT_EQ(gtp_respond(engine, "mcts-param seed 1"), "? syntax error\n\n");
    EXPECT_EQ(engine.settings.level, 3);
    EXPECT_EQ(engine.settings.threads, 1);
}

// What a blocking search saw: whether its stop was set when it ended, and whether it gave up
// waiting for one.
struct Blocking_calls {
    std::atomic<int> calls{0};
    std::atomic<int> stopped{0};
    std::atomic<int> timed_out{0};
};

// An engine whose searches wait for their stop (at most `wait`), or answer at once when
// `wait` is zero; each answers fake_report.
Gtp_engine blocking_engine(const std::shared_ptr<Blocking_calls>& calls,
                           std::chrono::milliseconds wait) {
    Gtp_engine engine;
    engine.game = new_game(n9, 7.0);
    engine.generate = [calls, wait](Game_engine&, const Game_record&, int32_t,
                                    const Engine_settings& settings) {
        ++calls->calls;
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < wait) {
            if (settings.stop != nullptr && settings.stop->load()) {
                ++calls->stopped;
                return fake_report(1000);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        calls->timed_out += wait.count() > 0 ? 1 : 0;
        return fake_report(1000);
    };
    return engine;
}

// The loop stops an analysis at the next line, whatever it is, and a search at "# interrupt";
// a pipelined command waits for the search before it instead of stopping it.
TEST(GtpAnalysis, LoopStopsAnalysesAndSearches) {
    struct case_t {
        const char* input;
        std::chrono::milliseconds wait;
        const char* output;
        bool stopped;  // the line after it stops it
    };
    using std::chrono::milliseconds;
    const case_t cases[] = {
        {"lz-analyze 10\nname\n", milliseconds(20000), "=\n\n= mcts_ai\n\n", true},
        {"kata-analyze 10\n\nname\n", milliseconds(20000), "=\n\n= mcts_ai\n\n", true},
        {"1 genmove b\n# interrupt\n2 name\n", milliseconds(20000), "=1 D4\n\n=2 mcts_ai\n\n",
         true},
        {"genmove b\nname\n", milliseconds(300), "= D4\n\n= mcts_ai\n\n", false},
        {"lz-genmove_analyze b 100000\n#   interrupt  \n", milliseconds(20000),
         "=\ninfo move D4 visits 300 winrate 6000 prior 2500 lcb ", true},
        {"lz-analyze 10\n", milliseconds(20000), "=\n\n", true},  // the end of input stops it
    };
    for (const case_t& c : cases) {
        const auto calls = std::make_shared<Blocking_calls>();
        Gtp_engine engine = blocking_engine(calls, c.wait);
        std::istringstream in(c.input);
        std::ostringstream out;
        EXPECT_EQ(run_gtp(engine, in, out), Gtp_end::end_of_input) << c.input;
        const std::string output = out.str();
        EXPECT_EQ(output.substr(0, std::string(c.output).size()), c.output) << c.input;
        // An analysis may be stopped before its first search starts; none waits its search out.
        EXPECT_EQ(calls->timed_out.load(), c.stopped ? 0 : 1) << c.input;
        if (!c.stopped) {
            EXPECT_EQ(calls->stopped.load(), 0) << c.input;
        }
        EXPECT_EQ(engine.interrupt, nullptr) << "the loop puts the engine back";
    }
}

// The scoring commands' dead-stone search stops at "# interrupt" with what it found so far,
// which is answered but not kept: the same command after it searches again, to its end.
TEST(GtpAnalysis, InterruptStopsTheDeadStoneSearch) {
    struct case_t {
        const char* input;
        const char* output;
    };
    const case_t cases[] = {
        {"1 final_score\n# interrupt\n2 final_score\n", "=1 B+74\n\n=2 W+7\n\n"},
        {"1 final_status_list dead\n# interrupt\n2 final_status_list dead\n", "=1 \n\n=2 E5\n\n"},
    };
    for (const case_t& c : cases) {
        const auto calls = std::make_shared<Blocking_calls>();
        Gtp_engine engine;
        engine.game = new_game(n9, 7.0);
        ASSERT_EQ(play_move(engine.game, black_stone, 40), Move_verdict::legal);
        // The first search waits for its stop and finds nothing dead; the second answers the
        // black stone dead at once.
        engine.dead_stones = [calls](Game_engine&, const Game_record&,
                                     const Engine_settings& settings) {
            if (++calls->calls > 1) {
                return std::vector<int32_t>{40};
            }
            const auto start = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
                if (settings.stop != nullptr && settings.stop->load()) {
                    ++calls->stopped;
                    return std::vector<int32_t>();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ++calls->timed_out;
            return std::vector<int32_t>();
        };
        std::istringstream in(c.input);
        std::ostringstream out;
        EXPECT_EQ(run_gtp(engine, in, out), Gtp_end::end_of_input) << c.input;
        EXPECT_EQ(out.str(), c.output) << c.input;
        EXPECT_EQ(calls->stopped.load(), 1) << c.input;
        EXPECT_EQ(calls->timed_out.load(), 0) << c.input;
        EXPECT_EQ(calls->calls.load(), 2) << c.input;
    }
}

}  // namespace
}  // namespace mcts_ai
