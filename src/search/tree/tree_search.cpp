#include "search/tree/tree_search.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "playout/full_playout.h"
#include "rules/board.h"
#include "rules/board_constants.h"
#include "rules/group_tactics.h"
#include "rules/zobrist.h"
#include "search/search_storage.h"
#include "search/tree/tree_expansion.h"
#include "search/tree/tree_worker.h"

namespace mcts_ai {

namespace {

using Clock = std::chrono::steady_clock;

// What the threads of one search share, read only but for the playout count.
struct Search_plan {
    const Tree_search_game* game = nullptr;
    std::vector<uint64_t> history;  // the game's position hashes, sorted
    int64_t playouts = 0;           // 0: no bound
    Clock::time_point deadline;
    bool timed = false;
    const std::atomic<bool>* stop = nullptr;
    std::atomic<int64_t> started{0};
    std::atomic<bool> failed{false};  // a worker failed: the others stop
    Clock::time_point start;
    // With stop_when_decided: each worker's last published lead (see publish_lead), -1 until
    // it publishes; `decided` once the leads together outrun the playouts left.
    bool stop_when_decided = false;
    int32_t worker_count = 0;
    std::array<std::atomic<int64_t>, max_tree_threads> leads{};
    std::atomic<bool> decided{false};
};

// Playouts of a worker between two looks at whether its search is decided.
constexpr int64_t decided_check_interval = 256;
// A published lead packs the leading move + 1 below this factor and the lead above it.
constexpr int64_t lead_move_factor = 1024;

// A playout may not run longer than this many moves per point: a cycle of kos would otherwise
// keep it going.
constexpr int32_t playout_moves_per_point = 3;

// Attaches `walk` to storage laid out for side n.
void attach_walk(Tree_worker& worker, Tree_walk& walk, Scratch_buffer& storage) {
    const Board_geometry& geometry = board_geometry(worker.playout.geometry, worker.n);
    attach_playout_position(walk.position, geometry, worker.playout.walk,
                            reserve_scratch(storage, playout_position_cells(geometry)));
}

// Makes the worker's storage ready for a game of side n.
void prepare_worker(Tree_worker& worker, const Tree_search_game& game) {
    const int32_t area = game.n * game.n;
    worker.n = game.n;
    attach_walk(worker, worker.root, worker.root_storage);
    attach_walk(worker, worker.walk, worker.walk_storage);
    prepare_changed_points(worker.playout.changed, area);
    worker.first_mover.assign(static_cast<size_t>(area), 0);
    worker.black_owned.assign(static_cast<size_t>(area), 0);
    worker.white_owned.assign(static_cast<size_t>(area), 0);
    worker.playouts = 0;
    worker.score_sum = 0.0;
}

// The nodes of the subtree of node `from`, itself included. Cost: the subtree's expanded nodes.
size_t subtree_size(const std::vector<Tree_node>& nodes, int32_t from) {
    size_t count = 1;
    std::vector<int32_t> open{from};
    while (!open.empty()) {
        const Tree_node& node = nodes[static_cast<size_t>(open.back())];
        open.pop_back();
        count += static_cast<size_t>(node.child_count);
        for (int32_t k = 0; k < node.child_count; ++k) {
            if (nodes[static_cast<size_t>(node.first_child + k)].first_child >= 0) {
                open.push_back(node.first_child + k);
            }
        }
    }
    return count;
}

// Copies the subtree of node `from` of `source` into `target` breadth first, `from` first,
// into storage of exactly its size.
void copy_subtree(const std::vector<Tree_node>& source, int32_t from,
                  std::vector<Tree_node>& target) {
    target.clear();
    target.reserve(subtree_size(source, from));
    target.push_back(source[static_cast<size_t>(from)]);
    for (size_t i = 0; i < target.size(); ++i) {
        const Tree_node old = target[i];
        if (old.first_child < 0) {
            continue;
        }
        target[i].first_child = static_cast<int32_t>(target.size());
        for (int32_t k = 0; k < old.child_count; ++k) {
            target.push_back(source[static_cast<size_t>(old.first_child + k)]);
        }
    }
}

// The child of `node` that plays `move`, or -1.
int32_t child_playing(const std::vector<Tree_node>& nodes, int32_t node, int32_t move) {
    const Tree_node& parent = nodes[static_cast<size_t>(node)];
    for (int32_t k = 0; k < parent.child_count; ++k) {
        if (nodes[static_cast<size_t>(parent.first_child + k)].move == move) {
            return parent.first_child + k;
        }
    }
    return -1;
}

// Keeps the part of the worker's tree that the moves played since its last search lead to, or
// starts a new tree when the game does not continue the one the tree was built for.
void reuse_tree(Tree_worker& worker, const Tree_search_game& game) {
    const int64_t old = worker.root_moves;
    bool kept = old >= 0 && worker.n == game.n && worker.komi == game.komi &&
                old <= game.move_count && old < game.hash_count &&
                game.hashes[old] == worker.root_hash && !worker.nodes.empty();
    int32_t node = 0;
    int32_t to_move = worker.root_to_move;
    // Colours are read only for moves played since; with none (an empty board, handicap or
    // setup stones only, the same position asked again) their array may be null, as an empty
    // vector's data() is.
    kept = kept && (old == game.move_count || game.move_colours != nullptr);
    // Either colour may move at any turn of a game, while the tree's moves alternate.
    for (int64_t i = old; kept && i < game.move_count; ++i) {
        node = child_playing(worker.nodes, node, game.moves[i]);
        kept = node >= 0 && game.move_colours[i] == to_move;
        to_move = opponent_of(to_move);
    }
    kept = kept && to_move == game.to_move;
    if (kept && node != 0) {
        std::vector<Tree_node> subtree;
        copy_subtree(worker.nodes, node, subtree);
        worker.nodes = std::move(subtree);
    }
    if (!kept) {
        worker.nodes.assign(1, Tree_node{});
    }
    // The root's per-move scores hold while the root is the same position; a new root's
    // children start from none (their playouts from the old tree are not scored here).
    if (!kept || node != 0) {
        const size_t slots = static_cast<size_t>(game.n) * static_cast<size_t>(game.n) + 1;
        worker.root_move_playouts.assign(slots, 0);
        worker.root_move_scores.assign(slots, 0.0);
    }
    worker.root_moves = game.move_count;
    worker.root_hash = game.hashes[game.hash_count - 1];
    worker.root_to_move = game.to_move;
    worker.komi = game.komi;
}

// Loads the game's position into the worker's root walk.
void load_root(Tree_worker& worker, const Tree_search_game& game) {
    load_playout_position(worker.root.position, game.board);
    worker.root.hash = game.hashes[game.hash_count - 1];
    worker.root.ko_point = -1;  // the superko test covers the game's ko
    worker.root.to_move = game.to_move;
    worker.root.last_move = game.move_count > 0 ? game.moves[game.move_count - 1] : -1;
    worker.root.passes = 0;
    for (int64_t i = game.move_count - 1; i >= 0 && game.moves[i] < 0; --i) {
        ++worker.root.passes;
    }
}

// The hash of the position after `colour` plays at the empty point p of `board`: its stone in,
// the stones it captures out. Cost: the captured stones.
uint64_t hash_after(const Group_board& board, uint64_t hash, int32_t p, int32_t colour) {
    hash ^= zobrist_key(p, colour);
    const int32_t opponent = opponent_of(colour);
    int32_t roots[4];
    const int32_t count = captured_groups(board, p, colour, roots);
    for (int32_t k = 0; k < count; ++k) {
        int32_t s = roots[k];
        do {
            hash ^= zobrist_key(s, opponent);
            s = board.next_stone[s];
        } while (s != roots[k]);
    }
    return hash;
}

// Plays a tree move on `walk`. Answers false, playing nothing, when the move would recreate a
// position of the game or of the descent so far.
bool play_tree_move(Tree_worker& worker, const Search_plan& plan, int32_t move) {
    Tree_walk& walk = worker.walk;
    if (move < 0) {
        ++walk.passes;
        walk.ko_point = -1;
    } else {
        const uint64_t hash = hash_after(walk.position.groups, walk.hash, move, walk.to_move);
        if (std::binary_search(plan.history.begin(), plan.history.end(), hash) ||
            std::find(worker.path_hashes.begin(), worker.path_hashes.end(), hash) !=
                worker.path_hashes.end()) {
            return false;
        }
        const int32_t candidate = ko_candidate(walk.position.groups, move, walk.to_move);
        play_move(walk.position, worker.playout.changed, move, walk.to_move);
        walk.ko_point = ko_point_after(walk.position.groups, move, candidate);
        walk.hash = hash;
        walk.passes = 0;
        worker.path_hashes.push_back(hash);
        uint8_t& first = worker.first_mover[static_cast<size_t>(move)];
        first = first == 0 ? static_cast<uint8_t>(walk.to_move) : first;
    }
    walk.last_move = move;
    walk.to_move = opponent_of(walk.to_move);
    return true;
}

// The child of `node` that selection prefers: the highest value among its legal children.
int32_t select_child(const std::vector<Tree_node>& nodes, int32_t node) {
    const Tree_node& parent = nodes[static_cast<size_t>(node)];
    int32_t best = -1;
    float best_value = -1.0F;
    const float log_visits = std::log(static_cast<float>(parent.playouts) + 1.0F);
    for (int32_t k = 0; k < parent.child_count; ++k) {
        const Tree_node& child = nodes[static_cast<size_t>(parent.first_child + k)];
        if (child.illegal) {
            continue;
        }
        float value = selection_value(child);
        if (tree_tuning.exploration > 0.0F) {
            value += tree_tuning.exploration * std::sqrt(log_visits / (child.visits + 1.0F));
        }
        if (value > best_value) {
            best_value = value;
            best = parent.first_child + k;
        }
    }
    return best;
}

// Expands leaf `node` when it has had enough playouts and the tree has room.
void maybe_expand(Tree_worker& worker, int32_t node) {
    Tree_node& leaf = worker.nodes[static_cast<size_t>(node)];
    const int32_t area = worker.walk.position.groups.geometry->area;
    const int32_t threshold =
        std::max(tree_tuning.expand_after, area / tree_tuning.expand_area_share);
    if (leaf.first_child >= 0 || (node != 0 && leaf.playouts < threshold)) {
        return;
    }
    const int64_t room = int64_t{area} + 1;
    if (static_cast<int64_t>(worker.nodes.size()) + room > worker.max_nodes && node != 0) {
        return;
    }
    // Grown here, by doubling up to the cap, so that the storage never passes it.
    std::vector<Tree_node>& nodes = worker.nodes;
    const int64_t needed = static_cast<int64_t>(nodes.size()) + room;
    if (needed > static_cast<int64_t>(nodes.capacity())) {
        const int64_t doubled = 2 * static_cast<int64_t>(nodes.capacity());
        nodes.reserve(static_cast<size_t>(std::max(needed, std::min(doubled, worker.max_nodes))));
    }
    int32_t count = 0;
    const int32_t first = expand_children(nodes, worker.walk, worker.expansion, count);
    Tree_node& expanded = worker.nodes[static_cast<size_t>(node)];
    expanded.first_child = first;
    expanded.child_count = count;
}

// Gives the children of the expanded `node` the network's prior once it has had enough playouts,
// on boards large enough, when the tuning asks for it.
void maybe_apply_network(Tree_worker& worker, int32_t node) {
    const Tree_node& current = worker.nodes[static_cast<size_t>(node)];
    if (!network_prior_due(tree_tuning, current, worker.n)) {
        return;
    }
    const size_t depth = worker.path.size();
    // The path ends at `node`; the node before it made the second-last move.
    const int32_t second_last =
        depth >= 2 ? worker.nodes[static_cast<size_t>(worker.path[depth - 2])].move : -1;
    apply_network_prior(worker.nodes, node, worker.walk, second_last, worker.expansion);
}

// Walks from the root to a leaf, expanding on the way, and leaves the walk at the leaf's
// position. Answers false when a move turned out to repeat a position (the iteration is then
// given up; the move is marked illegal).
bool descend(Tree_worker& worker, const Search_plan& plan) {
    copy_playout_position(worker.walk.position, worker.root.position);
    Tree_walk& walk = worker.walk;
    walk.hash = worker.root.hash;
    walk.ko_point = worker.root.ko_point;
    walk.last_move = worker.root.last_move;
    walk.to_move = worker.root.to_move;
    walk.passes = worker.root.passes;
    worker.path.assign(1, 0);
    worker.path_hashes.clear();
    std::fill(worker.first_mover.begin(), worker.first_mover.end(), uint8_t{0});
    int32_t node = 0;
    while (walk.passes < 2) {
        maybe_expand(worker, node);
        if (worker.nodes[static_cast<size_t>(node)].first_child < 0) {
            break;
        }
        maybe_apply_network(worker, node);
        const int32_t child = select_child(worker.nodes, node);
        if (!play_tree_move(worker, plan, worker.nodes[static_cast<size_t>(child)].move)) {
            worker.nodes[static_cast<size_t>(child)].illegal = true;
            return false;
        }
        worker.path.push_back(child);
        node = child;
    }
    return true;
}

// Plays the walk's game to its end (unless two passes ended it already) and answers black's
// score with komi, recording who owns each point.
double finish_game(Tree_worker& worker, const Search_plan& plan) {
    Tree_walk& walk = worker.walk;
    Group_board& board = walk.position.groups;
    const int32_t area = board.geometry->area;
    int32_t difference = 0;
    if (walk.passes >= 2) {
        // Two passes ended the game: the board is counted as it stands.
        difference = area_difference(worker.rules, board.cells, worker.n);
    } else {
        rollout_to_end(worker.playout, worker.stream, walk.position, walk.to_move, walk.last_move,
                       walk.ko_point, playout_moves_per_point * area, worker.first_mover.data());
    }
    for (int32_t p = 0; p < area; ++p) {
        const int32_t owner = final_owner(board, p);
        if (walk.passes < 2) {
            difference += owner == 1 ? 1 : owner == 2 ? -1 : 0;
        }
        worker.black_owned[static_cast<size_t>(p)] += owner == 1 ? 1 : 0;
        worker.white_owned[static_cast<size_t>(p)] += owner == 2 ? 1 : 0;
    }
    return difference - plan.game->komi;
}

// The reward of a game scored `score` for `colour`: 1 for a win, 0 for a loss, half for a draw.
float reward_for(double score, int32_t colour) {
    if (score == 0.0) {
        return 0.5F;
    }
    return (score > 0.0) == (colour == 1) ? 1.0F : 0.0F;
}

// Counts the playout in every node of the path and, for RAVE, in every child of a path node
// whose point the chooser there played first later in the game.
void back_up(Tree_worker& worker, double score) {
    int32_t chooser = worker.root_to_move;
    Tree_node& root = worker.nodes[0];
    ++root.playouts;
    for (size_t depth = 0; depth < worker.path.size(); ++depth) {
        const Tree_node& parent = worker.nodes[static_cast<size_t>(worker.path[depth])];
        const float reward = reward_for(score, chooser);
        for (int32_t k = 0; k < parent.child_count; ++k) {
            Tree_node& child = worker.nodes[static_cast<size_t>(parent.first_child + k)];
            if (child.move >= 0 && worker.first_mover[static_cast<size_t>(child.move)] == chooser) {
                child.rave_visits += 1.0F;
                child.rave_wins += reward;
            }
        }
        if (depth + 1 < worker.path.size()) {
            Tree_node& child = worker.nodes[static_cast<size_t>(worker.path[depth + 1])];
            ++child.playouts;
            child.visits += 1.0F;
            child.wins += reward;
        }
        chooser = opponent_of(chooser);
    }
}

// Counts a playout scored `score` for the root move it went through, if any (a root whose
// game two passes have ended has none).
void count_root_move(Tree_worker& worker, double score) {
    if (worker.path.size() < 2) {
        return;
    }
    const size_t slot =
        static_cast<size_t>(worker.nodes[static_cast<size_t>(worker.path[1])].move + 1);
    ++worker.root_move_playouts[slot];
    worker.root_move_scores[slot] += score;
}

// True when the plan's limits are reached. Reads the clock every few playouts.
bool limits_reached(const Search_plan& plan, int64_t done) {
    if (plan.stop != nullptr && plan.stop->load(std::memory_order_relaxed)) {
        return true;
    }
    if (plan.failed.load(std::memory_order_relaxed) ||
        plan.decided.load(std::memory_order_relaxed)) {
        return true;
    }
    if (plan.timed && done % 16 == 0 && Clock::now() >= plan.deadline) {
        return true;
    }
    return false;
}

// The playouts the plan's limits still allow: those left by count, and by time at the rate of
// the playouts started so far; -1 for a search bounded by neither. Cost: a clock read.
int64_t playouts_left(const Search_plan& plan) {
    const int64_t started = plan.started.load(std::memory_order_relaxed);
    int64_t left = plan.playouts > 0 ? std::max<int64_t>(plan.playouts - started, 0) : -1;
    if (plan.timed) {
        const auto now = Clock::now();
        const double spent = std::chrono::duration<double>(now - plan.start).count();
        const double remaining = std::chrono::duration<double>(plan.deadline - now).count();
        const double rate = spent > 0.0 ? static_cast<double>(started) / spent : 0.0;
        const auto by_time = static_cast<int64_t>(std::max(remaining, 0.0) * rate) + 1;
        left = left < 0 ? by_time : std::min(left, by_time);
    }
    return left;
}

// Publishes the lead of the worker's most visited root move over its second, in playouts,
// into slot k of the plan. Cost: one pass over the root's children.
void publish_lead(const Tree_worker& worker, Search_plan& plan, int32_t k) {
    const Tree_node& root = worker.nodes[0];
    bool found = false;
    int32_t best = 0;
    int32_t first = 0;
    int32_t second = 0;
    for (int32_t c = 0; c < root.child_count; ++c) {
        const Tree_node& child = worker.nodes[static_cast<size_t>(root.first_child + c)];
        if (child.illegal) {
            continue;
        }
        if (!found || child.playouts > first) {
            second = found ? first : second;
            first = child.playouts;
            best = child.move;
            found = true;
        } else {
            second = std::max(second, child.playouts);
        }
    }
    const int64_t packed = found ? int64_t{first - second} * lead_move_factor + best + 1 : -1;
    plan.leads[static_cast<size_t>(k)].store(packed, std::memory_order_relaxed);
}

// Marks the plan decided when every worker has published the same leading move and their
// leads together exceed the playouts left, with room for the playouts run since each was
// published: merged over the workers, no other move can then pass it. Cost: O(workers).
void check_decided(Search_plan& plan) {
    int64_t lead = 0;
    int64_t move = -1;
    for (int32_t k = 0; k < plan.worker_count; ++k) {
        const int64_t packed = plan.leads[static_cast<size_t>(k)].load(std::memory_order_relaxed);
        if (packed < 0 || (move >= 0 && packed % lead_move_factor != move)) {
            return;
        }
        move = packed % lead_move_factor;
        lead += packed / lead_move_factor;
    }
    const int64_t left = playouts_left(plan);
    if (left >= 0 && lead > left + plan.worker_count * decided_check_interval) {
        plan.decided.store(true, std::memory_order_relaxed);
    }
}

// One thread's search, worker k of the plan: playouts until the plan's limits are reached.
void run_worker(Tree_worker& worker, Search_plan& plan, int32_t k) {
    for (int64_t done = 0;; ++done) {
        if (plan.stop_when_decided && done > 0 && done % decided_check_interval == 0) {
            publish_lead(worker, plan, k);
            check_decided(plan);
        }
        if (limits_reached(plan, done)) {
            return;
        }
        if (plan.playouts > 0 && plan.started.fetch_add(1) >= plan.playouts) {
            return;
        }
        // A descent that meets a repetition marks the move and tries again; every root
        // has the pass, which never repeats, so this ends.
        while (!descend(worker, plan)) {
        }
        const double score = finish_game(worker, plan);
        back_up(worker, score);
        ++worker.playouts;
        worker.score_sum += score;
        count_root_move(worker, score);
    }
}

// Seeds worker k's stream for this search.
void seed_worker(Tree_worker& worker, uint64_t seed, int32_t k) {
    if (seed != 0) {
        seed_random_stream(worker.stream, seed + 0x9e3779b97f4a7c15ULL * static_cast<uint64_t>(k));
    } else if (!worker.stream.seeded) {
        random_draw(worker.stream);  // seeds the stream from the system
    }
}

// The most visited legal child of `node`'s children, following the principal variation.
int32_t most_visited_child(const std::vector<Tree_node>& nodes, int32_t node) {
    const Tree_node& parent = nodes[static_cast<size_t>(node)];
    int32_t best = -1;
    for (int32_t k = 0; k < parent.child_count; ++k) {
        const int32_t c = parent.first_child + k;
        const Tree_node& child = nodes[static_cast<size_t>(c)];
        if (!child.illegal && child.playouts > 0 &&
            (best < 0 || child.playouts > nodes[static_cast<size_t>(best)].playouts)) {
            best = c;
        }
    }
    return best;
}

// Fills the candidate's principal variation from node `node` on: its moves and their playouts.
void read_variation(const std::vector<Tree_node>& nodes, int32_t node, Tree_candidate& candidate) {
    candidate.principal_variation.clear();
    candidate.variation_playouts.clear();
    for (int32_t c = node; c >= 0 && candidate.principal_variation.size() < 30;
         c = most_visited_child(nodes, c)) {
        candidate.principal_variation.push_back(nodes[static_cast<size_t>(c)].move);
        candidate.variation_playouts.push_back(nodes[static_cast<size_t>(c)].playouts);
    }
}

// The root's moves summed over the workers, one slot per move (move + 1: the pass, then the
// points): what merge_candidates reports of them.
struct Root_moves {
    std::vector<Tree_candidate> merged;
    std::vector<double> wins;
    std::vector<int32_t> best_worker;  // the worker whose tree gives the move's variation
    // Each move's prior as virtual wins, whose shares over the legal moves are its policy.
    std::vector<double> prior_wins;
    double all_prior_wins = 0.0;
    std::vector<int64_t> scored_playouts;  // the root's per-move scores, summed
    std::vector<double> scores;
};

// Adds the root's children of worker w to the sums. A move that repeats a position in any
// worker's tree is marked with visits -1.
void add_root_moves(const Tree_worker& worker, int32_t w, Root_moves& moves) {
    const std::vector<Tree_node>& nodes = worker.nodes;
    for (int32_t k = 0; k < nodes[0].child_count; ++k) {
        const Tree_node& child = nodes[static_cast<size_t>(nodes[0].first_child + k)];
        const size_t slot = static_cast<size_t>(child.move + 1);
        Tree_candidate& candidate = moves.merged[slot];
        candidate.point = child.move;
        if (child.illegal || candidate.visits < 0) {
            candidate.visits = -1;
            continue;
        }
        const double virtual_wins =
            static_cast<double>(child.prior) *
            static_cast<double>(child.visits - static_cast<float>(child.playouts));
        moves.prior_wins[slot] += virtual_wins;
        moves.all_prior_wins += virtual_wins;
        candidate.visits += child.playouts;
        // Real wins only: the prior's virtual wins come off.
        moves.wins[slot] +=
            child.wins - child.prior * (child.visits - static_cast<float>(child.playouts));
        if (moves.best_worker[slot] < 0 || child.playouts > 0) {
            moves.best_worker[slot] = w;
        }
    }
    for (size_t slot = 0; slot < moves.scores.size() && slot < worker.root_move_scores.size();
         ++slot) {
        moves.scored_playouts[slot] += worker.root_move_playouts[slot];
        moves.scores[slot] += worker.root_move_scores[slot];
    }
}

// The root's candidates over all workers, merged by move, most visited first, and every root
// move's prior share; a move that repeats a position in any worker's tree is left out of both.
// Reads result.mean_score, which candidates without scored playouts take.
void merge_candidates(const Tree_search_state& state, int32_t area, Tree_search_result& result) {
    const size_t slots = static_cast<size_t>(area) + 1;
    Root_moves moves{std::vector<Tree_candidate>(slots),
                     std::vector<double>(slots, 0.0),
                     std::vector<int32_t>(slots, -1),
                     std::vector<double>(slots, 0.0),
                     0.0,
                     std::vector<int64_t>(slots, 0),
                     std::vector<double>(slots, 0.0)};
    for (size_t w = 0; w < state.workers.size(); ++w) {
        if (state.workers[w]->ready) {
            add_root_moves(*state.workers[w], static_cast<int32_t>(w), moves);
        }
    }
    // The policy lists the points first and the pass last.
    result.root_priors.assign(slots, -1.0F);
    for (size_t slot = 0; slot < slots; ++slot) {
        Tree_candidate& candidate = moves.merged[slot];
        const float share = moves.all_prior_wins > 0
                                ? static_cast<float>(moves.prior_wins[slot] / moves.all_prior_wins)
                                : 0.0F;
        if (moves.best_worker[slot] >= 0 && candidate.visits >= 0) {
            result.root_priors[slot == 0 ? slots - 1 : slot - 1] = share;
        }
        if (candidate.visits <= 0) {
            continue;
        }
        candidate.prior = share;
        // The prior's virtual wins come off in single precision, which can leave a hair
        // outside [0, 1].
        candidate.win_rate =
            std::clamp(static_cast<float>(moves.wins[slot] / static_cast<double>(candidate.visits)),
                       0.0F, 1.0F);
        candidate.mean_score =
            moves.scored_playouts[slot] > 0
                ? static_cast<float>(moves.scores[slot] /
                                     static_cast<double>(moves.scored_playouts[slot]))
                : result.mean_score;
        const std::vector<Tree_node>& nodes =
            state.workers[static_cast<size_t>(moves.best_worker[slot])]->nodes;
        read_variation(nodes, child_playing(nodes, 0, candidate.point), candidate);
        result.candidates.push_back(std::move(candidate));
    }
    std::stable_sort(result.candidates.begin(), result.candidates.end(),
                     [](const auto& a, const auto& b) { return a.visits > b.visits; });
}

// Ownership and mean score over all workers' playouts.
void merge_ownership(const Tree_search_state& state, int32_t area, Tree_search_result& result) {
    result.ownership.assign(static_cast<size_t>(area), 0.0F);
    double score = 0.0;
    for (const auto& worker : state.workers) {
        if (worker->ready) {
            result.playouts += worker->playouts;
            score += worker->score_sum;
        }
    }
    if (result.playouts == 0) {
        return;
    }
    const double total = static_cast<double>(result.playouts);
    for (int32_t p = 0; p < area; ++p) {
        int64_t difference = 0;
        for (const auto& worker : state.workers) {
            if (worker->ready) {
                difference += worker->black_owned[static_cast<size_t>(p)] -
                              worker->white_owned[static_cast<size_t>(p)];
            }
        }
        result.ownership[static_cast<size_t>(p)] = static_cast<float>(difference / total);
    }
    result.mean_score = static_cast<float>(score / total);
}

// A new worker whose storage throws std::bad_alloc when memory runs out, as every part of the
// tree search does.
std::unique_ptr<Tree_worker> new_worker() {
    auto worker = std::make_unique<Tree_worker>();
    set_storage_failure(worker->playout, Storage_failure::throw_bad_alloc);
    set_storage_failure(worker->root_storage, Storage_failure::throw_bad_alloc);
    set_storage_failure(worker->walk_storage, Storage_failure::throw_bad_alloc);
    set_storage_failure(worker->rules, Storage_failure::throw_bad_alloc);
    set_storage_failure(worker->expansion.moves, Storage_failure::throw_bad_alloc);
    return worker;
}

// Sets up `state` with `threads` workers, each with its share of the memory cap. Half of a
// worker's share is the most its tree may take: re-rooting copies the kept subtree before the
// old tree is freed.
void prepare_workers(Tree_search_state& state, const Tree_search_limits& limits) {
    const int32_t threads = std::clamp(limits.threads, 1, max_tree_threads);
    while (static_cast<int32_t>(state.workers.size()) < threads) {
        state.workers.push_back(new_worker());
    }
    state.workers.resize(static_cast<size_t>(threads));
    const int64_t bytes = limits.max_tree_bytes > 0 ? limits.max_tree_bytes : default_tree_bytes;
    for (auto& worker : state.workers) {
        worker->ready = false;
        worker->max_nodes = bytes / threads / static_cast<int64_t>(sizeof(Tree_node)) / 2;
    }
}

// Makes worker k ready for the game, with the tree it keeps, and runs it. Whatever it throws is
// kept in `failure`, and the other workers are told to stop.
void prepare_and_run(Tree_worker& worker, int32_t k, Search_plan& plan,
                     const Tree_search_limits& limits, std::exception_ptr& failure) noexcept {
    try {
        prepare_worker(worker, *plan.game);
        reuse_tree(worker, *plan.game);
        load_root(worker, *plan.game);
        seed_worker(worker, limits.seed, k);
        worker.ready = true;
        run_worker(worker, plan, k);
    } catch (...) {
        failure = std::current_exception();
        plan.failed.store(true, std::memory_order_relaxed);
    }
}

// Starts the workers but the first on threads of their own, into `threads` (room reserved for
// all): a thread the system refuses leaves its worker and the later ones out of this search.
// Any other failure to start one (memory for the thread's state) is kept in `failure`, and the
// plan told to fail, so that the threads started stop at once. Cost: a thread start per worker.
void start_workers(Tree_search_state& state, Search_plan& plan, const Tree_search_limits& limits,
                   std::vector<std::exception_ptr>& failures, std::vector<std::thread>& threads,
                   std::exception_ptr& failure) noexcept {
    for (size_t k = 1; k < state.workers.size(); ++k) {
        try {
            threads.emplace_back([&state, &plan, &limits, &failures, k] {
                prepare_and_run(*state.workers[k], static_cast<int32_t>(k), plan, limits,
                                failures[k]);
            });
        } catch (const std::system_error&) {
            return;
        } catch (...) {
            failure = std::current_exception();
            plan.failed.store(true, std::memory_order_relaxed);
            return;
        }
    }
}

// Runs the workers, all but the first on threads of their own; a thread the system refuses
// leaves its worker out of this search, and its tree is dropped. Rethrows the first failure, of
// a thread's start or of a worker, once every thread started has ended: no thread outlives the
// call.
void run_workers(Tree_search_state& state, Search_plan& plan, const Tree_search_limits& limits) {
    const size_t count = state.workers.size();
    std::vector<std::exception_ptr> failures(count);
    std::vector<std::thread> threads;
    // Reserved before any thread starts, so that keeping a started thread never allocates.
    threads.reserve(count - 1);
    std::exception_ptr start_failure;
    start_workers(state, plan, limits, failures, threads, start_failure);
    if (!start_failure) {
        prepare_and_run(*state.workers[0], 0, plan, limits, failures[0]);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    if (start_failure) {
        std::rethrow_exception(start_failure);
    }
    for (auto& worker : state.workers) {
        if (!worker->ready) {
            worker->nodes.clear();
            worker->root_moves = -1;
        }
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

Tree_search_result search_with(Tree_search_state& state, const Tree_search_game& game,
                               const Tree_search_limits& limits) {
    const auto start = Clock::now();
    Search_plan plan;
    plan.game = &game;
    plan.history.assign(game.hashes, game.hashes + game.hash_count);
    std::sort(plan.history.begin(), plan.history.end());
    plan.playouts = std::max<int64_t>(limits.playouts, 0);
    plan.timed = limits.seconds > 0.0;
    if (plan.timed) {
        plan.deadline = start + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(limits.seconds));
    }
    plan.stop = limits.stop;
    plan.start = start;
    plan.stop_when_decided = limits.stop_when_decided;
    for (auto& lead : plan.leads) {
        lead.store(-1, std::memory_order_relaxed);
    }
    prepare_workers(state, limits);
    plan.worker_count = static_cast<int32_t>(state.workers.size());
    run_workers(state, plan, limits);
    Tree_search_result result;
    merge_ownership(state, game.n * game.n, result);
    merge_candidates(state, game.n * game.n, result);
    if (!result.candidates.empty()) {
        result.point = result.candidates[0].point;
        result.win_rate = result.candidates[0].win_rate;
    }
    // With every move lost, win rates no longer tell moves apart, and a search that picks one
    // of them would play on to the end of the board; passing loses nothing more.
    if (is_hopeless(result)) {
        result.point = tree_pass;
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

}  // namespace

Tree_search_state::Tree_search_state() = default;
Tree_search_state::Tree_search_state(Tree_search_state&&) noexcept = default;
Tree_search_state& Tree_search_state::operator=(Tree_search_state&&) noexcept = default;
Tree_search_state::~Tree_search_state() = default;

Tree_search_result tree_search(Tree_search_state& state, const Tree_search_game& game,
                               const Tree_search_limits& limits) {
    try {
        return search_with(state, game, limits);
    } catch (...) {
        clear_tree_search(state);
        throw;
    }
}

void clear_tree_search(Tree_search_state& state) {
    for (auto& worker : state.workers) {
        release_playout_scratch(worker->playout);
        release_rules_scratch(worker->rules);
        release_move_scratch(worker->expansion.moves);
    }
    state.workers.clear();
}

}  // namespace mcts_ai
