// How the tree search's levels end a game, around the search's answer: a pass back once passing
// wins, no stone in settled territory (its own or the opponent's) while ahead, and a real move
// rather than a pass in a lost game played on. Judgements over the game, a search's ownership
// (per point, black's share minus white's share of its end positions, in [-1, 1]) and its
// candidates; generate_move (game_engine.cpp) applies them.
#pragma once

#include <cstdint>
#include <vector>

#include "game/game_record.h"
#include "search/tree/tree_search.h"

namespace mcts_ai {

// The ownership toward a colour above which a point is settled: its own in over 90 % of the
// search's end positions and the opponent's in under 5 % (over 95 % its own where, as nearly
// everywhere at the end, every point is someone's). The playouts play at random, far
// worse than any opponent, so a point that stays a colour's through nearly all of them is one a
// real opponent cannot take; a point any fight reaches, a boundary or a weak group's eye, stays
// well below it.
constexpr float settled_ownership = 0.9F;

// A win rate of a colour's chosen move above which it leads even where the score with dead
// stones off does not yet say so (open areas count for neither side in it). Well clear of 0.5,
// where the search's win rates of a balanced game wander.
constexpr float clear_lead_win_rate = 0.6F;

// How far below the chosen move's win rate another candidate may be, and what share of its
// visits it needs at least, to stand in for it when the chosen move only fills settled
// territory. Among the moves of a decided position the search's win rates differ by its noise,
// a hundredth or two, and its visits spread over them; a candidate further below, or one the
// search hardly looked at, says nothing of the chosen move, which may hold something the
// ownership cannot show (an eye's vital point, a shortage of liberties).
constexpr float replacement_win_rate_margin = 0.03F;
constexpr int64_t replacement_visit_share = 25;  // at least a 25th of the chosen move's visits

// The win rate above which a game is decided: there a pass may stand in for a fill when another
// fill wins as often, since the opponent's free move cannot turn the game. In a game still
// open two fills that win alike may answer the same threat (either point mends one cutting
// point), and neither is idle.
constexpr float decided_win_rate = 0.9F;
// A pass in place of a fill of settled territory is checked by a search within a
// pass_check_share-th of the move's own playouts and seconds.
constexpr int64_t pass_check_share = 4;

// The stones of `board` whose point the opponent owns in most playouts by `ownership` (one value
// per point): negative under a black stone, positive under a white one; in ascending order.
// Cost: O(n*n).
std::vector<int32_t> dead_stones_on(const std::vector<int32_t>& board,
                                    const std::vector<float>& ownership);

// True when `colour` leads `game` on the area score, komi included, with the stones
// `ownership` finds dead (dead_stones_on) taken off: the count if both passed now and the dead
// stones were agreed. Cost: O(n*n).
bool leads_without_dead_stones(const Game_record& game, int32_t colour,
                               const std::vector<float>& ownership);

// True when `colour` is ahead: its chosen move's `win_rate` is above clear_lead_win_rate, or at
// least even while it leads without the dead stones. Cost: O(n*n).
bool is_ahead(const Game_record& game, int32_t colour, float win_rate,
              const std::vector<float>& ownership);

// True when a stone of `colour` on `point` only fills settled territory, which no count sees:
// the point is empty and lies in settled territory of either colour as area scoring counts it
// with the settled dead stones off (a region whose points and whose bordering stones all have
// ownership above settled_ownership toward its owner, bordered by the owner's stones alone),
// and the stone captures nothing and joins no own group in atari. In the opponent's territory
// such a stone is one more dead stone. The test reads the board as well as the ownership
// because the search's own line makes the points it plays look settled: a stone on the
// boundary of an open area, or one touching a living opponent stone, never counts. Cost: a
// walk over the region and a group walk per neighbour.
bool fills_settled_territory(const Game_record& game, int32_t colour, int32_t point,
                             const std::vector<float>& ownership);

// The most visited of `candidates` that is a stone `game` allows `colour` and that fills no own
// single-point eye, or pass_point when none is. Cost: judge_move and an eye test per candidate
// looked at.
int32_t first_stone_candidate(const Game_record& game, int32_t colour,
                              const std::vector<Tree_candidate>& candidates);

// The move of `colour` in a lost game played on, in place of the hopeless search's pass: the
// most visited of `candidates` that is a stone the game allows, fills no own eye and fills no
// settled territory (where, every move losing alike, the search's visits say little, and a
// stone there shows the opponent nothing), else first_stone_candidate's. Cost: judge_move and
// fills_settled_territory per candidate looked at.
int32_t move_in_lost_game(const Game_record& game, int32_t colour,
                          const std::vector<Tree_candidate>& candidates,
                          const std::vector<float>& ownership);

// The move of `colour`, ahead, in place of `chosen` (a point the game allows, whose candidate
// of the search is `chosen_candidate`): chosen itself unless it fills settled territory
// (fills_settled_territory). Else the most visited of the other `candidates` that stand in for
// it (at least a replacement_visit_share-th of its visits, at most replacement_win_rate_margin
// below its win rate) and are a pass or a stone the game allows filling neither an own eye nor
// settled territory; else a pass when another fill stands in for it and chosen's win rate is
// above decided_win_rate (which point is filled does not matter, so none need be); else chosen
// after all. Cost: fills_settled_territory and
// judge_move per candidate looked at.
int32_t move_outside_territory(const Game_record& game, int32_t colour, int32_t chosen,
                               const Tree_candidate& chosen_candidate,
                               const std::vector<Tree_candidate>& candidates,
                               const std::vector<float>& ownership);

}  // namespace mcts_ai
