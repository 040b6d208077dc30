// The fast engine against its plain reference on positions from random games: every result, every
// move and every draw must agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patterns/pattern.h"
#include "patterns/pattern_weights.h"
#include "playout/playout.h"
#include "playout/random.h"
#include "random_games.h"
#include "reference/reference.h"
#include "rules/group_board.h"
#include "rules/rules.h"
#include "search/candidates.h"
#include "search/node.h"
#include "search/search.h"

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
            Group_board_storage storage;
            Group_board board;
            attach_group_board(board, storage, board_geometry(n));
            load_group_board(board, position.previous.data());
            play_on_group_board(board, position.last_move, 3 - position.to_move, nullptr);
            ASSERT_EQ(std::vector<int32_t>(board.cells, board.cells + n * n), position.board.cells)
                << "side " << n << ", move " << position.last_move;
            ASSERT_EQ(check_group_board(board), "") << "side " << n;
            release_thread_scratch();
        }
    }
}

TEST(Differential, PlayoutStandingsStayConsistentAfterEveryMove) {
    for (int32_t n = 1; n <= 19; ++n) {
        uint64_t seed = 0;
        for (const Game_position& position : positions_for(n, 2)) {
            seed_random_stream(++seed);
            ASSERT_EQ(check_rollout_consistency(position.board.data(), n, position.to_move, 30,
                                                position.last_move),
                      "")
                << "side " << n << ", position " << seed << "\n"
                << testing::format_board(position.board.data(), n);
        }
    }
}

TEST(Differential, ScanListsEqualTheReference) {
    for (int32_t n = 1; n <= 19; ++n) {
        const size_t area = static_cast<size_t>(n * n);
        std::vector<int32_t> buffers[2][5];
        Playout_lists lists[2];
        reference::Playout_lists reference_lists;
        for (auto& set : buffers) {
            for (auto& buffer : set) {
                buffer.assign(area, -7);
            }
        }
        lists[0].legal_moves = buffers[0][0].data();
        lists[0].capture_moves = buffers[0][1].data();
        lists[0].escape_moves = buffers[0][2].data();
        lists[0].local_moves = buffers[0][3].data();
        lists[0].move_weights = buffers[0][4].data();
        reference_lists.legal_moves = buffers[1][0].data();
        reference_lists.capture_moves = buffers[1][1].data();
        reference_lists.escape_moves = buffers[1][2].data();
        reference_lists.local_moves = buffers[1][3].data();
        reference_lists.move_weights = buffers[1][4].data();
        for (const Game_position& position : positions_for(n, 3)) {
            for (int32_t mover = 1; mover <= 2; ++mover) {
                scan_playout_candidates(position.board.data(), n, mover, position.last_move,
                                        lists[0]);
                reference::scan_playout_candidates(position.board.data(), n, mover,
                                                   position.last_move, reference_lists);
                ASSERT_EQ(lists[0].legal_count, reference_lists.legal_count);
                ASSERT_EQ(lists[0].capture_count, reference_lists.capture_count);
                ASSERT_EQ(lists[0].escape_count, reference_lists.escape_count);
                ASSERT_EQ(lists[0].local_count, reference_lists.local_count);
                const auto prefix = [](const std::vector<int32_t>& v, int32_t count) {
                    return std::vector<int32_t>(v.begin(), v.begin() + count);
                };
                for (int k = 0; k < 5; ++k) {
                    const int32_t count = k == 1   ? lists[0].capture_count
                                          : k == 2 ? lists[0].escape_count
                                          : k == 3 ? lists[0].local_count
                                                   : lists[0].legal_count;
                    ASSERT_EQ(prefix(buffers[0][k], count), prefix(buffers[1][k], count))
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
        for (const Game_position& position : positions_for(n, 4)) {
            ++seed;
            std::vector<int32_t> fast_moves;
            std::vector<int32_t> reference_moves;
            seed_random_stream(seed);
            const int32_t fast = rollout(position.board.data(), n, position.to_move, 30,
                                         position.last_move, &fast_moves);
            const uint64_t fast_draws = random_draw_count();
            seed_random_stream(seed);
            const int32_t plain = reference::rollout(position.board.data(), n, position.to_move, 30,
                                                     position.last_move, &reference_moves);
            ASSERT_EQ(fast_moves, reference_moves) << "side " << n << ", seed " << seed;
            ASSERT_EQ(fast, plain);
            ASSERT_EQ(fast_draws, random_draw_count());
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
    for (int32_t n = 1; n <= 19; ++n) {
        for (const Game_position& position : positions_for(n, 5)) {
            for (int32_t colour = 1; colour <= 2; ++colour) {
                for (int32_t y = -1; y <= n; ++y) {
                    for (int32_t x = -1; x <= n; ++x) {
                        for (const testing::Test_board& prev :
                             ko_references(position, x, y, colour)) {
                            const bool fast =
                                is_legal_move(position.board.data(), prev.data(), n, x, y, colour);
                            ASSERT_EQ(fast, reference::is_legal_move(position.board.data(),
                                                                     prev.data(), n, x, y, colour))
                                << "side " << n << " at " << x << "," << y << " colour " << colour
                                << "\n"
                                << testing::format_board(position.board.data(), n);
                            testing::Test_board played = position.board;
                            testing::Test_board reference_played = position.board;
                            ASSERT_EQ(
                                try_play_move_with_ko(played.data(), prev.data(), n, x, y, colour),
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
            Mcts_node fast;
            reference::Mcts_node plain;
            seed_random_stream(seed);
            init_untried_moves(fast, position.board.data(), position.previous.data(), n,
                               position.to_move);
            const uint64_t fast_draws = random_draw_count();
            seed_random_stream(seed);
            reference::init_untried_moves(plain, position.board.data(), position.previous.data(), n,
                                          position.to_move);
            ASSERT_EQ(std::vector<int32_t>(fast.untried_moves.data,
                                           fast.untried_moves.data + fast.untried_moves.length),
                      std::vector<int32_t>(plain.untried_moves.data,
                                           plain.untried_moves.data + plain.untried_moves.length))
                << "side " << n << "\n"
                << testing::format_board(position.board.data(), n);
            ASSERT_EQ(fast_draws, random_draw_count());
            release_list(fast.untried_moves);
            reference::release_list(plain.untried_moves);
        }
    }
}

TEST(Differential, BestMoveEqualsTheReferenceForTheSameSeed) {
    // Whole searches: every side from 1 to 9, and a few larger boards; every other search keeps
    // only boards in its records, as large boards do.
    int32_t search = 0;
    for (int32_t n = 1; n <= 13; ++n) {
        const int32_t count = n <= 5 ? 12 : n <= 9 ? 4 : 1;
        uint64_t seed = 0;
        for (const Game_position& position :
             random_game_positions(n, count, 77 * static_cast<uint64_t>(n))) {
            ++seed;
            set_position_budget(++search % 2 == 0 ? 0 : -1);
            seed_random_stream(seed);
            const int32_t fast = get_best_move(position.board.data(), position.previous.data(), n,
                                               0, position.to_move);
            const uint64_t fast_draws = random_draw_count();
            set_position_budget(-1);
            seed_random_stream(seed);
            const int32_t plain = reference::get_best_move(
                position.board.data(), position.previous.data(), n, 0, position.to_move);
            ASSERT_EQ(fast, plain) << "side " << n << ", seed " << seed << "\n"
                                   << testing::format_board(position.board.data(), n);
            ASSERT_EQ(fast_draws, random_draw_count());
        }
    }
}

TEST(Differential, PatternTableEqualsTheMatcherOnEveryNeighbourhood) {
    // Every window with an empty centre, the only kind a playout candidate has, for both colours.
    const uint8_t* table = pattern_weight_table();
    constexpr int32_t window_code[4] = {code_empty, code_own, code_opponent, code_off_board};
    for (int32_t code = 0; code < neighbourhood_codes; ++code) {
        for (int32_t mover = 1; mover <= 2; ++mover) {
            reference::Window window{};
            window[4] = code_empty;
            for (int k = 0; k < 8; ++k) {
                int32_t cell = (code >> (2 * k)) & 3;
                if (mover == 2 && (cell == 1 || cell == 2)) {
                    cell = 3 - cell;
                }
                window[k < 4 ? k : k + 1] = window_code[cell];
            }
            const int32_t score = reference::evaluate_pattern_3x3(window);
            ASSERT_EQ(pattern_weight(table, code, mover), score >= 0 ? score + 1 : 1)
                << "code " << code << ", mover " << mover;
        }
    }
}

}  // namespace
}  // namespace mcts_ai
