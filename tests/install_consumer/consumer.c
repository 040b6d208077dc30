/* A host program built against the installed mcts_ai package. It asks for moves whose answers
 * the rules of Go force, and one open move, and exits with status 1 if any answer is wrong. */
#include <mcts_ai.h>
#include <stdint.h>
#include <stdio.h>

/* 3x3: X (1) at the centre captures all eight O (2) stones; O there would fill its own last
 * liberty, which is suicide, so O has no legal point. */
static const int32_t surrounded[9] = {2, 2, 2, 2, 0, 2, 2, 2, 2};

/* Answers 0 when got equals expected; otherwise reports what on standard error and answers 1. */
static int expect(const char* what, int32_t got, int32_t expected) {
    if (got == expected) {
        return 0;
    }
    fprintf(stderr, "%s: answered %d, expected %d\n", what, (int)got, (int)expected);
    return 1;
}

int main(void) {
    int failures = 0;
    failures += expect("X on the last liberty of eight stones",
                       get_best_move(surrounded, surrounded, 3, 0, 1), 4);
    failures += expect("O with only a suicide", get_best_move(surrounded, surrounded, 3, 0, 2), -1);

    /* On an empty 5x5 board every point is legal, so any index on the board will do. */
    int32_t empty[25] = {0};
    int32_t move = get_best_move(empty, empty, 5, 0, 2);
    if (move < 0 || move >= 25) {
        fprintf(stderr, "empty 5x5 board: answered %d, not a point of the board\n", (int)move);
        failures += 1;
    }
    return failures == 0 ? 0 : 1;
}
