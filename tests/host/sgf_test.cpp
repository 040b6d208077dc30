#include "host/sgf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "host_boards.h"

namespace mcts_ai {
namespace {

// The main line as text: "B E5 W pass".
std::string describe_moves(const Sgf_game& game) {
    std::string text;
    for (const Game_move& move : game.moves) {
        if (!text.empty()) {
            text += ' ';
        }
        text += move.colour == black_stone ? "B " : "W ";
        text += format_vertex(move.point, game.size);
    }
    return text;
}

// The points in board order, as text: "C7 G7 C3 G3".
std::string describe_points(std::vector<int32_t> points, int32_t n) {
    std::sort(points.begin(), points.end());
    std::string text;
    for (const int32_t point : points) {
        if (!text.empty()) {
            text += ' ';
        }
        text += format_vertex(point, n);
    }
    return text;
}

// Plays the moves, each of which must be legal.
void play_or_fail(Game_record& game, const std::vector<std::string>& moves) {
    ASSERT_EQ(host_test::play_all(game, moves), Move_verdict::legal);
}

// A game with everything a record holds: handicap, a white setup stone, captures, passes.
TEST(Sgf, WrittenRecordReadsBackEqual) {
    for (const int32_t n : {9, 19, 25}) {
        Game_record game = new_game(n, 0.5);
        ASSERT_TRUE(place_handicap(game, fixed_handicap_points(n, 4)));
        ASSERT_TRUE(add_setup_stone(game, white_stone, *parse_vertex("A1", n)));
        // Black captures white's A1 with B1 and A2; the last two moves are the far corners.
        play_or_fail(game, {"b B1", "w pass", "b A2", "w E5", "b pass", "w F5",
                            "b " + format_vertex(n * n - 1, n), "w " + format_vertex(0, n)});
        ASSERT_EQ(captures_by(game, black_stone), 1);
        const Sgf_info info{"Black ] \\ name", "mcts_ai", "2024-05-17", "W+0.5"};
        const std::string text = write_sgf(game, info);
        EXPECT_EQ(text.find("\n\n"), std::string::npos) << text;
        EXPECT_EQ(text.back(), '\n');
        EXPECT_NE(text.find("FF[4]GM[1]"), std::string::npos) << text;
        EXPECT_NE(text.find(";B[]"), std::string::npos) << text;

        const Sgf_read_result read = read_sgf(text);
        ASSERT_TRUE(read.game) << read.error << "\n" << text;
        const Sgf_game& back = *read.game;
        EXPECT_EQ(back.size, n);
        EXPECT_EQ(back.komi, 0.5);
        EXPECT_EQ(back.handicap, 4);
        EXPECT_EQ(back.info.black_name, info.black_name);
        EXPECT_EQ(back.info.white_name, info.white_name);
        EXPECT_EQ(back.info.date, info.date);
        EXPECT_EQ(back.info.result, info.result);
        EXPECT_EQ(describe_points(back.black_setup, n),
                  describe_points(fixed_handicap_points(n, 4), n));
        EXPECT_EQ(describe_points(back.white_setup, n), "A1");
        ASSERT_EQ(back.moves.size(), game.moves.size());
        for (std::size_t i = 0; i < game.moves.size(); ++i) {
            EXPECT_EQ(back.moves[i].colour, game.moves[i].colour) << i;
            EXPECT_EQ(back.moves[i].point, game.moves[i].point) << i;
        }
        const Game_record replayed = game_from_sgf(back, back.moves.size());
        EXPECT_EQ(host_test::positions_of(replayed), host_test::positions_of(game));
        EXPECT_EQ(replayed.handicap, 4);
        EXPECT_EQ(host_test::positions_of(game_from_sgf(back, 3)).size(), 4u);
    }
}

TEST(Sgf, ReadsTheMainLineOfRecordsInTheWild) {
    struct case_t {
        const char* text;
        int32_t size;
        double komi;
        const char* moves;
        const char* black_setup;
    };
    const case_t cases[] = {
        {"(;SZ[9];B[ee](;W[dd];B[cc])(;W[ff]))", 9, 0, "B E5 W D6 B C7", ""},
        // The first variation at every branching, however deep the others nest.
        {"(;SZ[9](;B[aa](;W[bb])(;W[cc]))(;B[dd](;W[ee])))", 9, 0, "B A9 W B8", ""},
        {"(;SZ[19]KM[6.5];B[pd];W[];B[tt])", 19, 6.5, "B Q16 W pass B pass", ""},
        // From 20x20 up, tt is a point.
        {"(;SZ[25];B[tt];W[aa])", 25, 0, "B U6 W A25", ""},
        {"(;SZ[9]KM[-3];B[aa]C[a comment \\] with ( and ; B[bb\\] inside];W[bb])", 9, -3,
         "B A9 W B8", ""},
        {"(;SZ[9]KM[+0.5]XX[1]FOO[bar][baz];B[aa]N[name])", 9, 0.5, "B A9", ""},
        {"\xEF\xBB\xBF  (\n ;\n SZ [5]\r\n AB [aa:bb] ; W [ee] \n)\n", 5, 0, "W E1", "A5 B5 A4 B4"},
        // Old-style identifiers: only the capitals count.
        {"(;SiZe[9]AddBlack[cc];White[dd])", 9, 0, "W D6", "C7"},
        {"(;B[aa]SZ[7])", 7, 0, "B A7", ""},
        {"(;SZ[9];B[aa];W[ba];B[ab];W[bb];B[ca])", 9, 0, "B A9 W B9 B A8 W B8 B C9", ""},
        {"(;FF[4]GM[1]SZ[9]HA[2]AB[cg][gc];W[ee])(;SZ[5];B[aa])", 9, 0, "W E5", "G7 C3"},
        {"(;SZ[9])", 9, 0, "", ""},
        {"(;)", 19, 0, "", ""},
    };
    for (const case_t& c : cases) {
        const Sgf_read_result read = read_sgf(c.text);
        ASSERT_TRUE(read.game) << c.text << ": " << read.error;
        EXPECT_EQ(read.game->size, c.size) << c.text;
        EXPECT_EQ(read.game->komi, c.komi) << c.text;
        EXPECT_EQ(describe_moves(*read.game), c.moves) << c.text;
        EXPECT_EQ(describe_points(read.game->black_setup, c.size), c.black_setup) << c.text;
    }
}

TEST(Sgf, CapturesInTheRecordAreReplayed) {
    // Black's B8, move 5, captures the white stone at B9.
    const Sgf_read_result read = read_sgf("(;SZ[9];B[aa];W[ba];B[ca];W[ee];B[bb])");
    ASSERT_TRUE(read.game) << read.error;
    const Game_record game = game_from_sgf(*read.game, read.game->moves.size());
    EXPECT_EQ(captures_by(game, black_stone), 1);
    EXPECT_EQ(current_position(game)[*parse_vertex("B9", 9)], 0);
}

TEST(Sgf, MalformedRecordsGiveAClearError) {
    struct case_t {
        std::string text;
        const char* error;
    };
    const std::vector<case_t> cases = {
        {"", "line 1: no game tree"},
        {"hello (;SZ[9])", "line 1: no game tree"},
        {"(;SZ[9]", "missing ')'"},
        {"(;SZ[9](;B[aa])", "missing ')'"},
        {"(;SZ[9];B[aa]))", "unbalanced ')'"},
        {"(;SZ[9];B[aa)", "unterminated value of B"},
        {"(;SZ[9];C[\\])", "unterminated value of C"},
        {"(;SZ[9];B]aa])", "property B has no value"},
        {"(;SZ[9]])", "unbalanced ']'"},
        {"(;SZ[9];B[zz])", "bad point B[zz] for a 9x9 board"},
        {"(;SZ[9];B[a])", "bad point B[a]"},
        {"(;SZ[9];B[aaa])", "bad point B[aaa]"},
        {"(;SZ[9]AB[a:b])", "bad point AB[a:b]"},
        {"(;SZ[0])", "SZ[0]: the size must be within 1..25"},
        {"(;SZ[26])", "SZ[26]: the size must be within 1..25"},
        {"(;SZ[abc])", "SZ[abc] is not a board size"},
        {"(;SZ[19:13])", "SZ[19:13]: the board must be square"},
        {"(;SZ[9][9])", "SZ takes exactly one value"},
        {"(;KM[six])", "KM[six] is not a number"},
        {"(;KM[1e5])", "KM[1e5] is not a number"},
        {"(;KM[0.0000001])", "KM[0.0000001] has more than the six decimals a record keeps"},
        {"(;HA[-1])", "HA[-1] is not a stone count"},
        {"(;GM[2])", "not a Go record: GM[2]"},
        {"(;SZ[9];B[aa];W[aa])", "line 1: move 2 (white A9) is illegal: the point is occupied"},
        {"(;SZ[3]AB[ab][ba];W[aa])", "move 1 (white A3) is illegal: suicide"},
        {"(;SZ[5]AB[ba][ab][bc]AW[ca][bb][db][cc];B[cb];W[bb])",
         "move 2 (white B4) is illegal: it repeats an earlier position"},
        {"(;SZ[9]FF)", "property FF has no value"},
        {"(;SZ[9]()", "empty game tree"},
        {"(;SZ[9](;B[aa])(()))", "a game tree must start with a node"},
        {"(;B[aa]W[bb])", "two moves in one node"},
        {"(;B[aa][bb])", "B takes exactly one value"},
        {"(;B[aa];AB[bb])", "setup stones (AB) after a move are not supported"},
        {"(;B[aa];AE[aa])", "removing stones (AE) after a move is not supported"},
        {"(;AB[aa]AE[aa])", "setup point AE[aa] is given twice"},
        {"(;SZ[5];AB[aa:cc]AE[bb])", "setup point AE[bb] is given twice"},
        {"(;SZ[5]AB[aa]AW[aa])", "setup point AW[aa] is given twice"},
        {"(;SZ[9];B[aa](;W[bb]);B[cc])", "a node after a variation"},
        {"(SZ[9])", "property outside a node"},
        {"(;SZ[9]\x01)", "unexpected byte 0x01"},
        {std::string("(;SZ[9]\0)", 9), "unexpected byte 0x00"},
        {"(;SZ[9]\n;B[aa]\n;W[zz])", "line 3: bad point W[zz]"},
        {"(;SZ[9]\n;B[aa]\n;W[aa])", "line 3: move 2 (white A9)"},
        {"(;SZ[9])x", "unexpected 'x' after the game tree"},
    };
    for (const case_t& c : cases) {
        const Sgf_read_result read = read_sgf(c.text);
        EXPECT_FALSE(read.game) << c.text;
        EXPECT_NE(read.error.find(c.error), std::string::npos) << c.text << " gave: " << read.error;
        EXPECT_EQ(read.error.find('\n'), std::string::npos) << read.error;
    }
}

TEST(Sgf, HostileShapesEndInAnAnswer) {
    const std::size_t deep = 200000;
    const Sgf_read_result open = read_sgf(std::string(deep, '('));
    EXPECT_NE(open.error.find("a game tree must start with a node"), std::string::npos);
    std::string nested;
    for (std::size_t i = 0; i < deep; ++i) {
        nested += "(;";
    }
    EXPECT_NE(read_sgf(nested).error.find("missing ')': 200000 game tree(s) left open"),
              std::string::npos);
    nested += std::string(deep, ')');
    EXPECT_TRUE(read_sgf(nested).game);

    std::string passes = "(;SZ[9]";
    for (std::size_t i = 0; i <= max_sgf_moves; ++i) {
        passes += i % 2 == 0 ? ";B[]" : ";W[]";
    }
    EXPECT_NE(read_sgf(passes + ")").error.find("more than 10000 moves"), std::string::npos);

    const Sgf_read_result long_value =
        read_sgf("(;SZ[9]C[" + std::string(1 << 20, 'x') + "];B[" + std::string(1 << 20, 'y'));
    EXPECT_NE(long_value.error.find("unterminated value of B"), std::string::npos);
}

// Seeded byte mutations of a valid record: each one answers a game or a one-line error.
TEST(Sgf, MutatedRecordsGiveAGameOrAnError) {
    const std::string record =
        "(;FF[4]GM[1]SZ[9]KM[6.5]HA[2]AB[cc][gg]PB[a\\]b]C[x];W[ee](;B[ef];W[tt])(;B[dd]))";
    ASSERT_TRUE(read_sgf(record).game);
    std::mt19937 random(20240517);
    for (int trial = 0; trial < 3000; ++trial) {
        std::string text = record;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % text.size();
            const char byte = "()[];\\:abtzAB1 \n"[random() % 16];
            switch (random() % 3) {
                case 0:
                    text[at] = byte;
                    break;
                case 1:
                    text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte);
                    break;
                default:
                    text.erase(at, 1);
                    break;
            }
        }
        const Sgf_read_result read = read_sgf(text);
        EXPECT_NE(read.game.has_value(), !read.error.empty()) << text;
        if (!read.game) {
            EXPECT_EQ(read.error.rfind("line ", 0), 0u) << text;
        }
    }
}

// The root of a written record, up to its first line break.
std::string root_of(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Every record names its character set and the rules it was played by, in its root.
TEST(Sgf, WrittenRootNamesCharsetAndRules) {
    Game_record game = new_game(9, 7.5);
    for (const Sgf_info& info : {Sgf_info{}, Sgf_info{"b", "w", "2024-05-17", "B+R"}}) {
        const std::string root = root_of(write_sgf(game, info));
        EXPECT_NE(root.find("CA[UTF-8]"), std::string::npos) << root;
        EXPECT_NE(root.find("RU[Chinese]"), std::string::npos) << root;
        EXPECT_EQ(root.rfind("(;FF[4]GM[1]", 0), 0u) << root;
    }
}

// Text as the writer escapes it and the reader takes it back: a name (SimpleText, one line)
// and a comment (Text, keeping its line breaks but not its blank lines), both UTF-8.
TEST(Sgf, NamesAndCommentsAreEscapedAndReadBack) {
    struct case_t {
        std::string text;
        std::string name_written;
        std::string name_back;
        std::string comment_written;
        std::string comment_back;
    };
    const std::string replacement = "\xEF\xBF\xBD";
    const std::vector<case_t> cases = {
        {"plain", "plain", "plain", "plain", "plain"},
        {"a]b\\c", "a\\]b\\\\c", "a]b\\c", "a\\]b\\\\c", "a]b\\c"},
        {"]\\]", "\\]\\\\\\]", "]\\]", "\\]\\\\\\]", "]\\]"},
        {"ends in \\", "ends in \\\\", "ends in \\", "ends in \\\\", "ends in \\"},
        {"two\nlines", "two lines", "two lines", "two\nlines", "two\nlines"},
        {"a\r\nb\rc", "a  b c", "a  b c", "a\nb\nc", "a\nb\nc"},
        {"para\n\n \t\nnext\n", "para   \t next ", "para     next ", "para\nnext", "para\nnext"},
        {"caf\xC3\xA9 \xE6\xA3\x8B", "caf\xC3\xA9 \xE6\xA3\x8B", "caf\xC3\xA9 \xE6\xA3\x8B",
         "caf\xC3\xA9 \xE6\xA3\x8B", "caf\xC3\xA9 \xE6\xA3\x8B"},
        {"bad\xFF"
         "byte",
         "bad" + replacement + "byte", "bad" + replacement + "byte", "bad" + replacement + "byte",
         "bad" + replacement + "byte"},
        {"cut \xE6\xA3", "cut " + replacement + replacement, "cut " + replacement + replacement,
         "cut " + replacement + replacement, "cut " + replacement + replacement},
    };
    for (const case_t& c : cases) {
        Game_record game = new_game(9, 0);
        ASSERT_EQ(play_move(game, black_stone, 40), Move_verdict::legal);
        Sgf_info info;
        info.black_name = c.text;
        Sgf_notes notes;
        notes.move_comments = {c.text};
        const std::string text = write_sgf(game, info, notes);
        EXPECT_NE(text.find("PB[" + c.name_written + "]"), std::string::npos) << text;
        EXPECT_NE(text.find(";B[ee]C[" + c.comment_written + "]"), std::string::npos) << text;
        EXPECT_EQ(text.find("\n\n"), std::string::npos) << text;
        const Sgf_read_result read = read_sgf(text);
        ASSERT_TRUE(read.game) << read.error << "\n" << text;
        EXPECT_EQ(read.game->info.black_name, c.name_back) << text;
        ASSERT_EQ(read.game->notes.move_comments.size(), 1u) << text;
        EXPECT_EQ(read.game->notes.move_comments[0], c.comment_back) << text;
    }
}

// Control bytes are no text: a name or comment holding them is written without them (a vertical
// tab or form feed as the space it stands for), so that the record is text and reads back.
TEST(Sgf, ControlBytesAreNotWritten) {
    struct case_t {
        std::string text;
        std::string name_written;
        std::string comment_written;
    };
    const std::vector<case_t> cases = {
        {std::string("a\0b", 3), "ab", "ab"},
        {"\x01\x02x\x1f\x7fy\x1b[31m", "xy[31m", "xy[31m"},
        {"one\vtwo\fthree", "one two three", "one two three"},
        {std::string("line\n\0\nnext\x08", 12), "line  next", "line\nnext"},
        {std::string("\0\x03", 2), "", ""},
    };
    for (const case_t& c : cases) {
        Game_record game = new_game(9, 0);
        ASSERT_EQ(play_move(game, black_stone, 40), Move_verdict::legal);
        Sgf_info info;
        info.black_name = c.text;
        Sgf_notes notes;
        notes.move_comments = {c.text};
        const std::string text = write_sgf(game, info, notes);
        for (const char byte : text) {
            EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20) << text;
            EXPECT_NE(byte, '\x7f') << text;
        }
        if (!c.name_written.empty()) {
            EXPECT_NE(text.find("PB[" + c.name_written + "]"), std::string::npos) << text;
            EXPECT_NE(text.find(";B[ee]C[" + c.comment_written + "]"), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("PB["), std::string::npos) << text;
            EXPECT_EQ(text.find("C["), std::string::npos) << text;
        }
        const Sgf_read_result read = read_sgf(text);
        ASSERT_TRUE(read.game) << read.error << "\n" << text;
        EXPECT_EQ(read.game->info.black_name, c.name_written) << text;
        EXPECT_EQ(read.game->moves.size(), 1u) << text;
    }
}

// A record in ISO-8859-1 is read as UTF-8; one that claims UTF-8 and is not has its stray bytes
// replaced; one that names no character set is read as UTF-8 where it is valid.
TEST(Sgf, TextIsReadAsUtf8) {
    struct case_t {
        std::string text;
        std::string name;
        std::string comment;
    };
    const std::vector<case_t> cases = {
        {"(;CA[ISO-8859-1]PB[Ren\xE9]C[\xBD point];B[aa])", "Ren\xC3\xA9", "\xC2\xBD point"},
        {"(;PB[Ren\xE9]CA[latin1]C[x])", "Ren\xC3\xA9", "x"},
        {"(;CA[UTF-8]PB[Ren\xE9]C[\xC2\xBD])", "Ren\xEF\xBF\xBD", "\xC2\xBD"},
        {"(;CA[utf-8]PB[\xC0\xAF]C[\xED\xA0\x80])", "\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        // Without CA: UTF-8 when it is, else SGF's default, ISO-8859-1.
        {"(;PB[Ren\xC3\xA9]C[\xC3\xA9 and \xE9])", "Ren\xC3\xA9", "\xC3\x83\xC2\xA9 and \xC3\xA9"},
    };
    for (const case_t& c : cases) {
        const Sgf_read_result read = read_sgf(c.text);
        ASSERT_TRUE(read.game) << c.text << ": " << read.error;
        EXPECT_EQ(read.game->info.black_name, c.name) << c.text;
        EXPECT_EQ(read.game->notes.root_comment, c.comment) << c.text;
    }
}

// The setup position of a record, as rows.
std::vector<std::string> setup_rows(const Sgf_game& game) {
    return host_test::rows_from_board(setup_position(game_from_sgf(game, 0)), game.size);
}

// Setup nodes add and remove stones in turn, in the root and in the nodes before the first move;
// a point may be set again in a later node, to a colour or empty.
TEST(Sgf, SetupNodesAddAndRemoveStones) {
    struct case_t {
        const char* text;
        std::vector<std::string> setup;
    };
    const case_t cases[] = {
        {"(;SZ[3]AE[aa]AB[bb])", {"...", ".X.", "..."}},
        {"(;SZ[3]AB[aa:cc];AE[ab:cb])", {"XXX", "...", "XXX"}},
        {"(;SZ[3]AB[aa:cc];AE[bb]AW[aa];AE[ca][cc])", {"OX.", "X.X", "XX."}},
        {"(;SZ[3]AB[aa];AW[aa];AE[aa]AB[cc])", {"...", "...", "..X"}},
        {"(;SZ[3]AB[aa][ba];;AE[aa];B[cc])", {".X.", "...", "..."}},
    };
    for (const case_t& c : cases) {
        const Sgf_read_result read = read_sgf(c.text);
        ASSERT_TRUE(read.game) << c.text << ": " << read.error;
        EXPECT_EQ(setup_rows(*read.game), c.setup) << c.text;
    }
}

// The moves after the setup replay on the position AE left: white's A3 would be suicide next
// to black's B3, which the second node removes.
TEST(Sgf, MovesReplayOnTheSetupAfterRemovals) {
    const Sgf_read_result read = read_sgf("(;SZ[3]AB[ba][ab];AE[ba];W[aa];B[ba])");
    ASSERT_TRUE(read.game) << read.error;
    const Game_record game = game_from_sgf(*read.game, read.game->moves.size());
    EXPECT_EQ(host_test::rows_from_board(current_position(game), 3),
              (std::vector<std::string>{".X.", "X..", "..."}));
    EXPECT_EQ(captures_by(game, black_stone), 1);
    EXPECT_FALSE(read_sgf("(;SZ[3]AB[ba][ab];W[aa])").game);
}

// Comments are read where they stand and written back there: the root's C and GC, each move's
// C, and the C of a node without a move, which joins the comment before it, as a second C in
// one node joins the first.
TEST(Sgf, CommentsFollowTheirMoves) {
    const Sgf_read_result read = read_sgf(
        "(;SZ[9]GC[a game]EV[Cup]C[at the root];AB[aa]C[setup];C[first]B[ee];W[dd]"
        ";C[after white]C[twice];B[cc](;W[gg]C[main line])(;W[hh]C[variation]))");
    ASSERT_TRUE(read.game) << read.error;
    const Sgf_notes& notes = read.game->notes;
    EXPECT_EQ(notes.event, "Cup");
    EXPECT_EQ(notes.game_comment, "a game");
    EXPECT_EQ(notes.root_comment, "at the root\nsetup");
    EXPECT_EQ(notes.move_comments,
              (std::vector<std::string>{"first", "after white\ntwice", "", "main line"}));

    const Game_record game = game_from_sgf(*read.game, read.game->moves.size());
    const std::string text = write_sgf(game, read.game->info, notes);
    const Sgf_read_result back = read_sgf(text);
    ASSERT_TRUE(back.game) << back.error << "\n" << text;
    EXPECT_EQ(back.game->notes.event, notes.event);
    EXPECT_EQ(back.game->notes.game_comment, notes.game_comment);
    EXPECT_EQ(back.game->notes.root_comment, notes.root_comment);
    EXPECT_EQ(back.game->notes.move_comments, notes.move_comments);
    EXPECT_EQ(text.find("variation"), std::string::npos) << text;
}

// A comment of blank lines only is nothing once they are left out, and is not written.
TEST(Sgf, BlankCommentsAreNotWritten) {
    Game_record game = new_game(9, 0);
    ASSERT_EQ(play_move(game, black_stone, 40), Move_verdict::legal);
    Sgf_notes notes;
    notes.game_comment = "\n\n";
    notes.root_comment = " \n\t\r\n";
    notes.move_comments = {"\n"};
    const std::string text = write_sgf(game, {}, notes);
    EXPECT_EQ(text.find("C["), std::string::npos) << text;
    EXPECT_EQ(text.find("\n\n"), std::string::npos) << text;
}

// Comments are kept up to max_sgf_comment_bytes in all, cut at a character's end.
TEST(Sgf, CommentsAreKeptUpToTheirBound) {
    const std::size_t first = max_sgf_comment_bytes - 101;
    const std::string two_byte = "\xC3\xA9";
    std::string second;
    for (int i = 0; i < 100; ++i) {
        second += two_byte;
    }
    const Sgf_read_result read = read_sgf("(;SZ[9]C[" + std::string(first, 'x') + "];B[ee]C[" +
                                          second + "];W[dd]C[dropped];B[cc]C[none left])");
    ASSERT_TRUE(read.game) << read.error;
    const Sgf_notes& notes = read.game->notes;
    EXPECT_EQ(notes.root_comment.size(), first);
    ASSERT_EQ(notes.move_comments.size(), 2u);  // nothing is left for the third move's
    // 101 bytes were left: 50 whole characters, and not the first byte of the 51st; the byte
    // still left goes to the next comment.
    EXPECT_EQ(notes.move_comments[0], second.substr(0, 100));
    EXPECT_EQ(notes.move_comments[1], "d");
}

}  // namespace
}  // namespace mcts_ai
