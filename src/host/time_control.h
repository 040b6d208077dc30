// The game's clock as GTP's time commands set it: the time system, what each colour has left,
// the seconds the engine gives its next move, and the engine's own moves charged to its clock.
// Everything here is plain arithmetic on seconds; the GTP engine measures the wall time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "game/game_engine.h"
#include "game/game_record.h"

namespace mcts_ai {

// How the clock runs: no limit; main time only; main time, then periods of period_seconds for
// period_stones moves each (Canadian byo-yomi); main time, then `periods` periods of
// period_seconds, each move within one period (Japanese byo-yomi).
enum class Time_system { none, absolute, canadian, japanese };

struct Time_settings {
    Time_system system = Time_system::none;
    double main_seconds = 0.0;
    double period_seconds = 0.0;  // byo-yomi only
    int32_t period_stones = 0;    // canadian only
    int32_t periods = 0;          // japanese only
    bool operator==(const Time_settings&) const = default;
};

// What one colour has left. Main time runs while main_left > 0; byo-yomi after it.
struct Player_clock {
    double main_left = 0.0;
    double period_left = 0.0;  // of the current period
    int32_t stones_left = 0;   // canadian: moves still to play in the current period
    int32_t periods_left = 0;  // japanese: periods left, the current one included
    bool operator==(const Player_clock&) const = default;
};

// The settings in force and the clocks of black ([0]) and white ([1]). Settings persist from
// game to game; a new game gives both clocks the settings' full time.
struct Time_control {
    Time_settings settings;
    std::array<Player_clock, 2> clocks{};
};

// Shares of the time left kept back from every move: a fraction of what is left, and a fixed
// amount per move for the program's own work around the search and the controller's lag.
constexpr double reserve_fraction = 0.1;
constexpr double move_lag_seconds = 0.1;
// The least a move is given while its even share of the time left is as much, so that a fast
// clock still answers with a real search; and the least of all, for a clock out of time, which
// must still be a limit (a search given 0 seconds has no bound by time).
constexpr double min_budget_seconds = 0.02;
constexpr double least_budget_seconds = 0.001;
// The fewest moves of its own the engine expects still to play, however long the game has run
// and however small the board (on larger boards a quarter of its points, move_budget says).
constexpr int64_t min_moves_left = 10;

// The settings of GTP's time_settings: Canadian byo-yomi of byo_stones stones in byo_seconds
// after main_seconds; byo_seconds 0 means no byo-yomi (absolute time), and byo_stones 0 with
// byo_seconds > 0 means no time limit. Takes values of at least 0. Cost: O(1).
Time_settings gtp_time_settings(int64_t main_seconds, int64_t byo_seconds, int64_t byo_stones);

// The settings of KGS's kgs-time_settings for the system's name and its values (at least 0):
// "none"; "absolute" MAIN; "byoyomi" MAIN PERIOD_TIME PERIODS (Japanese); "canadian" MAIN TIME
// STONES. A byo-yomi of no time or no periods or stones is absolute time. Answers nothing for
// another name or the wrong number of values. Cost: O(1).
std::optional<Time_settings> read_kgs_time_settings(std::string_view system,
                                                    const std::vector<int64_t>& values);

// The clock of a player who has used none of `settings`' time. Cost: O(1).
Player_clock full_clock(const Time_settings& settings);

// Puts settings in force with both clocks full. Cost: O(1).
void set_time_settings(Time_control& control, const Time_settings& settings);

// Gives both clocks the full time of the settings in force, as a new game does. Cost: O(1).
void reset_clocks(Time_control& control);

// Sets what `colour` (black_stone or white_stone) has left, as GTP's time_left tells it:
// stones 0 means main time with `seconds` left; else byo-yomi with `seconds` left of the
// current period and, in Canadian byo-yomi, `stones` moves to play in it, or in Japanese (as
// KGS sends it) `stones` periods left. Absolute time reads `seconds` alone. Cost: O(1).
void set_time_left(Time_control& control, int32_t colour, int64_t seconds, int64_t stones);

// The clock after a move of `seconds` (at least 0) under `settings`. A move that runs out of
// main time carries the rest into the first period, which it is not counted as a move of (a
// controller that counts it leaves more time than this clock shows, never less). A clock out of
// time stays at zero. Cost: O(1).
Player_clock charged_clock(const Time_settings& settings, Player_clock clock, double seconds);

// Charges `colour`'s clock with one of its moves of `seconds`, as charged_clock. Cost: O(1).
void charge_move(Time_control& control, int32_t colour, double seconds);

// The seconds to give the next move of the player whose clock is `clock` on a board of side
// board_size with moves_played moves in the game; nothing when `settings` set no limit. Main
// time is spread over the moves the player is expected still to play: half the points less
// the moves played, at least a quarter of the points and min_moves_left. A byo-yomi period is
// shared among the moves it must hold and never spent beyond. From each even share
// reserve_fraction and move_lag_seconds are kept back, but the answer is at least
// min_budget_seconds while the even share is as much; never less than least_budget_seconds
// (a clock out of time), nor more than max_move_seconds. Pure. Cost: O(1).
std::optional<double> move_budget(const Time_settings& settings, const Player_clock& clock,
                                  int32_t board_size, int64_t moves_played);

// The settings `colour`'s next move in `game` is searched with: at levels 1 and up under a time
// limit, seconds becomes the budget of move_budget, or own.seconds when that is less, while the
// playouts of own (the level's, unless own sets its limits) stay the most it searches, and the
// search ends once its move cannot change (stop_when_decided); at level 0, or with no time
// limit, own unchanged. Cost: O(1).
Engine_settings clocked_settings(const Engine_settings& own, const Time_control& control,
                                 int32_t colour, const Game_record& game);

}  // namespace mcts_ai
