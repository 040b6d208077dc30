#include "game/game_record.h"

#include <cmath>
#include <cstdio>

#include "rules/board.h"
#include "rules/rules.h"
#include "rules/zobrist.h"

namespace mcts_ai {

namespace {

// A Zobrist hash of the whole board: equal boards hash alike, and unequal ones almost never do,
// so only an equal hash calls for a full comparison.
uint64_t hash_board(const std::vector<int32_t>& board) {
    uint64_t hash = 0;
    for (std::size_t i = 0; i < board.size(); ++i) {
        if (board[i] != empty_point) {
            hash ^= zobrist_key(static_cast<int32_t>(i), board[i]);
        }
    }
    return hash;
}

// Compares board with position i, replaying it only when it is neither of the two at hand.
bool equals_position(const Game_record& game, std::size_t i, const std::vector<int32_t>& board) {
    const std::size_t count = game.moves.size();
    if (i == count) {
        return game.current == board;
    }
    if (i + 1 == count) {
        return game.before_last == board;
    }
    return position_after(game, i) == board;
}

// True when board, whose hash is `hash`, equals a position already in the game. Only a hash
// that agrees calls for the board: a real repetition, or a collision that the comparison
// catches, so superko stays exact.
bool repeats_earlier_position(const Game_record& game, const std::vector<int32_t>& board,
                              uint64_t hash) {
    for (std::size_t i = 0; i < game.hashes.size(); ++i) {
        if (game.hashes[i] == hash && equals_position(game, i, board)) {
            return true;
        }
    }
    return false;
}

// Keeps the current position as a snapshot when the game has just reached a multiple of
// snapshot_interval moves.
void keep_snapshot(Game_record& game) {
    if (game.moves.size() % snapshot_interval == 0) {
        game.snapshots.push_back(game.current);
    }
}

// Answers how many cells of board hold colour. Cost: one pass over the board.
int32_t count_stones(const std::vector<int32_t>& board, int32_t colour) {
    int32_t count = 0;
    for (const int32_t cell : board) {
        count += cell == colour ? 1 : 0;
    }
    return count;
}

// The trial of a stone on an empty point: the board after it, or a verdict against it.
struct Move_trial {
    Move_verdict verdict = Move_verdict::legal;
    std::vector<int32_t> board;
    uint64_t hash = 0;
    int32_t captured = 0;
};

// Plays colour at point on a copy of the current position and judges the result against the
// whole game. Cost: one board copy, the captures, one hash per earlier position.
Move_trial try_move(const Game_record& game, int32_t colour, int32_t point) {
    Move_trial trial;
    const int32_t n = game.size;
    const std::vector<int32_t>& now = current_position(game);
    if (point < 0 || point >= n * n) {
        trial.verdict = Move_verdict::off_board;
        return trial;
    }
    if (now[point] != empty_point) {
        trial.verdict = Move_verdict::occupied;
        return trial;
    }
    trial.board = now;
    // The current position as the ko reference forbids nothing, since the stone makes every
    // result differ from it: repetition is judged below, against the whole game.
    // The host judges a move at a time, so the walks' storage lives for this trial only.
    Rules_scratch scratch;
    set_storage_failure(scratch, Storage_failure::throw_bad_alloc);
    if (!try_play_move_with_ko(scratch, trial.board.data(), now.data(), n, point % n, point / n,
                               colour)) {
        trial.verdict = Move_verdict::suicide;
        return trial;
    }
    trial.hash = hash_board(trial.board);
    if (repeats_earlier_position(game, trial.board, trial.hash)) {
        trial.verdict = Move_verdict::repetition;
        return trial;
    }
    trial.captured =
        count_stones(now, opponent_of(colour)) - count_stones(trial.board, opponent_of(colour));
    return trial;
}

// Answers the point at column x and row b counted from the bottom, both 0-based.
int32_t point_from_bottom(int32_t n, int32_t x, int32_t b) {
    return (n - 1 - b) * n + x;
}

// Drops trailing zeros and a trailing point from fixed-point text: "6.500000" gives "6.5".
std::string trim_decimals(std::string text) {
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text == "-0" ? "0" : text;
}

}  // namespace

Game_record new_game(int32_t n, double komi) {
    Game_record game;
    game.size = n;
    game.komi = komi;
    game.current.assign(static_cast<std::size_t>(n) * n, empty_point);
    game.before_last = game.current;
    game.snapshots.push_back(game.current);
    game.hashes.push_back(hash_board(game.current));
    return game;
}

const std::vector<int32_t>& current_position(const Game_record& game) {
    return game.current;
}

const std::vector<int32_t>& position_before_last_move(const Game_record& game) {
    return game.before_last;
}

const std::vector<int32_t>& setup_position(const Game_record& game) {
    return game.snapshots.front();
}

std::vector<int32_t> position_after(const Game_record& game, std::size_t count) {
    const int32_t n = game.size;
    const std::size_t from = count / snapshot_interval * snapshot_interval;
    std::vector<int32_t> board = game.snapshots[count / snapshot_interval];
    Rules_scratch scratch;
    set_storage_failure(scratch, Storage_failure::throw_bad_alloc);
    for (std::size_t i = from; i < count; ++i) {
        const Game_move& move = game.moves[i];
        // Every move of the record was legal, so placing it with its captures is the whole
        // replay: no suicide or repetition to judge again.
        if (move.point != pass_point) {
            apply_move_force(scratch, board.data(), n, move.point % n, move.point / n, move.colour);
        }
    }
    return board;
}

Move_verdict judge_move(const Game_record& game, int32_t colour, int32_t point) {
    if (point == pass_point) {
        return Move_verdict::legal;
    }
    return try_move(game, colour, point).verdict;
}

Move_verdict play_move(Game_record& game, int32_t colour, int32_t point) {
    if (point == pass_point) {
        game.moves.push_back({colour, point});
        game.before_last = game.current;
        game.hashes.push_back(game.hashes.back());
        game.captured.push_back(0);
        keep_snapshot(game);
        return Move_verdict::legal;
    }
    Move_trial trial = try_move(game, colour, point);
    if (trial.verdict == Move_verdict::legal) {
        game.moves.push_back({colour, point});
        game.before_last = std::move(game.current);
        game.current = std::move(trial.board);
        game.hashes.push_back(trial.hash);
        game.captured.push_back(trial.captured);
        keep_snapshot(game);
    }
    return trial.verdict;
}

bool undo_move(Game_record& game) {
    if (game.moves.empty()) {
        return false;
    }
    if (game.moves.size() % snapshot_interval == 0) {
        game.snapshots.pop_back();
    }
    game.moves.pop_back();
    game.hashes.pop_back();
    game.captured.pop_back();
    game.current = std::move(game.before_last);
    const std::size_t count = game.moves.size();
    game.before_last = count == 0 ? game.current : position_after(game, count - 1);
    return true;
}

int32_t captures_by(const Game_record& game, int32_t colour) {
    int32_t total = 0;
    for (std::size_t i = 0; i < game.moves.size(); ++i) {
        total += game.moves[i].colour == colour ? game.captured[i] : 0;
    }
    return total;
}

bool is_board_empty(const Game_record& game) {
    return game.moves.empty() && count_stones(current_position(game), empty_point) ==
                                     static_cast<int32_t>(current_position(game).size());
}

bool add_setup_stone(Game_record& game, int32_t colour, int32_t point) {
    const int32_t n = game.size;
    if (!game.moves.empty() || point < 0 || point >= n * n || game.current[point] != empty_point) {
        return false;
    }
    // Before the first move the setup position is every board the record keeps.
    game.current[point] = colour;
    game.before_last = game.current;
    game.snapshots.front() = game.current;
    game.hashes[0] = hash_board(game.current);
    return true;
}

bool place_handicap(Game_record& game, const std::vector<int32_t>& points) {
    const int32_t n = game.size;
    if (!is_board_empty(game) || points.size() < 2 ||
        points.size() >= static_cast<std::size_t>(n) * n) {
        return false;
    }
    std::vector<bool> taken(static_cast<std::size_t>(n) * n, false);
    for (const int32_t point : points) {
        if (point < 0 || point >= n * n || taken[point]) {
            return false;
        }
        taken[point] = true;
    }
    for (const int32_t point : points) {
        add_setup_stone(game, black_stone, point);
    }
    game.handicap = static_cast<int32_t>(points.size());
    return true;
}

std::vector<int32_t> fixed_handicap_points(int32_t n, int32_t count) {
    const int32_t most = n >= 9 && n % 2 == 1 ? 9 : n >= 7 ? 4 : 0;
    if (count < 2 || count > most) {
        return {};
    }
    // Star points on the fourth line from 12x12 up, on the third below, as GTP places them.
    const int32_t low = n >= 12 ? 3 : 2;
    const int32_t high = n - 1 - low;
    const int32_t mid = n / 2;
    // GTP's order: two opposite corners, the other two, then the sides and the centre, so that
    // every count is a prefix of the corner and side points plus, for odd counts, the centre.
    const int32_t corners[4][2] = {{low, low}, {high, high}, {low, high}, {high, low}};
    std::vector<int32_t> points;
    for (int32_t i = 0; i < count && i < 4; ++i) {
        points.push_back(point_from_bottom(n, corners[i][0], corners[i][1]));
    }
    if (count >= 6) {
        points.push_back(point_from_bottom(n, low, mid));
        points.push_back(point_from_bottom(n, high, mid));
    }
    if (count >= 8) {
        points.push_back(point_from_bottom(n, mid, low));
        points.push_back(point_from_bottom(n, mid, high));
    }
    if (count % 2 == 1 && count >= 5) {
        points.push_back(point_from_bottom(n, mid, mid));
    }
    return points;
}

bool is_host_komi(double komi) {
    // Up to max_komi, komi * 10 lies within a rounding of the whole number of tenths it stands
    // for, so rounding it finds that number, and dividing back gives the komi again exactly when
    // the komi is that number's nearest double.
    return std::isfinite(komi) && std::fabs(komi) <= max_komi &&
           std::round(komi * 10.0) / 10.0 == komi;
}

double area_score(const std::vector<int32_t>& board, int32_t n, double komi) {
    Rules_scratch scratch;
    set_storage_failure(scratch, Storage_failure::throw_bad_alloc);
    return area_difference(scratch, board.data(), n) - komi;
}

std::string format_score(double score) {
    const std::string text = format_real(std::fabs(score));
    if (text == "0") {
        return "0";
    }
    return (score > 0 ? "B+" : "W+") + text;
}

std::string format_real(double value) {
    char text[512];  // room for any double in fixed notation
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(real_decimals), value);
    return trim_decimals(text);
}

const char* verdict_text(Move_verdict verdict, Verdict_wording wording) {
    const bool sentence = wording == Verdict_wording::sentence;
    switch (verdict) {
        case Move_verdict::legal:
            return "";
        case Move_verdict::off_board:
            return sentence ? "the point is not on the board" : "off the board";
        case Move_verdict::occupied:
            return sentence ? "the point holds a stone" : "the point is occupied";
        case Move_verdict::suicide:
            return sentence ? "the move is suicide" : "suicide";
        case Move_verdict::repetition:
            return sentence ? "the move repeats an earlier position"
                            : "it repeats an earlier position";
    }
    return "the move is illegal";
}

}  // namespace mcts_ai
