// The learned move weights: the built-in file reads, with the header that says how it was made;
// damaged texts are refused; move features on hand-made positions; patterns and shapes alike
// under the board's symmetries and the colours' swap; a move's gamma the product of its
// features'; and the tree's priors as the tools read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ladder_boards.h"
#include "loaded_board.h"
#include "patterns/move_features.h"
#include "patterns/move_gammas.h"
#include "playout/playout.h"
#include "rules/group_board.h"
#include "rules/ladder.h"
#include "search/tree/tree_expansion.h"
#include "search/tree/tree_worker.h"
#include "test_boards.h"

namespace mcts_ai {
namespace {

using testing::broken_ladder_to_start;
using testing::ladder_to_start;
using testing::ladder_works;
using testing::parse_board;
using testing::Test_board;

// Follows the learned weights from their text to the priors of a search tree. Weights are read
// into Move_weights and written back, make_move_gammas turns them into the tables that move_gamma
// and move_gammas_of look up, and expand_children gives the children of a node their starting
// visits and wins. The feature tests work on a Loaded_board; the tree tests need a Tree_walk as
// well, whose position has to be attached to storage before it is loaded. Points are numbered y *
// n + x, X is 1 and O is 2, and -1 stands for no move or no ko.
constexpr int32_t x_colour = 1;
constexpr int32_t o_colour = 2;

// The data file the built-in weights were learned from, as its SHA256SUMS lists it.
constexpr std::string_view learned_from =
    "tom-9d-19x19.sgf.gz sha256 dbd3f79d3a3b861bfc766f7abae89ccbb173c9273bf24dc78052881bf4be7f43";

// A group board loaded with a fixture, with a scratch to read its moves in.
struct Loaded_board : testing::Loaded_group_board {
    using Loaded_group_board::Loaded_group_board;
    // Working memory for the feature and gamma calls; each Loaded_board has its own, so nothing
    // carries over from one fixture to the next.
    Move_scratch scratch;
};

// Loads `walk` with the fixture's position, `storage` holding its cells, the last move at
// last_move and x to move, as a tree's descent would reach it.
void load_walk(Tree_walk& walk, Loaded_board& loaded, Scratch_buffer& storage, int32_t last_move) {
    // The geometry comes from the fixture and the cells lie in `storage`, so both have to outlive
    // the walk. The group-walk scratch is the one loaded.board is attached to as well.
    const Board_geometry& geometry = *loaded.board.geometry;
    attach_playout_position(walk.position, geometry, loaded.walk,
                            reserve_scratch(storage, playout_position_cells(geometry)));
    // Attaching comes first, because it gives the position the memory that this load fills.
    load_playout_position(walk.position, loaded.cells.data());
    walk.last_move = last_move;
    walk.to_move = x_colour;
}

TEST(MoveWeights, TheBuiltInWeightsReadWithTheirMaking) {
    Move_weights weights;
    std::string error;
    // An ASSERT, since every later check reads what this call fills in.
    ASSERT_TRUE(read_move_weights(builtin_move_weights_text(), weights, error)) << error;
    EXPECT_EQ(weights.header.data, learned_from);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(weights.header.command.rfind("mcts-learn fit ", 0), 0U) << weights.header.command;
    EXPECT_NE(weights.header.games.find(" games, "), std::string::npos) << weights.header.games;
    // Ten characters are the length of a date written like 2024-01-01.
    EXPECT_EQ(weights.header.date.size(), 10U) << weights.header.date;
    EXPECT_FALSE(weights.liberty.empty());
    EXPECT_FALSE(weights.shapes.empty());
    // Written again, the weights give back the very text, checksum included.
    EXPECT_EQ(write_move_weights(weights), builtin_move_weights_text());
    const Move_gammas& gammas = move_gammas();
    // Plain and liberty patterns share one gamma table, which has one entry more than the weights
    // list; the shape table below has one extra in the same way.
    EXPECT_EQ(gammas.pattern_gammas.size(), 1 + weights.plain.size() + weights.liberty.size());
    EXPECT_EQ(gammas.shape_gammas.size(), 1 + weights.shapes.size());
}

// Small weights with every kind of line.
Move_weights sample_weights() {
    // Patterns and shapes go in through the canonical_ functions because the reader refuses any
    // other form. DamagedTextsAreRefused relies on this sample being valid, so that each refusal
    // comes from the one thing it changed.
    Move_weights weights;
    weights.header = {"mcts-learn fit --train 0:1", "games.sgf.gz sha256 00", "lines 1 to 1",
                      "2024-01-01", "1 iteration"};
    // The text of this value, "pass 0.25", is what the checksum case searches for, so the two have
    // to change together.
    weights.pass = 0.25F;
    weights.groups[capture_group][capture_last] = 6.5F;
    weights.plain.emplace_back(canonical_plain_pattern(0x0003), 2.0F);
    weights.liberty.emplace_back(canonical_liberty_pattern(0x000008), 3.0F);
    Shape_weight shape;
    shape.size = 0;
    // The size given to canonical_shape has to be the shape's own size, here 0.
    shape.cells = canonical_shape(Shape_cells{{0x3, 0, 0}}, 0);
    shape.gamma = 5.0F;
    weights.shapes.push_back(shape);
    return weights;
}

// The text of `weights` with its first occurrence of `from` replaced by `to`.
std::string with_replaced(const Move_weights& weights, std::string_view from, std::string_view to) {
    // The writer puts in a checksum that fits the undamaged weights, and the replacement leaves it
    // standing, so the edited text no longer agrees with it.
    std::string text = write_move_weights(weights);
    const size_t at = text.find(from);
    // An EXPECT, because ASSERT macros can be used only in functions that return void. A missing
    // `from` still fails the test, and the text goes back unchanged, since replace would throw on
    // npos.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Damage is done in two ways. Editing the finished text leaves an old checksum, which tests the
// checksum and the header. Changing the weights before they are written gives a text whose
// checksum fits, so the reader has to find the bad pattern or gamma itself.
TEST(MoveWeights, DamagedTextsAreRefused) {
    const Move_weights sample = sample_weights();
    Move_weights not_canonical = sample;
    // A plain pattern has two bits for each of eight cells, and 3 marks a cell off the board. The
    // sample's 0x0003 has it in the first cell, and 0xC000 is 3 shifted by 14 bits, the eighth.
    not_canonical.plain[0].first = 0xC000;  // the off-board cell last: a mirror of the canonical
    Move_weights bad_diagonal = sample;
    bad_diagonal.liberty[0].first = 3;  // a liberty count on a diagonal cell
    Move_weights twice = sample;
    // The copy has the same gamma as the first entry, so a repeat is refused even when the two
    // agree.
    twice.liberty.push_back(twice.liberty[0]);
    Move_weights zero = sample;
    // Gammas are multiplied together, so a single zero would wipe out all the other features of a
    // move.
    zero.groups[edge_group][2] = 0.0F;
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // a part of the message
    };
    // The third member is searched for within the message, so the wording around it may change
    // freely.
    const std::vector<Case> cases = {
        {"a gamma changed after the checksum", with_replaced(sample, "pass 0.25", "pass 0.5"),
         "checksum"},
        {"a header line missing", with_replaced(sample, "# date: 2024-01-01\n", ""), "line 5"},
        {"not a weights file", "pass 1\n", "not a move weights file"},
        {"a pattern not canonical", write_move_weights(not_canonical), "not a canonical pattern"},
        {"liberties on a diagonal", write_move_weights(bad_diagonal), "not a canonical pattern"},
        {"a pattern twice", write_move_weights(twice), "given twice"},
        {"a gamma of zero", write_move_weights(zero), "not a positive gamma"},
    };
    for (const Case& c : cases) {
        Move_weights weights;
        std::string error;
        EXPECT_FALSE(read_move_weights(c.text, weights, error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    // The control: the undamaged sample is accepted and comes back as the same text.
    Move_weights weights;
    std::string error;
    EXPECT_TRUE(read_move_weights(write_move_weights(sample), weights, error)) << error;
    EXPECT_EQ(write_move_weights(weights), write_move_weights(sample));
}

// The image of `board` under symmetry s about its centre, with the colours swapped when asked;
// `point` goes along.
Test_board transformed(const Test_board& board, int32_t s, bool swap, int32_t& point) {
    // The four tables are the 2x2 matrices of the eight symmetries: 0 to 3 are the quarter turns,
    // 4 and 5 the flips of rows and of columns, 6 and 7 the flips about the diagonals. For s = 1
    // on a 9x9 board, (1, 0) is (-3, -4) from the centre and goes to (4, -3), the point (8, 1).
    constexpr int32_t xx[8] = {1, 0, -1, 0, 1, -1, 0, 0};
    constexpr int32_t xy[8] = {0, -1, 0, 1, 0, 0, 1, -1};
    constexpr int32_t yx[8] = {0, 1, 0, -1, 0, 0, 1, -1};
    constexpr int32_t yy[8] = {1, 0, -1, 0, -1, 1, 0, 0};
    const int32_t n = board.n;
    // A whole number is the true centre only when n is odd. With n = 4 it would be 1, and the half
    // turn would send column 3 to column -1, off the board.
    const int32_t c = (n - 1) / 2;
    Test_board image = testing::empty_board(n);
    int32_t moved = -1;
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            const int32_t tx = c + xx[s] * (x - c) + xy[s] * (y - c);
            const int32_t ty = c + yx[s] * (x - c) + yy[s] * (y - c);
            const int32_t v = board.at(x, y);
            // 3 - v exchanges 1 and 2; empty points have to be left out, as 0 would become 3.
            image.at(tx, ty) = swap && v != 0 ? 3 - v : v;
            // Compared with the old `point`, which is why the new value is kept in `moved` until
            // the loops are done. A `point` outside the board comes back as -1.
            moved = y * n + x == point ? ty * n + tx : moved;
        }
    }
    point = moved;
    return image;
}

// An irregular position near a corner, so that every symmetry shows it differently.
const char* const irregular =
    ". X O . . . . . .\n"
    "X O O X . . . . .\n"
    ". X . O . X . . .\n"
    ". . X O O . . . .\n"
    ". . . X . . O . .\n"
    ". . . . . . . . .\n"
    ". . O . . . . X .\n"
    ". . . . . . . . .\n"
    ". . . . . . . . .\n";

// Every empty point is read as X's move on the original and compared with its image on 16 boards,
// eight symmetries with and without the colour swap. Raw patterns may differ between images; the
// canonical forms have to be equal.
TEST(MoveFeatures, PatternsAndShapesAreTheSameUnderSymmetryAndColourSwap) {
    Loaded_board original(irregular);
    const int32_t n = original.cells.n;
    for (int32_t p = 0; p < n * n; ++p) {
        // Patterns are read around a point to be played, so occupied points are left out.
        if (original.cells.cells[static_cast<size_t>(p)] != 0) {
            continue;
        }
        for (int32_t s = 0; s < 8; ++s) {
            for (const bool swap : {false, true}) {
                // A copy, because `transformed` overwrites it with the point's place on the image.
                int32_t q = p;
                Loaded_board image(transformed(original.cells, s, swap, q));
                // The mover changes along with the stones, so that own and opposing stones keep
                // their roles.
                const int32_t colour = swap ? o_colour : x_colour;
                EXPECT_EQ(
                    canonical_liberty_pattern(liberty_pattern_at(image.board, q, colour)),
                    canonical_liberty_pattern(liberty_pattern_at(original.board, p, x_colour)))
                    << p << " " << s << " " << swap;
                EXPECT_EQ(canonical_plain_pattern(plain_pattern_at(image.board, q, colour)),
                          canonical_plain_pattern(plain_pattern_at(original.board, p, x_colour)));
                // The hashes are found in three ways that have to agree: from the board alone,
                // with the scratch, and from the cells that shape_at collects. They are compared
                // only within one image; across images it is the canonical cells that are
                // compared.
                uint64_t hashes[shape_sizes];
                uint64_t fast_hashes[shape_sizes];
                shape_hashes_at(image.board, q, colour, hashes);
                shape_hashes_at(image.board, image.scratch, q, colour, fast_hashes);
                for (int32_t k = 0; k < shape_sizes; ++k) {
                    const Shape_cells cells = shape_at(image.board, q, colour, k);
                    EXPECT_EQ(hashes[k], shape_hash(cells, k));
                    EXPECT_EQ(fast_hashes[k], hashes[k]);
                    EXPECT_TRUE(canonical_shape(cells, k) ==
                                canonical_shape(shape_at(original.board, p, x_colour, k), k))
                        << p << " " << s << " " << swap << " size " << k;
                }
            }
        }
    }
    // The plain pattern of a liberty pattern drops its liberties.
    EXPECT_EQ(plain_of_liberty_pattern(liberty_pattern_at(original.board, 0, x_colour)),
              plain_pattern_at(original.board, 0, x_colour));
}

// One move's expected level in one feature group.
struct Level_case {
    const char* name;
    const char* board;
    int32_t x, y;
    int32_t colour;
    // The order is the last move, the second-last move and the ko point; {} leaves all three
    // unset.
    Move_context context;  // points by index on the fixture
    Feature_group group;
    int32_t level;
};

TEST(MoveFeatures, LevelsOfHandMadeMoves) {
    // X takes the O stone at (2,1), point 7, by playing its last liberty (2,0).
    const char* const capture_shape =
        ". . . . .\n"
        ". X O X .\n"
        ". . X . .\n"
        ". . . . .\n"
        ". . . . .\n";
    // X at (2,2) takes the single stone at (1,2) and is left with that point as its only liberty,
    // which makes it a ko.
    const char* const ko_shape =
        ". . . . .\n"
        ". X O . .\n"
        "X O . O .\n"
        ". X O . .\n"
        ". . . . .\n";
    // Taking the O stone at (1,2) from (1,3) gives a new liberty to the X stones at (1,1) and
    // (0,2), which both had one left.
    const char* const saving_shape =
        ". . . . .\n"
        "O X O . .\n"
        "X O X . .\n"
        ". . . . .\n"
        ". . . . .\n";
    // X's stone has one liberty at (2,2); extending there gives it three.
    const char* const open_escape =
        ". . . . .\n"
        ". O . . .\n"
        "O X . . .\n"
        ". O . . .\n"
        ". . . . .\n";
    // X at (1,3) is a lone stone with only (1,2) free. X at (1,0) joins both its neighbours into
    // three stones with only (3,0) free.
    const char* const self_ataris =
        "X . X . O\n"
        "O O O O .\n"
        ". . . . .\n"
        "O . O . .\n"
        ". O . . .\n";
    const std::vector<Level_case> cases = {
        {"recapturing the last move",
         capture_shape,
         2,
         0,
         x_colour,
         {7, -1, -1},
         capture_group,
         capture_last},
        {"the same capture of an older stone",
         capture_shape,
         2,
         0,
         x_colour,
         {},
         capture_group,
         capture_one},
        {"taking a ko", ko_shape, 2, 2, x_colour, {}, capture_group, capture_ko},
        {"capturing to save a stone in atari",
         saving_shape,
         1,
         3,
         x_colour,
         {},
         capture_group,
         capture_saving},
        {"no capture", capture_shape, 4, 4, x_colour, {}, capture_group, no_capture},
        {"running into a ladder from a new atari",
         ladder_works,
         4,
         3,
         x_colour,
         {21, -1, -1},
         escape_group,
         escape_new_caught},
        {"running out from an older atari",
         open_escape,
         2,
         2,
         x_colour,
         {},
         escape_group,
         escape_old_safe},
        {"an atari that works as a ladder",
         ladder_to_start,
         3,
         2,
         o_colour,
         {},
         atari_group,
         atari_ladder},
        {"a broken ladder's atari with a ko on the board",
         broken_ladder_to_start,
         3,
         2,
         o_colour,
         {-1, -1, 0},
         atari_group,
         atari_with_ko},
        {"a broken ladder's atari",
         broken_ladder_to_start,
         3,
         2,
         o_colour,
         {},
         atari_group,
         atari_other},
        {"a lone stone into atari",
         self_ataris,
         1,
         3,
         x_colour,
         {},
         self_atari_group,
         self_atari_small},
        {"three stones into atari",
         self_ataris,
         1,
         0,
         x_colour,
         {},
         self_atari_group,
         self_atari_large},
        {"beside the last move",
         ladder_to_start,
         5,
         5,
         x_colour,
         {6 * 9 + 5, -1, -1},
         last_distance_group,
         1},
        {"a knight's move from the second-last move",
         ladder_to_start,
         5,
         5,
         x_colour,
         {-1, 4 * 9 + 3, -1},
         second_distance_group,
         4},
        {"far from the last move",
         ladder_to_start,
         0,
         8,
         x_colour,
         {8, -1, -1},
         last_distance_group,
         distance_far},
        {"no last move", ladder_to_start, 5, 5, x_colour, {}, last_distance_group, 0},
        {"the first line", ladder_to_start, 0, 5, x_colour, {}, edge_group, 1},
        {"the third line", ladder_to_start, 6, 2, x_colour, {}, edge_group, 3},
        {"the centre of a 9x9 board", ladder_to_start, 4, 4, x_colour, {}, edge_group, edge_far},
    };
    for (const Level_case& c : cases) {
        Loaded_board loaded(c.board);
        const Move_features features =
            move_features(loaded.board, loaded.scratch, loaded.at(c.x, c.y), c.colour, c.context);
        // Only the group under test is compared, so a case says nothing about the move's other
        // levels.
        EXPECT_EQ(features.levels[c.group], c.level) << c.name;
    }
}

TEST(MoveGammas, AMovesGammaIsTheProductOfItsFeatures) {
    Loaded_board loaded(
        ". . . . .\n"
        ". X O X .\n"
        ". . X . .\n"
        ". . . . .\n"
        ". . . . .\n");
    // This point and the corner below are chosen to take different paths through the pattern
    // tables: the first has its liberty pattern listed, the second only its plain pattern.
    const int32_t capture = loaded.at(2, 0);
    const int32_t open = loaded.at(4, 4);
    Move_weights weights;
    // The factor for a move whose liberty pattern and plain pattern are both unlisted. It takes
    // the place of a pattern gamma and does not join one, as the three products below show.
    weights.rare_pattern = 0.5F;
    weights.groups[capture_group][capture_last] = 7.0F;
    weights.groups[last_distance_group][1] = 1.5F;  // beside the last move
    weights.groups[edge_group][1] = 0.75F;
    // The capture's liberty pattern, and the plain pattern of the corner point.
    weights.liberty.emplace_back(
        canonical_liberty_pattern(liberty_pattern_at(loaded.board, capture, x_colour)), 3.0F);
    weights.plain.emplace_back(
        canonical_plain_pattern(plain_pattern_at(loaded.board, open, x_colour)), 2.0F);
    Shape_weight shape;
    // Only this one size is listed, so the shapes of the other sizes add no factor to the capture.
    shape.size = 1;
    shape.cells = canonical_shape(shape_at(loaded.board, capture, x_colour, 1), 1);
    shape.gamma = 5.0F;
    weights.shapes.push_back(shape);
    // The tables are built once all the weights are in place.
    const Move_gammas gammas = make_move_gammas(weights);
    // The last move is the O stone in atari, directly below the capturing point, so that one move
    // sets both the capture level and the distance level.
    const Move_context context{loaded.at(2, 1), -1, -1};
    // The capture: its liberty pattern, its shape, the capture of the last move, beside it,
    // on the edge.
    EXPECT_FLOAT_EQ(move_gamma(gammas, loaded.board, loaded.scratch, capture, x_colour, context),
                    3.0F * 5.0F * 7.0F * 1.5F * 0.75F);
    // The corner: its plain pattern and the first line; at distance 8 from the last move, a
    // level whose gamma is 1.
    EXPECT_FLOAT_EQ(move_gamma(gammas, loaded.board, loaded.scratch, open, x_colour, context),
                    2.0F * 0.75F);
    // For O the capture point is a rare pattern and no capture.
    EXPECT_FLOAT_EQ(move_gamma(gammas, loaded.board, loaded.scratch, capture, o_colour, context),
                    0.5F * 1.5F * 0.75F);
    // The batch call has to give the same products as the single calls, in the order of `points`:
    // 118.125 for the capture and 1.5 for the corner.
    float batch[2];
    const int32_t points[2] = {capture, open};
    move_gammas_of(gammas, loaded.board, loaded.scratch, x_colour, context, points, 2, batch);
    EXPECT_FLOAT_EQ(batch[0], 3.0F * 5.0F * 7.0F * 1.5F * 0.75F);
    EXPECT_FLOAT_EQ(batch[1], 2.0F * 0.75F);
}

// Tools ask move_prior about a single move, while the tree fills in all the children at once; the
// two have to agree for each move.
TEST(TreePriors, MovePriorIsWhatExpansionGivesEachChild) {
    const Test_board cells = parse_board(irregular);
    Geometry_cache geometry_cache;
    Group_walk_scratch walk_scratch;
    Scratch_buffer storage;
    const Board_geometry& geometry = board_geometry(geometry_cache, cells.n);
    Tree_walk walk;
    attach_playout_position(walk.position, geometry, walk_scratch,
                            reserve_scratch(storage, playout_position_cells(geometry)));
    load_playout_position(walk.position, cells.data());
    // Point 21 is the O stone at (3,2), which fits X being to move.
    walk.last_move = 2 * 9 + 3;
    walk.to_move = x_colour;
    std::vector<Tree_node> nodes;
    int32_t count = 0;
    Expansion_scratch scratch;
    // The children are appended to `nodes`; the call returns the index of the first and sets
    // `count`.
    const int32_t first = expand_children(nodes, walk, scratch, count);
    // Without a fair number of children the loop below could pass with next to nothing checked.
    ASSERT_GT(count, 10);
    for (int32_t k = first; k < first + count; ++k) {
        const Tree_node& child = nodes[static_cast<size_t>(k)];
        // A negative move is the pass, which is no point on the board to ask about.
        if (child.move < 0) {
            continue;
        }
        const Move_prior prior = move_prior(walk, scratch, child.move, x_colour);
        // Visits and wins are compared exactly, with no tolerance, so both paths have to do the
        // same arithmetic.
        EXPECT_EQ(prior.visits, child.visits) << child.move;
        EXPECT_EQ(prior.wins, child.wins) << child.move;
    }
}

// X to move: O's stone at (3,2) is in atari on (3,1); X's stone at (6,5) is in atari on (6,4).
const char* const capture_and_escape =
    ". . . . . . . . .\n"
    ". . . . . . . . .\n"
    ". . X O X . . . .\n"
    ". . . X . . . . .\n"
    ". . . . . . . . .\n"
    ". . . . . O X O .\n"
    ". . . . . . O . .\n"
    ". . . . . . . . .\n"
    ". . . . . . . . .\n";

TEST(TreePriors, ExpansionRanksTheGammasStrongMovesAboveWeakOnes) {
    Loaded_board loaded(capture_and_escape);
    Tree_walk walk;
    Scratch_buffer storage;
    // The last move is the O stone at (6,6), one of those that hold X's stone at (6,5) in atari.
    load_walk(walk, loaded, storage, loaded.at(6, 6));
    std::vector<Tree_node> nodes;
    int32_t count = 0;
    Expansion_scratch scratch;
    const int32_t first = expand_children(nodes, walk, scratch, count);
    // A child's prior win rate. When no child has the move, ADD_FAILURE records it and, not being
    // fatal, lets the lambda still return a number.
    const auto rate_at = [&](int32_t p) {
        for (int32_t k = first; k < first + count; ++k) {
            const Tree_node& child = nodes[static_cast<size_t>(k)];
            if (child.move == p) {
                return child.wins / child.visits;
            }
        }
        ADD_FAILURE() << "no child at " << p;
        return 0.0F;
    };
    // load_walk sets no move but the last, so the gammas are asked with the same context.
    const Move_context context{walk.last_move, -1, -1};
    const struct {
        const char* name;
        int32_t stronger, weaker;
    } cases[] = {
        {"a capture over an open point", loaded.at(3, 1), loaded.at(1, 7)},
        {"a capture over the corner", loaded.at(3, 1), loaded.at(0, 0)},
        {"an escape over the corner", loaded.at(6, 4), loaded.at(8, 0)},
    };
    for (const auto& c : cases) {
        // The gammas are ranked first, as the premise; the rates the expansion gave then have to
        // follow the same order.
        EXPECT_GT(
            move_gamma(move_gammas(), loaded.board, loaded.scratch, c.stronger, x_colour, context),
            move_gamma(move_gammas(), loaded.board, loaded.scratch, c.weaker, x_colour, context))
            << c.name;
        EXPECT_GT(rate_at(c.stronger), rate_at(c.weaker)) << c.name;
    }
}

TEST(TreePriors, NetworkPriorMovesTheWinsOfTheChildrenNotTheirVisits) {
    Loaded_board loaded(capture_and_escape);
    Tree_walk walk;
    Scratch_buffer storage;
    load_walk(walk, loaded, storage, loaded.at(6, 6));
    // Node 0 is the parent, so the children are appended from index 1 and the loop below, starting
    // at 1, meets just them.
    std::vector<Tree_node> nodes(1);
    Expansion_scratch scratch;
    int32_t count = 0;
    const int32_t first = expand_children(nodes, walk, scratch, count);
    // expand_children is given no parent, so the caller has to link the range it returns before
    // the children can be reached from node 0.
    nodes[0].first_child = first;
    nodes[0].child_count = count;
    // A full copy from before the change, to compare each child with itself.
    const std::vector<Tree_node> before = nodes;
    // The second-last move given here has to be the one given to policy_probabilities below;
    // otherwise the two would be judging different inputs.
    apply_network_prior(nodes, 0, walk, loaded.at(5, 5), scratch);
    EXPECT_TRUE(nodes[0].network_prior);
    // One probability for each point of the 9x9 fixture.
    std::vector<float> probabilities(81);
    Policy_scratch policy;
    policy_probabilities(builtin_policy_network(), walk.position.groups, x_colour, walk.last_move,
                         loaded.at(5, 5), -1, policy, probabilities.data());
    const auto top = std::max_element(probabilities.begin(), probabilities.end());
    float moved = 0.0F;
    for (size_t k = 1; k < nodes.size(); ++k) {
        const Tree_node& child = nodes[k];
        EXPECT_EQ(child.visits, before[k].visits) << child.move;
        // The stored prior has to follow the changed wins, so it is checked against the new ratio.
        EXPECT_FLOAT_EQ(child.prior, child.wins / child.visits) << child.move;
        moved += std::abs(child.wins - before[k].wins);
        if (child.move < 0) {
            EXPECT_EQ(child.wins, before[k].wins);  // the pass keeps its prior
        } else if (child.move == static_cast<int32_t>(top - probabilities.begin())) {
            // The first choice is checked only if the expansion made a child for it.
            EXPECT_GE(child.wins, before[k].wins);  // the network's first choice stands first
        }
    }
    // Unchanged wins would satisfy the checks on visits, the pass and the first choice, so this
    // sum shows that the prior really moved something.
    EXPECT_GT(moved, 1.0F);
}

}  // namespace
}  // namespace mcts_ai
