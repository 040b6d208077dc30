/* A host program built against the installed game library. It plays moves whose verdicts the
 * rules of Go force, asks the engine for a move, and exits with status 1 if any answer is
 * wrong. */
#include <mcts_ai_game.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* Answers 0 when got equals expected; otherwise reports what on standard error and answers 1. */
static int expect(const char* what, int32_t got, int32_t expected) {
    if (got == expected) {
        return 0;
    }
    fprintf(stderr, "%s: answered %d (%s), expected %d\n", what, (int)got,
            mcts_game_status_text(got), (int)expected);
    return 1;
}

int main(void) {
    int failures = 0;
    mcts_game* game = NULL;
    if (expect("create a 3x3 game", mcts_game_create(3, 0.5, &game), MCTS_GAME_OK) != 0) {
        return 1;
    }
    /* Black on the centre; white on it again is refused; then white's corner stone is
     * surrounded by black on two sides, so white's stone there would be suicide. */
    failures +=
        expect("black on the centre", mcts_game_play(game, MCTS_GAME_BLACK, 4), MCTS_GAME_OK);
    failures +=
        expect("white on the centre", mcts_game_play(game, MCTS_GAME_WHITE, 4), MCTS_GAME_OCCUPIED);
    failures +=
        expect("black beside the corner", mcts_game_play(game, MCTS_GAME_BLACK, 1), MCTS_GAME_OK);
    failures +=
        expect("black below the corner", mcts_game_play(game, MCTS_GAME_BLACK, 3), MCTS_GAME_OK);
    failures +=
        expect("white in the corner", mcts_game_play(game, MCTS_GAME_WHITE, 0), MCTS_GAME_SUICIDE);

    /* The engine's move at level 0 is legal: played, it leaves one stone more on the board. */
    mcts_game_settings settings;
    mcts_game_settings_init(&settings);
    settings.level = 0;
    mcts_game_report report;
    mcts_game_report_init(&report);
    failures += expect("genmove for white",
                       mcts_game_genmove(game, MCTS_GAME_WHITE, &settings, &report), MCTS_GAME_OK);
    int64_t count = 0;
    mcts_game_move_count(game, &count);
    failures += expect("moves after genmove", (int32_t)count, 4);
    if (report.point < MCTS_GAME_PASS || report.point >= 9) {
        fprintf(stderr, "genmove answered %d, neither a pass nor a point\n", (int)report.point);
        failures += 1;
    }
    if (strlen(mcts_game_version()) == 0) {
        fprintf(stderr, "the version is empty\n");
        failures += 1;
    }
    mcts_game_destroy(game);
    return failures == 0 ? 0 : 1;
}
