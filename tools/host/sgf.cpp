#include "host/sgf.h"
#include "host/vertex.h"

#include <charconv>
#include <cmath>

#include "host/project_version.h"

namespace mcts_ai {

namespace {

// A fault in the text, at a byte offset; read_sgf turns it into its one-line error.
struct Sgf_error {
    std::size_t offset;
    std::string message;
};

// One property of a node: its name (the capital letters of its identifier), how many values it
// has, and the first of them that the reader keeps (see values_kept), unescaped, each with the
// offset of its '['.
struct Sgf_value {
    std::size_t offset;
    std::string text;
};

struct Sgf_property {
    std::size_t offset;
    std::string name;
    std::vector<Sgf_value> values;
    std::size_t value_count = 0;
};

// The reader's progress through the text. Game trees nest only as a depth count, so that no
// input can make the reader recurse; the main line is the tree at main_depth while main_open.
struct Sgf_reader {
    std::string_view text;
    std::size_t pos = 0;
    int64_t depth = 0;
    int64_t main_depth = 0;
    bool main_open = true;
    bool tree_has_node = false;  // the innermost open tree has a node already
    bool after_child = false;    // the innermost open tree has had a variation closed in it
    std::size_t main_nodes = 0;
    Sgf_game game;
    std::vector<std::size_t> move_offsets;  // where each move of game.moves stands in the text
    std::vector<bool> setup_taken;          // points given by AB or AW so far
};

// True for the ASCII letters that SGF identifiers are made of.
bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// SGF's white space; other control bytes are faults, so that binary junk is reported.
bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f';
}

// Answers c as a message shows it: itself in quotes when printable, else its code.
std::string describe_char(char c) {
    const auto code = static_cast<unsigned char>(c);
    if (code > ' ' && code < 0x7f) {
        return std::string("'") + c + "'";
    }
    constexpr std::string_view hex = "0123456789abcdef";
    return std::string("byte 0x") + hex[code >> 4] + hex[code & 15];
}

// Answers a value as a message quotes it, cut short when long.
std::string quote(const Sgf_property& property, const Sgf_value& value) {
    constexpr std::size_t longest = 20;
    std::string shown =
        value.text.size() > longest ? value.text.substr(0, longest) + "..." : value.text;
    for (char& c : shown) {
        c = static_cast<unsigned char>(c) < ' ' ? ' ' : c;
    }
    return property.name + "[" + shown + "]";
}

// Moves the reader past white space.
void skip_space(Sgf_reader& reader) {
    while (reader.pos < reader.text.size() && is_space(reader.text[reader.pos])) {
        ++reader.pos;
    }
}

// Reads one bracketed value from its '[' and answers it unescaped: "\x" stands for x, and a
// backslash before a line break removes both (SGF's soft line break). A value that is not kept
// is read past, its text left empty.
Sgf_value read_value(Sgf_reader& reader, const std::string& name, bool keep) {
    Sgf_value value{reader.pos, {}};
    ++reader.pos;
    for (;;) {
        if (reader.pos >= reader.text.size()) {
            throw Sgf_error{value.offset, "unterminated value of " + name + ": no closing ']'"};
        }
        char c = reader.text[reader.pos++];
        if (c == ']') {
            return value;
        }
        if (c == '\\') {
            if (reader.pos >= reader.text.size()) {
                continue;  // reported as unterminated on the next turn
            }
            c = reader.text[reader.pos++];
            if (c == '\n' || c == '\r') {
                // A soft line break may be "\r\n" or "\n\r"; both bytes go.
                const char pair = c == '\n' ? '\r' : '\n';
                if (reader.pos < reader.text.size() && reader.text[reader.pos] == pair) {
                    ++reader.pos;
                }
                continue;
            }
        }
        if (keep) {
            value.text += c;
        }
    }
}

// Answers how many values of a property the reader keeps: none of the properties it ignores,
// one of those that take exactly one (the count shows any more), and for setup stones one more
// than a board has points, since each value names at least one point and a point given twice
// is a fault, found by then. Nothing else of a record is kept, so no record can make the reader
// hold more than a few values at a time, or any text but the few kept values'.
std::size_t values_kept(const std::string& name) {
    if (name == "AB" || name == "AW") {
        return static_cast<std::size_t>(max_board_size) * max_board_size + 1;
    }
    for (const std::string_view single :
         {"B", "W", "SZ", "GM", "KM", "HA", "PB", "PW", "DT", "RE"}) {
        if (name == single) {
            return 1;
        }
    }
    return 0;
}

// Reads one property from its first letter: identifier, then one or more values, of which it
// keeps the first `keep` (given the name, the count kept) and counts the rest.
template <typename Keep>
Sgf_property read_property(Sgf_reader& reader, const Keep& keep) {
    Sgf_property property{reader.pos, {}, {}, 0};
    // Old records (FF[3]) may spell identifiers with lower-case letters, "AddBlack"; only the
    // capitals name the property.
    while (reader.pos < reader.text.size() && is_letter(reader.text[reader.pos])) {
        const char c = reader.text[reader.pos++];
        if (c >= 'A' && c <= 'Z') {
            property.name += c;
        }
    }
    if (property.name.empty()) {
        throw Sgf_error{property.offset, "property name without capital letters"};
    }
    skip_space(reader);
    if (reader.pos >= reader.text.size() || reader.text[reader.pos] != '[') {
        throw Sgf_error{property.offset, "property " + property.name + " has no value"};
    }
    const std::size_t kept = keep(property.name);
    while (reader.pos < reader.text.size() && reader.text[reader.pos] == '[') {
        const bool kept_value = property.value_count++ < kept;
        Sgf_value value = read_value(reader, property.name, kept_value);
        if (kept_value) {
            property.values.push_back(std::move(value));
        }
        skip_space(reader);
    }
    return property;
}

// Answers the one value of a property that takes exactly one.
const Sgf_value& single_value(const Sgf_property& property) {
    if (property.value_count != 1) {
        throw Sgf_error{property.offset, property.name + " takes exactly one value"};
    }
    return property.values[0];
}

// Answers a decimal integer of at most six digits, or nothing.
std::optional<int32_t> parse_small_int(std::string_view text) {
    if (text.empty() || text.size() > 6) {
        return std::nullopt;
    }
    int32_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

// Answers an SGF real: an optional sign, digits, and optionally a point and more digits.
std::optional<double> parse_real(std::string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        ++i;
    }
    const std::string_view number = text.substr(i);
    const std::size_t point = number.find('.');
    const std::string_view whole = number.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
    const auto all_digits = [](std::string_view part) {
        for (const char c : part) {
            if (c < '0' || c > '9') {
                return false;
            }
        }
        return true;
    };
    if (whole.empty() || whole.size() > 9 || fraction.size() > 9 || !all_digits(whole) ||
        !all_digits(fraction) || (point != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    double value = 0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return negative ? -value : value;
}

// Answers the coordinate of an SGF letter: a..z are 0..25, A..Z 26..51.
int32_t sgf_coordinate(char c) {
    return c >= 'a' && c <= 'z' ? c - 'a' : c >= 'A' && c <= 'Z' ? c - 'A' + 26 : -1;
}

// Answers the point of a two-letter value on the board, or nothing.
std::optional<int32_t> parse_sgf_point(std::string_view text, int32_t n) {
    if (text.size() != 2) {
        return std::nullopt;
    }
    const int32_t x = sgf_coordinate(text[0]);
    const int32_t y = sgf_coordinate(text[1]);
    if (x < 0 || y < 0 || x >= n || y >= n) {
        return std::nullopt;
    }
    return y * n + x;
}

// Answers "9x9" for n = 9.
std::string board_name(int32_t n) {
    return std::to_string(n) + "x" + std::to_string(n);
}

// Reads KM: a real within max_komi either way, with at most the decimals the writer keeps. A
// finer komi would be written rounded, even as 0, while the engine scores by the value read;
// within them every komi reads back.
double read_komi(const Sgf_property& property) {
    const std::string_view text = single_value(property).text;
    const std::optional<double> komi = parse_real(text);
    if (!komi) {
        throw Sgf_error{property.offset, quote(property, property.values[0]) + " is not a number"};
    }
    if (std::fabs(*komi) > max_komi) {
        throw Sgf_error{property.offset, quote(property, property.values[0]) +
                                             " is beyond a million points either way"};
    }
    const std::size_t point = text.find('.');
    if (point != std::string_view::npos && text.size() - point - 1 > real_decimals) {
        throw Sgf_error{property.offset, quote(property, property.values[0]) +
                                             " has more than the six decimals a record keeps"};
    }
    return *komi;
}

// Reads SZ: "19", or "19:19" as FF[4] writes a board's columns and rows.
int32_t read_size(const Sgf_property& property) {
    const Sgf_value& value = single_value(property);
    const std::size_t colon = value.text.find(':');
    const std::optional<int32_t> columns = parse_small_int(value.text.substr(0, colon));
    const std::optional<int32_t> rows =
        colon == std::string::npos ? columns : parse_small_int(value.text.substr(colon + 1));
    if (!columns || !rows) {
        throw Sgf_error{value.offset, quote(property, value) + " is not a board size"};
    }
    if (*columns != *rows) {
        throw Sgf_error{value.offset, quote(property, value) + ": the board must be square"};
    }
    if (*columns < 1 || *columns > max_board_size) {
        throw Sgf_error{value.offset, quote(property, value) + ": the size must be within 1.." +
                                          std::to_string(max_board_size)};
    }
    return *columns;
}

// Adds the move of a B or W property to the main line: a point, or a pass as "" or, up to
// 19x19, "tt".
void read_move(Sgf_reader& reader, const Sgf_property& property, int32_t colour) {
    const Sgf_value& value = single_value(property);
    const int32_t n = reader.game.size;
    std::optional<int32_t> point = parse_sgf_point(value.text, n);
    // "tt" stood for a pass before FF[4]; on boards above 19x19 it is a point.
    if (value.text.empty() || (value.text == "tt" && n <= 19)) {
        point = pass_point;
    }
    if (!point) {
        throw Sgf_error{value.offset, "bad point " + quote(property, value) + " for a " +
                                          board_name(n) + " board"};
    }
    if (reader.game.moves.size() >= max_sgf_moves) {
        throw Sgf_error{property.offset,
                        "more than " + std::to_string(max_sgf_moves) + " moves in the main line"};
    }
    reader.game.moves.push_back({colour, *point});
    reader.move_offsets.push_back(property.offset);
}

// Adds the points of AB or AW values: single points or FF[4] rectangles "aa:cc".
void read_setup(Sgf_reader& reader, const Sgf_property& property, std::vector<int32_t>& points) {
    if (!reader.game.moves.empty()) {
        throw Sgf_error{property.offset,
                        "setup stones (" + property.name + ") after a move are not supported"};
    }
    const int32_t n = reader.game.size;
    for (const Sgf_value& value : property.values) {
        const std::size_t colon = value.text.find(':');
        const auto first = parse_sgf_point(value.text.substr(0, colon), n);
        const auto last =
            colon == std::string::npos ? first : parse_sgf_point(value.text.substr(colon + 1), n);
        if (!first || !last) {
            throw Sgf_error{value.offset, "bad point " + quote(property, value) + " for a " +
                                              board_name(n) + " board"};
        }
        const int32_t x0 = std::min(*first % n, *last % n);
        const int32_t x1 = std::max(*first % n, *last % n);
        const int32_t y0 = std::min(*first / n, *last / n);
        const int32_t y1 = std::max(*first / n, *last / n);
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) {
                if (reader.setup_taken[y * n + x]) {
                    throw Sgf_error{value.offset,
                                    "setup point " + quote(property, value) + " is given twice"};
                }
                reader.setup_taken[y * n + x] = true;
                points.push_back(y * n + x);
            }
        }
    }
}

// SimpleText as the game keeps it: line breaks become spaces.
std::string simple_text(const Sgf_property& property) {
    std::string text = single_value(property).text;
    for (char& c : text) {
        c = c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    }
    return text;
}

// Takes in one property of a node of the main line; has_move tells whether the node has had
// its move already.
void take_property(Sgf_reader& reader, const Sgf_property& property, bool root, bool& has_move) {
    Sgf_game& game = reader.game;
    const std::string& name = property.name;
    if (name == "B" || name == "W") {
        if (has_move) {
            throw Sgf_error{property.offset, "two moves in one node"};
        }
        has_move = true;
        read_move(reader, property, name == "B" ? black_stone : white_stone);
    } else if (name == "AB" || name == "AW") {
        read_setup(reader, property, name == "AB" ? game.black_setup : game.white_setup);
    } else if (name == "AE") {
        throw Sgf_error{property.offset, "removing stones (AE) is not supported"};
    } else if (!root) {
        return;  // game information belongs to the root; elsewhere it is ignored
    } else if (name == "GM" && single_value(property).text != "1") {
        throw Sgf_error{property.offset, "not a Go record: " + quote(property, property.values[0])};
    } else if (name == "KM") {
        game.komi = read_komi(property);
    } else if (name == "HA") {
        const std::optional<int32_t> handicap = parse_small_int(single_value(property).text);
        if (!handicap || *handicap > game.size * game.size) {
            throw Sgf_error{property.offset,
                            quote(property, property.values[0]) + " is not a stone count"};
        }
        game.handicap = *handicap;
    } else if (name == "PB") {
        game.info.black_name = simple_text(property);
    } else if (name == "PW") {
        game.info.white_name = simple_text(property);
    } else if (name == "DT") {
        game.info.date = simple_text(property);
    } else if (name == "RE") {
        game.info.result = simple_text(property);
    }
}

// Reads the properties of a node up to its end, checking their form and keeping no value but
// the root's board size, and answers that size when the root gives one: the size governs every
// point, so it is read first wherever it stands in the root. Of several SZ, the last counts and
// the first that is no size is the fault.
std::optional<int32_t> scan_node(Sgf_reader& reader, bool root) {
    const auto keep_size = [root](const std::string& name) -> std::size_t {
        return root && name == "SZ" ? 1 : 0;
    };
    std::optional<int32_t> size;
    std::optional<Sgf_error> size_error;
    for (;;) {
        skip_space(reader);
        if (reader.pos >= reader.text.size() || !is_letter(reader.text[reader.pos])) {
            break;
        }
        const Sgf_property property = read_property(reader, keep_size);
        if (root && property.name == "SZ") {
            try {
                size = read_size(property);
            } catch (const Sgf_error& error) {
                size_error = size_error ? size_error : error;
            }
        }
    }
    // A fault in the form of any property comes first, as it did when nodes were read whole.
    if (size_error) {
        throw *size_error;
    }
    return size;
}

// Reads a node from its ';': its properties, taken in when it is on the main line. A node is
// read twice: once for its form (and the root's size), then property by property, each taken
// in as it is read, so that only one property is held at a time whatever the node holds.
void read_node(Sgf_reader& reader) {
    if (reader.after_child) {
        throw Sgf_error{reader.pos, "a node after a variation: nodes must come first"};
    }
    ++reader.pos;
    reader.tree_has_node = true;
    const bool on_main_line = reader.main_open && reader.depth == reader.main_depth;
    const bool root = on_main_line && reader.main_nodes == 0;
    const std::size_t start = reader.pos;
    const std::optional<int32_t> size = scan_node(reader, root);
    if (!on_main_line) {
        return;
    }
    const std::size_t end = reader.pos;
    ++reader.main_nodes;
    if (root) {
        reader.game.size = size.value_or(reader.game.size);
        reader.setup_taken.assign(static_cast<std::size_t>(reader.game.size) * reader.game.size,
                                  false);
    }
    reader.pos = start;
    bool has_move = false;
    for (skip_space(reader); reader.pos < end; skip_space(reader)) {
        take_property(reader, read_property(reader, values_kept), root, has_move);
    }
}

// Reads the first game tree of the text; further game trees after it are ignored.
void read_game_tree(Sgf_reader& reader) {
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (reader.text.substr(0, byte_order_mark.size()) == byte_order_mark) {
        reader.pos = byte_order_mark.size();
    }
    skip_space(reader);
    if (reader.pos >= reader.text.size() || reader.text[reader.pos] != '(') {
        throw Sgf_error{reader.pos, "no game tree: a record starts with '('"};
    }
    for (;;) {
        skip_space(reader);
        if (reader.pos >= reader.text.size()) {
            throw Sgf_error{reader.pos, "missing ')': " + std::to_string(reader.depth) +
                                            " game tree(s) left open"};
        }
        const char c = reader.text[reader.pos];
        if (c == '(') {
            if (reader.depth > 0 && !reader.tree_has_node) {
                throw Sgf_error{reader.pos, "a game tree must start with a node (';')"};
            }
            // The first tree opened in the main tree continues the main line.
            if (reader.main_open && reader.depth == reader.main_depth) {
                ++reader.main_depth;
            }
            ++reader.depth;
            ++reader.pos;
            reader.tree_has_node = false;
            reader.after_child = false;
        } else if (c == ')') {
            if (!reader.tree_has_node) {
                throw Sgf_error{reader.pos, "empty game tree: '(' followed by ')'"};
            }
            if (reader.main_open && reader.depth == reader.main_depth) {
                reader.main_open = false;
            }
            --reader.depth;
            ++reader.pos;
            if (reader.depth == 0) {
                // A collection may hold further game trees, which are not read; anything else
                // after the first one is a fault.
                skip_space(reader);
                if (reader.pos < reader.text.size() && reader.text[reader.pos] != '(') {
                    throw Sgf_error{reader.pos, reader.text[reader.pos] == ')'
                                                    ? "unbalanced ')' after the game tree"
                                                    : "unexpected " +
                                                          describe_char(reader.text[reader.pos]) +
                                                          " after the game tree"};
                }
                return;
            }
            reader.after_child = true;
        } else if (c == ';') {
            read_node(reader);
        } else if (c == ']') {
            throw Sgf_error{reader.pos, "unbalanced ']' outside a property value"};
        } else if (is_letter(c)) {
            throw Sgf_error{reader.pos, "property outside a node: a node starts with ';'"};
        } else {
            throw Sgf_error{reader.pos, "unexpected " + describe_char(c)};
        }
    }
}

// Answers why a verdict refuses a move, as the error message says it.
std::string_view verdict_text(Move_verdict verdict) {
    switch (verdict) {
        case Move_verdict::legal:
            return "legal";
        case Move_verdict::off_board:
            return "off the board";
        case Move_verdict::occupied:
            return "the point is occupied";
        case Move_verdict::suicide:
            return "suicide";
        case Move_verdict::repetition:
            return "it repeats an earlier position";
    }
    return "illegal";
}

// Replays the main line and throws at the first illegal move.
void check_moves(const Sgf_reader& reader) {
    Game_record game = game_from_sgf(reader.game, 0);
    for (std::size_t i = 0; i < reader.game.moves.size(); ++i) {
        const Game_move& move = reader.game.moves[i];
        const Move_verdict verdict = play_move(game, move.colour, move.point);
        if (verdict != Move_verdict::legal) {
            throw Sgf_error{reader.move_offsets[i],
                            "move " + std::to_string(i + 1) + " (" +
                                std::string(colour_name(move.colour)) + " " +
                                format_vertex(move.point, game.size) +
                                ") is illegal: " + std::string(verdict_text(verdict))};
        }
    }
}

// Answers the 1-based line of the byte at offset. Cost: one pass up to it.
std::size_t line_of(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        line += text[i] == '\n' ? 1 : 0;
    }
    return line;
}

// The letters of a point as SGF writes it, column then row from the top: "dp".
std::string sgf_point(int32_t point, int32_t n) {
    if (point == pass_point) {
        return "";
    }
    return {static_cast<char>('a' + point % n), static_cast<char>('a' + point / n)};
}

// A SimpleText value escaped for writing; line breaks become spaces, so the record stays one
// property per line.
std::string escape_text(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '\\' || c == ']') {
            escaped += '\\';
        }
        escaped += c == '\n' || c == '\r' ? ' ' : c;
    }
    return escaped;
}

// Appends NAME[value], escaped, unless value is empty.
void write_text_property(std::string& out, std::string_view name, std::string_view value) {
    if (!value.empty()) {
        out += std::string(name) + "[" + escape_text(value) + "]";
    }
}

// Appends one setup property listing every stone of colour in the position before the first
// move, or nothing when there is none.
void write_setup(std::string& out, std::string_view name, const Game_record& game, int32_t colour) {
    const std::vector<int32_t>& start = setup_position(game);
    bool any = false;
    for (std::size_t point = 0; point < start.size(); ++point) {
        if (start[point] == colour) {
            if (!any) {
                out += name;
            }
            out += '[';
            out += sgf_point(static_cast<int32_t>(point), game.size);
            out += ']';
            any = true;
        }
    }
}

}  // namespace

Sgf_read_result read_sgf(std::string_view text) {
    Sgf_reader reader;
    reader.text = text;
    reader.setup_taken.assign(static_cast<std::size_t>(reader.game.size) * reader.game.size, false);
    try {
        read_game_tree(reader);
        check_moves(reader);
    } catch (const Sgf_error& error) {
        return {std::nullopt,
                "line " + std::to_string(line_of(text, error.offset)) + ": " + error.message};
    }
    return {std::move(reader.game), ""};
}

Game_record game_from_sgf(const Sgf_game& game, std::size_t move_count) {
    Game_record record = new_game(game.size, game.komi);
    for (const int32_t point : game.black_setup) {
        add_setup_stone(record, black_stone, point);
    }
    for (const int32_t point : game.white_setup) {
        add_setup_stone(record, white_stone, point);
    }
    record.handicap = game.handicap;
    for (std::size_t i = 0; i < move_count && i < game.moves.size(); ++i) {
        play_move(record, game.moves[i].colour, game.moves[i].point);
    }
    return record;
}

std::string write_sgf(const Game_record& game, const Sgf_info& info) {
    std::string out = "(;FF[4]GM[1]AP[mcts_ai:" + std::string(project_version) + "]SZ[" +
                      std::to_string(game.size) + "]KM[" + format_real(game.komi) + "]";
    write_text_property(out, "PB", info.black_name);
    write_text_property(out, "PW", info.white_name);
    write_text_property(out, "DT", info.date);
    write_text_property(out, "RE", info.result);
    if (game.handicap > 0) {
        out += "HA[" + std::to_string(game.handicap) + "]";
    }
    write_setup(out, "AB", game, black_stone);
    write_setup(out, "AW", game, white_stone);
    out += "\n";
    // Ten moves to a line keeps the record readable in an editor.
    constexpr std::size_t moves_per_line = 10;
    for (std::size_t i = 0; i < game.moves.size(); ++i) {
        const Game_move& move = game.moves[i];
        out += std::string(move.colour == black_stone ? ";B[" : ";W[") +
               sgf_point(move.point, game.size) + "]";
        if ((i + 1) % moves_per_line == 0 || i + 1 == game.moves.size()) {
            out += "\n";
        }
    }
    out += ")\n";
    return out;
}

}  // namespace mcts_ai
