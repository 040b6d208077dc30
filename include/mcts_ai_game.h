/*
 * mcts_ai_game: a game of Go with its engine, behind a plain C interface.
 *
 * A game object holds one game: its size and komi, setup stones, every move, the rules
 * (positional superko: no move may recreate an earlier position of the game) and area
 * scoring, and the engine that plays in it at a strength level: level 0 is the exact search of
 * get_best_move, levels 1 to MCTS_GAME_MAX_LEVEL the tree search, with the trees it keeps from
 * move to move.
 *
 * Points. A point is the index y*n + x of the 0-based column x and row y on a board of side n,
 * row 0 first (the board encoding of mcts_ai.h). MCTS_GAME_PASS is a pass and
 * MCTS_GAME_RESIGN a resignation. Colours are MCTS_GAME_BLACK (1) and MCTS_GAME_WHITE (2); a
 * position's cells hold 0 for an empty point or a colour.
 *
 * Errors. Every function that can fail answers a status: MCTS_GAME_OK, or a code whose text
 * mcts_game_status_text gives. A function that answers anything but MCTS_GAME_OK changes
 * nothing, neither the game nor the caller's outputs, unless its comment says otherwise.
 * Every argument is checked: null pointers, sizes, colours, points, buffer lengths, numbers that
 * are not finite. No call can crash the library whatever it is handed, short of a pointer that
 * is not null but points to no storage of the stated length.
 *
 * Threads. A game object is used by one thread at a time; different objects may be used on
 * different threads at once. A search may run on several threads of its own (settings'
 * threads), which have ended when genmove returns.
 *
 * Structs that grow. mcts_game_settings and mcts_game_report begin with their own size in
 * bytes, which the caller sets (mcts_game_settings_init and mcts_game_report_init do). The library
 * reads, or writes, only the fields that size covers wholly; an older caller's shorter struct
 * gets the defaults for the fields it lacks, and a newer caller's longer one has its further
 * fields left alone. A size below 4 or above MCTS_GAME_MAX_STRUCT_SIZE is a bad argument.
 */
#ifndef MCTS_AI_GAME_H
#define MCTS_AI_GAME_H

#include <stdint.h>

#if defined(_WIN32)
#define MCTS_GAME_EXPORT __declspec(dllexport)
#else
#define MCTS_GAME_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define MCTS_GAME_BLACK 1
#define MCTS_GAME_WHITE 2
#define MCTS_GAME_PASS (-1)
#define MCTS_GAME_RESIGN (-2)

#define MCTS_GAME_MIN_SIZE 1
#define MCTS_GAME_MAX_SIZE 25
/* The largest komi either way. */
#define MCTS_GAME_MAX_KOMI 1e6
/* The most moves a game holds; a move past it is refused. */
#define MCTS_GAME_MAX_MOVES 10000
#define MCTS_GAME_MAX_LEVEL 10
#define MCTS_GAME_MAX_THREADS 64
/* The longest search a move may be given. */
#define MCTS_GAME_MAX_SECONDS 1e6
/* The largest size field of a settings or report struct that is not a bad argument. */
#define MCTS_GAME_MAX_STRUCT_SIZE 4096
/* resign_below's default, which no win rate is: resign below 0.1 from level 5 up, never at
 * levels 0 to 4. */
#define MCTS_GAME_RESIGN_BY_LEVEL 2.0

/* The statuses. */
#define MCTS_GAME_OK 0
#define MCTS_GAME_OCCUPIED 1         /* the point holds a stone */
#define MCTS_GAME_SUICIDE 2          /* the stone would have no liberty and captures nothing */
#define MCTS_GAME_REPETITION 3       /* the move recreates an earlier position (superko, ko) */
#define MCTS_GAME_OFF_BOARD 4        /* the point is neither a pass nor on the board */
#define MCTS_GAME_BAD_ARGUMENT 5     /* a colour, size, komi, setting or index out of its range */
#define MCTS_GAME_NULL_POINTER 6     /* a pointer that must not be null is null */
#define MCTS_GAME_BUFFER_TOO_SMALL 7 /* a caller's buffer is shorter than the answer */
#define MCTS_GAME_GAME_STARTED 8     /* setup stones or handicap after the first move */
#define MCTS_GAME_NO_MOVE 9          /* undo with no move to take back */
#define MCTS_GAME_TOO_MANY_MOVES 10  /* the game holds MCTS_GAME_MAX_MOVES moves already */
#define MCTS_GAME_OUT_OF_MEMORY 11   /* memory ran out; the game is as it was */
#define MCTS_GAME_INTERNAL_ERROR 12  /* a fault of the library; the game is as it was */

/* An opaque game: made by mcts_game_create, freed by mcts_game_destroy. */
typedef struct mcts_game mcts_game;

/* How a move is searched. */
typedef struct mcts_game_settings {
    uint32_t size;          /* sizeof(mcts_game_settings), or less from an older caller */
    int32_t level;          /* 0 (the exact search of get_best_move) to MCTS_GAME_MAX_LEVEL */
    int64_t playouts;       /* > 0: replaces the level's playouts (levels 1 up); 0: the level's */
    double seconds;         /* > 0: a time limit, alone or with playouts (levels 1 up); 0: none */
    int32_t threads;        /* 1 to MCTS_GAME_MAX_THREADS */
    uint64_t seed;          /* 0: from the system; else a one-thread search repeats exactly */
    double resign_below;    /* resign once the win rate has been below it (0 to 1) for three
                               own moves in a row; 0 or negative: never;
                               MCTS_GAME_RESIGN_BY_LEVEL: the level's default */
    int64_t max_tree_bytes; /* the trees' memory cap; 0: the library's default (1 GiB). It
                               bounds the search trees' storage, not the process: the
                               allocator's kept storage and each thread's playout storage come
                               on top (docs/guarantees.md has measured peaks) */
} mcts_game_settings;

/* What a genmove found. win_rate and mean_score are 0.5 and 0 at level 0. */
typedef struct mcts_game_report {
    uint32_t size;           /* sizeof(mcts_game_report), or less from an older caller */
    int32_t point;           /* the move: a point, MCTS_GAME_PASS or MCTS_GAME_RESIGN */
    float win_rate;          /* of the colour that moved, in [0, 1] */
    float mean_score;        /* black's area minus white's minus komi over the playouts */
    int64_t playouts;        /* the search's playouts */
    double seconds;          /* the search's wall-clock time */
    int64_t candidate_count; /* the candidates mcts_game_candidate reads, 0 at level 0 */
} mcts_game_report;

/* The project's version, such as "0.1.0"; a static string. */
MCTS_GAME_EXPORT const char* mcts_game_version(void);

/* The text of a status, such as "the point holds a stone"; a static string, also for a code
 * that is no status ("unknown status"). */
MCTS_GAME_EXPORT const char* mcts_game_status_text(int32_t status);

/* Fills *settings with the defaults: its size, level 8 (about a second a move on 9x9 on one
 * core), no playouts or seconds of its own, one thread, seed 0, resign_below
 * MCTS_GAME_RESIGN_BY_LEVEL (at level 8: resign below 0.1), the default tree cap. */
MCTS_GAME_EXPORT int32_t mcts_game_settings_init(mcts_game_settings* settings);

/* Fills *report with its size and an empty report: a pass, win rate 0.5, no playouts. */
MCTS_GAME_EXPORT int32_t mcts_game_report_init(mcts_game_report* report);

/* Makes a game of side size (MCTS_GAME_MIN_SIZE to MCTS_GAME_MAX_SIZE) with komi (finite,
 * |komi| <= MCTS_GAME_MAX_KOMI) on an empty board, into *game. */
MCTS_GAME_EXPORT int32_t mcts_game_create(int32_t size, double komi, mcts_game** game);

/* Frees a game and all it holds; null does nothing. */
MCTS_GAME_EXPORT void mcts_game_destroy(mcts_game* game);

/* Plays colour at point (or passes) when the rules allow it; otherwise answers why not
 * (occupied, suicide, repetition, off board) and changes nothing. Either colour may move at
 * any turn. */
MCTS_GAME_EXPORT int32_t mcts_game_play(mcts_game* game, int32_t colour, int32_t point);

/* What mcts_game_play would answer, without playing. */
MCTS_GAME_EXPORT int32_t mcts_game_check(const mcts_game* game, int32_t colour, int32_t point);

/* Takes back the last move. */
MCTS_GAME_EXPORT int32_t mcts_game_undo(mcts_game* game);

/* Puts a stone of colour on an empty point before the first move, capturing nothing (SGF's
 * AB and AW). */
MCTS_GAME_EXPORT int32_t mcts_game_setup_stone(mcts_game* game, int32_t colour, int32_t point);

/* Places count (2 or more, fewer than the board's points) distinct black handicap stones on an
 * empty board before the first move; white moves first after them. */
MCTS_GAME_EXPORT int32_t mcts_game_place_handicap(mcts_game* game, const int32_t* points,
                                                  int32_t count);

/* Copies the current position, size*size cells, into cells, which holds length of them. */
MCTS_GAME_EXPORT int32_t mcts_game_position(const mcts_game* game, int32_t* cells, int64_t length);

MCTS_GAME_EXPORT int32_t mcts_game_size(const mcts_game* game, int32_t* size);
MCTS_GAME_EXPORT int32_t mcts_game_komi(const mcts_game* game, double* komi);
MCTS_GAME_EXPORT int32_t mcts_game_move_count(const mcts_game* game, int64_t* count);

/* The colour and point of move index (0 first) of the game. */
MCTS_GAME_EXPORT int32_t mcts_game_move(const mcts_game* game, int64_t index, int32_t* colour,
                                        int32_t* point);

/* The colour whose turn it is: the other colour than the last move's, white first after a
 * handicap, else black. */
MCTS_GAME_EXPORT int32_t mcts_game_to_move(const mcts_game* game, int32_t* colour);

/* Black's area minus white's minus komi on the current position, every stone counted alive. */
MCTS_GAME_EXPORT int32_t mcts_game_area_score(const mcts_game* game, double* score);

/* Per point, the share of a search's playouts that ended with the point black's minus the share
 * that ended with it white's, in [-1, 1], into ownership (length values, at least size*size).
 * The search is for the colour to move with settings (null: the defaults); at level 0 it is
 * level 1's. */
MCTS_GAME_EXPORT int32_t mcts_game_ownership(mcts_game* game, const mcts_game_settings* settings,
                                             float* ownership, int64_t length);

/* The stones whose point the opponent owns in most playouts of such a search, ascending, into
 * points (length values); *count is their number. When they do not fit, the status is
 * MCTS_GAME_BUFFER_TOO_SMALL and *count still tells how many there are. */
MCTS_GAME_EXPORT int32_t mcts_game_dead_stones(mcts_game* game, const mcts_game_settings* settings,
                                               int32_t* points, int64_t length, int64_t* count);

/* The area score with the dead stones (as mcts_game_dead_stones finds them) taken off. */
MCTS_GAME_EXPORT int32_t mcts_game_final_score(mcts_game* game, const mcts_game_settings* settings,
                                               double* score);

/* The engine's move for colour with settings (null: the defaults), played in the game unless
 * it is a resignation, and what the search found into *report (null: not wanted). The move is
 * always legal. At levels 1 up, after the opponent's pass it passes when that wins on the score
 * without the dead stones; ahead, it plays no stone that only fills settled territory; in a
 * lost game it plays on rather than pass, unless the opponent has just passed; and it resigns
 * as resign_below says, counting the low moves over this game's positions, so that an undo
 * starts the count again. */
MCTS_GAME_EXPORT int32_t mcts_game_genmove(mcts_game* game, int32_t colour,
                                           const mcts_game_settings* settings,
                                           mcts_game_report* report);

/* As mcts_game_genmove, but never a pass while stones of the opponent that the search finds
 * dead remain on the board, nor a resignation: the move of the end of a game, which removes
 * the dead stones before the count. */
MCTS_GAME_EXPORT int32_t mcts_game_genmove_cleanup(mcts_game* game, int32_t colour,
                                                   const mcts_game_settings* settings,
                                                   mcts_game_report* report);

/* Candidate index (0: the most visited) of the last genmove's search: its point, visits, win
 * rate for the colour that moved and prior share, each output null when not wanted, and its
 * principal variation (the move itself first) into pv, which holds pv_length points (pv may be
 * null when pv_length is 0); *pv_count (null: not wanted) is the variation's full length. A
 * variation longer than pv_length is cut to it. A bad index, or no search yet, is a bad
 * argument; any play, undo or setup forgets the candidates. */
MCTS_GAME_EXPORT int32_t mcts_game_candidate(const mcts_game* game, int64_t index, int32_t* point,
                                             int64_t* visits, float* win_rate, float* prior,
                                             int32_t* pv, int64_t pv_length, int64_t* pv_count);

#ifdef __cplusplus
}
#endif

#endif /* MCTS_AI_GAME_H */
