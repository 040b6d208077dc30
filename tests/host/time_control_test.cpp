/*
 * Drives the time control both through GTP command lines and by direct calls to its functions. The
 * command tests send lines to an engine and then look at the settings and the two clocks it holds,
 * index 0 for black and 1 for white. The table tests pass settings and clocks straight to
 * move_budget and charged_clock, and a simulated game alternates the two, feeding each charged
 * clock into the next budget. The genmove tests put a recording function in place of the search,
 * so they see which limits were asked for and what the move cost. Times are in seconds throughout.
 */
#include "host/time_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine_fakes.h"
#include "gtp/gtp_engine.h"

namespace mcts_ai {
namespace {

// The settings of a system with its values, for the tables below.
Time_settings make_settings(Time_system system, double main, double period = 0.0,
                            int32_t stones = 0, int32_t periods = 0) {
    // The values follow the order main time, period length, stones per period, number of periods.
    // Canadian rows fill the stones and Japanese rows the periods, so a Japanese setting has to
    // pass 0 for the stones before it can give its periods.
    return {system, main, period, stones, periods};
}

// Same order as make_settings, but these are amounts left: make_clock(0, 20, 0, 4) has no main
// time, 20 seconds of the current period and 4 periods.
Player_clock make_clock(double main, double period = 0.0, int32_t stones = 0, int32_t periods = 0) {
    return {main, period, stones, periods};
}

// Sends the line and expects it accepted.
void send(Gtp_engine& engine, const std::string& line) {
    // A GTP answer starts with "=" on success and "?" on failure. The check does not stop the
    // test, so after a refused line the later expectations still run and may fail as a
    // consequence; the printed line shows where it began.
    EXPECT_EQ(gtp_respond(engine, line).substr(0, 1), "=") << line;
}

// Each command's settings, both clocks full of them; refused values and counts elsewhere.
TEST(TimeControl, TimeCommandsSetTheSettingsAndFillTheClocks) {
    struct case_t {
        std::string line;
        Time_settings settings;
    };
    // Zeros decide the system. A period with no stones, as in 300 30 0, means no time limit at
    // all, while a zero period, as in 300 0 5, leaves main time alone and so absolute time. The
    // kgs form differs: byoyomi or canadian with a count of 0 falls back to absolute. The row of
    // 2147483647 is the largest 32-bit value and must still be taken.
    const std::vector<case_t> cases = {
        {"time_settings 300 30 5", make_settings(Time_system::canadian, 300, 30, 5)},
        {"time_settings 600 0 0", make_settings(Time_system::absolute, 600)},
        {"time_settings 0 0 0", make_settings(Time_system::absolute, 0)},
        {"time_settings 300 30 0", make_settings(Time_system::none, 0)},
        {"time_settings 300 0 5", make_settings(Time_system::absolute, 300)},
        {"time_settings 2147483647 2147483647 2147483647",
         make_settings(Time_system::canadian, 2147483647.0, 2147483647.0, 2147483647)},
        {"kgs-time_settings none", make_settings(Time_system::none, 0)},
        {"kgs-time_settings absolute 600", make_settings(Time_system::absolute, 600)},
        {"kgs-time_settings byoyomi 600 30 5", make_settings(Time_system::japanese, 600, 30, 0, 5)},
        {"kgs-time_settings byoyomi 600 30 0", make_settings(Time_system::absolute, 600)},
        {"kgs-time_settings byoyomi 0 0 5", make_settings(Time_system::absolute, 0)},
        {"kgs-time_settings canadian 600 300 25",
         make_settings(Time_system::canadian, 600, 300, 25)},
        {"kgs-time_settings canadian 600 300 0", make_settings(Time_system::absolute, 600)},
    };
    // One engine serves the whole table, so each command also has to replace what the row before
    // it set: the absolute row after the first one must drop the Canadian period and stones.
    Gtp_engine engine;
    host_test::forbid_searches(engine);
    for (const case_t& c : cases) {
        // A clock part used before the command, which must not survive it.
        engine.clock.clocks[0].main_left = 1.0;
        send(engine, c.line);
        EXPECT_EQ(engine.clock.settings, c.settings) << c.line;
        // The expected clocks come from full_clock itself, so this ties the command to that
        // function. The new game test below spells out the numbers of a full Japanese clock by
        // hand.
        EXPECT_EQ(engine.clock.clocks[0], full_clock(c.settings)) << c.line;
        EXPECT_EQ(engine.clock.clocks[1], full_clock(c.settings)) << c.line;
    }
}

TEST(TimeControl, RefusedTimeCommandsChangeNothing) {
    Gtp_engine engine;
    host_test::forbid_searches(engine);
    send(engine, "time_settings 300 30 5");
    // Puts black at 100 seconds of main time while white stays at 300. With the clocks unequal and
    // one of them not full, a refused command that refilled them, or wrote to either, would show.
    send(engine, "time_left b 100 0");
    const Time_control before = engine.clock;
    // The lines cover too few and too many arguments, text and a fraction where an integer
    // belongs, negative numbers, an unknown colour and an unknown system. 2147483648 is one above
    // the largest value the test before this one expects accepted.
    for (const char* line :
         {"time_settings 300 30", "time_settings 1 2 3 4", "time_settings 300 30 x",
          "time_settings 300 30 2147483648", "time_settings 300 -30 5", "time_left b 10",
          "time_left x 10 0", "time_left b 10 -1", "time_left b 1.5 0", "time_left b 10 0 0",
          "kgs-time_settings none 5", "kgs-time_settings absolute",
          "kgs-time_settings byoyomi 300 30", "kgs-time_settings canadian 300 30 5 5",
          "kgs-time_settings fischer 300 30", "kgs-time_settings"}) {
        // The whole answer is compared, including the two newlines that end a GTP response.
        EXPECT_EQ(gtp_respond(engine, line), "? syntax error\n\n") << line;
        EXPECT_EQ(engine.clock.settings, before.settings) << line;
        EXPECT_EQ(engine.clock.clocks, before.clocks) << line;
    }
}

// time_left sets its colour's clock alone, as each system reads it.
TEST(TimeControl, TimeLeftSetsItsColoursClock) {
    struct case_t {
        std::string settings;
        std::string line;
        std::size_t index;  // of the clock set
        Player_clock clock;
    };
    // A last number of 0 means the time is main time, and the period part is then full: 120 0
    // under 300 30 5 gives 120, 30, 5. Any other number puts the clock in its period with no main
    // time: 25 3 gives 0, 25, 3. Under byoyomi that number counts periods rather than stones, so
    // 20 4 lands in the last field. The colour may be a letter or a word, in either case of
    // letter.
    const std::vector<case_t> cases = {
        {"time_settings 300 30 5", "time_left b 120 0", 0, make_clock(120, 30, 5)},
        {"time_settings 300 30 5", "time_left W 25 3", 1, make_clock(0, 25, 3)},
        {"kgs-time_settings byoyomi 600 30 5", "time_left black 20 4", 0, make_clock(0, 20, 0, 4)},
        {"kgs-time_settings byoyomi 600 30 5", "time_left white 500 0", 1,
         make_clock(500, 30, 0, 5)},
        {"time_settings 60 0 0", "time_left w 50 0", 1, make_clock(50)},
        {"time_settings 60 0 0", "time_left b 0 0", 0, make_clock(0)},
    };
    for (const case_t& c : cases) {
        Gtp_engine engine;
        host_test::forbid_searches(engine);
        send(engine, c.settings);
        // Copied after the settings have filled both clocks and before time_left, so it holds the
        // full clock the other colour must keep. 1 - index turns 0 into 1 and 1 into 0.
        const Player_clock other = engine.clock.clocks[1 - c.index];
        send(engine, c.line);
        EXPECT_EQ(engine.clock.clocks[c.index], c.clock) << c.line;
        EXPECT_EQ(engine.clock.clocks[1 - c.index], other) << c.line;
    }
}

TEST(TimeControl, ANewGameFillsTheClocksAndKeepsTheSettings) {
    for (const char* new_game : {"clear_board", "boardsize 13"}) {
        Gtp_engine engine;
        host_test::forbid_searches(engine);
        send(engine, "kgs-time_settings byoyomi 600 30 5");
        // Takes both clocks off full in different ways, black into byo-yomi with 3 periods and
        // white down in main time, so that the refill has every part to restore.
        send(engine, "time_left b 12 3");
        send(engine, "time_left w 100 0");
        send(engine, new_game);
        EXPECT_EQ(engine.clock.settings, make_settings(Time_system::japanese, 600, 30, 0, 5));
        EXPECT_EQ(engine.clock.clocks[0], make_clock(600, 30, 0, 5)) << new_game;
        EXPECT_EQ(engine.clock.clocks[1], make_clock(600, 30, 0, 5)) << new_game;
    }
}

// The seconds of each move: the budget's share of what is left, within bounds read off the
// clock (what a sensible engine gives such a move), never beyond the period in byo-yomi.
TEST(TimeControl, BudgetOfAMoveByClock) {
    struct case_t {
        const char* name;
        Time_settings settings;
        Player_clock clock;
        // The board size and the number of moves played so far by both players, from which the
        // budget judges how much of the game is still to come.
        int32_t n;
        int64_t moves;
        double low;
        double high;
    };
    const Time_settings absolute_300 = make_settings(Time_system::absolute, 300);
    const Time_settings canadian_2 = make_settings(Time_system::canadian, 2, 2, 5);
    const Time_settings canadian_600 = make_settings(Time_system::canadian, 600, 30, 25);
    const Time_settings japanese_30 = make_settings(Time_system::japanese, 600, 30, 0, 5);
    // Where low equals high the budget is pinned to one value. Elsewhere the bounds are shares:
    // 1800 seconds on an empty 19x19 board must give between 1800 / 240 = 7.5 and 1800 / 150 = 12.
    // A full Canadian period of 2 seconds for 5 stones has a share of 0.4, and the bound of 0.399
    // demands a little less, to leave room for overrun. Japanese 600 + 30 expects nearly a whole
    // period even with main time left, since a period not used up is renewed.
    const std::vector<case_t> cases = {
        {"absolute, first move on 9x9", absolute_300, make_clock(300), 9, 0, 5.0, 10.0},
        {"absolute, first move on 19x19", make_settings(Time_system::absolute, 1800),
         make_clock(1800), 19, 0, 1800.0 / 240, 1800.0 / 150},
        {"absolute, past the estimate of the game's moves", absolute_300, make_clock(20), 9, 120,
         0.5, 1.0},
        {"absolute, nearly out", absolute_300, make_clock(0.5), 9, 40, min_budget_seconds,
         min_budget_seconds},
        {"absolute, too nearly out for the least real search", absolute_300, make_clock(0.2), 9, 40,
         least_budget_seconds, 0.2 / 20},
        {"absolute, out", absolute_300, make_clock(0), 9, 40, least_budget_seconds,
         least_budget_seconds},
        {"absolute, endless", make_settings(Time_system::absolute, 2147483647.0),
         make_clock(2147483647.0), 9, 0, max_move_seconds, max_move_seconds},
        {"canadian, main time below a stone's share of a period", canadian_2, make_clock(2, 2, 5),
         9, 0, 0.2, 0.4},
        {"canadian, main time above a stone's share of a period", canadian_600,
         make_clock(600, 30, 25), 9, 0, 10.0, 15.0},
        {"canadian, a full period", canadian_2, make_clock(0, 2, 5), 9, 30, 0.2, 0.399},
        {"canadian, the period's last stone", canadian_2, make_clock(0, 0.3, 1), 9, 30, 0.1, 0.299},
        {"canadian, a period nearly out", canadian_2, make_clock(0, 0.5, 5), 9, 30,
         min_budget_seconds, min_budget_seconds},
        {"canadian, out", canadian_2, make_clock(0, 0, 3), 9, 30, least_budget_seconds,
         least_budget_seconds},
        {"japanese, main time below a period", japanese_30, make_clock(600, 30, 0, 5), 19, 0, 25.0,
         29.99},
        {"japanese, main time above a period", make_settings(Time_system::japanese, 6000, 10, 0, 3),
         make_clock(6000, 10, 0, 3), 19, 0, 25.0, 35.0},
        {"japanese, in byo-yomi", japanese_30, make_clock(0, 30, 0, 5), 19, 200, 25.0, 29.99},
        {"japanese, part of the last period left", japanese_30, make_clock(0, 10, 0, 1), 19, 200,
         8.0, 9.99},
        {"japanese, out", japanese_30, make_clock(0, 0, 0, 0), 19, 200, least_budget_seconds,
         least_budget_seconds},
    };
    for (const case_t& c : cases) {
        const std::optional<double> budget = move_budget(c.settings, c.clock, c.n, c.moves);
        // Stops the test on an empty budget, because the next lines dereference it.
        ASSERT_TRUE(budget) << c.name;
        EXPECT_GE(*budget, c.low) << c.name;
        EXPECT_LE(*budget, c.high) << c.name;
    }
    // Without a time limit there is no budget at all, rather than a very large one, whatever the
    // board size or the move count.
    EXPECT_FALSE(move_budget(make_settings(Time_system::none, 0), make_clock(0), 9, 0));
    EXPECT_FALSE(move_budget(make_settings(Time_system::none, 0), make_clock(0), 19, 300));
}

// The clock after one move of each length, system by system.
TEST(TimeControl, MovesAreChargedAsTheClockRuns) {
    struct case_t {
        const char* name;
        Time_settings settings;
        Player_clock before;
        double seconds;
        Player_clock after;
    };
    const Time_settings absolute = make_settings(Time_system::absolute, 60);
    const Time_settings canadian = make_settings(Time_system::canadian, 60, 20, 5);
    const Time_settings japanese = make_settings(Time_system::japanese, 60, 10, 0, 3);
    // Two rows to trace: Japanese with 1 second of main time and a move of 11.5 spends the main
    // time, then 10.5 seconds of byo-yomi. That loses one period of 10, and the half second in the
    // next is given back, leaving 10 seconds and 2 periods. Canadian with 1 second and a move of
    // 1.5 takes 0.5 from the period, leaving 19.5, but still owes 5 stones, as the move began in
    // main time. Overspent clocks stop at zero and do not go negative.
    const std::vector<case_t> cases = {
        {"absolute", absolute, make_clock(60), 1.5, make_clock(58.5)},
        {"absolute, out", absolute, make_clock(1), 1.5, make_clock(0)},
        {"none", make_settings(Time_system::none, 0), make_clock(0), 1.5, make_clock(0)},
        {"canadian, within main time", canadian, make_clock(60, 20, 5), 1.5,
         make_clock(58.5, 20, 5)},
        {"canadian, out of main time into the period", canadian, make_clock(1, 20, 5), 1.5,
         make_clock(0, 19.5, 5)},
        {"canadian, a stone of the period", canadian, make_clock(0, 10, 4), 1.5,
         make_clock(0, 8.5, 3)},
        {"canadian, the period's last stone starts the next", canadian, make_clock(0, 2, 1), 1.5,
         make_clock(0, 20, 5)},
        {"canadian, the period overrun", canadian, make_clock(0, 1, 3), 1.5, make_clock(0, 0, 2)},
        {"canadian, the last stone too late", canadian, make_clock(0, 1, 1), 1.5,
         make_clock(0, 0, 0)},
        {"japanese, within main time", japanese, make_clock(60, 10, 0, 3), 1.5,
         make_clock(58.5, 10, 0, 3)},
        {"japanese, out of main time within the first period", japanese, make_clock(1, 10, 0, 3),
         1.5, make_clock(0, 10, 0, 3)},
        {"japanese, out of main time past the first period", japanese, make_clock(1, 10, 0, 3),
         11.5, make_clock(0, 10, 0, 2)},
        {"japanese, within a period", japanese, make_clock(0, 10, 0, 3), 9.5,
         make_clock(0, 10, 0, 3)},
        {"japanese, part of a period left", japanese, make_clock(0, 2, 0, 3), 1.5,
         make_clock(0, 10, 0, 3)},
        {"japanese, a period to its end", japanese, make_clock(0, 10, 0, 3), 10,
         make_clock(0, 10, 0, 2)},
        {"japanese, two periods lost", japanese, make_clock(0, 10, 0, 3), 25,
         make_clock(0, 10, 0, 1)},
        {"japanese, all periods lost", japanese, make_clock(0, 10, 0, 3), 1e9,
         make_clock(0, 0, 0, 0)},
    };
    for (const case_t& c : cases) {
        // Exact comparison works because the times in the table are whole or half seconds, which
        // binary floating point holds without rounding.
        EXPECT_EQ(charged_clock(c.settings, c.before, c.seconds), c.after) << c.name;
    }
}

// Games of a player that spends each move's budget and a little more (the search stops only
// at its next look at the clock) last to their end on every clock, far longer games than are
// played: nothing overruns.
TEST(TimeControl, BudgetsSpentInFullLastLongGames) {
    struct case_t {
        const char* name;
        Time_settings settings;
        int32_t n;
        int64_t moves;  // of the player's own
    };
    const std::vector<case_t> cases = {
        {"absolute 10 s on 9x9", make_settings(Time_system::absolute, 10), 9, 150},
        {"absolute 2 s on 9x9", make_settings(Time_system::absolute, 2), 9, 80},
        {"absolute 5 min on 9x9", make_settings(Time_system::absolute, 300), 9, 200},
        {"absolute 1 min on 19x19", make_settings(Time_system::absolute, 60), 19, 500},
        {"canadian 2 s + 2 s for 5", make_settings(Time_system::canadian, 2, 2, 5), 9, 300},
        {"canadian 0 s + 1 s for 5", make_settings(Time_system::canadian, 0, 1, 5), 9, 300},
        {"canadian 10 min + 5 min for 25", make_settings(Time_system::canadian, 600, 300, 25), 19,
         300},
        {"japanese 5 s + 1 s x 1", make_settings(Time_system::japanese, 5, 1, 0, 1), 9, 300},
        {"japanese 10 min + 30 s x 5", make_settings(Time_system::japanese, 600, 30, 0, 5), 19,
         300},
    };
    // The margin each budget must leave. With 1 second for 5 stones, five overruns take 0.025, so
    // the five budgets of a period have to fit in the other 0.975.
    const double overrun = 0.005;
    for (const case_t& c : cases) {
        Player_clock clock = full_clock(c.settings);
        for (int64_t move = 0; move < c.moves; ++move) {
            // The count passed is of both players' moves, hence twice the player's own. The
            // dereference relies on every row having a time limit; a row with no limit would have
            // no budget.
            const double budget = *move_budget(c.settings, clock, c.n, 2 * move);
            clock = charged_clock(c.settings, clock, budget + overrun);
            // An overrun shows differently by system. Absolute time must keep some main time. A
            // Canadian clock may have either part left, because the last stone of a period refills
            // it and only a late one leaves both at zero. The Japanese test is stricter than not
            // losing on time: not one period may be lost, so a move in byo-yomi must end before
            // its period does.
            const bool in_time = c.settings.system == Time_system::absolute ? clock.main_left > 0.0
                                 : c.settings.system == Time_system::canadian
                                     ? clock.main_left > 0.0 || clock.period_left > 0.0
                                     : clock.periods_left == c.settings.periods;
            ASSERT_TRUE(in_time) << c.name << ", move " << move;
        }
    }
}

// A stand-in for the engine's search that records the settings it was asked with, and takes
// `seconds` of wall time.
struct recorded_move {
    std::vector<Engine_settings> settings;
    std::chrono::milliseconds takes{0};
};

Gtp_engine engine_recording(const std::shared_ptr<recorded_move>& record) {
    Gtp_engine engine;
    host_test::forbid_searches(engine);
    // Assigned after forbid_searches, so that this function is the one in force. It holds its own
    // share of the record, which therefore stays alive for as long as either the engine or the
    // test needs it.
    engine.generate = [record](Game_engine&, const Game_record&, int32_t,
                               const Engine_settings& settings) {
        record->settings.push_back(settings);
        // Sleeps for at least the given time and pays no heed to the budget, so the wall time
        // charged has a known lower bound.
        std::this_thread::sleep_for(record->takes);
        return Engine_report{};
    };
    return engine;
}

// genmove's search: shortened to the clock's budget at levels 1 to 10 with the level's
// playouts still the most it searches, and unchanged at level 0 or with no time limit.
TEST(TimeControl, GenmoveSearchesWithinTheClock) {
    struct case_t {
        const char* name;
        Engine_settings own;
        std::string time_command;  // empty: none sent
        bool clocked;
        double seconds;  // when clocked and below the budget; 0: the budget
        int64_t playouts;
    };
    // The variants are copied from level_10 and differ in the fields set here, so a row's result
    // can be put down to those. slow asks for 100 seconds, far above any budget from a 10 second
    // clock, and quick for 0.05, which must stay below it.
    Engine_settings level_10;
    level_10.level = 10;
    Engine_settings level_0 = level_10;
    level_0.level = 0;
    Engine_settings playouts = level_10;
    playouts.playouts = 5000;
    Engine_settings quick = level_10;
    quick.seconds = 0.05;
    Engine_settings slow = level_10;
    slow.seconds = 100;
    slow.playouts = 5000;
    // When the settings give seconds but no playouts, as quick does, the playouts stay 0 and are
    // not filled in from the level. Given playouts are kept even when the seconds are cut, as with
    // slow. The row 10 30 0 sends a command, yet sets no limit, because it has a period without
    // stones.
    const std::vector<case_t> cases = {
        {"the level's playouts", level_10, "time_settings 10 0 0", true, 0, level_playouts(10)},
        {"the given playouts", playouts, "kgs-time_settings canadian 0 2 5", true, 0, 5000},
        {"the given seconds, below the budget", quick, "time_settings 10 0 0", true, 0.05, 0},
        {"the given seconds, above the budget", slow, "time_settings 10 0 0", true, 0, 5000},
        {"level 0", level_0, "time_settings 10 0 0", false, 0, 0},
        {"no time settings", level_10, "", false, 0, 0},
        {"no time limit", level_10, "time_settings 10 30 0", false, 0, 0},
        {"kgs none", level_10, "kgs-time_settings none", false, 0, 0},
    };
    for (const case_t& c : cases) {
        auto record = std::make_shared<recorded_move>();
        Gtp_engine engine = engine_recording(record);
        engine.settings = c.own;
        send(engine, "boardsize 9");
        if (!c.time_command.empty()) {
            send(engine, c.time_command);
        }
        send(engine, "play b E5");
        // Worked out before genmove, which charges white's clock and would change the answer. The
        // arguments match what genmove will find: white's clock, a 9x9 board and the one move just
        // played.
        const std::optional<double> budget =
            move_budget(engine.clock.settings, engine.clock.clocks[1], 9, 1);
        send(engine, "genmove w");
        // Exactly one search per genmove; the check also guards the access to the first record
        // below.
        ASSERT_EQ(record->settings.size(), 1U) << c.name;
        const Engine_settings& asked = record->settings[0];
        if (!c.clocked) {
            EXPECT_EQ(asked.seconds, c.own.seconds) << c.name;
            EXPECT_EQ(asked.playouts, c.own.playouts) << c.name;
            continue;
        }
        ASSERT_TRUE(budget) << c.name;
        // Guards the table itself: a row that names its own seconds must have them below the
        // budget, or the expected value would be the budget instead. For rows with 0 it checks
        // that the budget is positive.
        ASSERT_LT(c.seconds, *budget) << c.name;
        // Equality holds to the last bit, since the budget here and the one in genmove come from
        // the same inputs.
        EXPECT_EQ(asked.seconds, c.seconds > 0 ? c.seconds : *budget) << c.name;
        EXPECT_EQ(asked.playouts, c.playouts) << c.name;
        EXPECT_EQ(asked.level, c.own.level) << c.name;
    }
}

// Each genmove takes its wall time off its own colour's clock; play and the opponent's clock
// are left alone, and time_left sets the clock anew.
TEST(TimeControl, GenmoveChargesItsOwnClock) {
    auto record = std::make_shared<recorded_move>();
    record->takes = std::chrono::milliseconds(30);
    Gtp_engine engine = engine_recording(record);
    send(engine, "boardsize 9");
    send(engine, "time_settings 10 0 0");
    send(engine, "play b E5");
    send(engine, "genmove w");
    EXPECT_EQ(engine.clock.clocks[0], make_clock(10));
    // The search sleeps at least 30 ms, so white has at most 9.97 of its 10 seconds. How much more
    // is charged depends on the machine, so the other side is checked only for time remaining.
    EXPECT_LE(engine.clock.clocks[1].main_left, 10 - 0.03);
    EXPECT_GT(engine.clock.clocks[1].main_left, 0.0);
    const double after_one = engine.clock.clocks[1].main_left;
    send(engine, "play b D4");
    send(engine, "genmove w");
    // Measured from what the first move left, so the charges have to add up; a clock refilled
    // before each move would fail here.
    EXPECT_LE(engine.clock.clocks[1].main_left, after_one - 0.03);
    send(engine, "time_left w 9 0");
    // The time sent replaces the running value outright, with nothing charged so far taken off it.
    EXPECT_EQ(engine.clock.clocks[1], make_clock(9));
    EXPECT_EQ(engine.clock.clocks[0], make_clock(10));
}

}  // namespace
}  // namespace mcts_ai
