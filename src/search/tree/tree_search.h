// The tree search behind the game library's levels: a Monte-Carlo tree search whose playouts
// run to the end of the game and are scored by area with komi, with RAVE, priors from the
// playout policy's move classes, positional superko in the tree, a pass judged like any move,
// tree reuse between the moves of one game and root-parallel threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace mcts_ai {

// The point of a pass in the search's moves and results.
constexpr int32_t tree_pass = -1;

// How long a search runs and how it draws. At least one of playouts and seconds is set.
struct Tree_search_limits {
    int64_t playouts = 0;  // playouts over all threads; 0 sets no bound by count
    double seconds = 0.0;  // wall-clock seconds; 0 sets no bound by time
    int32_t threads = 1;   // 1 to max_tree_threads
    // 0 seeds every thread's stream from the system; any other value seeds them from it, so
    // that a one-thread search bounded by playouts alone repeats exactly.
    uint64_t seed = 0;
    // The most bytes the trees of all threads may take; past it a search stops growing its tree
    // and goes on with playouts from its leaves. 0 takes default_tree_bytes. It bounds the
    // trees' node storage, the copy a tree is re-rooted into and the storage a growing tree
    // moves to included (each thread's tree stays within half its share), not the process:
    // beside it each thread holds its walks' and playouts' storage (under a megabyte on
    // 19x19), and the allocator keeps storage the trees gave back, so a search that fills its
    // cap peaks at up to about 1.5 times it in resident memory (363 MiB for 256 MiB on four
    // threads, docs/guarantees.md).
    int64_t max_tree_bytes = 0;
    // When given, the search ends soon after it turns true (another thread sets it).
    const std::atomic<bool>* stop = nullptr;
    // When set, the search ends once its most visited move leads every other by more playouts
    // than its limits leave (by count, or by time at the rate so far): the move it answers
    // could no longer change, and a clock keeps the rest for later moves.
    bool stop_when_decided = false;
};

constexpr int32_t max_tree_threads = 64;
constexpr int64_t default_tree_bytes = int64_t{1} << 30;

// The game as the search reads it. Positions are n*n cells, 0 empty, 1 black, 2 white.
struct Tree_search_game {
    const int32_t* board = nullptr;  // the current position
    int32_t n = 0;                   // 1 to 25
    int32_t to_move = 1;
    double komi = 0.0;
    // The hash of every position of the game, the current one last (zobrist_hash): no move of
    // the search recreates one of them.
    const uint64_t* hashes = nullptr;
    int64_t hash_count = 0;
    // The moves of the game in order (point or tree_pass) and the colour of each, one fewer
    // than its positions: the search finds in them the moves since its last search, to reuse
    // its tree, whose moves alternate in colour. Both may be null when move_count is 0. Without
    // colours no tree is reused past a move; with no move since its last search (the same
    // position, an empty board included), the tree is reused as it stands.
    const int32_t* moves = nullptr;
    const int32_t* move_colours = nullptr;
    int64_t move_count = 0;
};

// One move of the root as the search judged it.
struct Tree_candidate {
    int32_t point = tree_pass;
    int64_t visits = 0;
    float win_rate = 0.5F;                     // for the colour to move
    float prior = 0.0F;                        // the policy's share of the root's prior
    std::vector<int32_t> principal_variation;  // the move itself first
    // The real playouts through each move of the principal variation, in the tree it was read
    // from (one thread's, the one that tried the move first), one per move.
    std::vector<int64_t> variation_playouts{};
    // Black's area minus white's minus komi, averaged over the playouts through the move since
    // the trees' root last changed (the search's mean_score when there are none).
    float mean_score = 0.0F;
};

struct Tree_search_result {
    // The most visited legal move; tree_pass when that is the pass, when there is no legal move,
    // or when the search is hopeless (is_hopeless: the game is lost, and passing loses nothing
    // more).
    int32_t point = tree_pass;
    float win_rate = 0.5F;  // of the colour to move, for that move
    int64_t playouts = 0;   // by this search, all threads
    double seconds = 0.0;
    // Black's area minus white's minus komi, averaged over the search's playouts.
    float mean_score = 0.0F;
    std::vector<Tree_candidate> candidates;  // most visited first
    // Per point: the share of the search's playouts that ended with the point black's minus
    // the share that ended with it white's, in [-1, 1].
    std::vector<float> ownership;
    // Per point and then the pass (n*n + 1 values): the move's prior share as candidates report
    // it, or -1 for a move that is no child of the root (not legal, a repetition, an own eye).
    std::vector<float> root_priors;
};

// Below this win rate of its most visited move, after at least this many playouts, a search
// is hopeless: the colour to move cannot win the game.
constexpr float hopeless_win_rate = 0.02F;
constexpr int64_t hopeless_playouts = 1000;

// True when `result` is hopeless: its win rate below hopeless_win_rate after hopeless_playouts
// playouts or more. Cost: O(1).
inline bool is_hopeless(const Tree_search_result& result) {
    return result.win_rate < hopeless_win_rate && result.playouts >= hopeless_playouts;
}

struct Tree_worker;

// What persists from one search of a game to the next: each thread's tree and storage.
struct Tree_search_state {
    std::vector<std::unique_ptr<Tree_worker>> workers;
    Tree_search_state();
    Tree_search_state(Tree_search_state&&) noexcept;
    Tree_search_state& operator=(Tree_search_state&&) noexcept;
    ~Tree_search_state();
};

// Searches `game` for its colour to move within `limits`, reusing the trees of `state` when
// the game continues the one they were built for. Throws std::bad_alloc when memory runs out
// (the state is then cleared). Cost: the playouts the limits allow, each to the end of the game.
Tree_search_result tree_search(Tree_search_state& state, const Tree_search_game& game,
                               const Tree_search_limits& limits);

// Forgets the trees of `state` and frees their storage.
void clear_tree_search(Tree_search_state& state);

}  // namespace mcts_ai
