#include "game/game_engine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "game/game_ending.h"
#include "game/move_policy.h"
#include "playout/random.h"
#include "rules/board.h"
#include "rules/rules.h"
#include "search/exact/search.h"

namespace mcts_ai {

namespace {

constexpr std::array<int64_t, max_level> playouts_by_level = {1000,  2000,  3500,  6000,  10000,
                                                              16000, 27000, 45000, 65000, 90000};

// How many times level 0 asks the exact search before its answer becomes a pass.
constexpr int32_t exact_asks = 4;

// True when `score` (black minus white minus komi) favours `colour`.
bool leads(double score, int32_t colour) {
    return colour == black_stone ? score > 0 : score < 0;
}

// True when the last move of the game is a pass by the opponent of `colour`.
bool opponent_passed(const Game_record& game, int32_t colour) {
    return !game.moves.empty() && game.moves.back().colour == opponent_of(colour) &&
           game.moves.back().point == pass_point;
}

// True when no legal move of `colour` changes the area score: every empty point is one it
// cannot play, or one whose stone leaves the count as it is (inside its own territory). Cost:
// a board copy and an area count per empty point, plus judge_move for a move that changes the
// count.
bool is_settled(const Game_record& game, int32_t colour) {
    const std::vector<int32_t>& board = current_position(game);
    const std::vector<int32_t>& reference = ko_reference(game, colour);
    const int32_t n = game.size;
    const double score = area_score(board, n, 0.0);
    Rules_scratch scratch;
    set_storage_failure(scratch, Storage_failure::throw_bad_alloc);
    std::vector<int32_t> trial;
    for (int32_t p = 0; p < n * n; ++p) {
        if (board[p] != empty_point) {
            continue;
        }
        // A simple-ko retake repeats a position, so what the ko reference refuses superko
        // refuses too; only a move the rules allow needs the game's whole history.
        trial = board;
        if (try_play_move_with_ko(scratch, trial.data(), reference.data(), n, p % n, p / n,
                                  colour) &&
            area_score(trial, n, 0.0) != score &&
            judge_move(game, colour, p) == Move_verdict::legal) {
            return false;
        }
    }
    return true;
}

// A new exact search context whose storage throws std::bad_alloc when memory runs out: the
// game library answers a status where get_best_move stops the process.
std::unique_ptr<Search_context> throwing_search_context() {
    auto context = std::make_unique<Search_context>();
    set_storage_failure(*context, Storage_failure::throw_bad_alloc);
    return context;
}

// The exact search's context of `engine`, made when it has none, with its stream seeded from
// `seed` unless it was seeded from it already; seed 0 leaves it to seed itself from the system
// at its next draw.
Search_context& exact_context(Game_engine& engine, uint64_t seed) {
    if (!engine.exact) {
        engine.exact = throwing_search_context();
        engine.exact_seed = 0;
    }
    if (seed != engine.exact_seed) {
        if (seed != 0) {
            seed_random_stream(engine.exact->stream, seed);
        } else {
            engine.exact->stream = Random_stream{};
        }
        engine.exact_seed = seed;
    }
    return *engine.exact;
}

// Seconds since `start` on the steady clock.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Level 0's move: the exact search on the game's position and ko reference, asked again while
// its answer fills an own single-point eye or is not legal in the game, up to exact_asks times;
// a pass after the opponent's pass when the board is settled and `colour` leads.
Engine_report exact_move(Game_engine& engine, const Game_record& game, int32_t colour,
                         uint64_t seed) {
    const auto start = std::chrono::steady_clock::now();
    Engine_report report;
    const std::vector<int32_t>& board = current_position(game);
    const int32_t n = game.size;
    if (opponent_passed(game, colour) && leads(area_score(board, n, game.komi), colour) &&
        is_settled(game, colour)) {
        report.seconds = seconds_since(start);
        return report;
    }
    Search_context& context = exact_context(engine, seed);
    const std::vector<int32_t>& reference = ko_reference(game, colour);
    for (int32_t ask = 0; ask < exact_asks; ++ask) {
        const int32_t answer = search_best_move(context, board.data(), reference.data(), n, colour);
        report.playouts += num_iterations;
        if (answer < 0) {
            break;
        }
        if (!fills_own_eye(board, n, answer, colour) &&
            judge_move(game, colour, answer) == Move_verdict::legal) {
            report.point = answer;
            break;
        }
    }
    report.seconds = seconds_since(start);
    return report;
}

// The limits of a search read for its ownership: level 0 searches as level 1.
Tree_search_limits ownership_limits(const Engine_settings& settings) {
    return tree_limits(settings, std::max(settings.level, 1));
}

// Whether a search reads the game as it stands, or plays on past the passes that end it.
enum class Passes { end_the_game, played_on };

// The tree search of `game` for `colour` within `limits`, on the engine's trees. With
// Passes::played_on a run of passes that closed the game is read as one pass: a search for
// ownership, dead stones or the cleanup needs the game to go on from the position, where after
// two passes every playout would end at once and count every stone alive; one pass still
// pending keeps what it means for the cleanup (passing back ends the game). A pass repeats its
// position, so the positions left out are repeats of the one kept.
Tree_search_result search_game(Game_engine& engine, const Game_record& game, int32_t colour,
                               const Tree_search_limits& limits,
                               Passes passes = Passes::end_the_game) {
    std::size_t count = game.moves.size();
    while (passes == Passes::played_on && count >= 2 && game.moves[count - 1].point == pass_point &&
           game.moves[count - 2].point == pass_point) {
        --count;
    }
    std::vector<int32_t> points;
    std::vector<int32_t> colours;
    points.reserve(count);
    colours.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        points.push_back(game.moves[i].point);
        colours.push_back(game.moves[i].colour);
    }
    Tree_search_game searched;
    searched.board = current_position(game).data();
    searched.n = game.size;
    searched.to_move = colour;
    searched.komi = game.komi;
    searched.hashes = game.hashes.data();
    searched.hash_count = static_cast<int64_t>(game.hashes.size() - (game.moves.size() - count));
    searched.moves = points.data();
    searched.move_colours = colours.data();
    searched.move_count = static_cast<int64_t>(points.size());
    return tree_search(engine.trees, searched, limits);
}

// True when `point` is a pass or a move of `colour` that the game allows.
bool is_playable(const Game_record& game, int32_t colour, int32_t point) {
    return point == pass_point || judge_move(game, colour, point) == Move_verdict::legal;
}

// The search's move when the game allows it, else the most visited candidate it allows, else
// a pass.
int32_t playable_choice(const Game_record& game, int32_t colour, const Tree_search_result& result) {
    if (is_playable(game, colour, result.point)) {
        return result.point;
    }
    for (const Tree_candidate& candidate : result.candidates) {
        if (is_playable(game, colour, candidate.point)) {
            return candidate.point;
        }
    }
    return pass_point;
}

// A win rate of the search within [0, 1]: the search takes its priors' virtual wins off in
// single precision, which can leave a real share of none a rounding below 0.
float within_unit(float win_rate) {
    return std::isnan(win_rate) ? 0.5F : std::clamp(win_rate, 0.0F, 1.0F);
}

// The report of a tree search, its move still to be chosen; the win rates within [0, 1].
Engine_report report_of(Tree_search_result&& result) {
    Engine_report report;
    report.win_rate = within_unit(result.win_rate);
    report.playouts = result.playouts;
    report.seconds = result.seconds;
    report.mean_score = result.mean_score;
    report.candidates = std::move(result.candidates);
    report.ownership = std::move(result.ownership);
    for (Tree_candidate& candidate : report.candidates) {
        candidate.win_rate = within_unit(candidate.win_rate);
    }
    return report;
}

// The ownership of a search's result as one value per point of a board of side n: a search
// that ran no playout owns nothing.
std::vector<float> board_ownership(const Tree_search_result& result, int32_t n) {
    const auto area = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    if (result.ownership.size() != area) {
        return std::vector<float>(area, 0.0F);
    }
    return result.ownership;
}

// A legal move of `colour` on a liberty of one of the `dead` stones' groups, the group with
// the fewest liberties first (so a capture before an atari), or pass_point when there is none.
// Cost: a group walk and a judge_move per liberty.
int32_t move_against(const Game_record& game, int32_t colour, const std::vector<int32_t>& dead) {
    const std::vector<int32_t>& board = current_position(game);
    const int32_t n = game.size;
    Rules_scratch scratch;
    set_storage_failure(scratch, Storage_failure::throw_bad_alloc);
    int32_t best = pass_point;
    int32_t fewest = 0;
    for (const int32_t stone : dead) {
        int32_t stones = 0;
        int32_t liberties = 0;
        get_group_info(scratch, board.data(), n, stone % n, stone / n, stones, liberties);
        if (best != pass_point && liberties >= fewest) {
            continue;
        }
        for_each_neighbour(n, stone % n, stone / n, [&](int32_t x, int32_t y) {
            const int32_t point = y * n + x;
            if (board[point] == empty_point &&
                judge_move(game, colour, point) == Move_verdict::legal) {
                best = point;
                fewest = liberties;
                return false;
            }
            return true;
        });
    }
    return best;
}

// The cleanup's move while the opponent's `dead` stones remain: the most visited candidate
// of the search that is a legal stone and fills no own eye, else a move against the dead
// stones.
int32_t cleanup_point(const Game_record& game, int32_t colour,
                      const std::vector<Tree_candidate>& candidates,
                      const std::vector<int32_t>& dead) {
    const int32_t point = first_stone_candidate(game, colour, candidates);
    return point != pass_point ? point : move_against(game, colour, dead);
}

// The cleanup's move in place of a pass: a pass when the search finds no stone of the
// opponent's dead, else cleanup_point.
int32_t cleanup_instead_of_pass(const Game_record& game, int32_t colour,
                                const Tree_search_result& result) {
    const std::vector<int32_t>& board = current_position(game);
    std::vector<int32_t> dead = dead_stones_on(board, board_ownership(result, game.size));
    std::erase_if(dead, [&](int32_t point) { return board[point] == colour; });
    return dead.empty() ? pass_point : cleanup_point(game, colour, result.candidates, dead);
}

// The candidate of `result` that plays `point`, or one with the result's win rate and visits
// when no candidate does.
Tree_candidate candidate_of(const Tree_search_result& result, int32_t point) {
    for (const Tree_candidate& candidate : result.candidates) {
        if (candidate.point == point) {
            return candidate;
        }
    }
    Tree_candidate none;
    none.point = point;
    none.win_rate = within_unit(result.win_rate);
    none.visits = result.playouts;
    return none;
}

// True when `colour`, ahead in `game` with `chosen` (a stone in settled territory), keeps its
// lead with a pass instead: a search of the game after the pass, within a pass_check_share-th
// of `limits`, finds the opponent's best answer leaving colour a clear lead
// (clear_lead_win_rate), or at most replacement_win_rate_margin below chosen's win rate. Why a
// search: the visit shares of the first search cannot tell a fill that nothing answers from a
// vital point in own territory that the opponent would take, once its priors gather the visits
// on one fill; and why a clear lead and not chosen's win rate: the opponent's answer is the best
// of its tries, so a random playout's lucky invasion lifts it above what the fill's own replies
// showed. Cost: the search.
bool passing_holds(Game_engine& engine, const Game_record& game, int32_t colour,
                   const Tree_candidate& chosen, const Tree_search_limits& limits) {
    Game_record passed = game;
    if (play_move(passed, colour, pass_point) != Move_verdict::legal) {
        return false;
    }
    Tree_search_limits check = limits;
    check.playouts = limits.playouts / pass_check_share;
    check.seconds = limits.seconds / pass_check_share;
    if (limits.playouts > 0 && check.playouts == 0) {
        check.playouts = 1;
    }
    const Tree_search_result answer = search_game(engine, passed, opponent_of(colour), check);
    const float kept = 1.0F - within_unit(answer.win_rate);
    return kept >= std::min(within_unit(chosen.win_rate) - replacement_win_rate_margin,
                            clear_lead_win_rate);
}

// The tree search's move as the end of a game needs it (see generate_move): a pass back when
// passing wins, a stone rather than a hopeless pass, no stone in settled territory while ahead
// unless a pass would lose the lead (passing_holds, searched within `limits`).
int32_t move_at_the_end(Game_engine& engine, const Game_record& game, int32_t colour,
                        const Tree_search_result& result, const Tree_search_limits& limits) {
    const std::vector<float> ownership = board_ownership(result, game.size);
    const bool after_pass = opponent_passed(game, colour);
    if (after_pass && leads_without_dead_stones(game, colour, ownership)) {
        return pass_point;
    }
    const int32_t point = playable_choice(game, colour, result);
    if (point == pass_point) {
        // Played on, a lost game still makes the opponent show the win; after the opponent's
        // pass, passing back only ends the game as it stands.
        return is_hopeless(result) && !after_pass
                   ? move_in_lost_game(game, colour, result.candidates, ownership)
                   : pass_point;
    }
    const Tree_candidate chosen = candidate_of(result, point);
    if (!is_ahead(game, colour, within_unit(chosen.win_rate), ownership)) {
        return point;
    }
    const int32_t kept =
        move_outside_territory(game, colour, point, chosen, result.candidates, ownership);
    if (kept == pass_point || !fills_settled_territory(game, colour, kept, ownership)) {
        return kept;
    }
    return passing_holds(engine, game, colour, chosen, limits) ? pass_point : kept;
}

// True when a move of `colour` in `game` whose search found `win_rate` resigns under
// `settings`: the win rate is below resign_threshold, and so it was at the colour's
// settings.resign_moves - 1 moves before, searched by this engine in positions `game` still
// holds. Records the move in engine.low_moves, or ends the colour's run there. Cost: O(moves of
// the run).
bool resigns_now(Game_engine& engine, const Game_record& game, int32_t colour,
                 const Engine_settings& settings, float win_rate) {
    std::vector<Low_move>& run = engine.low_moves[static_cast<std::size_t>(colour - 1)];
    const std::size_t count = game.moves.size();
    // An undo, a position asked again or another game leaves moves in the run that this game
    // does not hold (or holds at a later move); only the run's moves before them still count.
    const auto held = std::find_if(run.begin(), run.end(), [&](const Low_move& move) {
        return move.move_count >= count || game.hashes[move.move_count] != move.hash;
    });
    run.erase(held, run.end());
    if (!run.empty() && run.back().move_count + 2 != count) {
        run.clear();  // a move of the colour in between was not this engine's low one
    }
    const double threshold = resign_threshold(settings);
    if (threshold < 0 || !(win_rate < threshold)) {
        run.clear();
        return false;
    }
    run.push_back(Low_move{count, game.hashes[count]});
    if (run.size() > static_cast<std::size_t>(settings.resign_moves)) {
        run.erase(run.begin());
    }
    return run.size() >= static_cast<std::size_t>(settings.resign_moves);
}

}  // namespace

int64_t level_playouts(int32_t level) {
    const int32_t index = std::clamp(level, int32_t{1}, max_level) - 1;
    return playouts_by_level[static_cast<std::size_t>(index)];
}

std::string settings_problem(const Engine_settings& settings) {
    if (settings.level < min_level || settings.level > max_level) {
        return "level must be " + std::to_string(min_level) + " to " + std::to_string(max_level);
    }
    if (settings.playouts < 0) {
        return "playouts must not be negative";
    }
    if (!std::isfinite(settings.seconds) || settings.seconds < 0 ||
        settings.seconds > max_move_seconds) {
        return "seconds must be a number from 0 to " +
               std::to_string(static_cast<int64_t>(max_move_seconds));
    }
    if (settings.threads < 1 || settings.threads > max_tree_threads) {
        return "threads must be 1 to " + std::to_string(max_tree_threads);
    }
    if (std::isnan(settings.resign_below) ||
        (settings.resign_below > 1 && settings.resign_below != resign_by_level)) {
        return "resign_below must be a win rate up to 1, negative for never, or the level's "
               "default";
    }
    if (settings.resign_moves < 1) {
        return "resign_moves must be at least 1";
    }
    if (settings.max_tree_bytes < 0) {
        return "max_tree_bytes must not be negative";
    }
    return "";
}

double resign_threshold(const Engine_settings& settings) {
    if (settings.resign_below != resign_by_level) {
        return settings.resign_below;
    }
    return settings.level >= min_resign_level ? default_resign_below : -1.0;
}

Tree_search_limits tree_limits(const Engine_settings& settings, int32_t level) {
    Tree_search_limits limits;
    if (settings.playouts > 0 || settings.seconds > 0) {
        limits.playouts = settings.playouts;
        limits.seconds = settings.seconds;
    } else {
        limits.playouts = level_playouts(level);
    }
    limits.threads = settings.threads;
    limits.seed = settings.seed;
    limits.max_tree_bytes = settings.max_tree_bytes;
    limits.stop = settings.stop;
    limits.stop_when_decided = settings.stop_when_decided;
    return limits;
}

Game_engine::Game_engine() = default;
Game_engine::Game_engine(Game_engine&&) noexcept = default;
Game_engine& Game_engine::operator=(Game_engine&&) noexcept = default;
Game_engine::~Game_engine() = default;

int32_t seeded_best_move(const int32_t* board, const int32_t* prev_board, int32_t n, int32_t player,
                         uint64_t seed) {
    // A context apart from get_best_move's own, whose storage throws where get_best_move's stops
    // the process; seeded calls leave get_best_move's stream as it was.
    thread_local std::unique_ptr<Search_context> context;
    thread_local bool seeded = false;
    if (!context) {
        context = throwing_search_context();
    }
    if (seed != 0) {
        seed_random_stream(context->stream, seed);
    } else if (seeded) {
        context->stream = Random_stream{};  // seeds itself from the system at its next draw
    }
    seeded = seed != 0;
    return search_best_move(*context, board, prev_board, n, player);
}

Engine_report generate_move(Game_engine& engine, const Game_record& game, int32_t colour,
                            const Engine_settings& settings) {
    if (settings.level == 0) {
        return exact_move(engine, game, colour, settings.seed);
    }
    const Tree_search_limits limits = tree_limits(settings, settings.level);
    Tree_search_result result = search_game(engine, game, colour, limits);
    const bool resigns = resigns_now(engine, game, colour, settings, within_unit(result.win_rate));
    const int32_t point =
        resigns ? resign_point : move_at_the_end(engine, game, colour, result, limits);
    Engine_report report = report_of(std::move(result));
    report.point = point;
    return report;
}

Engine_report generate_cleanup_move(Game_engine& engine, const Game_record& game, int32_t colour,
                                    const Engine_settings& settings) {
    if (settings.level == 0) {
        Engine_report report = exact_move(engine, game, colour, settings.seed);
        if (report.point == pass_point) {
            const Tree_search_result result =
                search_game(engine, game, colour, ownership_limits(settings), Passes::played_on);
            report.point = cleanup_instead_of_pass(game, colour, result);
        }
        return report;
    }
    Tree_search_result result =
        search_game(engine, game, colour, tree_limits(settings, settings.level), Passes::played_on);
    int32_t point = playable_choice(game, colour, result);
    if (point == pass_point) {
        point = cleanup_instead_of_pass(game, colour, result);
    }
    Engine_report report = report_of(std::move(result));
    report.point = point;
    return report;
}

std::vector<float> estimate_ownership(Game_engine& engine, const Game_record& game,
                                      const Engine_settings& settings) {
    const Tree_search_result result = search_game(engine, game, game_colour_to_move(game),
                                                  ownership_limits(settings), Passes::played_on);
    return board_ownership(result, game.size);
}

std::vector<int32_t> find_dead_stones(Game_engine& engine, const Game_record& game,
                                      const Engine_settings& settings) {
    return dead_stones_on(current_position(game), estimate_ownership(engine, game, settings));
}

int32_t game_colour_to_move(const Game_record& game) {
    if (!game.moves.empty()) {
        return opponent_of(game.moves.back().colour);
    }
    return game.handicap > 0 ? white_stone : black_stone;
}

double score_without_dead_stones(const Game_record& game, const std::vector<int32_t>& dead) {
    std::vector<int32_t> board = current_position(game);
    for (const int32_t point : dead) {
        if (point >= 0 && static_cast<std::size_t>(point) < board.size()) {
            board[static_cast<std::size_t>(point)] = empty_point;
        }
    }
    return area_score(board, game.size, game.komi);
}

}  // namespace mcts_ai
