// The C interface of the game library (mcts_ai_game.h) over the game record and the game engine.
// Every entry point checks its arguments before it touches anything, and runs its work inside
// guarded(), so that no exception reaches a C caller.
#include "mcts_ai_game.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "game/game_engine.h"
#include "game/game_record.h"
#include "rules/board_constants.h"

// The game object behind the C handle: the record, its engine and the last search's candidates.
struct mcts_game {
    mcts_ai::Game_record record;
    mcts_ai::Game_engine engine;
    std::vector<mcts_ai::Tree_candidate> candidates;
};

namespace mcts_ai {
namespace {

static_assert(MCTS_GAME_BLACK == black_stone && MCTS_GAME_WHITE == white_stone);
static_assert(MCTS_GAME_PASS == pass_point && MCTS_GAME_RESIGN == resign_point);
static_assert(MCTS_GAME_RESIGN_BY_LEVEL == resign_by_level && default_resign_below == 0.1 &&
                  min_resign_level == 5 && default_resign_moves == 3,
              "mcts_ai_game.h describes the default resignation");
static_assert(MCTS_GAME_MAX_SIZE == max_board_size && MCTS_GAME_MAX_KOMI == max_komi);
static_assert(MCTS_GAME_MAX_MOVES == max_game_moves && MCTS_GAME_MAX_LEVEL == max_level);
static_assert(MCTS_GAME_MAX_THREADS == max_tree_threads);
static_assert(MCTS_GAME_MAX_SECONDS == max_move_seconds);

// Runs `body`, answering its status, or the status of the exception it throws.
template <typename Body>
int32_t guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return MCTS_GAME_OUT_OF_MEMORY;
    } catch (...) {
        return MCTS_GAME_INTERNAL_ERROR;
    }
}

bool is_colour(int32_t colour) {
    return colour == black_stone || colour == white_stone;
}

int32_t area_of(const mcts_game& game) {
    return game.record.size * game.record.size;
}

// The status of a verdict of the record.
int32_t status_of(Move_verdict verdict) {
    switch (verdict) {
        case Move_verdict::legal:
            return MCTS_GAME_OK;
        case Move_verdict::off_board:
            return MCTS_GAME_OFF_BOARD;
        case Move_verdict::occupied:
            return MCTS_GAME_OCCUPIED;
        case Move_verdict::suicide:
            return MCTS_GAME_SUICIDE;
        case Move_verdict::repetition:
            return MCTS_GAME_REPETITION;
    }
    return MCTS_GAME_INTERNAL_ERROR;
}

// The status of a move's arguments before the rules judge it: a colour, and a pass or a point
// of the board, on a game that may still grow.
int32_t move_argument_status(const mcts_game& game, int32_t colour, int32_t point) {
    if (!is_colour(colour)) {
        return MCTS_GAME_BAD_ARGUMENT;
    }
    if (point != pass_point && (point < 0 || point >= area_of(game))) {
        return MCTS_GAME_OFF_BOARD;
    }
    return MCTS_GAME_OK;
}

// Makes room in `values` for one more value, growing it as push_back would (by doubling), so
// that the push_back that follows cannot fail.
template <typename Value>
void reserve_one_more(std::vector<Value>& values) {
    if (values.size() == values.capacity()) {
        values.reserve(std::max<std::size_t>(2 * values.capacity(), 16));
    }
}

// Plays a move the rules allow, with the game as it was when memory runs out. The record's
// growth is reserved first, so that only a move that keeps a snapshot, one in
// snapshot_interval, can fail part way: that one is played on a copy.
Move_verdict play_whole(Game_record& record, int32_t colour, int32_t point) {
    const std::size_t next = record.moves.size() + 1;
    reserve_one_more(record.moves);
    reserve_one_more(record.hashes);
    reserve_one_more(record.captured);
    if (next % snapshot_interval != 0) {
        return play_move(record, colour, point);
    }
    Game_record copy = record;
    const Move_verdict verdict = play_move(copy, colour, point);
    record = std::move(copy);
    return verdict;
}

// True when `size` is a struct size the caller may hand: at least its own field, and not
// absurdly large.
bool is_struct_size(uint32_t size) {
    return size >= sizeof(uint32_t) && size <= MCTS_GAME_MAX_STRUCT_SIZE;
}

// True when a struct of `size` bytes holds the whole field at `offset` of `field_size` bytes.
bool covers(uint32_t size, std::size_t offset, std::size_t field_size) {
    return offset + field_size <= size;
}

// Copies the field at `offset` of the caller's struct at `base` into `value` when the caller's
// size covers it.
template <typename Value>
void read_field(const void* base, uint32_t size, std::size_t offset, Value& value) {
    if (covers(size, offset, sizeof(Value))) {
        std::memcpy(&value, static_cast<const unsigned char*>(base) + offset, sizeof(Value));
    }
}

// Copies `value` into the field at `offset` of the caller's struct at `base` when the caller's
// size covers it.
template <typename Value>
void write_field(void* base, uint32_t size, std::size_t offset, const Value& value) {
    if (covers(size, offset, sizeof(Value))) {
        std::memcpy(static_cast<unsigned char*>(base) + offset, &value, sizeof(Value));
    }
}

// Reads the caller's settings (null: the defaults) into `settings`; a status against them
// when their size is absurd or a value is out of its range.
int32_t read_settings(const mcts_game_settings* given, Engine_settings& settings) {
    settings = Engine_settings{};
    if (given == nullptr) {
        return MCTS_GAME_OK;
    }
    uint32_t size = 0;
    std::memcpy(&size, given, sizeof size);
    if (!is_struct_size(size)) {
        return MCTS_GAME_BAD_ARGUMENT;
    }
    read_field(given, size, offsetof(mcts_game_settings, level), settings.level);
    read_field(given, size, offsetof(mcts_game_settings, playouts), settings.playouts);
    read_field(given, size, offsetof(mcts_game_settings, seconds), settings.seconds);
    read_field(given, size, offsetof(mcts_game_settings, threads), settings.threads);
    read_field(given, size, offsetof(mcts_game_settings, seed), settings.seed);
    read_field(given, size, offsetof(mcts_game_settings, resign_below), settings.resign_below);
    read_field(given, size, offsetof(mcts_game_settings, max_tree_bytes), settings.max_tree_bytes);
    return settings_problem(settings).empty() ? MCTS_GAME_OK : MCTS_GAME_BAD_ARGUMENT;
}

// The status of the caller's report struct (null: not wanted) before a search fills it.
int32_t report_status(const mcts_game_report* report) {
    if (report == nullptr) {
        return MCTS_GAME_OK;
    }
    uint32_t size = 0;
    std::memcpy(&size, report, sizeof size);
    return is_struct_size(size) ? MCTS_GAME_OK : MCTS_GAME_BAD_ARGUMENT;
}

// Writes `found` into the caller's report (null: not wanted), the fields its size covers.
void write_report(mcts_game_report* report, const Engine_report& found) {
    if (report == nullptr) {
        return;
    }
    uint32_t size = 0;
    std::memcpy(&size, report, sizeof size);
    const auto candidate_count = static_cast<int64_t>(found.candidates.size());
    write_field(report, size, offsetof(mcts_game_report, point), found.point);
    write_field(report, size, offsetof(mcts_game_report, win_rate), found.win_rate);
    write_field(report, size, offsetof(mcts_game_report, mean_score), found.mean_score);
    write_field(report, size, offsetof(mcts_game_report, playouts), found.playouts);
    write_field(report, size, offsetof(mcts_game_report, seconds), found.seconds);
    write_field(report, size, offsetof(mcts_game_report, candidate_count), candidate_count);
}

// The engine's move for genmove or its cleanup form: searched, played unless a resignation,
// reported; the game is as it was unless the status is MCTS_GAME_OK.
template <typename Generate>
int32_t genmove_with(mcts_game* game, int32_t colour, const mcts_game_settings* given,
                     mcts_game_report* report, Generate&& generate) {
    if (game == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    if (!is_colour(colour)) {
        return MCTS_GAME_BAD_ARGUMENT;
    }
    Engine_settings settings;
    int32_t status = read_settings(given, settings);
    if (status == MCTS_GAME_OK) {
        status = report_status(report);
    }
    if (status != MCTS_GAME_OK) {
        return status;
    }
    if (game->record.moves.size() >= max_game_moves) {
        return MCTS_GAME_TOO_MANY_MOVES;
    }
    return guarded([&] {
        Engine_report found = generate(game->engine, game->record, colour, settings);
        if (found.point != resign_point &&
            play_whole(game->record, colour, found.point) != Move_verdict::legal) {
            return MCTS_GAME_INTERNAL_ERROR;
        }
        write_report(report, found);
        game->candidates = std::move(found.candidates);
        return MCTS_GAME_OK;
    });
}

// The dead stones for the dead-stone and final-score entry points, after their arguments are
// checked.
int32_t dead_stones_of(mcts_game& game, const mcts_game_settings* given,
                       std::vector<int32_t>& dead) {
    Engine_settings settings;
    const int32_t status = read_settings(given, settings);
    if (status != MCTS_GAME_OK) {
        return status;
    }
    return guarded([&] {
        dead = find_dead_stones(game.engine, game.record, settings);
        return MCTS_GAME_OK;
    });
}

}  // namespace
}  // namespace mcts_ai

using namespace mcts_ai;

extern "C" {

const char* mcts_game_version(void) {
    return MCTS_AI_VERSION;
}

const char* mcts_game_status_text(int32_t status) {
    switch (status) {
        case MCTS_GAME_OK:
            return "ok";
        case MCTS_GAME_OCCUPIED:
            return verdict_text(Move_verdict::occupied, Verdict_wording::sentence);
        case MCTS_GAME_SUICIDE:
            return verdict_text(Move_verdict::suicide, Verdict_wording::sentence);
        case MCTS_GAME_REPETITION:
            return verdict_text(Move_verdict::repetition, Verdict_wording::sentence);
        case MCTS_GAME_OFF_BOARD:
            return verdict_text(Move_verdict::off_board, Verdict_wording::sentence);
        case MCTS_GAME_BAD_ARGUMENT:
            return "an argument is out of its range";
        case MCTS_GAME_NULL_POINTER:
            return "a pointer argument is null";
        case MCTS_GAME_BUFFER_TOO_SMALL:
            return "the buffer is too small";
        case MCTS_GAME_GAME_STARTED:
            return "the game has started";
        case MCTS_GAME_NO_MOVE:
            return "there is no move to take back";
        case MCTS_GAME_TOO_MANY_MOVES:
            return "the game holds the most moves it may";
        case MCTS_GAME_OUT_OF_MEMORY:
            return "out of memory";
        case MCTS_GAME_INTERNAL_ERROR:
            return "internal error";
        default:
            return "unknown status";
    }
}

int32_t mcts_game_settings_init(mcts_game_settings* settings) {
    if (settings == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    const Engine_settings defaults;
    *settings = mcts_game_settings{};
    settings->size = sizeof(mcts_game_settings);
    settings->level = defaults.level;
    settings->playouts = defaults.playouts;
    settings->seconds = defaults.seconds;
    settings->threads = defaults.threads;
    settings->seed = defaults.seed;
    settings->resign_below = defaults.resign_below;
    settings->max_tree_bytes = defaults.max_tree_bytes;
    return MCTS_GAME_OK;
}

int32_t mcts_game_report_init(mcts_game_report* report) {
    if (report == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    *report = mcts_game_report{};
    report->size = sizeof(mcts_game_report);
    const Engine_report empty;
    write_report(report, empty);
    return MCTS_GAME_OK;
}

int32_t mcts_game_create(int32_t size, double komi, mcts_game** game) {
    if (game == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    if (size < MCTS_GAME_MIN_SIZE || size > max_board_size || !std::isfinite(komi) ||
        std::fabs(komi) > max_komi) {
        return MCTS_GAME_BAD_ARGUMENT;
    }
    return guarded([&] {
        auto made = std::make_unique<mcts_game>();
        made->record = new_game(size, komi);
        *game = made.release();
        return MCTS_GAME_OK;
    });
}

void mcts_game_destroy(mcts_game* game) {
    delete game;
}

int32_t mcts_game_play(mcts_game* game, int32_t colour, int32_t point) {
    if (game == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    const int32_t status = move_argument_status(*game, colour, point);
    if (status != MCTS_GAME_OK) {
        return status;
    }
    if (game->record.moves.size() >= max_game_moves) {
        return MCTS_GAME_TOO_MANY_MOVES;
    }
    return guarded([&] {
        const int32_t verdict = status_of(play_whole(game->record, colour, point));
        if (verdict == MCTS_GAME_OK) {
            game->candidates.clear();
        }
        return verdict;
    });
}

int32_t mcts_game_check(const mcts_game* game, int32_t colour, int32_t point) {
    if (game == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    const int32_t status = move_argument_status(*game, colour, point);
    if (status != MCTS_GAME_OK) {
        return status;
    }
    if (game->record.moves.size() >= max_game_moves) {
        return MCTS_GAME_TOO_MANY_MOVES;
    }
    return guarded([&] { return status_of(judge_move(game->record, colour, point)); });
}

int32_t mcts_game_undo(mcts_game* game) {
    if (game == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    if (game->record.moves.empty()) {
        return MCTS_GAME_NO_MOVE;
    }
    return guarded([&] {
        // Taking a move back replays the position before the new last move, which needs memory:
        // on a copy, so that the game is whole if it runs out.
        Game_record copy = game->record;
        undo_move(copy);
        game->record = std::move(copy);
        game->candidates.clear();
        return MCTS_GAME_OK;
    });
}

int32_t mcts_game_setup_stone(mcts_game* game, int32_t colour, int32_t point) {
    if (game == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    if (!is_colour(colour)) {
        return MCTS_GAME_BAD_ARGUMENT;
    }
    if (point < 0 || point >= area_of(*game)) {
        return MCTS_GAME_OFF_BOARD;
    }
    if (!game->record.moves.empty()) {
        return MCTS_GAME_GAME_STARTED;
    }
    if (game->record.current[static_cast<std::size_t>(point)] != empty_point) {
        return MCTS_GAME_OCCUPIED;
    }
    add_setup_stone(game->record, colour, point);
    game->candidates.clear();
    return MCTS_GAME_OK;
}

int32_t mcts_game_place_handicap(mcts_game* game, const int32_t* points, int32_t count) {
    if (game == nullptr || points == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    if (count < 2 || count >= area_of(*game)) {
        return MCTS_GAME_BAD_ARGUMENT;
    }
    if (!game->record.moves.empty()) {
        return MCTS_GAME_GAME_STARTED;
    }
    if (!is_board_empty(game->record)) {
        return MCTS_GAME_OCCUPIED;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (points[i] < 0 || points[i] >= area_of(*game)) {
            return MCTS_GAME_OFF_BOARD;
        }
    }
    return guarded([&] {
        // place_handicap refuses only a repeated point now.
        if (!place_handicap(game->record, std::vector<int32_t>(points, points + count))) {
            return MCTS_GAME_BAD_ARGUMENT;
        }
        game->candidates.clear();
        return MCTS_GAME_OK;
    });
}

int32_t mcts_game_position(const mcts_game* game, int32_t* cells, int64_t length) {
    if (game == nullptr || cells == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    if (length < 0) {
        return MCTS_GAME_BAD_ARGUMENT;
    }
    if (length < area_of(*game)) {
        return MCTS_GAME_BUFFER_TOO_SMALL;
    }
    const std::vector<int32_t>& board = current_position(game->record);
    std::memcpy(cells, board.data(), board.size() * sizeof(int32_t));
    return MCTS_GAME_OK;
}

int32_t mcts_game_size(const mcts_game* game, int32_t* size) {
    if (game == nullptr || size == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    *size = game->record.size;
    return MCTS_GAME_OK;
}

int32_t mcts_game_komi(const mcts_game* game, double* komi) {
    if (game == nullptr || komi == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    *komi = game->record.komi;
    return MCTS_GAME_OK;
}

int32_t mcts_game_move_count(const mcts_game* game, int64_t* count) {
    if (game == nullptr || count == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    *count = static_cast<int64_t>(game->record.moves.size());
    return MCTS_GAME_OK;
}

int32_t mcts_game_move(const mcts_game* game, int64_t index, int32_t* colour, int32_t* point) {
    if (game == nullptr || colour == nullptr || point == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    if (index < 0 || index >= static_cast<int64_t>(game->record.moves.size())) {
        return MCTS_GAME_BAD_ARGUMENT;
    }
    const Game_move& move = game->record.moves[static_cast<std::size_t>(index)];
    *colour = move.colour;
    *point = move.point;
    return MCTS_GAME_OK;
}

int32_t mcts_game_to_move(const mcts_game* game, int32_t* colour) {
    if (game == nullptr || colour == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    *colour = game_colour_to_move(game->record);
    return MCTS_GAME_OK;
}

int32_t mcts_game_area_score(const mcts_game* game, double* score) {
    if (game == nullptr || score == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    return guarded([&] {
        // The count's flood fill takes storage of its own.
        *score = area_score(current_position(game->record), game->record.size, game->record.komi);
        return MCTS_GAME_OK;
    });
}

int32_t mcts_game_ownership(mcts_game* game, const mcts_game_settings* settings, float* ownership,
                            int64_t length) {
    if (game == nullptr || ownership == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    if (length < 0) {
        return MCTS_GAME_BAD_ARGUMENT;
    }
    if (length < area_of(*game)) {
        return MCTS_GAME_BUFFER_TOO_SMALL;
    }
    Engine_settings read;
    const int32_t status = read_settings(settings, read);
    if (status != MCTS_GAME_OK) {
        return status;
    }
    return guarded([&] {
        const std::vector<float> found = estimate_ownership(game->engine, game->record, read);
        std::memcpy(ownership, found.data(), found.size() * sizeof(float));
        return MCTS_GAME_OK;
    });
}

int32_t mcts_game_dead_stones(mcts_game* game, const mcts_game_settings* settings, int32_t* points,
                              int64_t length, int64_t* count) {
    if (game == nullptr || count == nullptr || (points == nullptr && length != 0)) {
        return MCTS_GAME_NULL_POINTER;
    }
    if (length < 0) {
        return MCTS_GAME_BAD_ARGUMENT;
    }
    std::vector<int32_t> dead;
    const int32_t status = dead_stones_of(*game, settings, dead);
    if (status != MCTS_GAME_OK) {
        return status;
    }
    *count = static_cast<int64_t>(dead.size());
    if (static_cast<int64_t>(dead.size()) > length) {
        return MCTS_GAME_BUFFER_TOO_SMALL;
    }
    if (!dead.empty()) {
        std::memcpy(points, dead.data(), dead.size() * sizeof(int32_t));
    }
    return MCTS_GAME_OK;
}

int32_t mcts_game_final_score(mcts_game* game, const mcts_game_settings* settings, double* score) {
    if (game == nullptr || score == nullptr) {
        return MCTS_GAME_NULL_POINTER;
    }
    std::vector<int32_t> dead;
    const int32_t status = dead_stones_of(*game, settings, dead);
    if (status != MCTS_GAME_OK) {
        return status;
    }
    return guarded([&] {
        *score = score_without_dead_stones(game->record, dead);
        return MCTS_GAME_OK;
    });
}

int32_t mcts_game_genmove(mcts_game* game, int32_t colour, const mcts_game_settings* settings,
                          mcts_game_report* report) {
    return genmove_with(game, colour, settings, report, generate_move);
}

int32_t mcts_game_genmove_cleanup(mcts_game* game, int32_t colour,
                                  const mcts_game_settings* settings, mcts_game_report* report) {
    return genmove_with(game, colour, settings, report, generate_cleanup_move);
}

int32_t mcts_game_candidate(const mcts_game* game, int64_t index, int32_t* point, int64_t* visits,
                            float* win_rate, float* prior, int32_t* pv, int64_t pv_length,
                            int64_t* pv_count) {
    if (game == nullptr || (pv == nullptr && pv_length != 0)) {
        return MCTS_GAME_NULL_POINTER;
    }
    if (pv_length < 0 || index < 0 || index >= static_cast<int64_t>(game->candidates.size())) {
        return MCTS_GAME_BAD_ARGUMENT;
    }
    const Tree_candidate& candidate = game->candidates[static_cast<std::size_t>(index)];
    if (point != nullptr) {
        *point = candidate.point;
    }
    if (visits != nullptr) {
        *visits = candidate.visits;
    }
    if (win_rate != nullptr) {
        *win_rate = candidate.win_rate;
    }
    if (prior != nullptr) {
        *prior = candidate.prior;
    }
    const std::vector<int32_t>& variation = candidate.principal_variation;
    const auto full = static_cast<int64_t>(variation.size());
    const int64_t copied = full < pv_length ? full : pv_length;
    if (copied > 0) {
        std::memcpy(pv, variation.data(), static_cast<std::size_t>(copied) * sizeof(int32_t));
    }
    if (pv_count != nullptr) {
        *pv_count = full;
    }
    return MCTS_GAME_OK;
}

}  // extern "C"
