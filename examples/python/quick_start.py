import numpy as np
import mcts_ai

board = np.zeros((9, 9), dtype=np.int32)  # board[y, x]; y = 0 is the top row
board[4, 4] = mcts_ai.BLACK
print("exact engine:", mcts_ai.best_move(board, player=mcts_ai.WHITE, seed=1))

game = mcts_ai.Game(size=9, komi=7.0)
game.play(mcts_ai.BLACK, "E5")  # or (4, 4)
reply = game.genmove(mcts_ai.WHITE, level=1, playouts=2000, seed=1)
print("white plays", mcts_ai.point_to_vertex(reply.move, 9), f"({reply.win_rate:.0%})")
print(game.to_sgf())
