// What the storage of a search's playouts does when it cannot be obtained, for both searches.
#pragma once

#include "playout/playout.h"
#include "rules/group_board.h"
#include "rules/memory.h"

namespace mcts_ai {

// Sets what the growth of every buffer of `scratch` does when storage cannot be obtained.
// Cost: O(1).
inline void set_storage_failure(Playout_scratch& scratch, Storage_failure on_failure) {
    set_storage_failure(scratch.geometry, on_failure);
    set_storage_failure(scratch.walk, on_failure);
    set_storage_failure(scratch.position_storage, on_failure);
    set_storage_failure(scratch.weighed, on_failure);
    set_storage_failure(scratch.changed, on_failure);
}

}  // namespace mcts_ai
