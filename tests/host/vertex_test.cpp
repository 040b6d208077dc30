/*
 * Checks the conversion between the text of a vertex or colour and the engine's values. Points are
 * tested by round trips over whole boards and against positions worked out by hand, then malformed
 * text is told apart from points beyond the board.
 */
#include "host/vertex.h"

#include <gtest/gtest.h>

#include <string>

namespace mcts_ai {
namespace {

// Every point of the board survives the trip to text and back, in capitals and in lower case.
TEST(Vertex, RoundTripsEveryPoint) {
    for (const int32_t n : {2, 9, 19, 25}) {
        for (int32_t point = 0; point < n * n; ++point) {
            const std::string text = format_vertex(point, n);
            EXPECT_EQ(parse_vertex(text, n), point) << text << " on " << n;
            std::string lower = text;
            // Only the first character is a letter; the rest are digits of the row.
            lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
            EXPECT_EQ(parse_vertex(lower, n), point) << lower << " on " << n;
        }
    }
}

// A1 is the bottom-left corner, the last row of the engine's array; J follows H.
TEST(Vertex, NamesPointsFromTheBottomLeft) {
    struct case_t {
        int32_t n;
        const char* text;
        int32_t x;
        int32_t y;
    };
    const case_t cases[] = {
        {2, "A1", 0, 1},    {2, "B2", 1, 0},    {9, "A9", 0, 0},    {9, "J1", 8, 8},
        {9, "E5", 4, 4},    {19, "T19", 18, 0}, {19, "D4", 3, 15},  {19, "Q16", 15, 3},
        {25, "Z25", 24, 0}, {25, "A1", 0, 24},  {25, "H13", 7, 12}, {25, "J13", 8, 12},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(parse_vertex(c.text, c.n), c.y * c.n + c.x) << c.text << " on " << c.n;
        EXPECT_EQ(format_vertex(c.y * c.n + c.x, c.n), c.text);
    }
}

TEST(Vertex, PassInAnyCase) {
    for (const char* text : {"pass", "PASS", "Pass", "pAsS"}) {
        EXPECT_EQ(parse_vertex(text, 9), pass_point) << text;
    }
    EXPECT_EQ(format_vertex(pass_point, 9), "pass");
}

// Not vertices at all, or vertices beyond the board: is_vertex_text tells the two apart.
TEST(Vertex, RefusesMalformedAndOffBoardText) {
    struct case_t {
        const char* text;
        int32_t n;
        bool vertex_form;
    };
    // The form is judged without a board size: A26 fails everywhere because rows end at 25, while
    // T20 is well formed but beyond a 19 board.
    const case_t cases[] = {
        {"I5", 19, false},  {"i1", 25, false},   {"A0", 9, false},    {"A01", 9, false},
        {"A26", 25, false}, {"", 9, false},      {"A", 9, false},     {"5A", 9, false},
        {"A1x", 9, false},  {"AA1", 9, false},   {" A1", 9, false},   {"A-1", 9, false},
        {"A+1", 9, false},  {"passe", 9, false}, {"A100", 25, false}, {"@1", 9, false},
        {"T20", 19, true},  {"U1", 19, true},    {"K10", 9, true},    {"C3", 2, true},
        {"Z25", 24, true},  {"A2", 1, true},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(parse_vertex(c.text, c.n), std::nullopt) << c.text << " on " << c.n;
        EXPECT_EQ(is_vertex_text(c.text), c.vertex_form) << c.text;
    }
}

TEST(Vertex, ColoursInAnyCase) {
    for (const char* text : {"b", "B", "black", "BLACK", "Black"}) {
        EXPECT_EQ(parse_colour(text), black_stone) << text;
    }
    for (const char* text : {"w", "W", "white", "WHITE", "wHiTe"}) {
        EXPECT_EQ(parse_colour(text), white_stone) << text;
    }
    // Only the single letter or the whole word counts; prefixes, longer words and leading blanks
    // are refused.
    for (const char* text : {"", "x", "o", "1", "bl", "blacks", "whit", " b"}) {
        EXPECT_EQ(parse_colour(text), std::nullopt) << text;
    }
    EXPECT_EQ(colour_name(black_stone), "black");
    EXPECT_EQ(colour_name(white_stone), "white");
}

}  // namespace
}  // namespace mcts_ai
