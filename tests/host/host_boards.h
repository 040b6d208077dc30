// Small ASCII boards for the host's tests: one string per row, the first row at the top (row 0
// of the engine's array, the highest GTP row), '.' empty, 'X' black, 'O' white, spaces ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/game_record.h"
#include "host/vertex.h"

namespace mcts_ai::host_test {

// Answers the cells of rows; the caller gives a square board.
std::vector<int32_t> board_from_rows(const std::vector<std::string>& rows);

// Answers a game whose setup position is rows, with the given komi and no moves.
Game_record game_from_rows(const std::vector<std::string>& rows, double komi = 0.0);

// Answers board as rows in the same notation, without spaces.
std::vector<std::string> rows_from_board(const std::vector<int32_t>& board, int32_t n);

// Plays each "b D4" / "w pass" of moves in turn, stopping at the first refused one; answers the
// verdict of that move, or legal when every move was played.
Move_verdict play_all(Game_record& game, const std::vector<std::string>& moves);

// Answers every position of the game in order, from the setup position to the current one, as
// the record replays them (position_after).
std::vector<std::vector<int32_t>> positions_of(const Game_record& game);

}  // namespace mcts_ai::host_test
