#include "game/game_ending.h"

#include "game/game_engine.h"
#include "game/move_policy.h"
#include "rules/board.h"

namespace mcts_ai {

namespace {

// The ownership of `point` toward `colour`: positive where colour owns it.
float ownership_toward(const std::vector<float>& ownership, int32_t point, int32_t colour) {
    const float value = ownership[static_cast<std::size_t>(point)];
    return colour == black_stone ? value : -value;
}

// True when the stone on `cell` stands on a point its opponent owns (see dead_stones_on).
bool is_dead(int32_t cell, float ownership) {
    return (cell == black_stone && ownership < 0.0F) || (cell == white_stone && ownership > 0.0F);
}

// True when `point` is a stone `game` allows `colour` that fills no own single-point eye.
bool is_stone_move(const Game_record& game, int32_t colour, int32_t point) {
    return point != pass_point &&
           !fills_own_eye(current_position(game), game.size, point, colour) &&
           judge_move(game, colour, point) == Move_verdict::legal;
}

}  // namespace

std::vector<int32_t> dead_stones_on(const std::vector<int32_t>& board,
                                    const std::vector<float>& ownership) {
    std::vector<int32_t> dead;
    for (std::size_t p = 0; p < board.size(); ++p) {
        if (is_dead(board[p], ownership[p])) {
            dead.push_back(static_cast<int32_t>(p));
        }
    }
    return dead;
}

bool leads_without_dead_stones(const Game_record& game, int32_t colour,
                               const std::vector<float>& ownership) {
    const double score =
        score_without_dead_stones(game, dead_stones_on(current_position(game), ownership));
    return colour == black_stone ? score > 0 : score < 0;
}

bool is_ahead(const Game_record& game, int32_t colour, float win_rate,
              const std::vector<float>& ownership) {
    return win_rate > clear_lead_win_rate || leads_without_dead_stones(game, colour, ownership);
}

bool fills_settled_territory(const Game_record& game, int32_t colour, int32_t point,
                             const std::vector<float>& ownership) {
    const std::vector<int32_t>& board = current_position(game);
    const int32_t n = game.size;
    if (point < 0 || point >= n * n || board[static_cast<std::size_t>(point)] != empty_point) {
        return false;
    }
    const float toward = ownership_toward(ownership, point, colour);
    const bool own = toward > settled_ownership;
    if (!own && toward >= -settled_ownership) {
        return false;
    }
    Rules_scratch scratch;
    // A stone that takes a liberty that matters (a capture, an escape from atari), or that
    // touches a living opponent stone from its own side, does something a count of the
    // territory cannot see; an opponent stone counts as living unless the search has its point
    // as settled as ours.
    return for_each_neighbour(n, point % n, point / n, [&](int32_t x, int32_t y) {
        const int32_t neighbour = y * n + x;
        const int32_t cell = board[static_cast<std::size_t>(neighbour)];
        if (cell == empty_point) {
            return true;
        }
        if (own && cell != colour &&
            ownership_toward(ownership, neighbour, colour) <= settled_ownership) {
            return false;
        }
        int32_t stones = 0;
        int32_t liberties = 0;
        get_group_info(scratch, board.data(), n, x, y, stones, liberties);
        return liberties >= 2;
    });
}

int32_t first_stone_candidate(const Game_record& game, int32_t colour,
                              const std::vector<Tree_candidate>& candidates) {
    for (const Tree_candidate& candidate : candidates) {
        if (is_stone_move(game, colour, candidate.point)) {
            return candidate.point;
        }
    }
    return pass_point;
}

int32_t move_in_lost_game(const Game_record& game, int32_t colour,
                          const std::vector<Tree_candidate>& candidates,
                          const std::vector<float>& ownership) {
    for (const Tree_candidate& candidate : candidates) {
        if (!fills_settled_territory(game, colour, candidate.point, ownership) &&
            is_stone_move(game, colour, candidate.point)) {
            return candidate.point;
        }
    }
    return first_stone_candidate(game, colour, candidates);
}

int32_t move_outside_territory(const Game_record& game, int32_t colour, int32_t chosen,
                               float chosen_win_rate, const std::vector<Tree_candidate>& candidates,
                               const std::vector<float>& ownership) {
    if (!fills_settled_territory(game, colour, chosen, ownership)) {
        return chosen;
    }
    for (const Tree_candidate& candidate : candidates) {
        if (candidate.win_rate >= chosen_win_rate - replacement_win_rate_margin &&
            !fills_settled_territory(game, colour, candidate.point, ownership) &&
            is_stone_move(game, colour, candidate.point)) {
            return candidate.point;
        }
    }
    return pass_point;
}

}  // namespace mcts_ai
