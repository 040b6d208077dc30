#include "host/time_control.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mcts_ai {

namespace {

// Answers a count of the time commands as the clocks hold it: they take values up to
// int32_t's largest, and a larger one is as good as endless.
int32_t count_of(int64_t count) {
    return static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

// Answers the settings of absolute time of main_seconds.
Time_settings absolute_time(int64_t main_seconds) {
    Time_settings settings;
    settings.system = Time_system::absolute;
    settings.main_seconds = static_cast<double>(main_seconds);
    return settings;
}

// Answers the settings of byo-yomi `system` after main_seconds: periods of period_seconds,
// `count` of them (Japanese) or for `count` stones each (Canadian); absolute time when the
// byo-yomi holds no time or no count.
Time_settings byo_yomi_time(Time_system system, int64_t main_seconds, int64_t period_seconds,
                            int64_t count) {
    Time_settings settings = absolute_time(main_seconds);
    if (period_seconds == 0 || count == 0) {
        return settings;
    }
    settings.system = system;
    settings.period_seconds = static_cast<double>(period_seconds);
    (system == Time_system::canadian ? settings.period_stones : settings.periods) = count_of(count);
    return settings;
}

// Answers the index of colour's clock.
std::size_t clock_index(int32_t colour) {
    return colour == black_stone ? 0 : 1;
}

// True while the clock is in byo-yomi: the system has it and the main time is gone.
bool in_byo_yomi(const Time_settings& settings, const Player_clock& clock) {
    return (settings.system == Time_system::canadian || settings.system == Time_system::japanese) &&
           clock.main_left <= 0.0;
}

// Charges `seconds` to a Canadian period; `counted` says whether the move counts as one of the
// period's. A period whose last move ends in time starts the next one, full.
void charge_canadian(const Time_settings& settings, Player_clock& clock, double seconds,
                     bool counted) {
    clock.period_left = std::max(clock.period_left - seconds, 0.0);
    if (counted) {
        clock.stones_left = std::max(clock.stones_left - 1, 0);
    }
    if (clock.stones_left == 0 && clock.period_left > 0.0) {
        clock.period_left = settings.period_seconds;
        clock.stones_left = settings.period_stones;
    }
}

// Charges `seconds` to Japanese periods: each period the move outlasts is lost; a move that
// ends within a period leaves it full again for the next move.
void charge_japanese(const Time_settings& settings, Player_clock& clock, double seconds) {
    if (seconds >= clock.period_left && clock.periods_left > 0) {
        // The periods after the current one are whole, so their count lost is a quotient.
        const double beyond = std::floor((seconds - clock.period_left) / settings.period_seconds);
        const double lost = std::min(1.0 + beyond, static_cast<double>(clock.periods_left));
        clock.periods_left -= static_cast<int32_t>(lost);
    }
    clock.period_left = clock.periods_left > 0 ? settings.period_seconds : 0.0;
}

// The moves the player is expected still to play in a game of moves_played moves on side n: half
// of the board's points less the moves played, but never fewer than a quarter of the points nor
// min_moves_left. Why the quarter: a game that outlasts the estimate then spends what is left
// slowly enough to last, on 9x9 and a ten-second clock, beyond 150 moves of its own.
double moves_left(int32_t n, int64_t moves_played) {
    const double points = static_cast<double>(n) * n;
    const double estimate = (points - static_cast<double>(moves_played)) / 2.0;
    return std::max({static_cast<double>(min_moves_left), points / 4.0, estimate});
}

// The seconds of one of `moves` moves that share `seconds`: an even share less the reserve,
// but never below min_budget_seconds unless the even share itself is smaller. Why the even
// share: a clock nearly out then still spends a fixed part of what is left on each move, which
// lasts, where the fixed minimum would run it out.
double share(double seconds, double moves) {
    const double even = seconds * (1.0 - reserve_fraction) / moves;
    return std::max(even - move_lag_seconds, std::min(min_budget_seconds, even));
}

// The share of one move of a byo-yomi period as the clock stands: the current period's time
// among the moves it must hold (Canadian), or the whole of it (Japanese).
double period_share(const Time_settings& settings, const Player_clock& clock) {
    if (settings.system == Time_system::canadian) {
        return share(clock.period_left, std::max(clock.stones_left, 1));
    }
    return clock.periods_left > 0 ? share(clock.period_left, 1.0) : 0.0;
}

}  // namespace

Time_settings gtp_time_settings(int64_t main_seconds, int64_t byo_seconds, int64_t byo_stones) {
    if (byo_seconds > 0 && byo_stones == 0) {
        return Time_settings{};
    }
    return byo_yomi_time(Time_system::canadian, main_seconds, byo_seconds, byo_stones);
}

std::optional<Time_settings> read_kgs_time_settings(std::string_view system,
                                                    const std::vector<int64_t>& values) {
    if (system == "none" && values.empty()) {
        return Time_settings{};
    }
    if (system == "absolute" && values.size() == 1) {
        return absolute_time(values[0]);
    }
    if ((system == "byoyomi" || system == "canadian") && values.size() == 3) {
        const Time_system kind =
            system == "byoyomi" ? Time_system::japanese : Time_system::canadian;
        return byo_yomi_time(kind, values[0], values[1], values[2]);
    }
    return std::nullopt;
}

Player_clock full_clock(const Time_settings& settings) {
    Player_clock clock;
    clock.main_left = settings.main_seconds;
    clock.period_left = settings.period_seconds;
    clock.stones_left = settings.period_stones;
    clock.periods_left = settings.periods;
    return clock;
}

void set_time_settings(Time_control& control, const Time_settings& settings) {
    control.settings = settings;
    reset_clocks(control);
}

void reset_clocks(Time_control& control) {
    control.clocks.fill(full_clock(control.settings));
}

void set_time_left(Time_control& control, int32_t colour, int64_t seconds, int64_t stones) {
    const Time_settings& settings = control.settings;
    Player_clock clock = full_clock(settings);
    const auto left = static_cast<double>(seconds);
    if (stones == 0 || settings.system == Time_system::absolute ||
        settings.system == Time_system::none) {
        clock.main_left = left;
    } else {
        clock.main_left = 0.0;
        clock.period_left = left;
        (settings.system == Time_system::canadian ? clock.stones_left : clock.periods_left) =
            count_of(stones);
    }
    control.clocks[clock_index(colour)] = clock;
}

Player_clock charged_clock(const Time_settings& settings, Player_clock clock, double seconds) {
    if (settings.system == Time_system::none) {
        return clock;
    }
    if (!in_byo_yomi(settings, clock)) {
        const double past_main = seconds - clock.main_left;
        clock.main_left = std::max(-past_main, 0.0);
        if (past_main <= 0.0 || settings.system == Time_system::absolute) {
            return clock;
        }
        seconds = past_main;
        if (settings.system == Time_system::canadian) {
            charge_canadian(settings, clock, seconds, false);
            return clock;
        }
    }
    if (settings.system == Time_system::canadian) {
        charge_canadian(settings, clock, seconds, true);
    } else {
        charge_japanese(settings, clock, seconds);
    }
    return clock;
}

void charge_move(Time_control& control, int32_t colour, double seconds) {
    Player_clock& clock = control.clocks[clock_index(colour)];
    clock = charged_clock(control.settings, clock, seconds);
}

std::optional<double> move_budget(const Time_settings& settings, const Player_clock& clock,
                                  int32_t board_size, int64_t moves_played) {
    if (settings.system == Time_system::none) {
        return std::nullopt;
    }
    double seconds = 0.0;
    if (in_byo_yomi(settings, clock)) {
        seconds = period_share(settings, clock);
    } else {
        seconds = share(clock.main_left, moves_left(board_size, moves_played));
        if (settings.system != Time_system::absolute) {
            // A move that outlasts the main time ends in the first period, full until then, and
            // takes at most one move's share of it.
            seconds = std::max(seconds, period_share(settings, full_clock(settings)));
        }
    }
    return std::clamp(seconds, least_budget_seconds, max_move_seconds);
}

Engine_settings clocked_settings(const Engine_settings& own, const Time_control& control,
                                 int32_t colour, const Game_record& game) {
    const std::optional<double> budget =
        own.level == 0 ? std::nullopt
                       : move_budget(control.settings, control.clocks[clock_index(colour)],
                                     game.size, static_cast<int64_t>(game.moves.size()));
    if (!budget) {
        return own;
    }
    Engine_settings timed = own;
    // Seconds alone would lift the level's playouts as a limit, so they are set here.
    if (own.playouts == 0 && own.seconds == 0.0) {
        timed.playouts = level_playouts(own.level);
    }
    timed.seconds = own.seconds > 0.0 ? std::min(own.seconds, *budget) : *budget;
    // On a clock, time a decided search does not need is time for the moves to come.
    timed.stop_when_decided = true;
    return timed;
}

}  // namespace mcts_ai
