// The board: n*n int32 cells, index y*n + x, 0 empty and 1, 2 the colours; groups and liberties.
#pragma once

#include <cstdint>
#include <vector>

#include "rules/board_constants.h"
#include "rules/memory.h"

namespace mcts_ai {

// The storage of the group walks below, held by their caller and reused from walk to walk; the
// walks of one scratch never overlap.
struct Rules_scratch {
    Stamp_marks marks;
    Scratch_buffer queue_x;
    Scratch_buffer queue_y;
};

// Frees the storage of `scratch`, which grows again at its next use.
void release_rules_scratch(Rules_scratch& scratch);

// Sets what the growth of every buffer of `scratch` does when storage cannot be obtained.
void set_storage_failure(Rules_scratch& scratch, Storage_failure on_failure);

// Takes a board of side n and a point; gives the stone count and the distinct-liberty count of
// the group on (x, y), both 0 when the point is off the board or empty. Reads only. Cost: eight
// neighbour tests per stone of the group; nothing proportional to the board.
void get_group_info(Rules_scratch& scratch, const int32_t* board, int32_t n, int32_t x, int32_t y,
                    int32_t& stones, int32_t& liberties);

// Takes a board of side n and a point; gives in `stones` the points (index y*n + x) of the group
// on (x, y) in increasing order, none when the point is off the board or empty. Reads the board
// only; `stones` is emptied first and its storage reused. Cost: four neighbour tests per stone of
// the group and a sort of its stones.
void group_stones(Rules_scratch& scratch, const int32_t* board, int32_t n, int32_t x, int32_t y,
                  std::vector<int32_t>& stones);

// Empties every point of the group on (x, y) when that point is on the board and holds exactly
// `colour`; otherwise changes nothing. Cost: four neighbour tests per stone of the group.
void remove_group(Rules_scratch& scratch, int32_t* board, int32_t n, int32_t x, int32_t y,
                  int32_t colour);

// Takes a board of side n; answers black's area minus white's: each colour's stones plus the
// empty regions whose bordering stones are all of that colour (a region bordering both
// colours, or none, counts for neither). Reads only. Cost: O(n*n), one walk over each empty
// region.
int32_t area_difference(Rules_scratch& scratch, const int32_t* board, int32_t n);

}  // namespace mcts_ai
