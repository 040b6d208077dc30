/*
 * Checks the path from a board to a pattern score. A 3x3 window of codes is read around a point
 * from one player's side, turned or mirrored, written as nine characters, compared with pattern
 * texts under the eight symmetries, and scored by the table rows it matches. Small hand-written
 * windows fix the answer at each stage, and later tests check that turning or mirroring a window
 * changes neither match nor score. The last test runs through the windows with an empty centre
 * that the four ordinary codes can form.
 */
#include "patterns/pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "patterns/pattern_table.h"
#include "test_boards.h"

namespace mcts_ai {
namespace {

using testing::empty_board;
using testing::parse_board;
using testing::Test_board;

// Windows are written as their picture: three rows of row offset -1, 0, +1, each from column
// offset -1 to +1, which is also their storage order.
constexpr int32_t own = code_own;
constexpr int32_t opp = code_opponent;
constexpr int32_t emp = code_empty;
constexpr int32_t off = code_off_board;

// The image starts out filled with -99, which is none of the codes used here, so a cell that
// transform_board failed to write would show up in the comparison.
Window image_of(const Window& window, int32_t symmetry) {
    Window image{};
    image.fill(-99);
    transform_board(window, image, symmetry);
    return image;
}

// The '#' filling stands in no expected text, so a position left unwritten by board_to_string
// makes the comparison fail.
std::string text_of(const Window& window) {
    Window_text text{};
    text.fill('#');
    board_to_string(text, window);
    return std::string(text.begin(), text.end());
}

// Offsets run from -1 to +1 and the storage is row by row: (0, 0) is index 4, and (1, -1) is 3 * 0
// + 1 + 1 = 2.
int32_t cell(const Window& window, int32_t dx, int32_t dy) {
    return window[3 * (dy + 1) + dx + 1];
}

// get_pattern_3x3 takes x as the column and y as the row, both counted from 1, while
// Test_board::at counts from 0. The player's own colour reads as own and the other colour as opp,
// so changing the player swaps those two and leaves empty, off-board and odd cells as they are.
TEST(PatternRead, ReadsTheNeighbourhoodFromThePlayersSide) {
    // The '3' cell holds a value that is neither empty nor a colour.
    const Test_board board = parse_board(R"(
        XO.
        .X3
        O..
    )");
    Test_board negative = board;
    // at(2, 2) is the point that get_pattern_3x3 calls (3, 3), so in the last case the odd value
    // is the window's centre. It must read as 5, just as the 3 does: a negative value is neither
    // empty nor a colour.
    negative.at(2, 2) = -7;
    struct Case {
        const char* name;
        const Test_board& board;
        int32_t x;
        int32_t y;
        int32_t player;
        Window expected;
    };
    // Take corner (1, 1) for player 1: the row above is outside, giving three off; the middle row
    // is off, X, O, giving off, own, opp; the bottom row is off, empty, X, giving off, emp, own.
    // With x = 0 the centre column itself is outside, so only the right column holds board cells.
    const std::vector<Case> cases = {
        {"centre of the board", board, 2, 2, 1, {own, opp, emp, emp, own, 5, opp, emp, emp}},
        {"centre seen by player 2", board, 2, 2, 2, {opp, own, emp, emp, opp, 5, own, emp, emp}},
        {"corner (1, 1)", board, 1, 1, 1, {off, off, off, off, own, opp, off, emp, own}},
        {"corner seen by player 2", board, 1, 1, 2, {off, off, off, off, opp, own, off, emp, opp}},
        {"corner (n, n)", board, 3, 3, 1, {own, 5, off, emp, emp, off, off, off, off}},
        {"centre at column 0", board, 0, 2, 1, {off, off, own, off, off, emp, off, off, opp}},
        {"negative cell value", negative, 3, 3, 2, {opp, 5, off, emp, 5, off, off, off, off}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window{};
        window.fill(-99);
        get_pattern_3x3(c.board.data(), c.board.n, c.x, c.y, c.player, window);
        EXPECT_EQ(window, c.expected);
    }
}

// On a 1x1 board the eight neighbours are outside, so only the centre can change. The second
// reading is for player 2, to whom the stone of player 1 is an opponent's.
TEST(PatternRead, SideOneBoardShowsOnlyTheCentre) {
    Test_board board = empty_board(1);
    Window window{};
    get_pattern_3x3(board.data(), 1, 1, 1, 1, window);
    EXPECT_EQ(window, (Window{off, off, off, off, emp, off, off, off, off}));

    board.at(0, 0) = 1;
    get_pattern_3x3(board.data(), 1, 1, 1, 2, window);
    EXPECT_EQ(window, (Window{off, off, off, off, opp, off, off, off, off}));
}

// Symmetry 1 is the identity, 2 to 4 are turns and 5 to 8 are mirrors. For symmetry 2, output (-1,
// -1) reads input (1, -1), which is index 2 and holds 12; output (0, -1) reads (1, 0), holding 15;
// output (1, -1) reads (1, 1), holding 18. The image's top row is therefore 12, 15, 18.
TEST(PatternTransform, EachSymmetryTakesTheCellsOfItsOffsetTable) {
    // Nine distinct values, so every output cell shows which input cell it came from.
    const Window input = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    struct Offset {
        int32_t dx;
        int32_t dy;
    };
    // The input cell read for output cell (dx, dy) under symmetries 1 to 8.
    auto source = [](int32_t symmetry, int32_t dx, int32_t dy) -> Offset {
        switch (symmetry) {
            case 1:
                return {dx, dy};
            case 2:
                return {-dy, dx};
            case 3:
                return {-dx, -dy};
            case 4:
                return {dy, -dx};
            case 5:
                return {dx, -dy};
            case 6:
                return {-dy, -dx};
            case 7:
                return {-dx, dy};
            default:
                return {dy, dx};
        }
    };
    for (int32_t symmetry = 1; symmetry <= 8; ++symmetry) {
        const Window image = image_of(input, symmetry);
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                SCOPED_TRACE(::testing::Message()
                             << "symmetry " << symmetry << " output (" << dx << ", " << dy << ")");
                const Offset from = source(symmetry, dx, dy);
                EXPECT_EQ(cell(image, dx, dy), cell(input, from.dx, from.dy));
            }
        }
    }
}

// The nine values differ, so any cell that moves makes the image unequal to the input. This shows
// that symmetry 2 needs exactly four steps to come round, and that each mirror really changes the
// window and is its own inverse.
TEST(PatternTransform, QuarterTurnFourTimesAndEachMirrorTwiceGiveTheWindowBack) {
    const Window input = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    EXPECT_EQ(image_of(input, 1), input);

    Window turned = input;
    for (int32_t step = 1; step <= 4; ++step) {
        turned = image_of(turned, 2);
        if (step < 4) {
            EXPECT_NE(turned, input) << "after " << step << " quarter turns";
        }
    }
    EXPECT_EQ(turned, input);

    for (int32_t symmetry = 5; symmetry <= 8; ++symmetry) {
        SCOPED_TRACE(::testing::Message() << "symmetry " << symmetry);
        EXPECT_NE(image_of(input, symmetry), input);
        EXPECT_EQ(image_of(image_of(input, symmetry), symmetry), input);
    }
}

// The text runs down the columns while the window is stored along the rows, so text position k is
// column offset k / 3 - 1 and row offset k % 3 - 1. In the first case the left column holds window
// indices 0, 3 and 6, which are own, off and opp, written "142". Pattern texts must be read in
// this column order too.
TEST(PatternText, ListsTheCellsColumnByColumn) {
    // Columns of column offset -1, 0, +1, each from row offset -1 to +1.
    EXPECT_EQ(text_of({own, opp, emp, off, 5, own, opp, emp, off}),
              "142"
              "2?3"
              "314");
    // Every code outside 1..4 is written as a wildcard character.
    EXPECT_EQ(text_of({0, -1, 5, 6, 99, emp, emp, emp, emp}),
              "??3"
              "??3"
              "?33");
}

// The wildcard works on the pattern's side only. A '?' in the text, which stands for an odd code,
// fails against '1' but passes against '?'. The mismatches at the first and last positions show
// that both ends are compared.
TEST(PatternMatch, MatchStringsComparesEveryPosition) {
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"123412341", "123412341", true},  {"123412341", "?????????", true},
        {"?????????", "?????????", true},  {"123412341", "1??4?????", true},
        {"123412341", "223412341", false}, {"123412341", "123412342", false},
        {"?23412341", "123412341", false}, {"123412341", "12341234?", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " against " << c.pattern);
        Window_text text{};
        // Copies nine characters without the terminating NUL, because Window_text has no place for
        // it.
        std::copy(c.text, c.text + 9, text.begin());
        EXPECT_EQ(match_strings(text, c.pattern), c.matches);
    }
}

// Windows with stones, edges and odd codes in varied places, and patterns that match some of them
// only under a turn or a mirror.
const std::vector<Window>& sample_windows() {
    // Static, because the function returns a reference that must outlive the call.
    static const std::vector<Window> windows = {
        {emp, emp, emp, emp, emp, emp, emp, emp, emp},
        {own, emp, emp, emp, emp, emp, emp, emp, emp},
        {emp, emp, emp, emp, emp, emp, emp, emp, own},
        {emp, own, emp, emp, emp, emp, emp, emp, emp},
        {own, emp, own, emp, emp, emp, own, emp, own},
        {emp, own, emp, own, own, own, emp, own, emp},
        {emp, opp, emp, opp, own, emp, emp, opp, emp},
        {emp, emp, emp, emp, own, opp, emp, emp, emp},
        {off, off, off, off, emp, emp, off, emp, emp},
        {off, own, own, off, own, opp, off, emp, opp},
        {own, own, own, own, own, own, own, own, own},
        {5, emp, emp, emp, own, emp, emp, own, opp},
    };
    return windows;
}

TEST(PatternMatch, AnySymmetryFindsTurnedAndMirroredImages) {
    struct Case {
        const char* name;
        Window window;
        const char* pattern;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"own stone at the pattern's corner",
         {own, emp, emp, emp, emp, emp, emp, emp, emp},
         "1????????",
         true},
        {"own stone at the opposite corner",
         {emp, emp, emp, emp, emp, emp, emp, emp, own},
         "1????????",
         true},
        {"own stone at a side is no corner",
         {emp, own, emp, emp, emp, emp, emp, emp, emp},
         "1????????",
         false},
        {"corner pair needs both stones",
         {own, emp, emp, emp, emp, emp, emp, emp, emp},
         "1?1??????",
         false},
        {"corner pair along the bottom row",
         {emp, emp, emp, emp, emp, emp, own, emp, own},
         "1?1??????",
         true},
        {"nine wildcards match an off-board window",
         {off, off, off, off, 5, emp, off, emp, 0},
         "?????????",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(match_any_symmetry(c.window, c.pattern), c.matches);
    }
}

// The eight symmetries form a group: the images of an image are the same eight windows in another
// order. An answer that depends on whether some image matches must therefore be the same from
// whichever image the search starts.
TEST(PatternMatch, AnySymmetryGivesTheSameAnswerForEveryImage) {
    std::vector<const char*> patterns = {"1????????", "?1?????3?", "?2??1?333",
                                         "4???3????", "?????????", "12??3????"};
    // The table's own rows join the hand-written patterns, so a row added to the table is checked
    // here as well.
    for (const Pattern_row& row : pattern_table) {
        patterns.push_back(row.text);
    }
    int32_t matched = 0;
    int32_t missed = 0;
    for (const Window& window : sample_windows()) {
        for (const char* pattern : patterns) {
            const bool expected = match_any_symmetry(window, pattern);
            (expected ? matched : missed) += 1;
            for (int32_t symmetry = 1; symmetry <= 8; ++symmetry) {
                SCOPED_TRACE(::testing::Message()
                             << "pattern " << pattern << " symmetry " << symmetry);
                EXPECT_EQ(match_any_symmetry(image_of(window, symmetry), pattern), expected);
            }
        }
    }
    // Both answers occur, so the invariance is not that of a constant.
    EXPECT_GT(matched, 0);
    EXPECT_GT(missed, 0);
}

// An odd code is written as '?' in the text, and that character matches only a '?' in the pattern.
// The failing corner cases make all four corners odd, since a single ordinary corner could be
// turned into the place the pattern asks about.
TEST(PatternMatch, OddCodeIsMatchedOnlyByAWildcard) {
    struct Case {
        const char* name;
        Window window;
        const char* pattern;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"every corner odd, corner asks for empty",
         {5, emp, 5, emp, emp, emp, 5, emp, 5},
         "3????????",
         false},
        {"every corner odd, corner asks for off board",
         {5, emp, 5, emp, emp, emp, 5, emp, 5},
         "4????????",
         false},
        {"every corner odd, corners left open",
         {5, emp, 5, emp, emp, emp, 5, emp, 5},
         "?3???????",
         true},
        {"odd centre, centre asks for own",
         {emp, emp, emp, emp, 5, emp, emp, emp, emp},
         "????1????",
         false},
        {"odd centre, centre asks for empty",
         {emp, emp, emp, emp, 5, emp, emp, emp, emp},
         "????3????",
         false},
        {"odd centre, centre left open",
         {emp, emp, emp, emp, 5, emp, emp, emp, emp},
         "???3?3???",
         true},
        // Only one corner is odd, so another symmetry brings an empty corner under the pattern.
        {"one odd corner, another corner empty",
         {5, emp, emp, emp, emp, emp, emp, emp, emp},
         "3????????",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(match_any_symmetry(c.window, c.pattern), c.matches);
    }
}

TEST(PatternScore, KnownWindowsScoreTheSumOfTheirMatchingRows) {
    // A real reading at (1, 1) of an empty 5x5 board: five cells off the board and four empty,
    // which the table gives no score.
    Window corner_of_board{};
    const Test_board board = empty_board(5);
    get_pattern_3x3(board.data(), board.n, 1, 1, 1, corner_of_board);
    struct Case {
        const char* name;
        Window window;
        int32_t score;
    };
    // The scores add up over the matching rows. Row 1 alone gives 20, so the -80 of rows 1 and 12
    // means that row 12 counts -100. A row counts once, however many symmetries match it: the
    // window of own centre and sides looks the same under all eight, yet row 11 brings -100, not
    // eight times a row's value.
    const std::vector<Case> cases = {
        {"all empty", {emp, emp, emp, emp, emp, emp, emp, emp, emp}, 0},
        {"one own corner: rows 2, 4, 8, 9", {emp, emp, emp, emp, emp, emp, emp, emp, own}, 42},
        {"four own corners: rows 2, 4, 6, 7, 8", {own, emp, own, emp, emp, emp, own, emp, own}, 57},
        {"one own side: row 3", {emp, emp, emp, emp, emp, own, emp, emp, emp}, 10},
        {"own centre and sides: row 11", {emp, own, emp, own, own, own, emp, own, emp}, -100},
        {"nine own stones: rows 4, 5, 11", {own, own, own, own, own, own, own, own, own}, -145},
        {"own stone with one liberty: rows 1, 12",
         {emp, opp, emp, opp, own, emp, emp, opp, emp},
         -80},
        {"pushed from one side: row 1", {emp, emp, emp, opp, own, emp, emp, emp, emp}, 20},
        {"centre in a board corner", corner_of_board, 0},
    };
    for (const Case& c : cases) {
        for (int32_t symmetry = 1; symmetry <= 8; ++symmetry) {
            SCOPED_TRACE(::testing::Message() << c.name << ", symmetry " << symmetry);
            EXPECT_EQ(evaluate_pattern_3x3(image_of(c.window, symmetry)), c.score);
        }
    }
}

TEST(PatternScore, StonesScoreFromTheSideOfThePlayerToMove) {
    // For player 2 the corner stone is an opponent stone, which no row with an empty centre uses.
    const Test_board board = parse_board(R"(
        X..
        ...
        ...
    )");
    Window window{};
    get_pattern_3x3(board.data(), board.n, 2, 2, 1, window);
    // The X is at the window's top left corner, a turned image of the "one own corner" case above,
    // so the score is the same 42.
    EXPECT_EQ(evaluate_pattern_3x3(window), 42);
    get_pattern_3x3(board.data(), board.n, 2, 2, 2, window);
    EXPECT_EQ(evaluate_pattern_3x3(window), 0);
}

TEST(PatternScore, SampleWindowsScoreTheSameUnderEverySymmetry) {
    for (const Window& window : sample_windows()) {
        // The window as given is symmetry 1, so the loop needs only the other seven.
        const int32_t score = evaluate_pattern_3x3(window);
        for (int32_t symmetry = 2; symmetry <= 8; ++symmetry) {
            SCOPED_TRACE(::testing::Message()
                         << "window " << text_of(window) << ", symmetry " << symmetry);
            EXPECT_EQ(evaluate_pattern_3x3(image_of(window, symmetry)), score);
        }
    }
}

TEST(PatternScore, CandidatesMeetOnlyTheRowsWithAnEmptyCentre) {
    // Every window of an empty point: the rows that ask for an own stone at the centre never
    // match, every other row does somewhere, and the scores stay in the range the table states.
    constexpr int32_t codes[4] = {code_empty, code_own, code_opponent, code_off_board};
    std::vector<bool> matched(pattern_table.size(), false);
    // Starting both bounds at 0 distorts nothing, because the all-empty window, which is code 0,
    // scores 0 itself.
    int32_t lowest = 0;
    int32_t highest = 0;
    // Each of the eight neighbours takes two bits of the code, so 4^8 = 65536 values list every
    // combination once. Some, such as a lone off-board cell amid stones, cannot arise on a square
    // board, so the bounds below cover more than real positions.
    for (int32_t code = 0; code < (1 << 16); ++code) {
        Window window{};
        window[4] = code_empty;
        for (int k = 0; k < 8; ++k) {
            // Skips index 4, the centre: k from 0 to 3 fills cells 0 to 3, and k from 4 to 7 fills
            // cells 5 to 8. For code 6 the lowest two bits are 2, an opponent stone in cell 0, the
            // next two are 1, an own stone in cell 1, and the rest are empty.
            window[k < 4 ? k : k + 1] = codes[(code >> (2 * k)) & 3];
        }
        for (size_t row = 0; row < pattern_table.size(); ++row) {
            matched[row] = matched[row] || match_any_symmetry(window, pattern_table[row].text);
        }
        const int32_t score = evaluate_pattern_3x3(window);
        lowest = std::min(lowest, score);
        highest = std::max(highest, score);
    }
    for (size_t row = 0; row < pattern_table.size(); ++row) {
        // Position 4 is the centre in the text as in the window, and no symmetry moves it. The
        // equality checks both directions: a row asking for an own centre must never have matched,
        // and any other row must have matched at least once, so a row that no such window can
        // reach fails here.
        EXPECT_EQ(matched[row], pattern_table[row].text[4] != '1') << "row " << row;
    }
    // These are exact extremes, not mere limits: changing a row or its score in the table can move
    // them, and then both numbers have to be worked out again.
    EXPECT_EQ(lowest, -33);
    EXPECT_EQ(highest, 62);
}

}  // namespace
}  // namespace mcts_ai
