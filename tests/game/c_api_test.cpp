// The game library as a C host sees it: its verdicts against the game record's, its answers to
// bad arguments and bad call orders, and the rules of its structs that grow.

#include "mcts_ai_game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "address_space.h"
#include "game/game_record.h"

namespace mcts_ai {
namespace {

// Lets the smart pointer end a game through the library's own destroy call, so a fatal assertion
// that leaves a test early still releases it.
struct Game_deleter {
    void operator()(mcts_game* game) const { mcts_game_destroy(game); }
};
using Game_handle = std::unique_ptr<mcts_game, Game_deleter>;

// Uses EXPECT, not ASSERT, because a fatal assertion can only stand in a function that returns
// nothing. After a failed creation the caller still gets a handle, and it is null unless the
// library wrote to the pointer.
Game_handle make_game(int32_t size, double komi) {
    mcts_game* game = nullptr;
    EXPECT_EQ(mcts_game_create(size, komi, &game), MCTS_GAME_OK);
    return Game_handle(game);
}

// A report whose size is today's, as the library fills it before any search.
mcts_game_report empty_report() {
    mcts_game_report report;
    // Filled with junk first, so the checks below can only pass on values that the init call
    // really wrote, not on leftovers that happen to match.
    std::memset(&report, 0xee, sizeof report);
    EXPECT_EQ(mcts_game_report_init(&report), MCTS_GAME_OK);
    EXPECT_EQ(report.size, sizeof report);
    EXPECT_EQ(report.point, MCTS_GAME_PASS);
    EXPECT_EQ(report.candidate_count, 0);
    return report;
}

// The status the C object answers for each verdict of the record, in Move_verdict's order.
constexpr int32_t status_for_verdict[] = {MCTS_GAME_OK, MCTS_GAME_OFF_BOARD, MCTS_GAME_OCCUPIED,
                                          MCTS_GAME_SUICIDE, MCTS_GAME_REPETITION};

int32_t status_of(Move_verdict verdict) {
    // The verdict's number is the index into the table, so a verdict added without its entry in
    // the same place would answer the wrong status or read past the end.
    return status_for_verdict[static_cast<int>(verdict)];
}

std::vector<int32_t> position_of(const mcts_game* game) {
    int32_t size = 0;
    EXPECT_EQ(mcts_game_size(game, &size), MCTS_GAME_OK);
    // The buffer takes size * size cells, 25 for a board of 5. The -1 fill is neither empty (0)
    // nor a colour (1 or 2), so a cell the library left unwritten shows up in a comparison.
    std::vector<int32_t> cells(static_cast<std::size_t>(size * size), -1);
    EXPECT_EQ(mcts_game_position(game, cells.data(), static_cast<int64_t>(cells.size())),
              MCTS_GAME_OK);
    return cells;
}

mcts_game_settings search_settings(int32_t level, uint64_t seed) {
    mcts_game_settings settings;
    // Init must come first: it sets the struct's size and the defaults of the fields not named
    // here, and run later it would overwrite the ones that are.
    mcts_game_settings_init(&settings);
    settings.level = level;
    settings.playouts = 64;
    // Callers pass a seed other than 0, because 0 draws one from the system and the search could
    // not be repeated.
    settings.seed = seed;
    return settings;
}

// Seeded random games on small boards through the C object and a game record side by side:
// random stones (many refused: occupied, suicide, repetition, off the board), passes, undos and
// the engine's moves at levels 0 to 2. Every verdict is the record's, and every engine move is
// one the record allows.
TEST(GameLibrary, RandomGamesAgreeWithTheGameRecord) {
    // The fixed seed repeats the same rolls from run to run, so a failure can be reproduced.
    std::mt19937_64 random(2024);
    int32_t repetitions = 0;
    // Boards this small fill up and see captures within 150 steps, which is what brings up the
    // suicides and repetitions the test is after.
    for (const int32_t n : {2, 3, 4, 5, 7}) {
        for (int32_t round = 0; round < 3; ++round) {
            Game_handle game = make_game(n, 0.5);
            Game_record record = new_game(n, 0.5);
            for (int32_t step = 0; step < 150; ++step) {
                // Out of 100 rolls, 0 to 4 undo a move, 5 to 11 ask the engine for one, and the
                // other 88 try a random point.
                const auto roll = random() % 100;
                const int32_t colour = random() % 2 == 0 ? black_stone : white_stone;
                if (roll < 5) {
                    const int32_t status = mcts_game_undo(game.get());
                    // The record's undo runs inside the assertion, so both sides step back
                    // together. With no moves left, both must refuse.
                    ASSERT_EQ(status == MCTS_GAME_OK, undo_move(record));
                } else if (roll < 12) {
                    // The "| 1" makes the seed odd and therefore never 0, the value that would
                    // draw a seed from the system.
                    const mcts_game_settings settings =
                        search_settings(static_cast<int32_t>(random() % 3), random() | 1);
                    mcts_game_report report = empty_report();
                    ASSERT_EQ(mcts_game_genmove(game.get(), colour, &settings, &report),
                              MCTS_GAME_OK);
                    // The engine has already played this move in the C object, while the record
                    // still stands one move behind. It must judge the move on that earlier
                    // position before playing it to catch up.
                    ASSERT_EQ(judge_move(record, colour, report.point), Move_verdict::legal)
                        << "n " << n << " step " << step << " point " << report.point;
                    play_move(record, colour, report.point);
                } else {
                    // The draw runs from -1 to n * n. On a board of 2 that is -1 to 4: points 0 to
                    // 3 are on the board and 4 is the first one off it.
                    const int32_t point =
                        static_cast<int32_t>(random() % static_cast<uint64_t>(n * n + 2)) - 1;
                    // Judged before anything is played, since the answer depends on the position
                    // and its history. The verdict then serves as the expected answer for both
                    // calls below.
                    const Move_verdict verdict = judge_move(record, colour, point);
                    repetitions += verdict == Move_verdict::repetition ? 1 : 0;
                    // Checking must leave the game alone: if it placed the stone, the play that
                    // follows would find the point occupied and answer another status.
                    ASSERT_EQ(mcts_game_check(game.get(), colour, point), status_of(verdict));
                    ASSERT_EQ(mcts_game_play(game.get(), colour, point), status_of(verdict));
                    // Called for refused moves too. The comparison below then shows that a refusal
                    // leaves the position and the move count the same on both sides.
                    play_move(record, colour, point);
                }
                // Compared after each step, not just at the end, so a difference is caught at the
                // step that caused it.
                ASSERT_EQ(position_of(game.get()), current_position(record));
                int64_t count = -1;
                ASSERT_EQ(mcts_game_move_count(game.get(), &count), MCTS_GAME_OK);
                ASSERT_EQ(count, static_cast<int64_t>(record.moves.size()));
            }
            double score = 0;
            ASSERT_EQ(mcts_game_area_score(game.get(), &score), MCTS_GAME_OK);
            // Exact equality is sound here: an area score is a whole number less a komi of 0.5,
            // which a double holds without rounding.
            EXPECT_EQ(score, area_score(current_position(record), n, 0.5));
            // Reads the history back by index. Undone moves must be gone from it and refused ones
            // must never have entered it, or the entries would be shifted against the record's.
            for (std::size_t i = 0; i < record.moves.size(); ++i) {
                int32_t colour = 0;
                int32_t point = 0;
                ASSERT_EQ(mcts_game_move(game.get(), static_cast<int64_t>(i), &colour, &point),
                          MCTS_GAME_OK);
                EXPECT_EQ(colour, record.moves[i].colour);
                EXPECT_EQ(point, record.moves[i].point);
            }
        }
    }
    // Keeps the test from passing emptily: without one repetition among the random moves, that
    // verdict would never have been compared.
    EXPECT_GT(repetitions, 0) << "the games never tried a repetition";
}

// One call that must fail, with its status.
struct Refusal {
    const char* what;
    int32_t status;
    int32_t expected;
};

// Every argument out of its range, null or too short, and every call out of order answers its
// status; nothing changes the game.
TEST(GameLibrary, BadArgumentsAndOrdersAnswerTheirStatus) {
    Game_handle owned = make_game(5, 6.5);
    mcts_game* game = owned.get();
    mcts_game* none = nullptr;
    // A valid set of settings, from which each bad case below differs in one field.
    mcts_game_settings settings = search_settings(1, 3);
    mcts_game_report report = empty_report();
    int32_t cells[25];
    float ownership[25];
    int32_t points[25];
    int64_t count = 0;
    double real = 0;
    int32_t integer = 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Changes a fresh copy each time, so a refusal can only come from the one field altered and no
    // case affects the next.
    auto with = [&](auto change) {
        mcts_game_settings changed = settings;
        change(changed);
        return mcts_game_genmove(game, black_stone, &changed, &report);
    };
    // Points on a board of 5 run from 0 to 24. The first pair is valid, the second names a point
    // twice, and the third has 25, one past the last.
    const int32_t handicap[] = {6, 8};
    const int32_t repeated[] = {6, 6};
    const int32_t off[] = {6, 25};

    // The calls run while this array is being filled, in the order written; the loop below only
    // compares results. None of them may succeed in playing a move, since "undo: nothing" and
    // "move: none yet" need an empty history and "candidate: no search" needs a game that has not
    // been searched.
    const Refusal before_moves[] = {
        {"create: null out", mcts_game_create(9, 0, nullptr), MCTS_GAME_NULL_POINTER},
        {"create: size 0", mcts_game_create(0, 0, &none), MCTS_GAME_BAD_ARGUMENT},
        {"create: size 26", mcts_game_create(26, 0, &none), MCTS_GAME_BAD_ARGUMENT},
        {"create: size -1", mcts_game_create(-1, 0, &none), MCTS_GAME_BAD_ARGUMENT},
        {"create: NaN komi", mcts_game_create(9, nan, &none), MCTS_GAME_BAD_ARGUMENT},
        {"create: infinite komi", mcts_game_create(9, -inf, &none), MCTS_GAME_BAD_ARGUMENT},
        {"create: komi beyond", mcts_game_create(9, 1e6 + 1, &none), MCTS_GAME_BAD_ARGUMENT},
        {"init: null", mcts_game_settings_init(nullptr), MCTS_GAME_NULL_POINTER},
        {"report init: null", mcts_game_report_init(nullptr), MCTS_GAME_NULL_POINTER},
        {"play: null game", mcts_game_play(nullptr, 1, 0), MCTS_GAME_NULL_POINTER},
        {"play: colour 0", mcts_game_play(game, 0, 0), MCTS_GAME_BAD_ARGUMENT},
        {"play: colour 3", mcts_game_play(game, 3, 0), MCTS_GAME_BAD_ARGUMENT},
        {"play: point 25", mcts_game_play(game, 1, 25), MCTS_GAME_OFF_BOARD},
        {"play: resign", mcts_game_play(game, 1, MCTS_GAME_RESIGN), MCTS_GAME_OFF_BOARD},
        {"check: null game", mcts_game_check(nullptr, 1, 0), MCTS_GAME_NULL_POINTER},
        {"check: colour -1", mcts_game_check(game, -1, 0), MCTS_GAME_BAD_ARGUMENT},
        {"undo: nothing", mcts_game_undo(game), MCTS_GAME_NO_MOVE},
        {"undo: null", mcts_game_undo(nullptr), MCTS_GAME_NULL_POINTER},
        {"setup: colour 0", mcts_game_setup_stone(game, 0, 3), MCTS_GAME_BAD_ARGUMENT},
        {"setup: pass", mcts_game_setup_stone(game, 1, MCTS_GAME_PASS), MCTS_GAME_OFF_BOARD},
        {"handicap: null points", mcts_game_place_handicap(game, nullptr, 2),
         MCTS_GAME_NULL_POINTER},
        {"handicap: one stone", mcts_game_place_handicap(game, handicap, 1),
         MCTS_GAME_BAD_ARGUMENT},
        {"handicap: repeated", mcts_game_place_handicap(game, repeated, 2), MCTS_GAME_BAD_ARGUMENT},
        {"handicap: off board", mcts_game_place_handicap(game, off, 2), MCTS_GAME_OFF_BOARD},
        {"position: short", mcts_game_position(game, cells, 24), MCTS_GAME_BUFFER_TOO_SMALL},
        {"position: negative", mcts_game_position(game, cells, -1), MCTS_GAME_BAD_ARGUMENT},
        {"position: null", mcts_game_position(game, nullptr, 25), MCTS_GAME_NULL_POINTER},
        {"size: null", mcts_game_size(game, nullptr), MCTS_GAME_NULL_POINTER},
        {"komi: null game", mcts_game_komi(nullptr, &real), MCTS_GAME_NULL_POINTER},
        {"move count: null", mcts_game_move_count(game, nullptr), MCTS_GAME_NULL_POINTER},
        {"move: none yet", mcts_game_move(game, 0, &integer, &integer), MCTS_GAME_BAD_ARGUMENT},
        {"to move: null", mcts_game_to_move(game, nullptr), MCTS_GAME_NULL_POINTER},
        {"score: null", mcts_game_area_score(game, nullptr), MCTS_GAME_NULL_POINTER},
        {"ownership: short", mcts_game_ownership(game, &settings, ownership, 24),
         MCTS_GAME_BUFFER_TOO_SMALL},
        {"ownership: null", mcts_game_ownership(game, &settings, nullptr, 25),
         MCTS_GAME_NULL_POINTER},
        {"dead: null count", mcts_game_dead_stones(game, &settings, points, 25, nullptr),
         MCTS_GAME_NULL_POINTER},
        {"dead: null points", mcts_game_dead_stones(game, &settings, nullptr, 25, &count),
         MCTS_GAME_NULL_POINTER},
        {"dead: negative", mcts_game_dead_stones(game, &settings, points, -1, &count),
         MCTS_GAME_BAD_ARGUMENT},
        {"final: null", mcts_game_final_score(game, &settings, nullptr), MCTS_GAME_NULL_POINTER},
        {"genmove: null game", mcts_game_genmove(nullptr, 1, &settings, &report),
         MCTS_GAME_NULL_POINTER},
        {"genmove: colour 0", mcts_game_genmove(game, 0, &settings, &report),
         MCTS_GAME_BAD_ARGUMENT},
        {"cleanup: colour 4", mcts_game_genmove_cleanup(game, 4, &settings, &report),
         MCTS_GAME_BAD_ARGUMENT},
        {"level -1", with([](auto& s) { s.level = -1; }), MCTS_GAME_BAD_ARGUMENT},
        {"level 11", with([](auto& s) { s.level = 11; }), MCTS_GAME_BAD_ARGUMENT},
        {"playouts -1", with([](auto& s) { s.playouts = -1; }), MCTS_GAME_BAD_ARGUMENT},
        {"seconds NaN", with([&](auto& s) { s.seconds = nan; }), MCTS_GAME_BAD_ARGUMENT},
        {"seconds inf", with([&](auto& s) { s.seconds = inf; }), MCTS_GAME_BAD_ARGUMENT},
        {"threads 0", with([](auto& s) { s.threads = 0; }), MCTS_GAME_BAD_ARGUMENT},
        {"threads 65", with([](auto& s) { s.threads = 65; }), MCTS_GAME_BAD_ARGUMENT},
        {"resign NaN", with([&](auto& s) { s.resign_below = nan; }), MCTS_GAME_BAD_ARGUMENT},
        {"tree bytes -1", with([](auto& s) { s.max_tree_bytes = -1; }), MCTS_GAME_BAD_ARGUMENT},
        {"settings size 0", with([](auto& s) { s.size = 0; }), MCTS_GAME_BAD_ARGUMENT},
        {"settings size 3", with([](auto& s) { s.size = 3; }), MCTS_GAME_BAD_ARGUMENT},
        {"settings size huge", with([](auto& s) { s.size = 1U << 31; }), MCTS_GAME_BAD_ARGUMENT},
        {"candidate: no search",
         mcts_game_candidate(game, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr),
         MCTS_GAME_BAD_ARGUMENT},
    };
    // EXPECT lets the loop go on after a wrong status, so one run reports the full list of failing
    // cases by name.
    for (const Refusal& r : before_moves) {
        EXPECT_EQ(r.status, r.expected) << r.what << ": " << mcts_game_status_text(r.status);
    }
    // A refused creation must leave the caller's pointer alone. Here that means still null, so
    // there is no game without an owner.
    EXPECT_EQ(none, nullptr);
    int64_t moves = -1;
    ASSERT_EQ(mcts_game_move_count(game, &moves), MCTS_GAME_OK);
    EXPECT_EQ(moves, 0);
    // An empty board also shows that a refused handicap is all or nothing: in the pair 6 and 25
    // the first point is valid, yet no stone may stay on it.
    EXPECT_EQ(position_of(game), std::vector<int32_t>(25, 0));

    mcts_game_report tiny = empty_report();
    // Set by hand after the init call, which wrote the full size. Two bytes are too few for a
    // report, so the search that gets it must be refused.
    tiny.size = 2;
    // One stone in the centre (2 * 5 + 2) prepares the cases below: the game has started, point 12
    // is occupied, and the only valid move index is 0, which makes 1 the first one out of range.
    ASSERT_EQ(mcts_game_play(game, black_stone, 12), MCTS_GAME_OK);
    const Refusal after_a_move[] = {
        {"setup after a move", mcts_game_setup_stone(game, 1, 3), MCTS_GAME_GAME_STARTED},
        {"handicap after a move", mcts_game_place_handicap(game, handicap, 2),
         MCTS_GAME_GAME_STARTED},
        {"play: occupied", mcts_game_play(game, white_stone, 12), MCTS_GAME_OCCUPIED},
        {"move: index 1", mcts_game_move(game, 1, &integer, &integer), MCTS_GAME_BAD_ARGUMENT},
        {"move: index -1", mcts_game_move(game, -1, &integer, &integer), MCTS_GAME_BAD_ARGUMENT},
        {"move: null colour", mcts_game_move(game, 0, nullptr, &integer), MCTS_GAME_NULL_POINTER},
        {"genmove: report size 2", mcts_game_genmove(game, 2, &settings, &tiny),
         MCTS_GAME_BAD_ARGUMENT},
    };
    for (const Refusal& r : after_a_move) {
        EXPECT_EQ(r.status, r.expected) << r.what << ": " << mcts_game_status_text(r.status);
    }
    ASSERT_EQ(mcts_game_move_count(game, &moves), MCTS_GAME_OK);
    // Still one move: the engine call with the bad report had to be refused before its move was
    // played.
    EXPECT_EQ(moves, 1);

    // A new game, because the old one has a move and would answer that the game has started before
    // its points mattered.
    Game_handle with_stone = make_game(5, 0);
    ASSERT_EQ(mcts_game_setup_stone(with_stone.get(), white_stone, 6), MCTS_GAME_OK);
    EXPECT_EQ(mcts_game_setup_stone(with_stone.get(), black_stone, 6), MCTS_GAME_OCCUPIED);
    // The handicap's first point, 6, holds the white setup stone. The answer is "occupied" and not
    // "started", so setup stones do not count as moves.
    EXPECT_EQ(mcts_game_place_handicap(with_stone.get(), handicap, 2), MCTS_GAME_OCCUPIED);
}

// The candidates of the last search: read by index, bounded, with the variation cut to the
// caller's buffer; a move played after the search forgets them.
TEST(GameLibrary, CandidatesOfTheLastSearch) {
    Game_handle game = make_game(7, 0.5);
    const mcts_game_settings settings = search_settings(1, 17);
    mcts_game_report report = empty_report();
    ASSERT_EQ(mcts_game_genmove(game.get(), black_stone, &settings, &report), MCTS_GAME_OK);
    ASSERT_GT(report.candidate_count, 0);
    // The starting values lie outside what a valid answer could hold, so an output the library
    // skipped fails the checks below.
    int32_t point = -5;
    int64_t visits = -1;
    float win_rate = -1;
    float prior = -1;
    int64_t pv_count = -1;
    int32_t pv[1] = {-5};
    ASSERT_EQ(
        mcts_game_candidate(game.get(), 0, &point, &visits, &win_rate, &prior, pv, 1, &pv_count),
        MCTS_GAME_OK);
    // Candidate 0 is the move the engine played, and its variation begins with that same move,
    // which is why the single slot of pv must hold it.
    EXPECT_EQ(point, report.point);
    EXPECT_GT(visits, 0);
    EXPECT_GE(win_rate, 0.0F);
    EXPECT_LE(win_rate, 1.0F);
    EXPECT_GE(pv_count, 1);
    EXPECT_EQ(pv[0], point);
    // Valid indices end at candidate_count - 1, so the count itself is the first one refused.
    EXPECT_EQ(mcts_game_candidate(game.get(), report.candidate_count, &point, nullptr, nullptr,
                                  nullptr, nullptr, 0, nullptr),
              MCTS_GAME_BAD_ARGUMENT);
    // A null variation buffer is fine with a capacity of 0, but a capacity of 3 promises room that
    // is not there.
    EXPECT_EQ(
        mcts_game_candidate(game.get(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, 3, nullptr),
        MCTS_GAME_NULL_POINTER);
    // Even a pass is enough to drop the candidates: index 0, which was answered above, is now out
    // of range.
    ASSERT_EQ(mcts_game_play(game.get(), white_stone, MCTS_GAME_PASS), MCTS_GAME_OK);
    EXPECT_EQ(
        mcts_game_candidate(game.get(), 0, &point, nullptr, nullptr, nullptr, nullptr, 0, nullptr),
        MCTS_GAME_BAD_ARGUMENT);
}

// Searches of a few playouts on small boards, where rounding has the most room: every win rate
// the library answers lies in [0, 1], and every candidate was visited.
TEST(GameLibrary, WinRatesLieInTheUnitInterval) {
    for (int32_t round = 0; round < 60; ++round) {
        // Sizes go round 3, 4 and 5 while the playouts go from 8 to 31. Round 25, for example,
        // searches a board of 4 (25 % 3 is 1) with 9 playouts (25 % 24 is 1).
        Game_handle game = make_game(3 + round % 3, 0.5);
        mcts_game_settings settings = search_settings(1, 1 + round);
        settings.playouts = 8 + round % 24;
        for (int32_t move = 0; move < 6; ++move) {
            mcts_game_report report = empty_report();
            // The colours alternate, 1 then 2, and each engine move stays on the board, so later
            // searches start from fuller positions. The candidates read below belong to this
            // latest search.
            ASSERT_EQ(mcts_game_genmove(game.get(), 1 + move % 2, &settings, &report),
                      MCTS_GAME_OK);
            EXPECT_GE(report.win_rate, 0.0F);
            EXPECT_LE(report.win_rate, 1.0F);
            for (int64_t i = 0; i < report.candidate_count; ++i) {
                int64_t visits = 0;
                float win_rate = -1;
                ASSERT_EQ(mcts_game_candidate(game.get(), i, nullptr, &visits, &win_rate, nullptr,
                                              nullptr, 0, nullptr),
                          MCTS_GAME_OK);
                EXPECT_GT(visits, 0);
                // A NaN fails too, since both comparisons are false for it.
                ASSERT_TRUE(win_rate >= 0.0F && win_rate <= 1.0F)
                    << "round " << round << " move " << move << " candidate " << i << ": "
                    << win_rate;
            }
        }
    }
}

// A settings struct shorter than today's gives the defaults for the fields it lacks, and a
// longer one has its further bytes ignored: both search as the full struct with those values.
TEST(GameLibrary, SettingsOfEverySizeReadOnlyWhatTheyCover) {
    // Stands for the struct of a host built with more fields than the library knows. The extra
    // bytes are set to 0xff, and the size is raised to include them.
    struct Longer {
        mcts_game_settings settings;
        unsigned char future[24];
    };
    // Level 0 with seed 9 (its own context, so a repeat gives the same answer); the seed's
    // field lies beyond the short structs, whose default seed 0 draws from the system.
    mcts_game_settings full = search_settings(0, 9);
    Longer longer{full, {}};
    std::memset(longer.future, 0xff, sizeof longer.future);
    longer.settings.size = sizeof longer;

    // Takes an untyped pointer so that the longer struct can be passed as well: its settings are
    // its first member and share its address. Each call starts a new game, so the results differ
    // only through the settings.
    auto first_move = [](const void* settings) {
        Game_handle game = make_game(9, 0.5);
        mcts_game_report report = empty_report();
        EXPECT_EQ(mcts_game_genmove(game.get(), black_stone,
                                    static_cast<const mcts_game_settings*>(settings), &report),
                  MCTS_GAME_OK);
        return report;
    };
    EXPECT_EQ(first_move(&longer).point, first_move(&full).point);

    // Covering the size and the level only: level 0, its playouts the exact search's.
    mcts_game_settings level_only = full;
    // The size ends exactly behind the level field, so the fields after it must come from the
    // defaults and not from this struct.
    level_only.size = offsetof(mcts_game_settings, level) + sizeof(int32_t);
    level_only.playouts = -7;  // beyond the size: not read, so not refused
    EXPECT_EQ(first_move(&level_only).playouts % 225, 0);

    // Covering the size alone: the default level, a tree search.
    mcts_game_settings size_only = full;
    // Only the size field itself is covered. A level of 99 would be refused if it were read, so a
    // search that succeeds and lists candidates shows that the default level was used.
    size_only.size = sizeof(uint32_t);
    size_only.level = 99;
    size_only.playouts = 50;
    EXPECT_GT(first_move(&size_only).candidate_count, 0);
}

// A report shorter than today's has only the fields it covers written.
TEST(GameLibrary, ReportsOfEverySizeWriteOnlyWhatTheyCover) {
    // The bytes behind the report catch a write that runs past its end.
    struct Marked {
        mcts_game_report report;
        unsigned char after[8];
    };
    Game_handle game = make_game(5, 0.5);
    const mcts_game_settings settings = search_settings(1, 5);
    Marked marked;
    std::memset(&marked, 0xab, sizeof marked);
    // Set after the fill, which would otherwise overwrite it. It covers the report up to and
    // including win_rate.
    marked.report.size = offsetof(mcts_game_report, win_rate) + sizeof(float);
    ASSERT_EQ(mcts_game_genmove(game.get(), black_stone, &settings, &marked.report), MCTS_GAME_OK);
    int32_t colour = 0;
    int32_t played = -9;
    ASSERT_EQ(mcts_game_move(game.get(), 0, &colour, &played), MCTS_GAME_OK);
    EXPECT_EQ(marked.report.point, played);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&marked);
    // Runs from mean_score through the marker bytes, so it catches both a write to an uncovered
    // field and one beyond the struct.
    for (std::size_t i = offsetof(mcts_game_report, mean_score); i < sizeof marked; ++i) {
        EXPECT_EQ(bytes[i], 0xab) << "byte " << i;
    }
    // Longer than today's: the bytes after it stay as they are.
    Marked longer;
    std::memset(&longer, 0xcd, sizeof longer);
    // The size now promises more room than the library's own report needs, and the library must
    // stop at the end of the fields it knows.
    longer.report.size = sizeof longer;
    ASSERT_EQ(mcts_game_genmove(game.get(), white_stone, &settings, &longer.report), MCTS_GAME_OK);
    EXPECT_EQ(longer.after[0], 0xcd);
    EXPECT_EQ(longer.after[7], 0xcd);
    EXPECT_GT(longer.report.playouts, 0);
}

// Ownership, dead stones and the final score through the C object on the dead-stone fixture.
TEST(GameLibrary, DeadStonesAndFinalScore) {
    constexpr int32_t n = 7;
    const char* rows[n] = {"...XO.O", ".O.XOOO", "XXXXO.O", "...XOOO",
                           "...XO.O", "...XOOO", "...XO.O"};
    Game_handle game = make_game(n, 0.5);
    // Point p is row p / n, column p % n. 'X' becomes black (1) and 'O' white (2).
    for (int32_t p = 0; p < n * n; ++p) {
        const char c = rows[p / n][p % n];
        if (c != '.') {
            ASSERT_EQ(mcts_game_setup_stone(game.get(), c == 'X' ? 1 : 2, p), MCTS_GAME_OK);
        }
    }
    const mcts_game_settings settings = search_settings(1, 6);
    mcts_game_settings level = settings;
    level.playouts = 0;  // the level's own playouts
    int64_t count = -1;
    int32_t none[1];
    // With a capacity of 0 the call fails but still writes the count needed, 1, so a host can ask
    // first and then bring a buffer large enough.
    EXPECT_EQ(mcts_game_dead_stones(game.get(), &level, none, 0, &count),
              MCTS_GAME_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 1);
    int32_t dead[4] = {-1, -1, -1, -1};
    ASSERT_EQ(mcts_game_dead_stones(game.get(), &level, dead, 4, &count), MCTS_GAME_OK);
    ASSERT_EQ(count, 1);
    // Row 1, column 1 is point 8, the white stone inside black's area. The next slot keeps its -1,
    // so nothing was written past the count.
    EXPECT_EQ(dead[0], 1 * n + 1);
    EXPECT_EQ(dead[1], -1);
    double score = 0;
    ASSERT_EQ(mcts_game_final_score(game.get(), &level, &score), MCTS_GAME_OK);
    // With the dead stone taken off, black has the four left columns (4 * 7 = 28) and white the
    // three right ones (21): 28 - 21 - 0.5 = 6.5 for black.
    EXPECT_DOUBLE_EQ(score, 28 - 21 - 0.5);
    float ownership[n * n];
    // Null settings are accepted here. Ownership is positive for black and negative for white:
    // point 8 counts for black although a white stone stands on it, and the last point, 48, is
    // white's.
    ASSERT_EQ(mcts_game_ownership(game.get(), nullptr, ownership, n * n), MCTS_GAME_OK);
    EXPECT_GT(ownership[1 * n + 1], 0.0F);
    EXPECT_LT(ownership[n * n - 1], 0.0F);
}

// On a lost game black resigns by default at its third low move in a row, playing nothing, and
// plays stones before it; with resign_below 0 it plays on. White's moves fill its own eyes,
// where black can never have played.
TEST(GameLibrary, ResignsALostGameByDefault) {
    constexpr int32_t n = 7;
    const char* rows[n] = {".O.O.O.", "OOOOOOO", ".......", ".......",
                           "OOOOOOO", ".O.O.O.", "...O..."};
    mcts_game_settings defaults;
    ASSERT_EQ(mcts_game_settings_init(&defaults), MCTS_GAME_OK);
    EXPECT_EQ(defaults.resign_below, MCTS_GAME_RESIGN_BY_LEVEL);
    // Runs the same lost game twice: once with the default that leaves resigning to the level,
    // once with a threshold of 0 that no win rate can fall below.
    for (const double resign_below : {double{MCTS_GAME_RESIGN_BY_LEVEL}, 0.0}) {
        Game_handle game = make_game(n, 0.5);
        for (int32_t p = 0; p < n * n; ++p) {
            if (rows[p / n][p % n] == 'O') {
                ASSERT_EQ(mcts_game_setup_stone(game.get(), white_stone, p), MCTS_GAME_OK);
            }
        }
        mcts_game_settings settings = defaults;
        settings.playouts = 2000;
        settings.seed = 5;
        settings.resign_below = resign_below;
        // The default's marker lies above 1, where no win rate can be, which tells it apart from a
        // real threshold.
        const bool resigns = resign_below > 1;
        for (int32_t move = 0; move < 3; ++move) {
            mcts_game_report report = empty_report();
            ASSERT_EQ(mcts_game_genmove(game.get(), black_stone, &settings, &report), MCTS_GAME_OK);
            const bool resigned = report.point == MCTS_GAME_RESIGN;
            // Resigning is expected only at the third engine move (index 2), and only in the run
            // with the default.
            EXPECT_EQ(resigned, resigns && move == 2) << resign_below << ", move " << move;
            EXPECT_NE(report.point, MCTS_GAME_PASS) << resign_below << ", move " << move;
            int64_t count = 0;
            ASSERT_EQ(mcts_game_move_count(game.get(), &count), MCTS_GAME_OK);
            // Before black's turn there are 2 * move moves, one of each colour per round. A
            // resignation adds none, so the third round gives 4 after resigning and 5 after a
            // stone.
            EXPECT_EQ(count, 2 * move + (resigned ? 0 : 1));
            // White fills points 0, 2 and 4, its one-point eyes in the top row. After the
            // resignation this makes two white moves in a row, which the game accepts.
            ASSERT_EQ(mcts_game_play(game.get(), white_stone, 2 * move), MCTS_GAME_OK);
        }
    }
}

// A game at the most moves refuses every further move, a pass and the engine's included.
TEST(GameLibrary, RefusesMovesPastTheLongestGame) {
    Game_handle game = make_game(2, 0.5);
    // Passes reach the limit without filling the board, and this relies on two passes in a row not
    // closing the game to further moves.
    for (int32_t i = 0; i < MCTS_GAME_MAX_MOVES; ++i) {
        ASSERT_EQ(mcts_game_play(game.get(), 1 + i % 2, MCTS_GAME_PASS), MCTS_GAME_OK);
    }
    const mcts_game_settings settings = search_settings(0, 1);
    EXPECT_EQ(mcts_game_play(game.get(), 1, MCTS_GAME_PASS), MCTS_GAME_TOO_MANY_MOVES);
    EXPECT_EQ(mcts_game_genmove(game.get(), 1, &settings, nullptr), MCTS_GAME_TOO_MANY_MOVES);
    // Taking one move back makes room for exactly one more, so the limit refuses moves without
    // locking the game.
    ASSERT_EQ(mcts_game_undo(game.get()), MCTS_GAME_OK);
    EXPECT_EQ(mcts_game_play(game.get(), 2, 0), MCTS_GAME_OK);
}

// After a handicap white moves first; the setup stones are the position.
TEST(GameLibrary, HandicapGivesWhiteTheFirstMove) {
    Game_handle game = make_game(9, 0.5);
    // On a board of 9 these are row 2, column 2 (2 * 9 + 2) and row 6, column 6 (6 * 9 + 6).
    const int32_t stones[] = {20, 60};
    ASSERT_EQ(mcts_game_place_handicap(game.get(), stones, 2), MCTS_GAME_OK);
    int32_t colour = 0;
    ASSERT_EQ(mcts_game_to_move(game.get(), &colour), MCTS_GAME_OK);
    EXPECT_EQ(colour, MCTS_GAME_WHITE);
    const std::vector<int32_t> cells = position_of(game.get());
    EXPECT_EQ(cells[20], MCTS_GAME_BLACK);
    EXPECT_EQ(cells[60], MCTS_GAME_BLACK);
    ASSERT_EQ(mcts_game_play(game.get(), MCTS_GAME_WHITE, 40), MCTS_GAME_OK);
    ASSERT_EQ(mcts_game_to_move(game.get(), &colour), MCTS_GAME_OK);
    EXPECT_EQ(colour, MCTS_GAME_BLACK);
}

// A search that runs out of memory answers MCTS_GAME_OUT_OF_MEMORY with the game as it was, and
// the game plays on: a small search then fits in what the large one gave back.
TEST(GameLibraryDeathTest, ExhaustedMemoryAnswersItsStatus) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Runs in a child process, so the shortage of memory cannot reach the other tests. Each path
    // ends in _Exit, which skips destructors and exit handlers, and the code tells which step
    // failed: 10 the creation, 11 the large search's status, 12 a changed game, 13 the small
    // search.
    auto search_with_no_room = [] {
        mcts_game* game = nullptr;
        if (mcts_game_create(9, 7.5, &game) != MCTS_GAME_OK) {
            std::_Exit(10);
        }
        mcts_game_settings settings = search_settings(1, 1);
        // About 10^12 playouts, so many that the tree should use up the memory left before the
        // search could finish.
        settings.playouts = int64_t{1} << 40;
        // Comes after the game and its settings exist, so the shortage strikes the search and not
        // the setup.
        memory_test::leave_no_room(16 << 20);
        const int32_t status = mcts_game_genmove(game, black_stone, &settings, nullptr);
        int64_t count = -1;
        mcts_game_move_count(game, &count);
        settings.playouts = 32;
        const int32_t small = mcts_game_genmove(game, black_stone, &settings, nullptr);
        std::_Exit(status != MCTS_GAME_OUT_OF_MEMORY ? 11
                   : count != 0                      ? 12
                   : small != MCTS_GAME_OK           ? 13
                                                     : 0);
    };
    EXPECT_EXIT(search_with_no_room(), ::testing::ExitedWithCode(0), "");
}

// Collects the texts in a set, where two statuses sharing a text would leave it too small. The
// expected size counts from 0, so the statuses must run without gaps from MCTS_GAME_OK to
// MCTS_GAME_INTERNAL_ERROR, and a new one has to go before the last.
TEST(GameLibrary, StatusTextsAndVersion) {
    std::set<std::string> texts;
    for (int32_t status = MCTS_GAME_OK; status <= MCTS_GAME_INTERNAL_ERROR; ++status) {
        texts.insert(mcts_game_status_text(status));
    }
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(MCTS_GAME_INTERNAL_ERROR + 1));
    EXPECT_EQ(texts.count("unknown status"), 0U);
    // One below the first status and one above the last get the fallback text, not a null pointer
    // or a read outside a table.
    EXPECT_STREQ(mcts_game_status_text(-1), "unknown status");
    EXPECT_STREQ(mcts_game_status_text(MCTS_GAME_INTERNAL_ERROR + 1), "unknown status");
    EXPECT_STREQ(mcts_game_version(), MCTS_AI_TEST_VERSION);
}

}  // namespace
}  // namespace mcts_ai
