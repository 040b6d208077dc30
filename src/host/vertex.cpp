#include "host/vertex.h"

#include <algorithm>

namespace mcts_ai {

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

namespace {

// True when text equals word (given in lower case) up to ASCII case.
bool equals_folded(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lower_ascii(text[i]) != word[i]) {
            return false;
        }
    }
    return true;
}

// The column (0-based) and row number (1-based, counted from the bottom) of vertex text, both
// within the 25 a vertex can name; nothing for text that is not of that form.
struct Vertex_text {
    int32_t column = 0;
    int32_t row = 0;
};

// Answers the column and row of vertex text, or nothing when it is not of that form.
std::optional<Vertex_text> split_vertex(std::string_view text) {
    // One letter and at most two digits; refusing longer text first bounds the work on hostile
    // input.
    if (text.size() < 2 || text.size() > 3) {
        return std::nullopt;
    }
    const char letter = static_cast<char>(lower_ascii(text[0]) - 'a' + 'A');
    const std::size_t column = vertex_columns.find(letter);
    if (column == std::string_view::npos) {
        return std::nullopt;
    }
    int32_t row = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        row = row * 10 + (text[i] - '0');
    }
    // A leading zero would give two spellings of one vertex.
    if (text[1] == '0' || row > max_board_size) {
        return std::nullopt;
    }
    return Vertex_text{static_cast<int32_t>(column), row};
}

}  // namespace

std::optional<int32_t> parse_vertex(std::string_view text, int32_t n) {
    if (equals_folded(text, "pass")) {
        return pass_point;
    }
    const std::optional<Vertex_text> vertex = split_vertex(text);
    if (!vertex || vertex->column >= n || vertex->row > n) {
        return std::nullopt;
    }
    const int32_t y = n - vertex->row;
    return y * n + vertex->column;
}

bool is_vertex_text(std::string_view text) {
    return equals_folded(text, "pass") || split_vertex(text).has_value();
}

std::string format_vertex(int32_t point, int32_t n) {
    if (point == pass_point) {
        return "pass";
    }
    const int32_t x = point % n;
    const int32_t y = point / n;
    return vertex_columns[x] + std::to_string(n - y);
}

std::optional<int32_t> parse_colour(std::string_view text) {
    if (equals_folded(text, "b") || equals_folded(text, "black")) {
        return black_stone;
    }
    if (equals_folded(text, "w") || equals_folded(text, "white")) {
        return white_stone;
    }
    return std::nullopt;
}

namespace {

// The decimal digits of a number's mantissa without leading zeros, and the power of ten that
// scales them: the value is digits * 10^scale.
struct Decimal {
    std::string digits;
    int64_t scale = 0;
};

// Bounds the exponent read: far beyond what any value of 17 digits needs, and far from
// overflowing the scale a line of any length gives.
constexpr int64_t max_exponent = 1'000'000;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads digits, with at most one point among them, from text at `at` into the decimal; answers
// whether there was one digit at least.
bool read_mantissa(std::string_view text, std::size_t& at, Decimal& number) {
    bool point = false;
    bool any = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!is_digit(c)) {
            break;
        }
        any = true;
        if (!number.digits.empty() || c != '0') {
            number.digits += c;
        }
        number.scale -= point ? 1 : 0;
    }
    return any;
}

// Reads an optional exponent from text at `at` into the decimal's scale; false when one begins
// but has no digits.
bool read_exponent(std::string_view text, std::size_t& at, Decimal& number) {
    if (at == text.size() || (text[at] != 'e' && text[at] != 'E')) {
        return true;
    }
    ++at;
    const bool negative = at < text.size() && text[at] == '-';
    at += at < text.size() && (text[at] == '-' || text[at] == '+') ? 1 : 0;
    const std::size_t first = at;
    int64_t exponent = 0;
    for (; at < text.size() && is_digit(text[at]); ++at) {
        exponent = std::min(exponent * 10 + (text[at] - '0'), max_exponent);
    }
    number.scale += negative ? -exponent : exponent;
    return at > first;
}

// Reads the whole of text as a number's sign, mantissa and exponent; false when it is not of
// that form.
bool read_decimal(std::string_view text, bool& negative, Decimal& number) {
    std::size_t at = 0;
    negative = !text.empty() && text[0] == '-';
    at += !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    return read_mantissa(text, at, number) && read_exponent(text, at, number) && at == text.size();
}

}  // namespace

bool is_number_text(std::string_view text) {
    bool negative = false;
    Decimal number;
    return read_decimal(text, negative, number);
}

std::optional<int64_t> parse_tenths(std::string_view text) {
    bool negative = false;
    Decimal number;
    if (!read_decimal(text, negative, number)) {
        return std::nullopt;
    }
    // In tenths, trailing zeros are whole powers of ten; a scale still below 0 is a fraction.
    number.scale += 1;
    while (!number.digits.empty() && number.digits.back() == '0') {
        number.digits.pop_back();
        number.scale += 1;
    }
    if (number.digits.empty()) {
        return 0;
    }
    if (number.scale < 0 || static_cast<int64_t>(number.digits.size()) + number.scale > 17) {
        return std::nullopt;
    }
    int64_t tenths = 0;
    for (const char c : number.digits) {
        tenths = tenths * 10 + (c - '0');
    }
    for (int64_t i = 0; i < number.scale; ++i) {
        tenths *= 10;
    }
    return negative ? -tenths : tenths;
}

std::string printable(std::string_view text) {
    constexpr std::string_view hex = "0123456789abcdef";
    std::string shown;
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= 0x20 && code < 0x7f) {
            shown += c;
        } else {
            shown += "\\x";
            shown += hex[code >> 4];
            shown += hex[code & 0xf];
        }
    }
    return shown;
}

std::string_view colour_name(int32_t colour) {
    return colour == black_stone ? "black" : "white";
}

}  // namespace mcts_ai
