// The exact search against its plain reference on positions from random games: every result, every
// move and every draw must agree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "patterns/pattern.h"
#include "patterns/pattern_table.h"
#include "patterns/pattern_weights.h"
#include "playout/playout.h"
#include "playout/playout_testing.h"
#include "playout/random.h"
#include "playout/random_testing.h"
#include "random_games.h"
#include "reference/reference.h"
#include "rules/group_board.h"
#include "rules/rules.h"
#include "search/exact/candidates.h"
#include "search/exact/node.h"
#include "search/exact/search.h"

namespace mcts_ai {
namespace {

using testing::Game_position;
using testing::random_game_positions;

// Positions on every side from 1 to 19, more of them where they are cheap to check.
std::vector<Game_position> positions_for(int32_t n, uint64_t salt) {
    const int32_t count = n <= 9 ? 200 : n <= 13 ? 80 : 30;
    return random_game_positions(n, count, 1000 * static_cast<uint64_t>(n) + salt);
}

TEST(Differential, GroupBoardFollowsEveryMoveOfRandomGames) {
    for (int32_t n = 1; n <= 19; ++n) {
        for (const Game_position& position : positions_for(n, 1)) {
            if (position.last_move < 0) {
                continue;
            }
            // Replay the last move on the kept board and compare with the plain rules.
            Geometry_cache geometry;
            Group_walk_scratch walk;
            Scratch_buffer storage;
            Group_board board;
            attach_group_board(board, board_geometry(geometry, n), walk, storage);
            load_group_board(board, position.previous.data());
            place_stone(board, position.last_move, 3 - position.to_move, nullptr);
            ASSERT_EQ(std::vector<int32_t>(board.cells, board.cells + n * n), position.board.cells)
                << "side " << n << ", move " << position.last_move;
            ASSERT_EQ(check_group_board(board), "") << "side " << n;
        }
    }
}

TEST(Differential, PlayoutStandingsStayConsistentAfterEveryMove) {
    for (int32_t n = 1; n <= 19; ++n) {
        uint64_t seed = 0;
        Playout_scratch scratch;
        Random_stream stream;
        for (const Game_position& position : positions_for(n, 2)) {
            seed_random_stream(stream, ++seed);
            ASSERT_EQ(check_rollout_consistency(scratch, stream, position.board.data(), n,
                                                position.to_move, 30, position.last_move),
                      "")
                << "side " << n << ", position " << seed << "\n"
                << testing::format_board(position.board.data(), n);
        }
    }
}

TEST(Differential, ScanListsEqualTheReference) {
    for (int32_t n = 1; n <= 19; ++n) {
        const size_t area = static_cast<size_t>(n * n);
        std::vector<int32_t> buffers[5];
        for (auto& buffer : buffers) {
            buffer.assign(area, -7);
        }
        reference::Playout_lists plain;
        plain.legal_moves = buffers[0].data();
        plain.capture_moves = buffers[1].data();
        plain.escape_moves = buffers[2].data();
        plain.local_moves = buffers[3].data();
        plain.move_weights = buffers[4].data();
        Playout_scratch scratch;
        for (const Game_position& position : positions_for(n, 3)) {
            for (int32_t mover = 1; mover <= 2; ++mover) {
                const Playout_candidates fast = playout_candidates(
                    scratch, load_working_position(scratch, position.board.data(), n), mover,
                    position.last_move);
                reference::scan_playout_candidates(position.board.data(), n, mover,
                                                   position.last_move, plain);
                const auto prefix = [](const std::vector<int32_t>& v, int32_t count) {
                    return std::vector<int32_t>(v.begin(), v.begin() + count);
                };
                const std::vector<int32_t>* lists[5] = {&fast.legal_moves, &fast.capture_moves,
                                                        &fast.escape_moves, &fast.local_moves,
                                                        &fast.move_weights};
                const int32_t counts[5] = {plain.legal_count, plain.capture_count,
                                           plain.escape_count, plain.local_count,
                                           plain.legal_count};
                for (int k = 0; k < 5; ++k) {
                    ASSERT_EQ(*lists[k], prefix(buffers[k], counts[k]))
                        << "list " << k << ", side " << n << ", mover " << mover << "\n"
                        << testing::format_board(position.board.data(), n);
                }
            }
        }
    }
}

TEST(Differential, RolloutEqualsTheReferenceMoveForMoveAndDrawForDraw) {
    for (int32_t n = 1; n <= 19; ++n) {
        uint64_t seed = 0;
        Playout_scratch scratch;
        Random_stream stream;
        Random_stream& plain_stream = reference::random_stream();
        for (const Game_position& position : positions_for(n, 4)) {
            ++seed;
            std::vector<int32_t> fast_moves;
            std::vector<int32_t> reference_moves;
            seed_random_stream(stream, seed);
            const int32_t fast =
                rollout_recording(scratch, stream, position.board.data(), n, position.to_move, 30,
                                  position.last_move, fast_moves);
            seed_random_stream(plain_stream, seed);
            const int32_t plain = reference::rollout(position.board.data(), n, position.to_move, 30,
                                                     position.last_move, &reference_moves);
            ASSERT_EQ(fast_moves, reference_moves) << "side " << n << ", seed " << seed;
            ASSERT_EQ(fast, plain);
            ASSERT_EQ(stream.draws, plain_stream.draws);
        }
    }
}

// Ko references for a move at (x, y): the game's own, the position itself (which forbids
// nothing), and the position with the stone placed but nothing captured, which differs from the
// result of a one-stone capture only at the captured point.
std::vector<testing::Test_board> ko_references(const Game_position& position, int32_t x, int32_t y,
                                               int32_t colour) {
    std::vector<testing::Test_board> references = {position.previous, position.board};
    const int32_t n = position.board.n;
    if (x >= 0 && x < n && y >= 0 && y < n && position.board.at(x, y) == 0) {
        references.push_back(position.board);
        references.back().at(x, y) = colour;
    }
    return references;
}

TEST(Differential, LegalityEqualsTheReferenceAtEveryPoint) {
    Rules_scratch scratch;
    for (int32_t n = 1; n <= 19; ++n) {
        for (const Game_position& position : positions_for(n, 5)) {
            for (int32_t colour = 1; colour <= 2; ++colour) {
                for (int32_t y = -1; y <= n; ++y) {
                    for (int32_t x = -1; x <= n; ++x) {
                        for (const testing::Test_board& prev :
                             ko_references(position, x, y, colour)) {
                            const bool fast = is_legal_move(scratch, position.board.data(),
                                                            prev.data(), n, x, y, colour);
                            ASSERT_EQ(fast, reference::is_legal_move(position.board.data(),
                                                                     prev.data(), n, x, y, colour))
                                << "side " << n << " at " << x << "," << y << " colour " << colour
                                << "\n"
                                << testing::format_board(position.board.data(), n);
                            testing::Test_board played = position.board;
                            testing::Test_board reference_played = position.board;
                            ASSERT_EQ(try_play_move_with_ko(scratch, played.data(), prev.data(), n,
                                                            x, y, colour),
                                      fast);
                            reference::try_play_move_with_ko(reference_played.data(), prev.data(),
                                                             n, x, y, colour);
                            ASSERT_EQ(played.cells, reference_played.cells);
                        }
                    }
                }
            }
        }
    }
}

TEST(Differential, CandidateListsEqualTheReference) {
    Candidate_scratch scratch;
    Random_stream stream;
    Random_stream& plain_stream = reference::random_stream();
    for (int32_t n = 1; n <= 19; ++n) {
        uint64_t seed = 0;
        for (const Game_position& game : positions_for(n, 6)) {
            ++seed;
            // Every other position gets a ko reference with one more stone of the colour to
            // move, so that one-stone captures meet references that differ in a single cell.
            Game_position position = game;
            if (seed % 2 == 0) {
                position.previous = position.board;
                for (int32_t& cell : position.previous.cells) {
                    if (cell == 0) {
                        cell = position.to_move;
                        break;
                    }
                }
            }
            std::vector<int32_t> fast(static_cast<size_t>(n * n));
            reference::Mcts_node plain;
            seed_random_stream(stream, seed);
            fast.resize(static_cast<size_t>(
                collect_untried_moves(scratch, stream, position.board.data(),
                                      position.previous.data(), n, position.to_move, fast.data())));
            seed_random_stream(plain_stream, seed);
            reference::init_untried_moves(plain, position.board.data(), position.previous.data(), n,
                                          position.to_move);
            ASSERT_EQ(fast,
                      std::vector<int32_t>(plain.untried_moves.data,
                                           plain.untried_moves.data + plain.untried_moves.length))
                << "side " << n << "\n"
                << testing::format_board(position.board.data(), n);
            ASSERT_EQ(stream.draws, plain_stream.draws);
            reference::release_list(plain.untried_moves);
        }
    }
}

TEST(Differential, BestMoveEqualsTheReferenceForTheSameSeed) {
    // Whole searches: every side from 1 to 9, and a few larger boards; every other search keeps
    // only boards in its nodes, as large boards do.
    int32_t search = 0;
    auto context = std::make_unique<Search_context>();
    Random_stream& plain_stream = reference::random_stream();
    for (int32_t n = 1; n <= 13; ++n) {
        const int32_t count = n <= 5 ? 12 : n <= 9 ? 4 : 1;
        uint64_t seed = 0;
        for (const Game_position& position :
             random_game_positions(n, count, 77 * static_cast<uint64_t>(n))) {
            ++seed;
            context->position_budget = ++search % 2 == 0 ? 0 : default_position_budget;
            seed_random_stream(context->stream, seed);
            const int32_t fast = search_best_move(*context, position.board.data(),
                                                  position.previous.data(), n, position.to_move);
            seed_random_stream(plain_stream, seed);
            const int32_t plain = reference::get_best_move(
                position.board.data(), position.previous.data(), n, 0, position.to_move);
            ASSERT_EQ(fast, plain) << "side " << n << ", seed " << seed << "\n"
                                   << testing::format_board(position.board.data(), n);
            ASSERT_EQ(context->stream.draws, plain_stream.draws);
        }
    }
}

TEST(Differential, PatternTableEqualsTheMatcherOnEveryNeighbourhood) {
    // Every neighbourhood of an empty point, the only kind a playout candidate has, for both
    // colours: the table's weight, looked up by the code a board keeps, against the matcher's
    // score of the window read off a board that holds that neighbourhood.
    const uint8_t* table = pattern_weight_table();
    // The centre of a 5x5 board, whose ring can hold any cells; off-board ring cells are taken
    // at a corner of a 3x3 board, whose three outer rows and columns are all off the board.
    for (int32_t code = 0; code < neighbourhood_codes; ++code) {
        int32_t cells[8];
        bool off_board[8];
        for (int k = 0; k < 8; ++k) {
            cells[k] = (code >> (2 * k)) & 3;
            off_board[k] = cells[k] == 3;
        }
        testing::Test_board board = testing::empty_board(5);
        for (int k = 0; k < 8; ++k) {
            const int ring = k < 4 ? k : k + 1;
            board.at(1 + ring % 3, 1 + ring / 3) = off_board[k] ? 0 : cells[k];
        }
        for (int32_t mover = 1; mover <= 2; ++mover) {
            Window window{};
            get_pattern_3x3(board.data(), 5, 3, 3, mover, window);
            for (int k = 0; k < 8; ++k) {
                window[k < 4 ? k : k + 1] =
                    off_board[k] ? code_off_board : window[k < 4 ? k : k + 1];
            }
            const int32_t score = evaluate_pattern_3x3(window);
            ASSERT_EQ(pattern_weight(table, code, mover), score >= 0 ? score + 1 : 1)
                << "code " << code << ", mover " << mover;
        }
    }
}

}  // namespace
}  // namespace mcts_ai
