// The game engine's levels, ownership, dead stones and settings, on games of the game record.

#include "game/game_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/move_policy.h"
#include "game_boards.h"
#include "playout/random_testing.h"
#include "random_games.h"
#include "search/exact/search.h"
#include "test_boards.h"

namespace mcts_ai {
namespace {

using game_test::dame_column;
using game_test::dame_fixture;
using game_test::dead_stone_fixture;
using game_test::dead_white_stone;
using game_test::game_from_text;
using game_test::hopeless_fixture;
using game_test::vital_point_fixture;
using game_test::walls_fixture;

// Level 0 as the exact search alone would answer it on `context`: asked up to four times while
// its answer fills an own eye or is not legal in the game. Counts the asks into `asks`.
int32_t exact_answer(Search_context& context, const Game_record& game, int32_t colour,
                     int32_t& asks) {
    const std::vector<int32_t>& board = current_position(game);
    for (int ask = 0; ask < 4; ++ask) {
        ++asks;
        const int32_t answer = search_best_move(
            context, board.data(), ko_reference(game, colour).data(), game.size, colour);
        if (answer < 0) {
            return pass_point;
        }
        if (!fills_own_eye(board, game.size, answer, colour) &&
            judge_move(game, colour, answer) == Move_verdict::legal) {
            return answer;
        }
    }
    return pass_point;
}

Engine_settings level_settings(int32_t level, uint64_t seed, int64_t playouts = 0) {
    Engine_settings settings;
    settings.level = level;
    settings.seed = seed;
    settings.playouts = playouts;
    return settings;
}

// A self-played game at level 0 asks the exact search on the position and ko reference with one
// stream that goes on from move to move, and starts again from a new seed when the seed changes.
TEST(GameEngineLevelZero, IsTheExactSearchOnTheGamesStream) {
    Game_record game = new_game(7, 0.5);
    Game_engine engine;
    Search_context mirror;
    uint64_t seed = 11;
    seed_random_stream(mirror.stream, seed);
    for (int32_t move = 0; move < 40; ++move) {
        if (move == 20) {
            seed = 12;
            seed_random_stream(mirror.stream, seed);
        }
        const int32_t colour = move % 2 == 0 ? black_stone : white_stone;
        const Engine_report report = generate_move(engine, game, colour, level_settings(0, seed));
        int32_t asks = 0;
        const int32_t expected = exact_answer(mirror, game, colour, asks);
        ASSERT_EQ(report.point, expected) << "move " << move;
        ASSERT_EQ(engine.exact->stream.draws, mirror.stream.draws) << "move " << move;
        if (report.point == pass_point) {
            break;  // after a pass the opponent's policy looks at the board first
        }
        ASSERT_EQ(play_move(game, colour, report.point), Move_verdict::legal);
    }
    EXPECT_GT(game.moves.size(), 10U);
}

// Black has just taken the ko at the centre of the top left; both have passed since, so white's
// ko reference (the position after black's pass) forbids nothing, and the retake, a capture the
// exact search favours, repeats the position before black's move.
constexpr std::string_view ko_fixture = R"(
    . X O . .
    X O . O .
    . X O . .
    . . . . .
    . . . . .
)";

// The positions level 0 is compared on: random games' positions, nearly full boards among
// them, set up with no moves; and the ko fixture after black's take and two passes.
std::vector<Game_record> exact_search_positions() {
    std::vector<Game_record> games;
    for (const int32_t n : {5, 7}) {
        for (const testing::Game_position& position : testing::random_game_positions(n, 30, n)) {
            Game_record game = new_game(n, 0.5);
            for (std::size_t p = 0; p < position.board.cells.size(); ++p) {
                if (position.board.cells[p] != 0) {
                    add_setup_stone(game, position.board.cells[p], static_cast<int32_t>(p));
                }
            }
            games.push_back(std::move(game));
        }
    }
    for (int32_t repeat = 0; repeat < 10; ++repeat) {
        Game_record game = game_from_text(ko_fixture, 0.5);
        EXPECT_EQ(play_move(game, black_stone, 1 * 5 + 2), Move_verdict::legal);
        EXPECT_EQ(play_move(game, white_stone, pass_point), Move_verdict::legal);
        EXPECT_EQ(play_move(game, black_stone, pass_point), Move_verdict::legal);
        EXPECT_EQ(judge_move(game, white_stone, 1 * 5 + 1), Move_verdict::repetition);
        games.push_back(std::move(game));
    }
    return games;
}

// Level 0 asks again exactly as often as the mirror does, on one stream from call to call; the
// positions make it ask again now and then.
TEST(GameEngineLevelZero, AsksAgainAsTheExactSearchWould) {
    Game_engine engine;
    Search_context mirror;
    seed_random_stream(mirror.stream, 31);
    int32_t asks = 0;
    const std::vector<Game_record> games = exact_search_positions();
    for (const Game_record& game : games) {
        const int32_t colour = game_colour_to_move(game);
        const Engine_report report = generate_move(engine, game, colour, level_settings(0, 31));
        ASSERT_EQ(report.point, exact_answer(mirror, game, colour, asks))
            << testing::format_board(current_position(game).data(), game.size);
        ASSERT_EQ(engine.exact->stream.draws, mirror.stream.draws);
    }
    EXPECT_GT(asks, static_cast<int32_t>(games.size())) << "no answer was asked again";
}

// 5x5: black's area is the three left columns with two eyes, white's the two right ones with
// three single-point eyes, where black's stone would be suicide.
constexpr std::string_view settled_board = R"(
    X X X O .
    X . X O O
    X X X O .
    . X X O O
    X X X O .
)";
// The same with a neutral point at the top, between the two areas.
constexpr std::string_view board_with_dame = R"(
    X X . O .
    X . X O O
    X X X O .
    . X X O O
    X X X O .
)";

// After the opponent's pass level 0 passes at once only when no move of its own changes the
// count and it leads; otherwise it asks the search.
TEST(GameEngineLevelZero, PassesBackOnlyOnASettledBoardItLeadsOn) {
    struct Case {
        const char* what;
        std::string_view board;
        int32_t colour;
        bool passes_at_once;
    };
    const Case cases[] = {
        {"settled, black leads", settled_board, black_stone, true},
        {"settled, white behind", settled_board, white_stone, false},
        {"a neutral point left, black leads", board_with_dame, black_stone, false},
    };
    for (const Case& c : cases) {
        Game_record game = game_from_text(c.board, 0.5);
        ASSERT_EQ(play_move(game, opponent_of(c.colour), pass_point), Move_verdict::legal);
        Game_engine engine;
        const Engine_report report = generate_move(engine, game, c.colour, level_settings(0, 3));
        EXPECT_EQ(report.playouts == 0, c.passes_at_once) << c.what;
        if (c.passes_at_once) {
            EXPECT_EQ(report.point, pass_point) << c.what;
        }
    }
}

// Everything a one-thread search reports, to compare two runs.
std::string describe(const Engine_report& report) {
    std::ostringstream text;
    text << report.point << " " << report.win_rate << " " << report.playouts << " "
         << report.mean_score << ":";
    for (const Tree_candidate& candidate : report.candidates) {
        text << " " << candidate.point << "/" << candidate.visits << "/" << candidate.win_rate
             << "/" << candidate.prior;
        for (const int32_t point : candidate.principal_variation) {
            text << "," << point;
        }
    }
    return text.str();
}

// Two games searched with the same seed on one thread, by playouts alone, give the same moves
// and reports move after move, tree reuse included.
TEST(GameEngineTreeSearch, SeededOneThreadSearchRepeats) {
    std::vector<std::string> runs[2];
    for (std::vector<std::string>& run : runs) {
        Game_record game = new_game(9, 7.5);
        Game_engine engine;
        for (int32_t move = 0; move < 8; ++move) {
            const int32_t colour = move % 2 == 0 ? black_stone : white_stone;
            const Engine_report report =
                generate_move(engine, game, colour, level_settings(2, 99, 300));
            run.push_back(describe(report));
            ASSERT_EQ(play_move(game, colour, report.point), Move_verdict::legal);
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// The playouts of a search's candidates in all: those of the root's children in its tree, the
// searches before it that the tree kept included.
int64_t candidate_visits(const Engine_report& report) {
    int64_t visits = 0;
    for (const Tree_candidate& candidate : report.candidates) {
        visits += candidate.visits;
    }
    return visits;
}

// Games that have no move yet: the tree of one search is kept for the next of the same
// position, as analysis asks it again and again, so the second search's candidates hold about
// twice the playouts. Their colour to move is white after handicap stones.
TEST(GameEngineTreeSearch, TreesAreReusedBeforeTheFirstMove) {
    Game_record empty = new_game(9, 7.5);
    Game_record handicap = new_game(9, 0.5);
    ASSERT_TRUE(place_handicap(handicap, fixed_handicap_points(9, 4)));
    Game_record setup = new_game(9, 7.5);
    add_setup_stone(setup, black_stone, 40);
    add_setup_stone(setup, white_stone, 41);
    constexpr int64_t playouts = 400;
    const std::pair<const char*, const Game_record*> games[] = {
        {"empty board", &empty}, {"four handicap stones", &handicap}, {"setup stones", &setup}};
    for (const auto& [name, game] : games) {
        Game_engine engine;
        const int32_t colour = game_colour_to_move(*game);
        const Engine_settings settings = level_settings(2, 3, playouts);
        const Engine_report first = generate_move(engine, *game, colour, settings);
        const Engine_report second = generate_move(engine, *game, colour, settings);
        EXPECT_GT(candidate_visits(first), playouts / 2) << name;
        EXPECT_GT(candidate_visits(second), candidate_visits(first) + playouts / 2) << name;
        EXPECT_EQ(second.playouts, playouts) << name;
    }
}

// A random move of `colour` that `game` allows: a point drawn until one is legal, or a pass.
int32_t random_legal_move(const Game_record& game, int32_t colour, std::mt19937_64& random) {
    const auto area = static_cast<uint64_t>(game.size * game.size);
    for (int32_t tries = 0; tries < 8; ++tries) {
        const auto point = static_cast<int32_t>(random() % area);
        if (judge_move(game, colour, point) == Move_verdict::legal) {
            return point;
        }
    }
    return pass_point;
}

// Games on small boards where either colour moves at any turn, the engine's moves among others:
// the trees kept from one search are reused only where their moves, which alternate, stand for
// the game's moves since, and every move searched is legal.
TEST(GameEngineTreeSearch, TreesFollowGamesWhereAColourMovesTwice) {
    std::mt19937_64 random(7);
    for (int32_t round = 0; round < 40; ++round) {
        const int32_t n = 3 + round % 2;
        Game_record game = new_game(n, 0.5);
        Game_engine engine;
        for (int32_t move = 0; move < 16; ++move) {
            const int32_t colour = random() % 3 == 0 ? white_stone : black_stone;
            if (random() % 2 == 0) {
                play_move(game, colour, random_legal_move(game, colour, random));
                continue;
            }
            const Engine_settings settings = level_settings(1 + move % 2, 1 + move, 4 + move * 4);
            const Engine_report report = move % 3 == 0
                                             ? generate_cleanup_move(engine, game, colour, settings)
                                             : generate_move(engine, game, colour, settings);
            ASSERT_EQ(play_move(game, colour, report.point), Move_verdict::legal)
                << "round " << round << " move " << move;
        }
    }
}

// On the fixture the white stone inside black's area is dead, and no stone of either living
// group is; the score without it counts the whole board as the two areas.
TEST(GameEngineOwnership, FindsTheDeadStoneInsideTerritory) {
    const Game_record game = game_from_text(dead_stone_fixture, 0.5);
    Game_engine engine;
    const Engine_settings settings = level_settings(1, 5);
    const std::vector<float> ownership = estimate_ownership(engine, game, settings);
    ASSERT_EQ(ownership.size(), 49U);
    EXPECT_GT(ownership[dead_white_stone], 0.5F);
    EXPECT_GT(ownership[3], 0.5F);           // black's wall
    EXPECT_LT(ownership[4 * 7 + 4], -0.5F);  // white's wall

    const std::vector<int32_t> dead = find_dead_stones(engine, game, settings);
    EXPECT_EQ(dead, std::vector<int32_t>{dead_white_stone});
    EXPECT_DOUBLE_EQ(score_without_dead_stones(game, dead), 28 - 21 - 0.5);
    EXPECT_DOUBLE_EQ(score_without_dead_stones(game, {}),
                     area_score(current_position(game), 7, 0.5));
}

// Two passes end the game, but not the reading of it: the dead stone is found dead after them
// as before them, and the cleanup after them captures it.
TEST(GameEngineOwnership, FindsTheDeadStoneAfterTheClosingPasses) {
    Game_record game = game_from_text(dead_stone_fixture, 0.5);
    ASSERT_EQ(play_move(game, black_stone, pass_point), Move_verdict::legal);
    ASSERT_EQ(play_move(game, white_stone, pass_point), Move_verdict::legal);
    Game_engine engine;
    const Engine_settings settings = level_settings(1, 5);
    EXPECT_EQ(find_dead_stones(engine, game, settings), std::vector<int32_t>{dead_white_stone});
    const Engine_report cleanup = generate_cleanup_move(engine, game, black_stone, settings);
    EXPECT_NE(cleanup.point, pass_point);
    EXPECT_EQ(judge_move(game, black_stone, cleanup.point), Move_verdict::legal);
}

// After white's pass the cleanup move never passes while the dead white stone is on the board:
// black takes it within a few moves.
TEST(GameEngineCleanup, CapturesTheDeadStoneBeforePassing) {
    Game_record game = game_from_text(dead_stone_fixture, 0.5);
    Game_engine engine;
    bool captured = false;
    for (int32_t turn = 0; turn < 8 && !captured; ++turn) {
        ASSERT_EQ(play_move(game, white_stone, pass_point), Move_verdict::legal);
        const Engine_report report =
            generate_cleanup_move(engine, game, black_stone, level_settings(1, 21 + turn));
        ASSERT_NE(report.point, pass_point) << "turn " << turn;
        ASSERT_EQ(play_move(game, black_stone, report.point), Move_verdict::legal);
        captured = current_position(game)[dead_white_stone] == 0;
    }
    EXPECT_TRUE(captured);
}

// Level 0's cleanup is its mended move, with the tree search's dead stones once that passes:
// on the fixture it does not pass either.
TEST(GameEngineCleanup, LevelZeroDoesNotPassOverDeadStones) {
    Game_record game = game_from_text(dead_stone_fixture, 0.5);
    ASSERT_EQ(play_move(game, white_stone, pass_point), Move_verdict::legal);
    Game_engine engine;
    const Engine_report report =
        generate_cleanup_move(engine, game, black_stone, level_settings(0, 8));
    EXPECT_NE(report.point, pass_point);
    EXPECT_EQ(judge_move(game, black_stone, report.point), Move_verdict::legal);
}

// White, far behind on the fixture, resigns below a win rate it does not reach, at once when
// one low move is enough, and never in the cleanup; with resign_below off it plays.
TEST(GameEngineTreeSearch, ResignsBelowTheGivenWinRateOnly) {
    const Game_record game = game_from_text(dead_stone_fixture, 0.5);
    struct Case {
        double resign_below;
        bool cleanup;
        bool resigns;
    };
    for (const Case c :
         {Case{0.3, false, true}, Case{-1.0, false, false}, Case{0.3, true, false}}) {
        Game_engine engine;
        Engine_settings settings = level_settings(1, 4);
        settings.resign_below = c.resign_below;
        settings.resign_moves = 1;
        const Engine_report report =
            c.cleanup ? generate_cleanup_move(engine, game, white_stone, settings)
                      : generate_move(engine, game, white_stone, settings);
        EXPECT_EQ(report.point == resign_point, c.resigns)
            << "resign_below " << c.resign_below << (c.cleanup ? " cleanup" : "");
        EXPECT_LT(report.win_rate, 0.3F);
    }
}

// A game of `fixture` with `komi` and the moves `moves` played in turn, black first.
Game_record game_with_moves(std::string_view fixture, std::initializer_list<int32_t> moves,
                            double komi = 0.5) {
    Game_record game = game_from_text(fixture, komi);
    int32_t colour = black_stone;
    for (const int32_t point : moves) {
        EXPECT_EQ(play_move(game, colour, point), Move_verdict::legal) << point;
        colour = opponent_of(colour);
    }
    return game;
}

// After the opponent's pass a strong level passes back exactly when that wins on the score
// with the dead stones off: white ahead with no dead stone, black ahead only once the white
// stone inside its area is off; black behind by half a point with neutral points left plays on.
TEST(GameEngineEnding, PassesBackWhenPassingWins) {
    struct Case {
        const char* what;
        Game_record game;
        int32_t colour;
        bool passes;
    };
    const Case cases[] = {
        {"white 7.5 ahead", game_with_moves(walls_fixture, {pass_point}), white_stone, true},
        {"black ahead without the dead stone",
         game_with_moves(dead_stone_fixture, {6 * 7 + 0, pass_point}), black_stone, true},
        {"white 0.5 ahead, neutral points left", game_with_moves(dame_fixture, {pass_point}),
         white_stone, true},
        {"black 0.5 behind, neutral points left",
         game_with_moves(dame_fixture, {6 * 7 + 0, pass_point}), black_stone, false},
    };
    for (const Case& c : cases) {
        for (const uint64_t seed : {1, 2, 3}) {
            Game_engine engine;
            const Engine_report report =
                generate_move(engine, c.game, c.colour, level_settings(8, seed, 2000));
            EXPECT_EQ(report.point == pass_point, c.passes) << c.what << ", seed " << seed;
            if (!c.passes) {
                EXPECT_EQ(report.point % 7, dame_column) << c.what << ", seed " << seed;
            }
        }
    }
}

// Ahead, with the opponent's last move a stone, a strong level plays no stone inside settled
// territory: on the walls, where there is no other point, it passes, and with neutral points
// left it takes one of them (black ahead by 2.5 there with komi -2.5). A stone inside its own
// area that holds something, the vital point of the eye space it lives by, it still plays.
TEST(GameEngineEnding, FillsNoSettledTerritoryWhileAhead) {
    // The points a case allows: any of a column, or one point; a pass is none of them.
    struct Case {
        const char* what;
        Game_record game;
        int32_t colour;
        int32_t column;  // -1: a pass
        int32_t row;     // -1: any row of the column
    };
    const Case cases[] = {
        {"white on the walls", game_with_moves(walls_fixture, {3 * 7 + 0}), white_stone, -1, -1},
        {"black with neutral points", game_with_moves(dame_fixture, {pass_point, 3 * 7 + 6}, -2.5),
         black_stone, dame_column, -1},
        {"white with neutral points", game_with_moves(dame_fixture, {3 * 7 + 0}), white_stone,
         dame_column, -1},
        {"black's vital point", game_with_moves(vital_point_fixture, {pass_point, 6 * 7 + 5}, -40),
         black_stone, game_test::vital_point % 7, game_test::vital_point / 7},
    };
    for (const Case& c : cases) {
        for (const uint64_t seed : {1, 2, 3, 4}) {
            Game_engine engine;
            const Engine_report report =
                generate_move(engine, c.game, c.colour, level_settings(8, seed, 2000));
            if (c.column < 0) {
                EXPECT_EQ(report.point, pass_point) << c.what << ", seed " << seed;
                continue;
            }
            ASSERT_NE(report.point, pass_point) << c.what << ", seed " << seed;
            EXPECT_EQ(report.point % 7, c.column) << c.what << ", seed " << seed;
            if (c.row >= 0) {
                EXPECT_EQ(report.point / 7, c.row) << c.what << ", seed " << seed;
            }
        }
    }
}

// A lost game played on is played with stones, not passes, while the opponent plays; once the
// opponent passes, the lost side passes back.
TEST(GameEngineEnding, PlaysOnInALostGameUntilTheOpponentPasses) {
    Engine_settings settings = level_settings(8, 5, 2000);
    settings.resign_below = -1.0;
    for (const bool after_pass : {false, true}) {
        const Game_record game = after_pass
                                     ? game_with_moves(hopeless_fixture, {2 * 7 + 0, pass_point})
                                     : game_from_text(hopeless_fixture, 0.5);
        Game_engine engine;
        const Engine_report report = generate_move(engine, game, black_stone, settings);
        EXPECT_LT(report.win_rate, hopeless_win_rate) << "after a pass: " << after_pass;
        if (after_pass) {
            EXPECT_EQ(report.point, pass_point);
        } else {
            ASSERT_NE(report.point, pass_point);
            EXPECT_EQ(judge_move(game, black_stone, report.point), Move_verdict::legal);
            EXPECT_FALSE(fills_own_eye(current_position(game), 7, report.point, black_stone));
        }
    }
}

// A point of white's lower area on the hopeless fixture where a white stone is legal and fills
// no eye of its own: a move that changes nothing.
int32_t quiet_white_move(const Game_record& game) {
    for (int32_t point = 5 * 7; point < 7 * 7; ++point) {
        if (judge_move(game, white_stone, point) == Move_verdict::legal &&
            !fills_own_eye(current_position(game), 7, point, white_stone)) {
            return point;
        }
    }
    return pass_point;
}

// Black's moves on the hopeless fixture, white answering in its own area each time: the
// engine's answers, from the first.
std::vector<int32_t> lost_game_answers(Game_engine& engine, Game_record& game,
                                       const Engine_settings& settings, int32_t moves) {
    std::vector<int32_t> answers;
    for (int32_t move = 0; move < moves; ++move) {
        const Engine_report report = generate_move(engine, game, black_stone, settings);
        EXPECT_LT(report.win_rate, default_resign_below) << "move " << move;
        answers.push_back(report.point);
        if (report.point == resign_point) {
            break;
        }
        EXPECT_EQ(play_move(game, black_stone, report.point), Move_verdict::legal);
        EXPECT_EQ(play_move(game, white_stone, quiet_white_move(game)), Move_verdict::legal);
    }
    return answers;
}

// By default a strong level resigns a lost game only at its third low move in a row; a weak
// level, or resign_below 0, plays on; resign_moves 1 resigns at once.
TEST(GameEngineEnding, ResignsByDefaultAfterThreeLowMovesAtStrongLevels) {
    struct Case {
        const char* what;
        int32_t level;
        double resign_below;
        int32_t resign_moves;
        int32_t resigns_at;  // the answer that resigns, -1 for none of four
    };
    const Engine_settings defaults;
    const Case cases[] = {
        {"the default", 8, defaults.resign_below, defaults.resign_moves, 2},
        {"the lowest level that resigns", min_resign_level, defaults.resign_below,
         defaults.resign_moves, 2},
        {"a weak level", min_resign_level - 1, defaults.resign_below, defaults.resign_moves, -1},
        {"resign_below 0", 8, 0.0, defaults.resign_moves, -1},
        {"one low move enough", 8, defaults.resign_below, 1, 0},
    };
    for (const Case& c : cases) {
        Engine_settings settings = level_settings(c.level, 9, 2000);
        settings.resign_below = c.resign_below;
        settings.resign_moves = c.resign_moves;
        Game_record game = game_from_text(hopeless_fixture, 0.5);
        Game_engine engine;
        const std::vector<int32_t> answers = lost_game_answers(engine, game, settings, 4);
        for (std::size_t k = 0; k < answers.size(); ++k) {
            EXPECT_EQ(answers[k] == resign_point, static_cast<int32_t>(k) == c.resigns_at)
                << c.what << ", answer " << k;
        }
    }
}

// The run of low moves lives in the game's positions: an undo takes the moves it undoes out of
// the run, a position asked again counts once, and another game starts from none.
TEST(GameEngineEnding, UndoAndANewGameStartTheCountAgain) {
    const Engine_settings settings = level_settings(8, 9, 2000);
    Game_engine engine;
    Game_record game = game_from_text(hopeless_fixture, 0.5);
    ASSERT_EQ(lost_game_answers(engine, game, settings, 2).size(), 2U);
    // Back to black's second move, asked again twice: still the second low move.
    ASSERT_TRUE(undo_move(game));
    ASSERT_TRUE(undo_move(game));
    EXPECT_NE(generate_move(engine, game, black_stone, settings).point, resign_point);
    EXPECT_NE(generate_move(engine, game, black_stone, settings).point, resign_point);
    // Back to the start: the run is empty again, and two more low moves do not resign.
    ASSERT_TRUE(undo_move(game));
    ASSERT_TRUE(undo_move(game));
    ASSERT_EQ(game.moves.size(), 0U);
    const std::vector<int32_t> again = lost_game_answers(engine, game, settings, 2);
    EXPECT_EQ(std::count(again.begin(), again.end(), resign_point), 0);
    // The third in a row resigns.
    EXPECT_EQ(generate_move(engine, game, black_stone, settings).point, resign_point);
    // Another game in the same engine starts from none.
    Game_record other = game_from_text(hopeless_fixture, 0.5);
    const std::vector<int32_t> fresh = lost_game_answers(engine, other, settings, 2);
    EXPECT_EQ(std::count(fresh.begin(), fresh.end(), resign_point), 0);
}

TEST(GameEngineSettings, ProblemsNameTheFieldOutOfRange) {
    struct Case {
        const char* field;
        void (*change)(Engine_settings&);
    };
    const Case cases[] = {
        {"level", [](Engine_settings& s) { s.level = -1; }},
        {"level", [](Engine_settings& s) { s.level = max_level + 1; }},
        {"playouts", [](Engine_settings& s) { s.playouts = -1; }},
        {"seconds", [](Engine_settings& s) { s.seconds = -0.5; }},
        {"seconds",
         [](Engine_settings& s) { s.seconds = std::numeric_limits<double>::infinity(); }},
        {"seconds", [](Engine_settings& s) { s.seconds = std::nan(""); }},
        {"seconds", [](Engine_settings& s) { s.seconds = max_move_seconds * 2; }},
        {"threads", [](Engine_settings& s) { s.threads = 0; }},
        {"threads", [](Engine_settings& s) { s.threads = max_tree_threads + 1; }},
        {"resign_below", [](Engine_settings& s) { s.resign_below = std::nan(""); }},
        {"resign_below", [](Engine_settings& s) { s.resign_below = 1.5; }},
        {"resign_moves", [](Engine_settings& s) { s.resign_moves = 0; }},
        {"max_tree_bytes", [](Engine_settings& s) { s.max_tree_bytes = -1; }},
    };
    EXPECT_EQ(settings_problem(Engine_settings{}), "");
    for (const Case& c : cases) {
        Engine_settings settings;
        c.change(settings);
        const std::string problem = settings_problem(settings);
        EXPECT_EQ(problem.rfind(c.field, 0), 0U) << c.field << ": " << problem;
    }
    Engine_settings edges;
    edges.level = max_level;
    edges.seconds = max_move_seconds;
    edges.threads = max_tree_threads;
    edges.resign_below = 1.0;
    EXPECT_EQ(settings_problem(edges), "");
}

TEST(GameEngineSettings, LevelsGrowInPlayouts) {
    for (int32_t level = 2; level <= max_level; ++level) {
        EXPECT_GT(level_playouts(level), level_playouts(level - 1)) << "level " << level;
    }
}

}  // namespace
}  // namespace mcts_ai
