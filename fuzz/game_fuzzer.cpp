// Fuzzes the game library's C interface: the input is a program of calls on one game object,
// with arguments from the bytes that follow each call's byte (odd sizes, komis that are not
// finite, bad colours and points, short buffers, null pointers, settings and reports of any
// size). A game record beside the object plays what the object accepts. After every call its
// status must be one the header names; a play, a check and a setup must answer the record's
// verdict; the engine's moves must be legal in the record; ownership must lie in [-1, 1], dead
// stones must be stones in ascending order, scores finite; and the object's position, move count
// and moves must be the record's.
//
// Input: a sequence of calls, each a byte choosing the call and then its arguments, read from
// the front one byte at a time (0 once the input is used up). fuzz/game_seeds.py writes the
// seed corpus in this layout.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "game/game_record.h"
#include "mcts_ai_game.h"

namespace mcts_ai {
namespace {

// Searches per input: each costs a few milliseconds at these playouts.
constexpr int32_t most_searches = 24;
constexpr int64_t most_playouts = 48;

// Reports a broken promise and stops, so that libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, int32_t status = 0) {
    std::fprintf(stderr, "game: %s (status %d: %s)\n", what, static_cast<int>(status),
                 mcts_game_status_text(status));
    std::abort();
}

void require(bool holds, const char* what, int32_t status = 0) {
    if (!holds) {
        fail(what, status);
    }
}

// The input, read from the front.
struct Bytes {
    const uint8_t* data;
    std::size_t left;

    uint8_t next() {
        if (left == 0) {
            return 0;
        }
        --left;
        return *data++;
    }
    int32_t next16() {
        const uint8_t high = next();
        const uint8_t low = next();
        return static_cast<int16_t>(high << 8U | low);
    }
};

// A colour: mostly black or white, sometimes one that is neither.
int32_t colour_from(uint8_t byte) {
    constexpr int32_t bad[] = {0, 3, -1, std::numeric_limits<int32_t>::min()};
    return byte < 224 ? 1 + byte % 2 : bad[byte % 4];
}

// A point: mostly on the board or a pass, sometimes anything at all.
int32_t point_from(Bytes& bytes, int32_t area) {
    const uint8_t kind = bytes.next();
    if (kind < 200) {
        return static_cast<int32_t>(bytes.next() % (area + 1)) - 1;
    }
    return bytes.next16();
}

// A real: mostly small, sometimes not finite or beyond every bound.
double real_from(Bytes& bytes) {
    const uint8_t kind = bytes.next();
    constexpr double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  1e6,
                                  -1e6,
                                  1e6 + 1,
                                  1e300,
                                  -0.0};
    if (kind >= 248) {
        return special[kind - 248];
    }
    return bytes.next16() / 4.0;
}

// Settings, usually within their ranges and cheap to search with; the size byte sometimes makes
// the struct short, long or absurd.
struct Fuzzed_settings {
    struct {
        mcts_game_settings settings;
        unsigned char beyond[16];
    } storage;
    bool null = false;
};

Fuzzed_settings settings_from(Bytes& bytes) {
    Fuzzed_settings fuzzed;
    std::memset(&fuzzed.storage, 0x5a, sizeof fuzzed.storage);
    mcts_game_settings& settings = fuzzed.storage.settings;
    require(mcts_game_settings_init(&settings) == MCTS_GAME_OK, "settings_init");
    const uint8_t shape = bytes.next();
    const uint8_t level = bytes.next();
    settings.level = level < 240 ? level % 3 : static_cast<int8_t>(level);
    settings.playouts = 1 + bytes.next() % most_playouts;
    settings.threads = 1 + bytes.next() % 2;
    settings.seed = 1 + bytes.next();  // never from the system: an input replays alike
    const uint8_t resign = bytes.next();
    settings.resign_below = resign < 128 ? -1.0 : resign < 250 ? resign / 255.0 : real_from(bytes);
    settings.max_tree_bytes = bytes.next() < 240 ? 0 : int64_t{1} << (bytes.next() % 24);
    if (shape >= 250) {
        // Odd sizes: the size field alone, a few fields, longer than the struct, absurd.
        constexpr uint32_t sizes[] = {4, 8, 0, 3, sizeof settings + 16, 1U << 20};
        settings.size = sizes[shape - 250];
    } else if (shape >= 244) {
        fuzzed.null = true;  // the defaults: level 5, too slow here
    }
    return fuzzed;
}

// True when a call with these settings is cheap: refused, or searching with the fuzzed
// playouts. Settings that do not reach the playouts' field search with a level's own thousands.
bool is_cheap(const Fuzzed_settings& fuzzed) {
    const uint32_t size = fuzzed.storage.settings.size;
    const bool absurd = size < sizeof(uint32_t) || size > MCTS_GAME_MAX_STRUCT_SIZE;
    return !fuzzed.null && (absurd || size >= offsetof(mcts_game_settings, seconds));
}

const mcts_game_settings* pointer_to(const Fuzzed_settings& fuzzed) {
    return fuzzed.null ? nullptr : &fuzzed.storage.settings;
}

bool is_status(int32_t status) {
    return status >= MCTS_GAME_OK && status <= MCTS_GAME_INTERNAL_ERROR &&
           status != MCTS_GAME_INTERNAL_ERROR && status != MCTS_GAME_OUT_OF_MEMORY;
}

int32_t status_of(Move_verdict verdict) {
    constexpr int32_t statuses[] = {MCTS_GAME_OK, MCTS_GAME_OFF_BOARD, MCTS_GAME_OCCUPIED,
                                    MCTS_GAME_SUICIDE, MCTS_GAME_REPETITION};
    return statuses[static_cast<int>(verdict)];
}

// The object and the record it must agree with.
struct Session {
    mcts_game* game = nullptr;
    Game_record record;
    int32_t searches = 0;

    Session() {
        require(mcts_game_create(5, 0.5, &game) == MCTS_GAME_OK, "create 5x5");
        record = new_game(5, 0.5);
    }
    ~Session() { mcts_game_destroy(game); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    int32_t area() const { return record.size * record.size; }
};

// The object's position, moves and score are the record's.
void check_agreement(const Session& s) {
    std::vector<int32_t> cells(static_cast<std::size_t>(s.area()) + 1, -7);
    require(mcts_game_position(s.game, cells.data(), static_cast<int64_t>(cells.size())) ==
                MCTS_GAME_OK,
            "position");
    require(cells.back() == -7, "position wrote past the board");
    cells.pop_back();
    require(cells == current_position(s.record), "position differs from the record");
    int64_t count = -1;
    require(mcts_game_move_count(s.game, &count) == MCTS_GAME_OK &&
                count == static_cast<int64_t>(s.record.moves.size()),
            "move count");
    if (count > 0) {
        int32_t colour = 0;
        int32_t point = 0;
        require(mcts_game_move(s.game, count - 1, &colour, &point) == MCTS_GAME_OK &&
                    colour == s.record.moves.back().colour && point == s.record.moves.back().point,
                "last move");
    }
    double score = 0;
    require(mcts_game_area_score(s.game, &score) == MCTS_GAME_OK &&
                score == area_score(current_position(s.record), s.record.size, s.record.komi),
            "area score");
}

void call_create(Session& s, Bytes& bytes) {
    const int32_t size = static_cast<int8_t>(bytes.next());
    const double komi = real_from(bytes);
    mcts_game* made = nullptr;
    const int32_t status = mcts_game_create(size, komi, &made);
    const bool valid = size >= 1 && size <= 25 && std::isfinite(komi) && std::fabs(komi) <= 1e6;
    require(status == (valid ? MCTS_GAME_OK : MCTS_GAME_BAD_ARGUMENT), "create", status);
    if (valid) {
        mcts_game_destroy(s.game);
        s.game = made;
        s.record = new_game(size, komi);
    } else {
        require(made == nullptr, "a refused create answered a game");
    }
}

// The status the record expects for a move, before the rules judge it.
int32_t expected_move_status(const Session& s, int32_t colour, int32_t point) {
    if (colour != 1 && colour != 2) {
        return MCTS_GAME_BAD_ARGUMENT;
    }
    if (point != pass_point && (point < 0 || point >= s.area())) {
        return MCTS_GAME_OFF_BOARD;
    }
    if (s.record.moves.size() >= max_game_moves) {
        return MCTS_GAME_TOO_MANY_MOVES;
    }
    return status_of(judge_move(s.record, colour, point));
}

void call_play(Session& s, Bytes& bytes, bool play) {
    const int32_t colour = colour_from(bytes.next());
    const int32_t point = point_from(bytes, s.area());
    const int32_t expected = expected_move_status(s, colour, point);
    const int32_t status =
        play ? mcts_game_play(s.game, colour, point) : mcts_game_check(s.game, colour, point);
    require(status == expected, play ? "play's verdict" : "check's verdict", status);
    if (play && status == MCTS_GAME_OK) {
        play_move(s.record, colour, point);
    }
}

void call_undo(Session& s) {
    const int32_t status = mcts_game_undo(s.game);
    require(status == (undo_move(s.record) ? MCTS_GAME_OK : MCTS_GAME_NO_MOVE), "undo", status);
}

void call_setup(Session& s, Bytes& bytes) {
    const int32_t colour = colour_from(bytes.next());
    const int32_t point = point_from(bytes, s.area());
    const int32_t status = mcts_game_setup_stone(s.game, colour, point);
    require(is_status(status), "setup status", status);
    if (status == MCTS_GAME_OK) {
        require(add_setup_stone(s.record, colour, point), "setup the record refuses");
    } else {
        require(colour < 1 || colour > 2 || !add_setup_stone(s.record, colour, point),
                "setup refused what the record takes", status);
    }
}

void call_handicap(Session& s, Bytes& bytes) {
    const int32_t count = bytes.next() % 12;
    std::vector<int32_t> points;
    for (int32_t i = 0; i < count; ++i) {
        points.push_back(point_from(bytes, s.area()));
    }
    const int32_t status =
        mcts_game_place_handicap(s.game, count > 0 ? points.data() : nullptr, count);
    require(is_status(status), "handicap status", status);
    require((status == MCTS_GAME_OK) == place_handicap(s.record, points), "handicap verdict",
            status);
}

void call_genmove(Session& s, Bytes& bytes, bool cleanup) {
    const int32_t colour = colour_from(bytes.next());
    const Fuzzed_settings settings = settings_from(bytes);
    const uint8_t report_shape = bytes.next();
    if (!is_cheap(settings) || s.searches >= most_searches) {
        return;
    }
    ++s.searches;
    struct {
        mcts_game_report report;
        unsigned char beyond[8];
    } storage;
    std::memset(&storage, 0x77, sizeof storage);
    constexpr uint32_t sizes[] = {sizeof(mcts_game_report), 8, 4, 2, sizeof storage, 0};
    storage.report.size = sizes[report_shape % 6];
    mcts_game_report* report = report_shape >= 240 ? nullptr : &storage.report;
    const int32_t status =
        cleanup ? mcts_game_genmove_cleanup(s.game, colour, pointer_to(settings), report)
                : mcts_game_genmove(s.game, colour, pointer_to(settings), report);
    require(is_status(status), "genmove status", status);
    if (status != MCTS_GAME_OK) {
        return;
    }
    const bool reported =
        report != nullptr && storage.report.size >= offsetof(mcts_game_report, win_rate);
    require(storage.beyond[0] == 0x77, "genmove wrote past the report");
    // The move is the object's last, unless it resigned.
    int64_t count = 0;
    mcts_game_move_count(s.game, &count);
    if (count == static_cast<int64_t>(s.record.moves.size())) {
        require(!cleanup && (!reported || storage.report.point == MCTS_GAME_RESIGN),
                "genmove played nothing");
        return;
    }
    int32_t played_colour = 0;
    int32_t point = 0;
    require(mcts_game_move(s.game, count - 1, &played_colour, &point) == MCTS_GAME_OK,
            "genmove's move");
    require(played_colour == colour && judge_move(s.record, colour, point) == Move_verdict::legal,
            "genmove played a move the record refuses");
    require(!reported || storage.report.point == point, "the report's move");
    play_move(s.record, colour, point);
}

void call_ownership(Session& s, Bytes& bytes) {
    const Fuzzed_settings settings = settings_from(bytes);
    const int64_t length = s.area() + static_cast<int8_t>(bytes.next()) % 3;
    if (!is_cheap(settings) || s.searches >= most_searches) {
        return;
    }
    ++s.searches;
    std::vector<float> ownership(static_cast<std::size_t>(s.area()) + 2, 7.0F);
    const int32_t status =
        mcts_game_ownership(s.game, pointer_to(settings), ownership.data(), length);
    require(is_status(status), "ownership status", status);
    require(status != MCTS_GAME_OK || length >= s.area(), "ownership into a short buffer");
    for (int32_t p = 0; status == MCTS_GAME_OK && p < s.area(); ++p) {
        require(std::isfinite(ownership[p]) && std::fabs(ownership[p]) <= 1.0F,
                "ownership out of [-1, 1]");
    }
    require(ownership[s.area()] == 7.0F, "ownership wrote past the board");
}

void call_dead_stones(Session& s, Bytes& bytes) {
    const Fuzzed_settings settings = settings_from(bytes);
    const int64_t length = bytes.next() % (s.area() + 1);
    const bool score = bytes.next() % 2 == 1;
    if (!is_cheap(settings) || s.searches >= most_searches) {
        return;
    }
    ++s.searches;
    if (score) {
        double final_score = 0;
        const int32_t status = mcts_game_final_score(s.game, pointer_to(settings), &final_score);
        require(is_status(status), "final score status", status);
        require(status != MCTS_GAME_OK || std::isfinite(final_score), "final score");
        return;
    }
    std::vector<int32_t> dead(static_cast<std::size_t>(length) + 1, -7);
    int64_t count = -1;
    const int32_t status = mcts_game_dead_stones(
        s.game, pointer_to(settings), length > 0 ? dead.data() : nullptr, length, &count);
    require(is_status(status), "dead stones status", status);
    require(dead[static_cast<std::size_t>(length)] == -7, "dead stones wrote past the buffer");
    if (status != MCTS_GAME_OK) {
        return;
    }
    const std::vector<int32_t>& board = current_position(s.record);
    for (int64_t i = 0; i < count; ++i) {
        const int32_t point = dead[static_cast<std::size_t>(i)];
        require(point >= 0 && point < s.area() && board[point] != 0, "a dead stone is no stone");
        require(i == 0 || dead[static_cast<std::size_t>(i - 1)] < point, "dead stones unsorted");
    }
}

void call_candidate(Session& s, Bytes& bytes) {
    const int64_t index = static_cast<int8_t>(bytes.next());
    const int64_t pv_length = bytes.next() % 5;
    std::vector<int32_t> pv(static_cast<std::size_t>(pv_length) + 1, -7);
    int32_t point = -7;
    int64_t visits = -1;
    float win_rate = -1;
    float prior = -1;
    int64_t pv_count = -1;
    const int32_t status =
        mcts_game_candidate(s.game, index, &point, &visits, &win_rate, &prior,
                            pv_length > 0 ? pv.data() : nullptr, pv_length, &pv_count);
    require(status == MCTS_GAME_OK || status == MCTS_GAME_BAD_ARGUMENT, "candidate", status);
    require(pv[static_cast<std::size_t>(pv_length)] == -7, "candidate wrote past the variation");
    if (status == MCTS_GAME_OK) {
        require(point >= pass_point && point < s.area() && visits >= 0 && win_rate >= 0 &&
                    win_rate <= 1 && prior >= 0 && pv_count >= 0,
                "candidate's values");
    }
}

// Calls with a null pointer, a short buffer or a bad index: each must answer its status.
void call_refused(Session& s, Bytes& bytes) {
    int32_t cells[1];
    int32_t integer = 0;
    int64_t count = 0;
    double real = 0;
    float ownership[1];
    switch (bytes.next() % 10) {
        case 0:
            require(mcts_game_position(s.game, nullptr, s.area()) == MCTS_GAME_NULL_POINTER,
                    "position into null");
            break;
        case 1:
            require(mcts_game_position(s.game, cells, s.area() - 1 - bytes.next()) != MCTS_GAME_OK,
                    "position into a short buffer");
            break;
        case 2:
            require(mcts_game_move(s.game, -1 - bytes.next(), &integer, &integer) ==
                        MCTS_GAME_BAD_ARGUMENT,
                    "move before the first");
            break;
        case 3:
            require(
                mcts_game_move(s.game, static_cast<int64_t>(s.record.moves.size()) + bytes.next(),
                               &integer, &integer) == MCTS_GAME_BAD_ARGUMENT,
                "move past the last");
            break;
        case 4:
            require(mcts_game_genmove(nullptr, 1, nullptr, nullptr) == MCTS_GAME_NULL_POINTER,
                    "genmove on null");
            break;
        case 5:
            require(
                mcts_game_ownership(s.game, nullptr, ownership, 0) == MCTS_GAME_BUFFER_TOO_SMALL,
                "ownership into nothing");
            break;
        case 6:
            require(mcts_game_dead_stones(s.game, nullptr, nullptr, 1, &count) ==
                        MCTS_GAME_NULL_POINTER,
                    "dead stones into null");
            break;
        case 7:
            require(mcts_game_komi(s.game, &real) == MCTS_GAME_OK && real == s.record.komi, "komi");
            break;
        case 8:
            require(mcts_game_size(s.game, &integer) == MCTS_GAME_OK && integer == s.record.size,
                    "size");
            break;
        default:
            require(mcts_game_to_move(s.game, &integer) == MCTS_GAME_OK &&
                        integer == (s.record.moves.empty() ? (s.record.handicap > 0 ? 2 : 1)
                                                           : 3 - s.record.moves.back().colour),
                    "to move");
            break;
    }
}

void run(const uint8_t* data, std::size_t size) {
    Session s;
    Bytes bytes{data, size};
    while (bytes.left > 0) {
        switch (bytes.next() % 12) {
            case 0:
                call_create(s, bytes);
                break;
            case 1:
            case 2:
                call_play(s, bytes, true);
                break;
            case 3:
                call_play(s, bytes, false);
                break;
            case 4:
                call_undo(s);
                break;
            case 5:
                call_setup(s, bytes);
                break;
            case 6:
                call_handicap(s, bytes);
                break;
            case 7:
            case 8:
                call_genmove(s, bytes, bytes.next() % 4 == 0);
                break;
            case 9:
                call_ownership(s, bytes);
                break;
            case 10:
                call_dead_stones(s, bytes);
                break;
            default:
                if (bytes.next() % 2 == 0) {
                    call_candidate(s, bytes);
                } else {
                    call_refused(s, bytes);
                }
                break;
        }
        check_agreement(s);
    }
}

}  // namespace
}  // namespace mcts_ai

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    mcts_ai::run(data, size);
    return 0;
}
