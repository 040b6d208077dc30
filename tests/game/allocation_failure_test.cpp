// The game library when an allocation fails: each call of the C interface is run with its n-th
// allocation made to fail, for every n until the call needs fewer, once with that allocation
// alone failing and once with every allocation from it on failing. Each run must answer
// MCTS_GAME_OUT_OF_MEMORY with the game as it was, or succeed as the call does without a
// failure; the game must go on working after it. The allocator is this program's own malloc,
// which the library's storage, the standard library's operator new and the thread starts all
// reach, so the runs need no preloaded library. The sanitizer builds leave this program out
// (tests/game/CMakeLists.txt): their runtimes bring a malloc of their own.

#include "mcts_ai_game.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

// The injected failures: allocation number fail_at of the armed stretch fails, and with
// fail_after the later ones too. 0 fails none.
std::atomic<int64_t> allocations{0};
std::atomic<int64_t> fail_at{0};
std::atomic<bool> fail_after{false};
std::atomic<int64_t> failed{0};

// Counts an injected failure; a function of its own, where a debugger can stop.
[[gnu::noinline]] void count_failure() {
    failed.fetch_add(1, std::memory_order_relaxed);
    errno = ENOMEM;
}

// True when the allocation being made is to fail; counts it.
bool fails_now() {
    const int64_t at = fail_at.load(std::memory_order_relaxed);
    if (at == 0) {
        return false;
    }
    const int64_t number = allocations.fetch_add(1, std::memory_order_relaxed) + 1;
    if (number == at || (number > at && fail_after.load(std::memory_order_relaxed))) {
        count_failure();
        return true;
    }
    return false;
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
    return fails_now() ? nullptr : __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    return fails_now() ? nullptr : __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size) {
    return fails_now() ? nullptr : __libc_realloc(block, size);
}

extern "C" void free(void* block) {
    __libc_free(block);
}

namespace {

struct Game_deleter {
    void operator()(mcts_game* game) const { mcts_game_destroy(game); }
};
using Game_handle = std::unique_ptr<mcts_game, Game_deleter>;

// Everything a host can read of a game: its record and the last search's candidates.
struct Game_view {
    int32_t size = 0;
    double komi = 0.0;
    std::vector<int32_t> moves;  // colour * 1000 + point + 1, in order
    std::vector<int32_t> cells;
    int32_t to_move = 0;
    double area = 0.0;
    std::vector<int32_t> candidates;

    bool operator==(const Game_view&) const = default;
};

// The view as text, for a failure's message.
void PrintTo(const Game_view& view, std::ostream* out) {
    *out << "moves";
    for (const int32_t move : view.moves) {
        *out << ' ' << move;
    }
    *out << ", to move " << view.to_move << ", area " << view.area << ", candidates";
    for (const int32_t point : view.candidates) {
        *out << ' ' << point;
    }
}

Game_view view_of(const mcts_game* game) {
    Game_view view;
    EXPECT_EQ(mcts_game_size(game, &view.size), MCTS_GAME_OK);
    EXPECT_EQ(mcts_game_komi(game, &view.komi), MCTS_GAME_OK);
    int64_t count = 0;
    EXPECT_EQ(mcts_game_move_count(game, &count), MCTS_GAME_OK);
    for (int64_t i = 0; i < count; ++i) {
        int32_t colour = 0;
        int32_t point = 0;
        EXPECT_EQ(mcts_game_move(game, i, &colour, &point), MCTS_GAME_OK);
        view.moves.push_back(colour * 1000 + point + 1);
    }
    view.cells.assign(static_cast<std::size_t>(view.size * view.size), -1);
    EXPECT_EQ(mcts_game_position(game, view.cells.data(), static_cast<int64_t>(view.cells.size())),
              MCTS_GAME_OK);
    EXPECT_EQ(mcts_game_to_move(game, &view.to_move), MCTS_GAME_OK);
    EXPECT_EQ(mcts_game_area_score(game, &view.area), MCTS_GAME_OK);
    int32_t point = 0;
    for (int64_t k = 0; mcts_game_candidate(game, k, &point, nullptr, nullptr, nullptr, nullptr, 0,
                                            nullptr) == MCTS_GAME_OK;
         ++k) {
        view.candidates.push_back(point);
    }
    return view;
}

mcts_game_settings search_settings(int32_t level, int32_t threads) {
    mcts_game_settings settings;
    mcts_game_settings_init(&settings);
    settings.level = level;
    settings.playouts = level == 0 ? 0 : 48;
    settings.threads = threads;
    settings.seed = 5;
    return settings;
}

// A 9x9 game a few moves in, with a black stone in atari, so that undo replays, the searches
// find candidates and dead stones are asked about a real position.
Game_handle middle_game() {
    mcts_game* made = nullptr;
    EXPECT_EQ(mcts_game_create(9, 7.5, &made), MCTS_GAME_OK);
    Game_handle game(made);
    const int32_t moves[] = {40, 41, 31, 49, 50, 32, 22, 39, 30, 48};
    int32_t colour = MCTS_GAME_BLACK;
    for (const int32_t point : moves) {
        EXPECT_EQ(mcts_game_play(game.get(), colour, point), MCTS_GAME_OK);
        colour = 3 - colour;
    }
    return game;
}

// A new empty 9x9 game.
Game_handle empty_game() {
    mcts_game* made = nullptr;
    EXPECT_EQ(mcts_game_create(9, 7.5, &made), MCTS_GAME_OK);
    return Game_handle(made);
}

// The same game after a level-1 move, its engine holding a tree and its candidates set.
Game_handle searched_game() {
    Game_handle game = middle_game();
    const mcts_game_settings settings = search_settings(1, 1);
    EXPECT_EQ(mcts_game_genmove(game.get(), MCTS_GAME_BLACK, &settings, nullptr), MCTS_GAME_OK);
    return game;
}

struct Call_case {
    const char* name;
    std::function<Game_handle()> start;
    std::function<int32_t(mcts_game*)> call;
    // One thread: a run that succeeds leaves the game as a run without failures does.
    bool repeats;
    // The call asked again after a failed run gives the same game: not for a move, whose
    // failed run may have changed what the engine keeps beside the game (a failed search drops
    // the trees, one whose move could not be played keeps its tree, level 0's stream goes on
    // from its draws).
    bool retry_repeats;
};

int32_t genmove(mcts_game* game, int32_t level, int32_t threads) {
    const mcts_game_settings settings = search_settings(level, threads);
    mcts_game_report report;
    mcts_game_report_init(&report);
    return mcts_game_genmove(game, MCTS_GAME_BLACK, &settings, &report);
}

int32_t cleanup(mcts_game* game, int32_t level) {
    const mcts_game_settings settings = search_settings(level, 1);
    return mcts_game_genmove_cleanup(game, MCTS_GAME_BLACK, &settings, nullptr);
}

int32_t ownership(mcts_game* game, int32_t threads) {
    const mcts_game_settings settings = search_settings(1, threads);
    float values[81];  // not a vector: the test allocates nothing while failures are armed
    return mcts_game_ownership(game, &settings, values, 81);
}

int32_t dead_stones(mcts_game* game) {
    const mcts_game_settings settings = search_settings(1, 1);
    int32_t points[81];
    int64_t count = 0;
    return mcts_game_dead_stones(game, &settings, points, 81, &count);
}

int32_t final_score(mcts_game* game) {
    const mcts_game_settings settings = search_settings(2, 1);
    double score = 0.0;
    return mcts_game_final_score(game, &settings, &score);
}

int32_t area_score(mcts_game* game) {
    double score = 0.0;
    return mcts_game_area_score(game, &score);
}

// Makes another game beside `game` and frees it again.
int32_t create_another(mcts_game* /*game*/) {
    mcts_game* other = nullptr;
    const int32_t status = mcts_game_create(19, 6.5, &other);
    mcts_game_destroy(other);
    return status;
}

int32_t handicap(mcts_game* game) {
    const int32_t points[] = {20, 24, 56, 60};
    return mcts_game_place_handicap(game, points, 4);
}

const Call_case call_cases[] = {
    {"create", middle_game, create_another, true, true},
    {"play", middle_game, [](mcts_game* g) { return mcts_game_play(g, MCTS_GAME_BLACK, 58); }, true,
     true},
    {"check", middle_game, [](mcts_game* g) { return mcts_game_check(g, MCTS_GAME_BLACK, 58); },
     true, true},
    {"undo", middle_game, mcts_game_undo, true, true},
    {"setup_stone", empty_game,
     [](mcts_game* g) { return mcts_game_setup_stone(g, MCTS_GAME_WHITE, 10); }, true, true},
    {"place_handicap", empty_game, handicap, true, true},
    {"area_score", middle_game, area_score, true, true},
    {"genmove level 0", middle_game, [](mcts_game* g) { return genmove(g, 0, 1); }, true, false},
    {"genmove level 0 on an empty board", empty_game, [](mcts_game* g) { return genmove(g, 0, 1); },
     true, false},
    {"genmove level 1", middle_game, [](mcts_game* g) { return genmove(g, 1, 1); }, true, false},
    {"genmove level 2, reusing a tree", searched_game,
     [](mcts_game* g) { return genmove(g, 2, 1); }, true, false},
    {"genmove level 1 on three threads", middle_game, [](mcts_game* g) { return genmove(g, 1, 3); },
     false, false},
    {"genmove_cleanup level 0", middle_game, [](mcts_game* g) { return cleanup(g, 0); }, true,
     false},
    {"genmove_cleanup level 1", middle_game, [](mcts_game* g) { return cleanup(g, 1); }, true,
     false},
    {"ownership", middle_game, [](mcts_game* g) { return ownership(g, 1); }, true, true},
    {"ownership on three threads", searched_game, [](mcts_game* g) { return ownership(g, 3); },
     false, false},
    {"dead_stones", middle_game, dead_stones, true, true},
    {"final_score", searched_game, final_score, true, false},
};

// Runs `call` on `game` with allocation `at` of it failing (and the later ones with `after`);
// answers its status and how many allocations failed.
int32_t call_failing(const Call_case& c, mcts_game* game, int64_t at, bool after,
                     int64_t& failures) {
    allocations.store(0);
    failed.store(0);
    fail_after.store(after);
    fail_at.store(at);
    const int32_t status = c.call(game);
    fail_at.store(0);
    failures = failed.load();
    return status;
}

struct Table_counts {
    int64_t runs = 0;
    int64_t out_of_memory = 0;
};

// Every n for one call case and one mode; checks each run and counts them.
void check_case(const Call_case& c, bool after, Table_counts& counts) {
    Game_handle reference = c.start();
    const Game_view before = view_of(reference.get());
    const int32_t expected = c.call(reference.get());
    ASSERT_EQ(expected, MCTS_GAME_OK) << c.name;
    const Game_view done = view_of(reference.get());
    for (int64_t at = 1;; ++at) {
        Game_handle game = c.start();
        int64_t failures = 0;
        const int32_t status = call_failing(c, game.get(), at, after, failures);
        ++counts.runs;
        const Game_view view = view_of(game.get());
        if (status == MCTS_GAME_OUT_OF_MEMORY) {
            ++counts.out_of_memory;
            EXPECT_EQ(view, before) << c.name << ", allocation " << at;
            // The game goes on: the same call now succeeds as it would have.
            EXPECT_EQ(c.call(game.get()), expected) << c.name << ", allocation " << at;
            if (c.repeats && c.retry_repeats) {
                EXPECT_EQ(view_of(game.get()), done) << c.name << ", allocation " << at;
            }
        } else {
            EXPECT_EQ(status, expected) << c.name << ", allocation " << at;
            if (c.repeats) {
                EXPECT_EQ(view, done) << c.name << ", allocation " << at;
            }
        }
        EXPECT_EQ(mcts_game_play(game.get(), MCTS_GAME_WHITE, MCTS_GAME_PASS), MCTS_GAME_OK)
            << c.name << ", allocation " << at;
        if (failures == 0 || ::testing::Test::HasFailure()) {
            return;
        }
    }
}

TEST(GameLibraryAllocationFailure, EveryCallAnswersOutOfMemoryWithTheGameAsItWas) {
    for (const bool after : {false, true}) {
        Table_counts counts;
        for (const Call_case& c : call_cases) {
            check_case(c, after, counts);
            ASSERT_FALSE(HasFailure()) << c.name;
        }
        // The figures docs/guarantees.md quotes.
        std::printf("%s: %lld runs over %zu calls, %lld answered out of memory\n",
                    after ? "every allocation from the n-th on failing" : "the n-th failing",
                    static_cast<long long>(counts.runs), std::size(call_cases),
                    static_cast<long long>(counts.out_of_memory));
        EXPECT_GT(counts.out_of_memory, 0);
    }
}

}  // namespace
