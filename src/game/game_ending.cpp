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

// True when the cell at `point` is settled for `owner` by `ownership`: its ownership toward
// owner above settled_ownership.
bool settled_for(const std::vector<float>& ownership, int32_t point, int32_t owner) {
    return ownership_toward(ownership, point, owner) > settled_ownership;
}

// True when the empty `point` lies in settled territory of `owner` as area scoring would count
// it once the settled dead stones are off: the region of empty points and stones of the other
// colour settled for owner (dead) around it is bordered by owner's stones alone, each of them
// settled for owner (alive). Cost: a walk over the region, stopped at its first other border.
bool is_settled_area(const std::vector<int32_t>& board, int32_t n, int32_t point, int32_t owner,
                     const std::vector<float>& ownership) {
    std::vector<char> seen(board.size(), 0);
    std::vector<int32_t> stack{point};
    seen[static_cast<std::size_t>(point)] = 1;
    while (!stack.empty()) {
        const int32_t at = stack.back();
        stack.pop_back();
        const bool bordered = for_each_neighbour(n, at % n, at / n, [&](int32_t x, int32_t y) {
            const int32_t next = y * n + x;
            const int32_t cell = board[static_cast<std::size_t>(next)];
            if (cell == owner) {
                return settled_for(ownership, next, owner);
            }
            if (cell != empty_point && !settled_for(ownership, next, owner)) {
                return false;  // a living stone of the other colour borders the region
            }
            if (!seen[static_cast<std::size_t>(next)]) {
                seen[static_cast<std::size_t>(next)] = 1;
                stack.push_back(next);
            }
            return true;
        });
        if (!bordered) {
            return false;
        }
    }
    return true;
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
    return win_rate > clear_lead_win_rate ||
           (win_rate >= 0.5F && leads_without_dead_stones(game, colour, ownership));
}

bool fills_settled_territory(const Game_record& game, int32_t colour, int32_t point,
                             const std::vector<float>& ownership) {
    const std::vector<int32_t>& board = current_position(game);
    const int32_t n = game.size;
    if (point < 0 || point >= n * n || board[static_cast<std::size_t>(point)] != empty_point) {
        return false;
    }
    const int32_t owner =
        ownership_toward(ownership, point, colour) > settled_ownership ? colour
        : ownership_toward(ownership, point, opponent_of(colour)) > settled_ownership
            ? opponent_of(colour)
            : empty_point;
    if (owner == empty_point || !is_settled_area(board, n, point, owner, ownership)) {
        return false;
    }
    // A stone that takes a liberty that matters, a capture or an escape from atari, does
    // something a count of the area cannot see.
    Rules_scratch scratch;
    set_storage_failure(scratch, Storage_failure::throw_bad_alloc);
    return for_each_neighbour(n, point % n, point / n, [&](int32_t x, int32_t y) {
        if (board[static_cast<std::size_t>(y * n + x)] == empty_point) {
            return true;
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
                               const Tree_candidate& chosen_candidate,
                               const std::vector<Tree_candidate>& candidates,
                               const std::vector<float>& ownership) {
    if (!fills_settled_territory(game, colour, chosen, ownership)) {
        return chosen;
    }
    bool interchangeable = false;  // another fill wins as often: chosen holds nothing special
    for (const Tree_candidate& candidate : candidates) {
        if (candidate.point == chosen ||
            candidate.visits * replacement_visit_share < chosen_candidate.visits ||
            candidate.win_rate < chosen_candidate.win_rate - replacement_win_rate_margin) {
            continue;
        }
        if (candidate.point == pass_point) {
            return pass_point;
        }
        if (!is_stone_move(game, colour, candidate.point)) {
            continue;
        }
        if (!fills_settled_territory(game, colour, candidate.point, ownership)) {
            return candidate.point;
        }
        interchangeable = true;
    }
    return interchangeable && chosen_candidate.win_rate > decided_win_rate ? pass_point : chosen;
}

}  // namespace mcts_ai
