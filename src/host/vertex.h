// GTP vertices ("D4", "pass") and colours ("b", "white") as text, on boards up to 25 points wide;
// the host's reading of numbers, and its showing of the user's text in messages.
//
// A point is the engine's index y*n + x on a board of side n. GTP letters the columns from the
// left and numbers the rows from the bottom (A1 is the bottom-left corner), while the engine's row
// 0 is the first row of its array, drawn at the top: GTP row r is y = n - r.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/stones.h"

namespace mcts_ai {

// Column letters: A..Z without I, which GTP leaves out so that it is never read as J or 1.
constexpr std::string_view vertex_columns = "ABCDEFGHJKLMNOPQRSTUVWXYZ";

static_assert(vertex_columns.size() == max_board_size, "one column letter per column");

// Takes vertex text in any case ("d4", "Q16", "PASS") and a board side n in 1..25; answers the
// point it names on that board, pass_point for "pass", or nothing when the text is not a vertex
// (an I column, a number with a leading zero or a sign, trailing characters) or names a point
// off this board. Cost: O(length of text), with text longer than four characters refused first.
std::optional<int32_t> parse_vertex(std::string_view text, int32_t n);

// Takes vertex text; answers true when it has the form of a vertex on some board up to 25 wide
// (a column letter and a row 1..25, or "pass"), whether or not it fits a given board. GTP tells a
// malformed vertex (a syntax error) from one beyond the board this way. Cost: as parse_vertex.
bool is_vertex_text(std::string_view text);

// Takes a point of a board of side n (or pass_point); answers its vertex in capitals, "D4", or
// "pass". The caller guarantees the point is on the board. Cost: a short string.
std::string format_vertex(int32_t point, int32_t n);

// Takes colour text in any case: "b", "black", "w", "white"; answers black_stone or white_stone,
// or nothing for anything else. Cost: O(1).
std::optional<int32_t> parse_colour(std::string_view text);

// Takes black_stone or white_stone; answers "black" or "white". Cost: O(1).
std::string_view colour_name(int32_t colour);

// Takes a number as text: one optional sign, ASCII digits with at most one point among or after
// them (one digit at least), and an optional exponent, 'e' or 'E' with one optional sign and
// digits: "6.5", "-7", "+.5", "75e-1". Answers its value in tenths when that is a whole number
// of at most 17 digits; nothing for any other text (hex, "inf" and "nan" among it, any space) and
// for a value finer than a tenth ("6.25", "1e-7"). The host reads every real this way (komi,
// margins), at a resolution its scores and records print without loss, and tenths / 10.0 is
// the double nearest the decimal, as a C library's reading gives. Cost: O(length of text).
std::optional<int64_t> parse_tenths(std::string_view text);

// Takes text; answers true when it has the form parse_tenths reads, whatever its value or
// resolution: a message can then tell a number refused for its value from text that is no
// number. Cost: O(length of text).
bool is_number_text(std::string_view text);

// Takes any text; answers it with every byte outside printable ASCII written as \xNN (two
// lower-case hex digits), so that a message can quote what the user typed without passing
// control codes, or bytes a terminal might read as such, to the terminal. Cost: O(length).
std::string printable(std::string_view text);

// Takes a character; answers it in lower case when it is an ASCII capital, else itself. The
// host folds every command, vertex and colour with it and never with the C library's tolower,
// so that text reads the same whatever locale the environment sets. Cost: O(1).
char lower_ascii(char c);

}  // namespace mcts_ai
