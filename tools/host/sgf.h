// SGF game records (FF[4], GM[1]): writing a game, and reading one back as mcts-gtp's loadsgf
// does. The reader is meant for any bytes at all: it never throws on bad input, never recurses,
// and its work grows linearly with the text (plus the replay of at most max_sgf_moves moves).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_record.h"
#include "host/vertex.h"

namespace mcts_ai {

// The longest main line the reader accepts: the longest game the host holds, so that whatever the
// writer writes, the reader takes back.
constexpr std::size_t max_sgf_moves = max_game_moves;

// The players, date and result of a game: what SGF records besides the moves. An empty field is
// not written.
struct Sgf_info {
    std::string black_name;  // PB
    std::string white_name;  // PW
    std::string date;        // DT, as SGF writes dates: "2024-05-17"
    std::string result;      // RE: "B+3.5", "W+R", "0", ...
};

// A game as a record describes it: the root properties, the setup stones and the main line.
struct Sgf_game {
    int32_t size = 19;
    double komi = 0.0;
    int32_t handicap = 0;
    std::vector<int32_t> black_setup;  // AB points, engine indices on a board of side size
    std::vector<int32_t> white_setup;  // AW points
    std::vector<Game_move> moves;      // the main line: the first variation at each branching
    Sgf_info info;
};

// What read_sgf answers: the game when the text is a valid record, else why it is not.
struct Sgf_read_result {
    std::optional<Sgf_game> game;
    std::string error;  // empty when game holds a value; else one line, "line 3: ..."
};

// Takes any text and answers the game it records, or an error naming the line at fault: no game
// tree, unbalanced brackets or parentheses, a property outside a node, a bad point for the board,
// SZ outside 1..25 or not square, KM or HA not a number, a move that is illegal in its position
// (occupied, suicide, repetition), setup stones after a move, two moves in one node, more than
// max_sgf_moves moves. Reads only the first game tree; ignores unknown properties, variations
// other than the first, and escaped text (C[...\]...]). A pass is B[] or W[], or B[tt] on boards
// up to 19x19. Cost: linear in the text, plus replaying the main line on a game record.
Sgf_read_result read_sgf(std::string_view text);

// Takes a game from read_sgf and a move count; answers the game record holding its setup and the
// first move_count moves of its main line (all when there are fewer). Cost: replaying them.
Game_record game_from_sgf(const Sgf_game& game, std::size_t move_count);

// Answers the record as SGF text: root properties (FF, GM, AP, SZ, KM, the non-empty fields of
// info, HA when there is a handicap, AB and AW for the setup stones) and then the moves, passes
// as B[] and W[]. The text ends with a newline and holds no blank line. Cost: linear in the game.
std::string write_sgf(const Game_record& game, const Sgf_info& info);

}  // namespace mcts_ai
