// Test hooks of the search: the context the entry point uses on the calling thread. Not used by
// the engine itself.
#pragma once

#include "search/exact/search_context.h"

namespace mcts_ai {

// The calling thread's search context, as get_best_move finds it (made at the first use).
Search_context& thread_search_context();

}  // namespace mcts_ai
