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
        {"(;AB[aa]AE[aa])", "removing stones (AE) is not supported"},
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

}  // namespace
}  // namespace mcts_ai
