/*
 * The native game library behind a line protocol, the yardstick of the WebAssembly engine's
 * tests: one command a line on standard input, one JSON object a line on standard output.
 *
 *   new SIZE KOMI [POINT...]          a game, with black handicap stones on the points
 *   play COLOUR POINT                 {"status"}
 *   genmove COLOUR LEVEL PLAYOUTS SEED  {"status", "point", "win_rate", "playouts", "seconds"}
 *   undo                              {"status"}
 *   score LEVEL PLAYOUTS SEED         {"status", "area", "final", "dead"}
 *   board                             {"status", "board", "to_move"}
 *
 * Searches run on one thread. A malformed line ends the program with status 2. The benchmark
 * bench/web/bench.mjs times the native searches with it too.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mcts_ai_game.h"

enum { max_line = 4096, max_points = MCTS_GAME_MAX_SIZE * MCTS_GAME_MAX_SIZE };

static void fail(const char* why) {
    fprintf(stderr, "web_reference: %s\n", why);
    exit(2);
}

/* Fills settings for a one-thread search at level with playouts and seed. */
static void search_settings(mcts_game_settings* settings, int level, long long playouts,
                            unsigned long long seed) {
    mcts_game_settings_init(settings);
    settings->level = level;
    settings->playouts = playouts;
    settings->threads = 1;
    settings->seed = seed;
}

/* Makes a game from the arguments of a "new" line (after the word), replacing *game. */
static int new_game(mcts_game** game, char* arguments) {
    int size = 0;
    double komi = 0;
    int used = 0;
    if (sscanf(arguments, "%d %lf%n", &size, &komi, &used) != 2) {
        fail("new: SIZE KOMI");
    }
    mcts_game_destroy(*game);
    *game = NULL;
    int status = mcts_game_create(size, komi, game);
    int32_t points[max_points];
    int count = 0;
    char* rest = arguments + used;
    int point = 0;
    while (count < max_points && sscanf(rest, "%d%n", &point, &used) == 1) {
        points[count++] = point;
        rest += used;
    }
    if (status == MCTS_GAME_OK && count > 0) {
        status = mcts_game_place_handicap(*game, points, count);
    }
    return status;
}

static void print_board(const mcts_game* game) {
    int32_t size = 0;
    int32_t colour = 0;
    int32_t cells[max_points];
    mcts_game_size(game, &size);
    mcts_game_to_move(game, &colour);
    const int status = mcts_game_position(game, cells, max_points);
    printf("{\"status\": %d, \"to_move\": %d, \"board\": [", status, colour);
    for (int i = 0; i < size * size; ++i) {
        printf(i == 0 ? "%d" : ", %d", cells[i]);
    }
    printf("]}\n");
}

static void genmove(mcts_game* game, const char* arguments) {
    int colour = 0;
    int level = 0;
    long long playouts = 0;
    unsigned long long seed = 0;
    if (sscanf(arguments, "%d %d %lld %llu", &colour, &level, &playouts, &seed) != 4) {
        fail("genmove: COLOUR LEVEL PLAYOUTS SEED");
    }
    mcts_game_settings settings;
    search_settings(&settings, level, playouts, seed);
    mcts_game_report report;
    mcts_game_report_init(&report);
    const int status = mcts_game_genmove(game, colour, &settings, &report);
    printf(
        "{\"status\": %d, \"point\": %d, \"win_rate\": %.9g, \"playouts\": %lld, "
        "\"seconds\": %.9g}\n",
        status, report.point, report.win_rate, (long long)report.playouts, report.seconds);
}

static void score(mcts_game* game, const char* arguments) {
    int level = 0;
    long long playouts = 0;
    unsigned long long seed = 0;
    if (sscanf(arguments, "%d %lld %llu", &level, &playouts, &seed) != 3) {
        fail("score: LEVEL PLAYOUTS SEED");
    }
    mcts_game_settings settings;
    search_settings(&settings, level, playouts, seed);
    double area = 0;
    double final = 0;
    int32_t dead[max_points];
    int64_t count = 0;
    int status = mcts_game_area_score(game, &area);
    if (status == MCTS_GAME_OK) {
        status = mcts_game_final_score(game, &settings, &final);
    }
    if (status == MCTS_GAME_OK) {
        status = mcts_game_dead_stones(game, &settings, dead, max_points, &count);
    }
    printf("{\"status\": %d, \"area\": %.17g, \"final\": %.17g, \"dead\": [", status, area, final);
    for (int64_t i = 0; i < count; ++i) {
        printf(i == 0 ? "%d" : ", %d", dead[i]);
    }
    printf("]}\n");
}

int main(void) {
    char line[max_line];
    mcts_game* game = NULL;
    while (fgets(line, sizeof line, stdin) != NULL) {
        char word[16] = "";
        int used = 0;
        if (sscanf(line, "%15s%n", word, &used) != 1) {
            continue;
        }
        char* arguments = line + used;
        int colour = 0;
        int point = 0;
        if (strcmp(word, "new") == 0) {
            printf("{\"status\": %d}\n", new_game(&game, arguments));
        } else if (game == NULL) {
            fail("no game yet");
        } else if (strcmp(word, "play") == 0) {
            if (sscanf(arguments, "%d %d", &colour, &point) != 2) {
                fail("play: COLOUR POINT");
            }
            printf("{\"status\": %d}\n", mcts_game_play(game, colour, point));
        } else if (strcmp(word, "genmove") == 0) {
            genmove(game, arguments);
        } else if (strcmp(word, "undo") == 0) {
            printf("{\"status\": %d}\n", mcts_game_undo(game));
        } else if (strcmp(word, "score") == 0) {
            score(game, arguments);
        } else if (strcmp(word, "board") == 0) {
            print_board(game);
        } else {
            fail("unknown command");
        }
        fflush(stdout);
    }
    mcts_game_destroy(game);
    return 0;
}
