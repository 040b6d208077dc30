// The GTP loop over streams in memory: lines read in pieces at every length around a piece's
// size, the bound on a line's text at its exact edge, and streams that fail to read or to write,
// each answered as the way the loop ended.

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "failing_streams.h"

#include "gtp/gtp_engine.h"

namespace mcts_ai {
namespace {

// Answers the lines of `in` as read_line_pieces hands them over, each piece appended, until it
// answers something other than a line; that answer goes to `end`.
std::vector<std::string> read_all(std::istream& in, Line_read& end) {
    std::vector<std::string> lines;
    for (;;) {
        std::string line;
        end = read_line_pieces(in, [&line](std::string_view piece) { line += piece; });
        if (end != Line_read::line) {
            return lines;
        }
        lines.push_back(line);
    }
}

// Lines of lengths about a piece's 4 KiB, each with and without a line feed after it: every
// byte comes through once and in order (a carriage return and NUL bytes too), and the end of
// input follows the last line.
TEST(GtpLoop, LinesComeWholeAtEveryLengthAroundAPiece) {
    for (const std::size_t length : {0, 1, 4094, 4095, 4096, 4097, 8190, 8191, 8192, 100001}) {
        for (const bool final_feed : {true, false}) {
            std::string text(length, 'a');
            for (std::size_t i = 0; i < length; i += 997) {
                text[i] = i % 2 == 0 ? '\0' : '\r';
            }
            std::istringstream in("first\n" + text + (final_feed ? "\n" : ""));
            Line_read end = Line_read::line;
            const std::vector<std::string> lines = read_all(in, end);
            EXPECT_EQ(end, Line_read::end) << length;
            // With no line feed after it, an empty last line is no line at all.
            const std::vector<std::string> expected = length == 0 && !final_feed
                                                          ? std::vector<std::string>{"first"}
                                                          : std::vector<std::string>{"first", text};
            EXPECT_EQ(lines, expected) << length << (final_feed ? " with" : " without");
        }
    }
}

// Answers the loop's output for the input, with the way it ended in `end`.
std::string run(const std::string& input, Gtp_end& end) {
    Gtp_engine engine;
    std::istringstream in(input);
    std::ostringstream out;
    end = run_gtp(engine, in, out);
    return out.str();
}

// The bound counts a line's text as gtp_respond reads it: a line whose text is exactly the bound
// is answered as its command, trailing blanks, control characters and comments after it
// included; one byte of text more is a syntax error with the line's id.
TEST(GtpLoop, TheBoundOnALineIsExactAndCountsOnlyItsText) {
    const std::string command = "7 loadsgf ";
    const std::string exact = command + std::string(max_gtp_line_bytes - command.size(), 'f');
    struct Case {
        std::string line;
        std::string response;
    };
    const std::vector<Case> cases = {
        {exact, "?7 cannot load file"},
        {exact + "   \t ", "?7 cannot load file"},
        {exact + std::string(10000, '\x01') + " # more", "?7 cannot load file"},
        {"   " + exact, "?7 cannot load file"},
        {exact + "f", "?7 syntax error"},
        {exact + " f", "?7 syntax error"},
        {exact + std::string(10000, ' ') + "f", "?7 syntax error"},
        {"name" + std::string(3 * max_gtp_line_bytes, ' '), "= mcts_ai"},
        {std::string(3 * max_gtp_line_bytes, '\0') + "8 name", "=8 mcts_ai"},
        {"name #" + std::string(3 * max_gtp_line_bytes, 'x'), "= mcts_ai"},
        {std::string(max_gtp_line_bytes + 1, 'x'), "? syntax error"},
    };
    for (const Case& c : cases) {
        Gtp_end end = Gtp_end::quit;
        EXPECT_EQ(run(c.line + "\nname\n", end), c.response + "\n\n= mcts_ai\n\n")
            << c.line.substr(0, 20) << "... (" << c.line.size() << " bytes)";
        EXPECT_EQ(end, Gtp_end::end_of_input);
    }
}

using stream_test::Failing_input;
using stream_test::Full_output;

// Each way the loop ends, and what it answered before: quit and the end of input are told apart
// from a stream that failed, and a failed read, even in the middle of a line, is no end.
TEST(GtpLoop, AnswersHowItEnded) {
    Gtp_end end = Gtp_end::read_error;
    EXPECT_EQ(run("name\nquit\nname\n", end), "= mcts_ai\n\n= \n\n");
    EXPECT_EQ(end, Gtp_end::quit);
    EXPECT_EQ(run("name", end), "= mcts_ai\n\n");
    EXPECT_EQ(end, Gtp_end::end_of_input);

    for (const std::string served : {"", "name\n", "name\nna"}) {
        Gtp_engine engine;
        Failing_input buffer(served);
        std::istream in(&buffer);
        std::ostringstream out;
        EXPECT_EQ(run_gtp(engine, in, out), Gtp_end::read_error) << served;
        EXPECT_EQ(out.str(), served.empty() ? "" : "= mcts_ai\n\n") << served;
    }

    // Room for the first response only: the second fails, and the loop stops there without
    // reading the lines after it.
    Gtp_engine engine;
    std::istringstream in("name\nboardsize 9\nboardsize 13\n");
    Full_output buffer(11);
    std::ostream out(&buffer);
    EXPECT_EQ(run_gtp(engine, in, out), Gtp_end::write_error);
    EXPECT_EQ(buffer.taken, "= mcts_ai\n\n");
    EXPECT_EQ(engine.game.size, 9);
}

}  // namespace
}  // namespace mcts_ai
