#include "rules/ladder.h"

#include <climits>

#include "rules/board_constants.h"

namespace mcts_ai {

namespace {

// One reading: the board it reads, its overlay of changed cells, the moves to take back and the
// positions visited so far. The per-point arrays are shifted by one so that the off-board
// neighbour -1 may be looked up; its overlay mark is never set, so it reads the board's 3.
struct Ladder_reading {
    const Group_board* board = nullptr;
    const int32_t* neighbours = nullptr;
    int32_t area = 0;
    int32_t* overlay = nullptr;
    int32_t* overlay_mark = nullptr;
    int32_t overlay_stamp = 0;
    Stamp_marks* walk_marks = nullptr;
    Stamp_marks* group_marks = nullptr;
    int32_t* queue = nullptr;  // 2 * area: a walk of the runner, then one of a group beside it
    int32_t* undo = nullptr;
    int32_t undo_size = 0;
    int32_t nodes = 0;
    int32_t node_limit = 0;
};

// The cell at q as the reading has it: 0, 1, 2, or 3 off the board. Cost: O(1).
inline int32_t cell(const Ladder_reading& r, int32_t q) {
    return r.overlay_mark[q] == r.overlay_stamp ? r.overlay[q] : r.board->cells[q];
}

// Sets the cell at q, remembering its former value. Cost: O(1).
void set_cell(Ladder_reading& r, int32_t q, int32_t value) {
    r.undo[r.undo_size++] = q;
    r.undo[r.undo_size++] = cell(r, q);
    r.overlay[q] = value;
    r.overlay_mark[q] = r.overlay_stamp;
}

// Takes back every cell set since the undo list had `size` entries. Cost: O(cells set).
void undo_to(Ladder_reading& r, int32_t size) {
    while (r.undo_size > size) {
        const int32_t value = r.undo[--r.undo_size];
        const int32_t q = r.undo[--r.undo_size];
        r.overlay[q] = value;
    }
}

// A group's walk: its liberties up to a cap, the first two of them, and its stones walked.
struct Group_walk {
    int32_t liberties = 0;
    int32_t found[2] = {-1, -1};
    int32_t stones = 0;  // the first `stones` entries of the walk's queue
};

// Walks the group of `stone` in the reading's cells, stones into `queue`, until it has seen
// `cap` liberties or every stone; marks each stone it reaches in `seen` (with `seen_stamp`)
// when given. Cost: four neighbour reads per stone walked.
Group_walk walk_group(Ladder_reading& r, int32_t stone, int32_t cap, int32_t* queue,
                      int32_t* seen = nullptr, int32_t seen_stamp = 0) {
    int32_t stamp = 0;
    int32_t* mark = marks_for_new_walk(*r.walk_marks, int64_t{r.area} + 1, stamp) + 1;
    const int32_t colour = cell(r, stone);
    Group_walk walk;
    queue[walk.stones++] = stone;
    mark[stone] = stamp;
    for (int32_t head = 0; head < walk.stones; ++head) {
        const int32_t s = queue[head];
        if (seen != nullptr) {
            seen[s] = seen_stamp;
        }
        for (int d = 0; d < 4; ++d) {
            const int32_t e = r.neighbours[4 * s + d];
            const int32_t v = cell(r, e);
            if (mark[e] == stamp || (v != colour && v != empty_point)) {
                continue;
            }
            mark[e] = stamp;
            if (v == colour) {
                queue[walk.stones++] = e;
                continue;
            }
            if (walk.liberties < 2) {
                walk.found[walk.liberties] = e;
            }
            if (++walk.liberties >= cap) {
                return walk;
            }
        }
    }
    return walk;
}

// The liberties of the group of `stone`, up to `cap`, with the first two of them. Cost: as
// walk_group.
Group_walk liberties_of(Ladder_reading& r, int32_t stone, int32_t cap) {
    return walk_group(r, stone, cap, r.queue + r.area);
}

// Removes the group of `stone` from the reading's cells. Cost: O(its stones).
void remove_group(Ladder_reading& r, int32_t stone) {
    int32_t* queue = r.queue + r.area;
    const Group_walk walk = walk_group(r, stone, INT32_MAX, queue);
    for (int32_t k = 0; k < walk.stones; ++k) {
        set_cell(r, queue[k], empty_point);
    }
}

// Plays `colour` at the empty point q in the reading's cells, removing the opponent groups it
// leaves without liberties; answers false for a suicide, which the caller takes back. Cost: walks
// of the groups beside q.
bool play(Ladder_reading& r, int32_t q, int32_t colour) {
    set_cell(r, q, colour);
    bool captured = false;
    for (int d = 0; d < 4; ++d) {
        const int32_t e = r.neighbours[4 * q + d];
        if (cell(r, e) == opponent_of(colour) && liberties_of(r, e, 1).liberties == 0) {
            remove_group(r, e);
            captured = true;
        }
    }
    return captured || liberties_of(r, q, 1).liberties > 0;
}

// True when a chasing group beside the runner's group (that of `runner`) is in atari, so that the
// runner captures it and gets out. Cost: a walk of the runner and one of each group beside it.
bool chaser_in_atari(Ladder_reading& r, int32_t runner) {
    const int32_t chaser = opponent_of(cell(r, runner));
    int32_t* queue = r.queue;
    const Group_walk runner_walk = walk_group(r, runner, INT32_MAX, queue);
    int32_t stamp = 0;
    int32_t* seen = marks_for_new_walk(*r.group_marks, int64_t{r.area} + 1, stamp) + 1;
    for (int32_t k = 0; k < runner_walk.stones; ++k) {
        for (int d = 0; d < 4; ++d) {
            const int32_t e = r.neighbours[4 * queue[k] + d];
            if (cell(r, e) != chaser || seen[e] == stamp) {
                continue;
            }
            // A walk that stops at two liberties leaves some of the group unmarked; they may be
            // walked again from another stone, which costs time but not correctness.
            if (walk_group(r, e, 2, r.queue + r.area, seen, stamp).liberties == 1) {
                return true;
            }
        }
    }
    return false;
}

bool chaser_catches(Ladder_reading& r, int32_t runner, const int32_t* liberties);

// With the runner's owner to move and its group (that of `runner`) in atari: true when it is
// caught. Cost: the positions read below it.
bool runner_caught(Ladder_reading& r, int32_t runner) {
    if (++r.nodes > r.node_limit || chaser_in_atari(r, runner)) {
        return false;
    }
    const int32_t liberty = liberties_of(r, runner, 1).found[0];
    const int32_t size = r.undo_size;
    bool caught = true;
    // Every caller has counted the one liberty; a group without one is caught already.
    if (liberty >= 0 && play(r, liberty, cell(r, runner))) {
        const Group_walk after = liberties_of(r, runner, 3);
        caught = after.liberties <= 1 ||
                 (after.liberties == 2 && chaser_catches(r, runner, after.found));
    }
    undo_to(r, size);
    return caught;
}

// With the chaser to move and the runner's group at its two `liberties`: true when an atari on
// one of them catches it. Cost: the positions read below it.
bool chaser_catches(Ladder_reading& r, int32_t runner, const int32_t* liberties) {
    if (++r.nodes > r.node_limit) {
        return false;
    }
    const int32_t chaser = opponent_of(cell(r, runner));
    const int32_t points[2] = {liberties[0], liberties[1]};
    for (const int32_t a : points) {
        const int32_t size = r.undo_size;
        // A capture by the chaser may give the runner liberties back, so they are counted again.
        const bool caught = play(r, a, chaser) && liberties_of(r, runner, 2).liberties == 1 &&
                            runner_caught(r, runner);
        undo_to(r, size);
        if (caught) {
            return true;
        }
    }
    return false;
}

// A reading of `board` in `scratch`, with nothing changed yet. Cost: O(1) once the scratch has
// grown to the board.
Ladder_reading start_reading(const Group_board& board, Ladder_scratch& scratch,
                             int32_t node_limit) {
    Ladder_reading r;
    r.board = &board;
    r.neighbours = board.geometry->neighbours;
    r.area = board.geometry->area;
    const int64_t points = int64_t{r.area} + 1;
    r.overlay = reserve_scratch(scratch.overlay, points) + 1;
    r.overlay_mark = marks_for_new_walk(scratch.overlay_marks, points, r.overlay_stamp) + 1;
    r.walk_marks = &scratch.walk_marks;
    r.group_marks = &scratch.group_marks;
    r.queue = reserve_scratch(scratch.queue, 2 * int64_t{r.area});
    // Each move read sets its point and clears the stones it captures: along one line of play
    // at most node_limit + 1 moves, and no more captured stones than stood or were played.
    r.undo = reserve_scratch(scratch.undo, 4 * (int64_t{r.area} + 2 * int64_t{node_limit} + 4));
    r.node_limit = node_limit;
    return r;
}

}  // namespace

void set_storage_failure(Ladder_scratch& scratch, Storage_failure on_failure) {
    set_storage_failure(scratch.overlay_marks, on_failure);
    set_storage_failure(scratch.overlay, on_failure);
    set_storage_failure(scratch.walk_marks, on_failure);
    set_storage_failure(scratch.group_marks, on_failure);
    set_storage_failure(scratch.queue, on_failure);
    set_storage_failure(scratch.undo, on_failure);
}

void release_ladder_scratch(Ladder_scratch& scratch) {
    release_marks(scratch.overlay_marks);
    release_scratch(scratch.overlay);
    release_marks(scratch.walk_marks);
    release_marks(scratch.group_marks);
    release_scratch(scratch.queue);
    release_scratch(scratch.undo);
}

bool ladder_captures(const Group_board& board, Ladder_scratch& scratch, int32_t stone,
                     int32_t node_limit) {
    if (board.liberties[board.group[stone]] != 1) {
        return false;
    }
    Ladder_reading r = start_reading(board, scratch, node_limit);
    return runner_caught(r, stone);
}

bool is_ladder_atari(const Group_board& board, Ladder_scratch& scratch, int32_t p, int32_t colour,
                     int32_t node_limit) {
    Ladder_reading r = start_reading(board, scratch, node_limit);
    if (!play(r, p, colour)) {
        return false;
    }
    const int32_t* neighbours = board.geometry->neighbours + 4 * p;
    for (int d = 0; d < 4; ++d) {
        const int32_t e = neighbours[d];
        // Each opponent group is read once: by the first of its stones beside p.
        bool seen = false;
        for (int k = 0; k < d; ++k) {
            seen |= neighbours[k] >= 0 && board.group[neighbours[k]] == board.group[e];
        }
        if (cell(r, e) == opponent_of(colour) && !seen && liberties_of(r, e, 2).liberties == 1 &&
            runner_caught(r, e)) {
            return true;
        }
    }
    return false;
}

bool escapes_ladder(const Group_board& board, Ladder_scratch& scratch, int32_t p, int32_t colour,
                    int32_t node_limit) {
    Ladder_reading r = start_reading(board, scratch, node_limit);
    if (!play(r, p, colour)) {
        return false;
    }
    const Group_walk after = liberties_of(r, p, 3);
    return after.liberties >= 3 || (after.liberties == 2 && !chaser_catches(r, p, after.found));
}

}  // namespace mcts_ai
