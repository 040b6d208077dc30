#include "bench_positions.h"

namespace mcts_ai::bench {

using testing::parse_board;

const std::vector<Bench_position>& positions() {
    static const std::vector<Bench_position> all = {
        {"9x9 empty", mcts_ai::testing::empty_board(9), 1},
        {"9x9 midgame (30 stones)",
         parse_board("X.O......\n"
                     ".OOX...X.\n"
                     ".XOX.OX..\n"
                     ".XXO.....\n"
                     "XO......O\n"
                     ".OX.O.X..\n"
                     "..OO.O...\n"
                     ".XXO..O..\n"
                     "..X....X.\n"),
         1},
        {"13x13 midgame (70 stones)",
         parse_board(".O..........O\n"
                     ".XOXO..O.O...\n"
                     "..XXXX.O.X.O.\n"
                     "....O..X.X.X.\n"
                     "XO..XOOX...O.\n"
                     "..OX...OXXXO.\n"
                     "......X......\n"
                     ".O..OX.OXXO..\n"
                     "....O.O..O...\n"
                     ".XOX.O.....XX\n"
                     ".O.OO..XOXX..\n"
                     ".O.OO..XXXOX.\n"
                     "....XXO..O..X\n"),
         1},
        {"19x19 empty", mcts_ai::testing::empty_board(19), 1},
        {"19x19 midgame (120 stones)",
         parse_board("...................\n"
                     "..X.O.O....XX....O.\n"
                     ".OO............X...\n"
                     "....OXX.....XX.OO..\n"
                     "...O..X.O..OXOO.X..\n"
                     "..X..O..O.XOX....O.\n"
                     ".X.X.....O..X.X.XO.\n"
                     ".XX..O.O...O....OO.\n"
                     "....XX.....O....OX.\n"
                     ".X..X.OO..OOX.OO...\n"
                     ".....X..XO...O.XO..\n"
                     ".XOXO..OXOO..OO..O.\n"
                     "......OXXO.X...X...\n"
                     "....XOX.O.O...X..X.\n"
                     "...X...X...XOOX....\n"
                     ".....XXOO.OX.O.X...\n"
                     ".O...OXX...........\n"
                     ".XX.O.X.OX...X.X.OX\n"
                     "X.O...........X....\n"),
         1},
    };
    return all;
}

}  // namespace mcts_ai::bench
