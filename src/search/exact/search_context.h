// Everything one search works with, in one object: the node pool and the storage of the nodes'
// boards and lists, the kept positions, the random stream, and every layer's scratch storage.
// Each function below the entry point is handed the parts it uses.
#pragma once

#include <array>
#include <cstdint>

#include "playout/playout.h"
#include "playout/random.h"
#include "rules/board.h"
#include "search/exact/candidates.h"
#include "search/exact/node.h"
#include "search/exact/search_constants.h"

namespace mcts_ai {

// Storage for the nodes' boards and lists during one search, taken in order and given back all
// at once: blocks that double in size, so a search obtains storage a few times, not per node.
// From 2^16 cells up, forty doublings hold more than any address space.
struct Node_arena {
    static constexpr int max_blocks = 40;
    Scratch_buffer blocks[max_blocks];
    int block = -1;
    int64_t used = 0;
};

// A node's candidate shuffle, put off until the node is first expanded: most nodes never
// are. The draws it takes are skipped when the list is made, so every later draw is the same;
// `generator` is the stream as the shuffle's first draw would find it.
struct Deferred_shuffle {
    Random_stream generator;
    int32_t quiet_count = 0;  // 0 when nothing is left to shuffle
};

// A search creates the root and at most one node per iteration, nodes 1 to
// num_iterations + 1 of the pool.
constexpr int32_t max_records_used = num_iterations + 1;
static_assert(max_records_used <= expansion_limit + 1,
              "the expansion limit is never reached, so the search loop does not test it");

// Each node's position with its groups and playout standings, by pool index. Most nodes are
// never expanded, so a node's position is kept only once it is first needed (storage nullptr
// until then).
using Kept_positions = std::array<Playout_position, max_records_used + 1>;
using Deferred_shuffles = std::array<Deferred_shuffle, max_records_used + 1>;

// Keeping every node's analysed position costs about ten times a board per node; above this
// many bytes for a whole search the nodes keep only their boards, and each playout analyses
// its position afresh. Same results either way.
constexpr int64_t default_position_budget = int64_t{256} << 20;

// The state of searches on one thread or by one caller. Only the random stream carries over
// from one search to the next; every other part is set up by the search that uses it, and its
// storage is given back when that search ends. Searches on different contexts share nothing.
struct Search_context {
    // What its storage does when memory runs out: get_best_move's contexts stop the process,
    // the game library's throw (set_storage_failure).
    Storage_failure on_failure = Storage_failure::stop_process;
    Random_stream stream;
    Node_pool pool;
    int32_t node_count = 0;  // nodes in use by the current or last search
    // The most memory a search may spend on keeping every node's analysed position.
    int64_t position_budget = default_position_budget;
    Node_arena arena;
    Kept_positions positions;
    // The position a new node's candidates are read from and its playout is played on.
    Playout_position leaf;
    Deferred_shuffles shuffles;
    Playout_scratch playout;
    Candidate_scratch candidates;
    Rules_scratch rules;
};

// Frees every storage of `context` but the context itself, and makes its kept positions absent.
void release_search_storage(Search_context& context);

// Sets what every storage of `context` does when it cannot be obtained: its node lists, its
// arena and every layer's scratch. Cost: O(1).
void set_storage_failure(Search_context& context, Storage_failure on_failure);

}  // namespace mcts_ai
