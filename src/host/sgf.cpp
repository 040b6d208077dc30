#include "host/sgf.h"
#include "host/vertex.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "host/project_version.h"

namespace mcts_ai {

namespace {

// An empty point on the boards of game records.
constexpr int32_t empty_cell = 0;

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
// Setup is kept as a board, which AB and AW fill and AE empties node by node; the setup stones
// of the game are taken from it at the end.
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
    std::vector<int32_t> setup_board;       // the setup position so far
    std::vector<std::size_t> setup_node;    // the main-line node (1 for the root) that last set
                                            // each point, 0 for none: once per point and node
    std::size_t comment_budget = max_sgf_comment_bytes;  // comment bytes still to be kept
    std::string charset;                                 // CA, as the root gives it
};

// A node of the main line as its properties are taken in: whether it holds a move, and its
// comment, which goes to the move or, in a node without one, to the move or root before it.
struct Sgf_node {
    bool root = false;
    bool has_move = false;
    std::string comment;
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

// Answers the length of the valid UTF-8 character that text starts with, or 0 when it starts
// with none: a stray continuation byte, a sequence cut short, an overlong form, a surrogate or a
// code point past U+10FFFF.
std::size_t utf8_character_length(std::string_view text) {
    const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // The second byte's range rules out the overlong forms, the surrogates and the code points
    // past U+10FFFF.
    const unsigned char second = byte(1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
        return 0;
    }
    return length;
}

// True when text is valid UTF-8 throughout.
bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8_character_length(text.substr(i));
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

// Answers text as valid UTF-8: each byte that begins no valid character replaced by U+FFFD.
std::string valid_utf8(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = utf8_character_length(text.substr(i));
        if (length == 0) {
            valid += "\xEF\xBF\xBD";  // U+FFFD, the replacement character
            ++i;
        } else {
            valid.append(text.substr(i, length));
            i += length;
        }
    }
    return valid;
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
// backslash before a line break removes both (SGF's soft line break). Only the first keep_bytes
// bytes of the text are kept: a value that is not kept is read past, its text left empty.
Sgf_value read_value(Sgf_reader& reader, const std::string& name, std::size_t keep_bytes) {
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
        if (value.text.size() < keep_bytes) {
            value.text += c;
        }
    }
}

// True for the properties whose text is a comment, which max_sgf_comment_bytes bounds.
bool is_comment(std::string_view name) {
    return name == "C" || name == "GC";
}

// Answers how many values of a property the reader keeps: none of the properties it ignores,
// one of those that take exactly one (the count shows any more), and for setup one more than a
// board has points, since each value names at least one point and a point given twice in a node
// is a fault, found by then. Nothing else of a record is kept, so no record can make the reader
// hold more than a few values at a time, or any text but the few kept values' and, up to
// max_sgf_comment_bytes, its comments.
std::size_t values_kept(const std::string& name) {
    if (name == "AB" || name == "AW" || name == "AE") {
        return static_cast<std::size_t>(max_board_size) * max_board_size + 1;
    }
    for (const std::string_view single :
         {"B", "W", "SZ", "GM", "KM", "HA", "PB", "PW", "DT", "RE", "EV", "CA", "C", "GC"}) {
        if (name == single) {
            return 1;
        }
    }
    return 0;
}

// Drops the bytes that end text when they begin a UTF-8 character but do not complete it: what
// a cut in the middle of a character leaves.
void drop_partial_character(std::string& text) {
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= std::min<std::size_t>(4, size); ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // a continuation byte: the character began before it
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > back) {
            text.erase(text.end() - static_cast<std::ptrdiff_t>(back), text.end());
        }
        return;
    }
}

// Reads one property from its first letter: identifier, then one or more values, of which it
// keeps the first `keep` (given the name, the count kept) and counts the rest. A comment is
// kept up to what is left of the reader's comment budget, and spends it.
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
    const bool comment = is_comment(property.name);
    while (reader.pos < reader.text.size() && reader.text[reader.pos] == '[') {
        const bool kept_value = property.value_count++ < kept;
        const std::size_t keep_bytes = !kept_value ? 0
                                       : comment   ? reader.comment_budget
                                                   : std::numeric_limits<std::size_t>::max();
        Sgf_value value = read_value(reader, property.name, keep_bytes);
        if (kept_value) {
            if (comment && value.text.size() == keep_bytes) {
                drop_partial_character(value.text);
            }
            if (comment) {
                reader.comment_budget -= value.text.size();
            }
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

// Sets the points of AB, AW or AE values, single points or FF[4] rectangles "aa:cc", to
// colour (empty_cell for AE) on the setup board. A point may be set once in a node; a later
// node may set it again, to another colour or empty.
void read_setup(Sgf_reader& reader, const Sgf_property& property, int32_t colour) {
    if (!reader.game.moves.empty()) {
        throw Sgf_error{property.offset, colour == empty_cell
                                             ? "removing stones (AE) after a move is not supported"
                                             : "setup stones (" + property.name +
                                                   ") after a move are not supported"};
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
                const auto point = static_cast<std::size_t>(y * n + x);
                if (reader.setup_node[point] == reader.main_nodes) {
                    throw Sgf_error{value.offset,
                                    "setup point " + quote(property, value) + " is given twice"};
                }
                reader.setup_node[point] = reader.main_nodes;
                reader.setup_board[point] = colour;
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

// Text, as comments are, as the game keeps it: each line break, "\r\n", "\n\r", "\r" or "\n",
// becomes "\n". The value's text is taken, not copied: a comment may be long.
std::string comment_text(Sgf_property& property) {
    single_value(property);
    std::string text = std::move(property.values[0].text);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            const char pair = c == '\n' ? '\r' : '\n';
            i += i + 1 < text.size() && text[i + 1] == pair ? 1 : 0;
            text[kept++] = '\n';
        } else {
            text[kept++] = c;
        }
    }
    text.erase(kept);
    return text;
}

// Appends a comment to one already kept, on a line of its own; an empty one adds nothing.
void append_comment(std::string& kept, std::string comment) {
    if (kept.empty()) {
        kept = std::move(comment);
    } else if (!comment.empty()) {
        kept += '\n';
        kept += comment;
    }
}

// Gives the comment of a node that has been read to what it is about: the node's move; without
// one, the move before it, or the root's comment when there is none.
void attach_comment(Sgf_reader& reader, Sgf_node& node) {
    Sgf_game& game = reader.game;
    if (node.comment.empty()) {
        return;
    }
    if (game.moves.empty()) {
        append_comment(game.notes.root_comment, std::move(node.comment));
        return;
    }
    std::vector<std::string>& comments = game.notes.move_comments;
    comments.resize(game.moves.size());
    append_comment(comments.back(), std::move(node.comment));
}

// Takes in one property of a node of the main line, noting in node its move and comment.
void take_property(Sgf_reader& reader, Sgf_property property, Sgf_node& node) {
    Sgf_game& game = reader.game;
    const std::string& name = property.name;
    if (name == "B" || name == "W") {
        if (node.has_move) {
            throw Sgf_error{property.offset, "two moves in one node"};
        }
        node.has_move = true;
        read_move(reader, property, name == "B" ? black_stone : white_stone);
    } else if (name == "AB" || name == "AW" || name == "AE") {
        read_setup(reader, property,
                   name == "AB"   ? black_stone
                   : name == "AW" ? white_stone
                                  : empty_cell);
    } else if (name == "C") {
        append_comment(node.comment, comment_text(property));
    } else if (!node.root) {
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
    } else if (name == "EV") {
        game.notes.event = simple_text(property);
    } else if (name == "GC") {
        game.notes.game_comment = comment_text(property);
    } else if (name == "CA") {
        reader.charset = simple_text(property);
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
        const auto points = static_cast<std::size_t>(reader.game.size) * reader.game.size;
        reader.setup_board.assign(points, empty_cell);
        reader.setup_node.assign(points, 0);
    }
    reader.pos = start;
    Sgf_node node;
    node.root = root;
    for (skip_space(reader); reader.pos < end; skip_space(reader)) {
        take_property(reader, read_property(reader, values_kept), node);
    }
    attach_comment(reader, node);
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

// Replays the main line and throws at the first illegal move.
void check_moves(const Sgf_reader& reader) {
    Game_record game = game_from_sgf(reader.game, 0);
    for (std::size_t i = 0; i < reader.game.moves.size(); ++i) {
        const Game_move& move = reader.game.moves[i];
        const Move_verdict verdict = play_move(game, move.colour, move.point);
        if (verdict != Move_verdict::legal) {
            throw Sgf_error{
                reader.move_offsets[i],
                "move " + std::to_string(i + 1) + " (" + std::string(colour_name(move.colour)) +
                    " " + format_vertex(move.point, game.size) +
                    ") is illegal: " + std::string(verdict_text(verdict, Verdict_wording::reason))};
        }
    }
}

// Takes the setup stones of the game from the setup board, in board order.
void take_setup(Sgf_reader& reader) {
    for (std::size_t point = 0; point < reader.setup_board.size(); ++point) {
        const int32_t colour = reader.setup_board[point];
        if (colour != empty_cell) {
            (colour == black_stone ? reader.game.black_setup : reader.game.white_setup)
                .push_back(static_cast<int32_t>(point));
        }
    }
}

// True when a CA value names ISO-8859-1, SGF's default character set, however it is spelt:
// "ISO-8859-1", "iso8859_1", "Latin-1", "latin1".
bool is_latin1(std::string_view charset) {
    std::string name;
    for (const char c : charset) {
        if (c != '-' && c != '_' && c != ' ') {
            name += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    return name == "iso88591" || name == "latin1";
}

// Answers ISO-8859-1 text as UTF-8: each byte is the code point of its value.
std::string utf8_from_latin1(std::string_view text) {
    std::string utf8;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

// Makes every text of the game UTF-8. A record that names ISO-8859-1 as its character set is
// converted from it; one that names none is too, SGF's default, unless the text is UTF-8
// already, as most such records are nowadays; in one that names another, each byte that begins
// no UTF-8 character is replaced.
void take_texts_as_utf8(Sgf_reader& reader) {
    Sgf_info& info = reader.game.info;
    Sgf_notes& notes = reader.game.notes;
    const bool latin1 = is_latin1(reader.charset);
    const bool named = !reader.charset.empty();
    const auto convert = [latin1, named](std::string& text) {
        if (latin1 || (!named && !is_valid_utf8(text))) {
            text = utf8_from_latin1(text);
        } else if (!is_valid_utf8(text)) {
            text = valid_utf8(text);
        }
    };
    for (std::string* text : {&info.black_name, &info.white_name, &info.date, &info.result,
                              &notes.event, &notes.game_comment, &notes.root_comment}) {
        convert(*text);
    }
    for (std::string& comment : notes.move_comments) {
        convert(comment);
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

// Answers text with its '\\' and ']' escaped, as a property value holds it.
std::string escape_value(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '\\' || c == ']') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

// Answers text as UTF-8 (bytes that are no UTF-8 as U+FFFD) with no control bytes but line
// breaks and tabs: a vertical tab or form feed, white space, becomes a space, and every other
// byte below 0x20, and DEL, is left out. A record is text: SGF gives NUL and its like no
// meaning, and a file holding them is taken for binary by the tools it passes through.
std::string written_text(std::string_view text) {
    std::string value = valid_utf8(text);
    std::string kept;
    kept.reserve(value.size());
    for (const char c : value) {
        if (c == '\v' || c == '\f') {
            kept += ' ';
        } else if (c == '\n' || c == '\r' || c == '\t' ||
                   (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)) {
            kept += c;
        }
    }
    return kept;
}

// Answers a SimpleText value as it is written: written_text, line breaks as spaces, escaped.
std::string simple_value(std::string_view text) {
    std::string value = written_text(text);
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return escape_value(value);
}

// True when a line holds nothing but spaces and tabs, or nothing at all.
bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Answers a comment as it is written: written_text, escaped, each line break as "\n", and its
// blank lines left out, since a record holds none (a GTP response would end at the first).
std::string comment_value(std::string_view text) {
    std::string lines = written_text(text);
    std::replace(lines.begin(), lines.end(), '\r', '\n');
    std::string kept;
    for (std::size_t start = 0; start <= lines.size();) {
        const std::size_t end = std::min(lines.find('\n', start), lines.size());
        const std::string_view line = std::string_view(lines).substr(start, end - start);
        if (!is_blank(line) || (start == 0 && end == lines.size())) {
            kept += kept.empty() ? "" : "\n";
            kept += line;
        }
        start = end + 1;
    }
    return escape_value(kept);
}

// Appends NAME[value], written as simple_value writes it, unless that leaves nothing.
void write_text_property(std::string& out, std::string_view name, std::string_view value) {
    const std::string written = simple_value(value);
    if (!written.empty()) {
        out += std::string(name) + "[" + written + "]";
    }
}

// Appends NAME[comment], written as comment_value writes it, unless that leaves nothing.
void write_comment(std::string& out, std::string_view name, std::string_view comment) {
    const std::string value = comment_value(comment);
    if (!value.empty()) {
        out += std::string(name) + "[" + value + "]";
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
    try {
        read_game_tree(reader);
        take_setup(reader);
        take_texts_as_utf8(reader);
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

std::string write_sgf(const Game_record& game, const Sgf_info& info, const Sgf_notes& notes) {
    // RU: of SGF's rule sets, Chinese rules are the host's: area scoring, positional superko,
    // suicide illegal.
    std::string out = "(;FF[4]GM[1]CA[UTF-8]AP[mcts_ai:" + std::string(project_version) +
                      "]RU[Chinese]SZ[" + std::to_string(game.size) + "]KM[" +
                      format_real(game.komi) + "]";
    write_text_property(out, "PB", info.black_name);
    write_text_property(out, "PW", info.white_name);
    write_text_property(out, "EV", notes.event);
    write_text_property(out, "DT", info.date);
    write_text_property(out, "RE", info.result);
    if (game.handicap > 0) {
        out += "HA[" + std::to_string(game.handicap) + "]";
    }
    write_setup(out, "AB", game, black_stone);
    write_setup(out, "AW", game, white_stone);
    write_comment(out, "GC", notes.game_comment);
    write_comment(out, "C", notes.root_comment);
    out += "\n";
    // Ten moves to a line keeps the record readable in an editor.
    constexpr std::size_t moves_per_line = 10;
    for (std::size_t i = 0; i < game.moves.size(); ++i) {
        const Game_move& move = game.moves[i];
        out += std::string(move.colour == black_stone ? ";B[" : ";W[") +
               sgf_point(move.point, game.size) + "]";
        if (i < notes.move_comments.size()) {
            write_comment(out, "C", notes.move_comments[i]);
        }
        if ((i + 1) % moves_per_line == 0 || i + 1 == game.moves.size()) {
            out += "\n";
        }
    }
    out += ")\n";
    return out;
}

}  // namespace mcts_ai
