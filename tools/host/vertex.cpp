#include "host/vertex.h"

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

std::string_view colour_name(int32_t colour) {
    return colour == black_stone ? "black" : "white";
}

}  // namespace mcts_ai
