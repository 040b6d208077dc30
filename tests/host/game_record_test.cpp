#include "game/game_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host_boards.h"
#include "rules/rules.h"

namespace mcts_ai {
namespace {

using host_test::game_from_rows;
using host_test::play_all;
using host_test::rows_from_board;

// The current position as ASCII rows.
std::vector<std::string> rows_now(const Game_record& game) {
    return rows_from_board(current_position(game), game.size);
}

// The point of a vertex on the game's board.
int32_t at(const Game_record& game, const char* vertex) {
    return *parse_vertex(vertex, game.size);
}

// Black takes the ko at C4 by capturing B4; white's immediate retake would recreate the start.
const std::vector<std::string> ko_rows = {
    ".XO..",  //
    "XO.O.",  //
    ".XO..",  //
    ".....",  //
    ".....",  //
};

// The komis the hosts take: whole numbers of tenths within max_komi either way, as the decimal
// reading of "7.1" or "-0.5" gives them; nothing finer, larger or not finite.
TEST(GameRecord, HostKomisAreTenthsWithinTheBound) {
    struct Case {
        double komi;
        bool taken;
    };
    const std::vector<Case> cases = {
        {7.5, true},
        {7.0, true},
        {-0.5, true},
        {0.0, true},
        {7.1, true},
        {0.3, true},
        {999999.9, true},
        {max_komi, true},
        {-max_komi, true},
        {6.25, false},
        {0.05, false},
        {-7.25, false},
        {1000000.1, false},
        {1e-7, false},
        {2e6, false},
        {0.1 + 0.2, false},
        {std::numeric_limits<double>::infinity(), false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_host_komi(c.komi), c.taken) << c.komi;
    }
}

TEST(GameRecord, KoRetakeRefusedUntilThePositionChanges) {
    Game_record game = game_from_rows(ko_rows);
    ASSERT_EQ(play_move(game, black_stone, at(game, "C4")), Move_verdict::legal);
    EXPECT_EQ(captures_by(game, black_stone), 1);
    EXPECT_EQ(current_position(game)[at(game, "B4")], 0);
    const std::vector<std::string> after_capture = rows_now(game);
    EXPECT_EQ(play_move(game, white_stone, at(game, "B4")), Move_verdict::repetition);
    EXPECT_EQ(rows_now(game), after_capture);
    EXPECT_EQ(game.moves.size(), 1u);
    // Threats elsewhere change the position, so the retake is a new one; then black's retake
    // would recreate the position after its own last move.
    EXPECT_EQ(play_all(game, {"w D1", "b E1", "w B4"}), Move_verdict::legal);
    EXPECT_EQ(captures_by(game, white_stone), 1);
    EXPECT_EQ(play_move(game, black_stone, at(game, "C4")), Move_verdict::repetition);
}

// Positional superko sees further than simple ko: two passes do not make the retake legal.
TEST(GameRecord, RetakeAfterTwoPassesStillRepeatsTheStart) {
    Game_record game = game_from_rows(ko_rows);
    EXPECT_EQ(play_all(game, {"b C4", "w pass", "b pass"}), Move_verdict::legal);
    EXPECT_EQ(play_move(game, white_stone, at(game, "B4")), Move_verdict::repetition);
    EXPECT_EQ(play_all(game, {"w A1", "b pass"}), Move_verdict::legal);
    EXPECT_EQ(play_move(game, white_stone, at(game, "B4")), Move_verdict::legal);
}

TEST(GameRecord, UndoRestoresCapturesAndTheKo) {
    Game_record game = game_from_rows(ko_rows);
    EXPECT_EQ(play_all(game, {"b C4", "w D1", "b E1", "w B4"}), Move_verdict::legal);
    // Back over white's retake: black's stone is on C4 again and the retake legal again.
    ASSERT_TRUE(undo_move(game));
    EXPECT_EQ(current_position(game)[at(game, "C4")], black_stone);
    EXPECT_EQ(current_position(game)[at(game, "B4")], 0);
    EXPECT_EQ(captures_by(game, white_stone), 0);
    EXPECT_EQ(play_move(game, white_stone, at(game, "B4")), Move_verdict::legal);
    // Back to the start: white's stone on B4 returns, and positions that were undone no longer
    // count as earlier positions of the game.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(undo_move(game));
    }
    EXPECT_EQ(rows_now(game), ko_rows);
    EXPECT_EQ(captures_by(game, black_stone), 0);
    EXPECT_FALSE(undo_move(game));
    EXPECT_EQ(play_move(game, black_stone, at(game, "C4")), Move_verdict::legal);
    EXPECT_EQ(play_move(game, white_stone, at(game, "B4")), Move_verdict::repetition);
}

// Answers the verdict of colour at point after `positions` (the game's every position, the
// current one last) as the rules define it, from the boards themselves.
Move_verdict plain_verdict(const std::vector<std::vector<int32_t>>& positions, int32_t n,
                           int32_t colour, int32_t point) {
    std::vector<int32_t> board = positions.back();
    if (board[point] != empty_point) {
        return Move_verdict::occupied;
    }
    Rules_scratch scratch;
    if (!try_play_move_with_ko(scratch, board.data(), positions.back().data(), n, point % n,
                               point / n, colour)) {
        return Move_verdict::suicide;
    }
    const bool repeats = std::find(positions.begin(), positions.end(), board) != positions.end();
    return repeats ? Move_verdict::repetition : Move_verdict::legal;
}

// Long random games on small boards, full of captures and refused repetitions, against the
// plain list of their positions: every position replays as it was, and undo, step by step to
// the start across many snapshots, restores the position, the one before it and every
// verdict. Played forward again, the moves give the same record.
TEST(GameRecord, LongGamesUndoToAnyDepth) {
    for (const int32_t n : {3, 4, 5}) {
        std::mt19937 random(static_cast<uint32_t>(n));
        Game_record game = new_game(n, 0);
        std::vector<std::vector<int32_t>> positions = {current_position(game)};
        while (game.moves.size() < 5 * snapshot_interval + 3) {
            const int32_t colour = game.moves.size() % 2 == 0 ? black_stone : white_stone;
            int32_t point = pass_point;
            for (int tries = 0; tries < 12 && point == pass_point && random() % 16 != 0; ++tries) {
                const int32_t p = static_cast<int32_t>(random() % (n * n));
                point = judge_move(game, colour, p) == Move_verdict::legal ? p : pass_point;
            }
            ASSERT_EQ(play_move(game, colour, point), Move_verdict::legal);
            positions.push_back(current_position(game));
        }
        for (std::size_t i = 0; i < positions.size(); ++i) {
            ASSERT_EQ(position_after(game, i), positions[i]) << n << "x" << n << " position " << i;
        }
        const Game_record whole = game;
        for (std::size_t depth = positions.size() - 1;; --depth) {
            const std::vector<std::vector<int32_t>> so_far(positions.begin(),
                                                           positions.begin() + depth + 1);
            ASSERT_EQ(current_position(game), so_far.back()) << n << "x" << n << " at " << depth;
            ASSERT_EQ(position_before_last_move(game), so_far[depth == 0 ? 0 : depth - 1]);
            for (const int32_t colour : {black_stone, white_stone}) {
                for (int32_t p = 0; p < n * n; ++p) {
                    ASSERT_EQ(judge_move(game, colour, p), plain_verdict(so_far, n, colour, p))
                        << n << "x" << n << " at " << depth << ", point " << p;
                }
            }
            if (depth == 0) {
                break;
            }
            ASSERT_TRUE(undo_move(game));
        }
        EXPECT_FALSE(undo_move(game));
        for (const Game_move& move : whole.moves) {
            ASSERT_EQ(play_move(game, move.colour, move.point), Move_verdict::legal);
        }
        EXPECT_EQ(game.hashes, whole.hashes);
        EXPECT_EQ(game.captured, whole.captured);
        EXPECT_EQ(game.snapshots, whole.snapshots);
        EXPECT_EQ(current_position(game), current_position(whole));
        EXPECT_EQ(position_before_last_move(game), position_before_last_move(whole));
    }
}

TEST(GameRecord, JudgesEachKindOfMove) {
    struct case_t {
        std::vector<std::string> rows;
        int32_t colour;
        const char* vertex;
        Move_verdict verdict;
        int32_t captured;
    };
    const std::vector<case_t> cases = {
        {{".X.", "X.X", ".X."}, white_stone, "B2", Move_verdict::suicide, 0},
        {{".X.", "X.X", ".X."}, black_stone, "B2", Move_verdict::legal, 0},
        // Two white stones whose last liberty is A1: suicide of a group, not of a stone.
        {{"OX.", "OX.", ".X."}, white_stone, "A1", Move_verdict::suicide, 0},
        // Without liberties itself, but it captures both white stones first.
        {{".OX", "OX.", "X.."}, black_stone, "A3", Move_verdict::legal, 2},
        {{".OX", "OX.", "X.."}, white_stone, "B2", Move_verdict::occupied, 0},
        {{"."}, black_stone, "A1", Move_verdict::suicide, 0},
        {{"..", ".."}, white_stone, "pass", Move_verdict::legal, 0},
    };
    for (const case_t& c : cases) {
        Game_record game = game_from_rows(c.rows);
        const std::vector<std::string> before = rows_now(game);
        const int32_t point = at(game, c.vertex);
        EXPECT_EQ(judge_move(game, c.colour, point), c.verdict) << c.vertex;
        EXPECT_EQ(play_move(game, c.colour, point), c.verdict) << c.vertex;
        if (c.verdict == Move_verdict::legal) {
            EXPECT_EQ(captures_by(game, c.colour), c.captured) << c.vertex;
        } else {
            EXPECT_EQ(rows_now(game), before) << c.vertex;
            EXPECT_TRUE(game.moves.empty());
        }
    }
    Game_record game = new_game(3, 0);
    EXPECT_EQ(play_move(game, black_stone, 9), Move_verdict::off_board);
    EXPECT_EQ(play_move(game, black_stone, -2), Move_verdict::off_board);
}

TEST(GameRecord, EitherColourMayMoveTwice) {
    Game_record game = new_game(9, 6.5);
    EXPECT_EQ(play_all(game, {"b E5", "b D4", "w pass", "w C3"}), Move_verdict::legal);
    EXPECT_EQ(game.moves.size(), 4u);
    EXPECT_EQ(host_test::positions_of(game).size(), 5u);
}

// GTP's table for 19x19, and the same points scaled to the smaller boards.
TEST(GameRecord, FixedHandicapPoints) {
    struct case_t {
        int32_t n;
        int32_t count;
        const char* vertices;
    };
    const case_t cases[] = {
        {19, 2, "D4 Q16"},
        {19, 3, "D4 Q16 D16"},
        {19, 4, "D4 Q16 D16 Q4"},
        {19, 5, "D4 Q16 D16 Q4 K10"},
        {19, 6, "D4 Q16 D16 Q4 D10 Q10"},
        {19, 7, "D4 Q16 D16 Q4 D10 Q10 K10"},
        {19, 8, "D4 Q16 D16 Q4 D10 Q10 K4 K16"},
        {19, 9, "D4 Q16 D16 Q4 D10 Q10 K4 K16 K10"},
        {9, 9, "C3 G7 C7 G3 C5 G5 E3 E7 E5"},
        {13, 5, "D4 K10 D10 K4 G7"},
        {12, 4, "D4 J9 D9 J4"},
        {11, 3, "C3 J9 C9"},
        {25, 9, "D4 W22 D22 W4 D13 W13 N4 N22 N13"},
        {7, 4, "C3 E5 C5 E3"},
        {7, 5, ""},
        {8, 4, "C3 F6 C6 F3"},
        {10, 5, ""},
        {6, 2, ""},
        {19, 1, ""},
        {19, 10, ""},
        {19, 0, ""},
    };
    for (const case_t& c : cases) {
        std::string vertices;
        for (const int32_t point : fixed_handicap_points(c.n, c.count)) {
            if (!vertices.empty()) {
                vertices += ' ';
            }
            vertices += format_vertex(point, c.n);
        }
        EXPECT_EQ(vertices, c.vertices) << c.count << " stones on " << c.n;
    }
}

TEST(GameRecord, HandicapOnlyOnAnEmptyBoard) {
    Game_record game = new_game(9, 0);
    const int32_t a = at(game, "C3");
    const int32_t b = at(game, "G7");
    EXPECT_FALSE(place_handicap(game, {a}));
    EXPECT_FALSE(place_handicap(game, {a, a}));
    EXPECT_FALSE(place_handicap(game, {a, 81}));
    ASSERT_TRUE(place_handicap(game, {a, b}));
    EXPECT_EQ(game.handicap, 2);
    EXPECT_TRUE(game.moves.empty());
    EXPECT_EQ(current_position(game)[a], black_stone);
    EXPECT_FALSE(place_handicap(game, {at(game, "C7"), at(game, "G3")}));
    // A handicap stone is an earlier position too: white's first move is judged against it.
    EXPECT_EQ(play_move(game, white_stone, a), Move_verdict::occupied);

    Game_record tiny = new_game(2, 0);
    EXPECT_FALSE(place_handicap(tiny, {0, 1, 2, 3}));
    EXPECT_TRUE(place_handicap(tiny, {0, 1, 2}));

    Game_record played = new_game(9, 0);
    ASSERT_EQ(play_move(played, white_stone, pass_point), Move_verdict::legal);
    EXPECT_FALSE(place_handicap(played, {a, b}));
    EXPECT_FALSE(add_setup_stone(played, black_stone, a));
}

TEST(GameRecord, AreaScoreOfFinishedPositions) {
    struct case_t {
        std::vector<std::string> rows;
        double komi;
        const char* score;
    };
    const std::vector<case_t> cases = {
        // Nothing on the board: the empty region borders no colour and counts for nobody.
        {{"...", "...", "..."}, 0, "0"},
        {{"...", "...", "..."}, 6.5, "W+6.5"},
        {{"...", ".X.", "..."}, 6.5, "B+2.5"},
        // Walls with territory behind them and a neutral column between: 10 points each.
        {{".X.O.", ".X.O.", ".X.O.", ".X.O.", ".X.O."}, 0.5, "W+0.5"},
        {{".X.O.", ".X.O.", ".X.O.", ".X.O.", ".X.O."}, 0, "0"},
        // Black's wall bends round: 15 points to white's 10.
        {{"..XO.", "..XO.", "..XO.", "..XO.", "..XO."}, 7.5, "W+2.5"},
        {{"..XO.", "..XO.", "..XO.", "..XO.", "..XO."}, 4, "B+1"},
        // A white stone inside black's area spoils the territory it touches: black 12 (7 stones,
        // the 5 points of the left column), white 1 stone, the rest bordering both.
        {{".X...", ".X.O.", ".X...", ".X.XX", ".X..."}, 0, "B+11"},
        // Stones that may be dead still count: area scoring reads the board as it stands.
        {{"XXXXX", "X.X.X", "XXOXX", "X.X.X", "XXXXX"}, 0.5, "B+22.5"},
    };
    for (const case_t& c : cases) {
        const Game_record game = game_from_rows(c.rows, c.komi);
        EXPECT_EQ(format_score(area_score(current_position(game), game.size, game.komi)), c.score)
            << c.rows[0] << " komi " << c.komi;
    }
}

TEST(GameRecord, FormatsScoresAndReals) {
    EXPECT_EQ(format_score(3.5), "B+3.5");
    EXPECT_EQ(format_score(-0.5), "W+0.5");
    EXPECT_EQ(format_score(0.0), "0");
    EXPECT_EQ(format_score(-0.0), "0");
    EXPECT_EQ(format_score(12.0), "B+12");
    EXPECT_EQ(format_score(10 - 0.3), "B+9.7");
    EXPECT_EQ(format_real(6.5), "6.5");
    EXPECT_EQ(format_real(-7), "-7");
    EXPECT_EQ(format_real(-0.0000001), "0");
    EXPECT_EQ(format_real(0.125), "0.125");
}

}  // namespace
}  // namespace mcts_ai
