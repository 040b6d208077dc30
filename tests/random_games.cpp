/*
 * Plays games one after another and copies out some of the positions reached, until enough are
 * collected. The reference's own rules decide which moves are legal and carry them out. One
 * generator feeds the game lengths, the spacing of kept positions, the passes and the moves, so
 * adding or reordering a draw changes the positions that follow.
 */
#include "random_games.h"

#include <random>

#include "reference/reference.h"

namespace mcts_ai::testing {

std::vector<Game_position> random_game_positions(int32_t n, int32_t count, uint64_t seed) {
    std::mt19937_64 generator(seed);
    std::vector<Game_position> positions;
    const int32_t area = n * n;
    while (static_cast<int32_t>(positions.size()) < count) {
        Game_position game;
        game.board = empty_board(n);
        game.previous = game.board;
        // Games of very different lengths, some long enough to fill the board.
        const int32_t length =
            static_cast<int32_t>(generator() % static_cast<uint64_t>(3 * area + 2));
        const int32_t keep_every = 1 + static_cast<int32_t>(generator() % 4);
        std::vector<int32_t> legal;
        for (int32_t move = 0; move < length && static_cast<int32_t>(positions.size()) < count;
             ++move) {
            legal.clear();
            for (int32_t i = 0; i < area; ++i) {
                if (reference::is_legal_move(game.board.data(), game.previous.data(), n, i % n,
                                             i / n, game.to_move)) {
                    legal.push_back(i);
                }
            }
            Test_board before = game.board;
            // The empty list is tested first: it forces a pass and keeps the modulus below from
            // dividing by zero.
            if (legal.empty() || generator() % 40 == 0) {
                game.last_move = -1;
            } else {
                const int32_t m = legal[generator() % legal.size()];
                reference::apply_move_force(game.board.data(), n, m % n, m / n, game.to_move);
                game.last_move = m;
            }
            game.previous = before;
            game.to_move = 3 - game.to_move;
            // Move 0 is kept in every game that has one; with keep_every 3, moves 0, 3 and 6 are
            // kept.
            if (move % keep_every == 0) {
                positions.push_back(game);
            }
        }
    }
    return positions;
}

}  // namespace mcts_ai::testing
