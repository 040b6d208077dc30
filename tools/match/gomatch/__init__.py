"""The match runner's library: the referee's board, GTP engines, the random player, game records
in SGF, statistics and the match loop. ``mcts_match.py`` is its command line."""
