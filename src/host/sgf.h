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

// The most bytes of comments (C and GC, all together) the reader keeps of one record: far more
// than any commented game holds, and a bound on what a record's text can make it hold. Text
// beyond it is cut, at a character's end.
constexpr std::size_t max_sgf_comment_bytes = std::size_t{256} << 10;

// The players, date and result of a game: what SGF records besides the moves. An empty field is
// not written.
struct Sgf_info {
    std::string black_name;  // PB
    std::string white_name;  // PW
    std::string date;        // DT, as SGF writes dates: "2024-05-17"
    std::string result;      // RE: "B+3.5", "W+R", "0", ...
};

// The event and the comments of a game. Text is UTF-8; an empty field is not written.
struct Sgf_notes {
    std::string event;         // EV
    std::string game_comment;  // GC, about the whole game
    std::string root_comment;  // C of the root node
    // move_comments[i] is the C of the node of move i (0-based), "" for none; moves past its end
    // have none.
    std::vector<std::string> move_comments;
};

// A game as a record describes it: the root properties, the setup stones and the main line.
struct Sgf_game {
    int32_t size = 19;
    double komi = 0.0;
    int32_t handicap = 0;
    // The stones of the setup position, in board order: what the setup nodes' AB and AW add
    // and AE removes, in turn. Engine indices on a board of side size.
    std::vector<int32_t> black_setup;
    std::vector<int32_t> white_setup;
    std::vector<Game_move> moves;  // the main line: the first variation at each branching
    Sgf_info info;
    Sgf_notes notes;
};

// What read_sgf answers: the game when the text is a valid record, else why it is not.
struct Sgf_read_result {
    std::optional<Sgf_game> game;
    std::string error;  // empty when game holds a value; else one line, "line 3: ..."
};

// Takes any text and answers the game it records, or an error naming the line at fault: no game
// tree, unbalanced brackets or parentheses, a property outside a node, a bad point for the board,
// SZ outside 1..25 or not square, KM or HA not a number, a move that is illegal in its position
// (occupied, suicide, repetition), setup (AB, AW, AE) after a move or on a point already set in
// the same node, two moves in one node, more than max_sgf_moves moves. Setup nodes before the
// first move may add stones and remove them (AE), each in turn: the setup stones are what is
// left. Keeps the players, date, result, event and comments: the root's GC and C, and each C of
// the main line with its move (a node without a move gives its comment to the move before it, or
// to the root's); comments up to max_sgf_comment_bytes in all, line breaks as "\n". Text is
// answered as UTF-8: converted from ISO-8859-1 when CA names it, or names nothing and the text
// is no UTF-8; else with the bytes that are no UTF-8 replaced by U+FFFD. Reads only the first
// game tree; ignores unknown properties and variations other than the first. A pass is B[] or
// W[], or B[tt] on boards up to 19x19. Cost: linear in the text, plus replaying the main line
// on a game record.
Sgf_read_result read_sgf(std::string_view text);

// Takes a game from read_sgf and a move count; answers the game record holding its setup and the
// first move_count moves of its main line (all when there are fewer). Cost: replaying them.
Game_record game_from_sgf(const Sgf_game& game, std::size_t move_count);

// Answers the record as SGF text: root properties (FF, GM, CA[UTF-8], AP, RU[Chinese] for the
// host's rules, SZ, KM, the non-empty fields of info and of notes but the move comments, HA when
// there is a handicap, AB and AW for the setup stones) and then the moves, passes as B[] and W[],
// each with its comment. Text is written as UTF-8 (bytes that are no UTF-8 as U+FFFD) with '\\'
// and ']' escaped and no control byte but line breaks and tabs (vertical tabs and form feeds as
// spaces, the others and DEL left out); names and the other SimpleText fields on one line,
// comments with their line breaks but not their blank lines. The text ends with a newline and
// holds no blank line, so that it can stand in a GTP response. Cost: linear in the game and the
// text.
std::string write_sgf(const Game_record& game, const Sgf_info& info, const Sgf_notes& notes = {});

}  // namespace mcts_ai
