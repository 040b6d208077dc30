// Fuzzes the SGF reader with arbitrary bytes. Without a game, the answer must be an error of
// one non-empty line naming its line. With one, the game must fit its board (size 1..25, setup
// points on the board and given once, moves on the board or passes), replay in full on a game
// record, and the record written back as SGF must read again as the same game: size, handicap,
// setup, moves and players (as the writer keeps their text), with the komi as six decimals keep
// it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/sgf.h"

namespace mcts_ai {
namespace {

// Reports a broken promise with the start of the record and stops, so that libFuzzer keeps the
// input.
[[noreturn]] void fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "sgf: %s\nrecord: %.300s\n", what, std::string(text).c_str());
    std::abort();
}

// The error text of a refused record: "line N: why", on one line.
void check_error(const Sgf_read_result& read, std::string_view text) {
    const std::string& error = read.error;
    if (error.rfind("line ", 0) != 0 || error.find(": ") == std::string::npos) {
        fail("the error does not name its line", text);
    }
    if (error.find_first_of("\n\r") != std::string::npos) {
        fail("the error is more than one line", text);
    }
    if (error.size() <= error.find(": ") + 2) {
        fail("the error gives no reason", text);
    }
}

// The game fits its board: size, setup points on the board and each given once, moves of a
// colour at a point on the board or a pass.
void check_game_shape(const Sgf_game& game, std::string_view text) {
    if (game.size < 1 || game.size > max_board_size) {
        fail("the size is outside 1..25", text);
    }
    const int32_t area = game.size * game.size;
    std::vector<bool> taken(static_cast<std::size_t>(area), false);
    for (const std::vector<int32_t>* setup : {&game.black_setup, &game.white_setup}) {
        for (const int32_t point : *setup) {
            if (point < 0 || point >= area) {
                fail("a setup point is off the board", text);
            }
            if (taken[point]) {
                fail("a setup point is given twice", text);
            }
            taken[point] = true;
        }
    }
    if (game.handicap < 0 || game.handicap > area) {
        fail("the handicap is not a stone count of the board", text);
    }
    if (!std::isfinite(game.komi)) {
        fail("the komi is not a finite number", text);
    }
    if (game.moves.size() > max_sgf_moves) {
        fail("the main line is longer than the reader allows", text);
    }
    for (const Game_move& move : game.moves) {
        if ((move.colour != black_stone && move.colour != white_stone) ||
            (move.point != pass_point && (move.point < 0 || move.point >= area))) {
            fail("a move is off the board or of no colour", text);
        }
    }
}

// Answers the points of a position that hold colour, in board order.
std::vector<int32_t> stones_of(const std::vector<int32_t>& board, int32_t colour) {
    std::vector<int32_t> points;
    for (std::size_t p = 0; p < board.size(); ++p) {
        if (board[p] == colour) {
            points.push_back(static_cast<int32_t>(p));
        }
    }
    return points;
}

// Answers the points in board order.
std::vector<int32_t> sorted(std::vector<int32_t> points) {
    std::sort(points.begin(), points.end());
    return points;
}

// True when both games have the same moves.
bool same_moves(const Sgf_game& a, const Game_record& b) {
    return a.moves.size() == b.moves.size() &&
           std::equal(a.moves.begin(), a.moves.end(), b.moves.begin(),
                      [](const Game_move& x, const Game_move& y) {
                          return x.colour == y.colour && x.point == y.point;
                      });
}

// Answers a text field as the writer keeps it: no control byte but line breaks and tabs, a
// vertical tab or form feed as a space (SGF gives the others no meaning).
std::string as_written(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        if (c == '\v' || c == '\f') {
            kept += ' ';
        } else if (c == '\n' || c == '\r' || c == '\t' ||
                   (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)) {
            kept += c;
        }
    }
    return kept;
}

// Reads the bytes as a record and checks the answer as the opening comment says. Cost: reading
// the record twice and replaying it three times.
void check_record(const uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const Sgf_read_result read = read_sgf(text);
    if (!read.game) {
        check_error(read, text);
        return;
    }
    if (!read.error.empty()) {
        fail("a game came with an error", text);
    }
    const Sgf_game& game = *read.game;
    check_game_shape(game, text);

    // The reader replayed the main line to accept it, so every move plays.
    const Game_record record = game_from_sgf(game, game.moves.size());
    if (!same_moves(game, record)) {
        fail("the main line does not replay on a game record", text);
    }
    if (stones_of(setup_position(record), black_stone) != sorted(game.black_setup) ||
        stones_of(setup_position(record), white_stone) != sorted(game.white_setup)) {
        fail("the setup position is not the setup stones", text);
    }
    const std::size_t half = game.moves.size() / 2;
    const Game_record part = game_from_sgf(game, half);
    if (part.moves.size() != half || current_position(part) != position_after(record, half) ||
        !std::equal(part.hashes.begin(), part.hashes.end(), record.hashes.begin())) {
        fail("a part of the main line does not replay as its prefix", text);
    }

    const std::string written = write_sgf(record, game.info);
    if (written.empty() || written.back() != '\n' || written.find("\n\n") != std::string::npos) {
        fail("the written record does not end in one line feed or holds a blank line", text);
    }
    const Sgf_read_result again = read_sgf(written);
    if (!again.game) {
        std::fprintf(stderr, "reading it back: %s\nwritten: %.300s\n", again.error.c_str(),
                     written.c_str());
        fail("the written record does not read back", text);
    }
    const Sgf_game& back = *again.game;
    const Game_record replayed = game_from_sgf(back, back.moves.size());
    if (back.size != game.size || back.handicap != game.handicap || !same_moves(back, record) ||
        sorted(back.black_setup) != sorted(game.black_setup) ||
        sorted(back.white_setup) != sorted(game.white_setup) || replayed.hashes != record.hashes ||
        replayed.snapshots != record.snapshots ||
        current_position(replayed) != current_position(record)) {
        fail("the written record reads back as another game", text);
    }
    if (back.info.black_name != as_written(game.info.black_name) ||
        back.info.white_name != as_written(game.info.white_name) ||
        back.info.date != as_written(game.info.date) ||
        back.info.result != as_written(game.info.result)) {
        fail("the written record reads back with other players, date or result", text);
    }
    // Six decimals are what the writer keeps of a komi.
    if (std::fabs(back.komi - game.komi) > 5e-7 + 1e-12 * std::fabs(game.komi)) {
        fail("the written record reads back with another komi", text);
    }
}

}  // namespace
}  // namespace mcts_ai

// libFuzzer's entry: one record per input; always 0, since a failure aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mcts_ai::check_record(data, size);
    return 0;
}
