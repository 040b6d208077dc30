"""The match summary: the Wilson score interval on known values, and wins, forfeits, draws
and margins counted from the right engine's point of view."""

import copy
import json
import unittest

import support  # noqa: F401  (puts the runner's package on the import path)
from gomatch.board import BLACK, WHITE
from gomatch.game import GameRecord
from gomatch.stats import (PlayedGame, markdown_table, summarise, summary_problem, summary_text,
                           wilson_interval)


class WilsonIntervalTest(unittest.TestCase):
    CASES = [
        # successes, trials, low, high (95%, as published for the Wilson score interval)
        (0, 10, 0.0, 0.27753),
        (10, 10, 0.72247, 1.0),
        (1, 10, 0.01788, 0.40415),
        (50, 100, 0.40383, 0.59617),
        (0, 1, 0.0, 0.79346),
    ]

    def test_known_values(self):
        for successes, trials, low, high in self.CASES:
            with self.subTest(successes=successes, trials=trials):
                interval = wilson_interval(successes, trials)
                self.assertAlmostEqual(interval[0], low, places=4)
                self.assertAlmostEqual(interval[1], high, places=4)

    def test_mirrors_between_successes_and_failures(self):
        low, high = wilson_interval(7, 30)
        mirrored = wilson_interval(23, 30)
        self.assertAlmostEqual(low, 1 - mirrored[1])
        self.assertAlmostEqual(high, 1 - mirrored[0])

    def test_no_trials_is_refused(self):
        with self.assertRaises(ValueError):
            wilson_interval(0, 0)


def game(number: int, winner, how: str, margin=None) -> PlayedGame:
    """Returns game ``number`` of a match, engine 0 black in odd games as the runner plays
    them, ending as given (margin from black's side)."""
    record = GameRecord(size=9, komi=7, black="b", white="w", date="2024-01-01",
                        winner=winner, how=how, margin=margin, note="")
    return PlayedGame(number=number, black_engine=0 if number % 2 else 1, record=record,
                      sgf=f"game-{number:03d}.sgf")


SETTINGS = {"size": 9, "komi": 7.0, "seed": "x"}


class SummaryTest(unittest.TestCase):
    # Engine A is black in games 1, 3, 5 and white in 2, 4, 6.
    GAMES = [
        game(1, BLACK, "score", 10.0),   # A wins as black by 10
        game(2, BLACK, "score", 4.0),    # B wins as black by 4: A's margin -4
        game(3, WHITE, "resign"),        # B wins as white by resignation
        game(4, WHITE, "score", -2.0),   # A wins as white by 2
        game(5, BLACK, "forfeit"),       # A wins: B forfeited as white
        game(6, None, "score", 0.0),     # a draw
    ]

    def setUp(self):
        self.summary = summarise(list(reversed(self.GAMES)), ["A", "B"], ["a-cmd", "random"],
                                 SETTINGS)

    def test_wins_per_engine_and_colour(self):
        a, b = self.summary["engines"]
        self.assertEqual((a["wins"], a["wins_black"], a["wins_white"]), (3, 2, 1))
        self.assertEqual((b["wins"], b["wins_black"], b["wins_white"]), (2, 1, 1))
        self.assertEqual((a["wins_by_forfeit"], b["forfeits"], a["forfeits"]), (1, 1, 0))
        self.assertEqual(b["wins_by_resignation"], 1)
        self.assertEqual(self.summary["draws"], 1)

    def test_win_rate_counts_a_draw_half(self):
        self.assertAlmostEqual(self.summary["win_rate"], 3.5 / 6)
        interval = self.summary["interval"]
        self.assertEqual(interval["method"], "Wilson score")
        self.assertEqual((interval["low"], interval["high"]), wilson_interval(3.5, 6))

    def test_mean_margin_is_engine_ones_over_scored_games(self):
        self.assertEqual(self.summary["scored_games"], 4)
        self.assertAlmostEqual(self.summary["mean_margin"], (10 - 4 + 2 + 0) / 4)

    def test_results_in_game_order(self):
        results = self.summary["results"]
        self.assertEqual([r["game"] for r in results], [1, 2, 3, 4, 5, 6])
        self.assertEqual([r["result"] for r in results],
                         ["B+10", "B+4", "W+R", "W+2", "B+F", "0"])
        self.assertEqual([r["black"] for r in results], ["A", "B"] * 3)

    def test_no_games(self):
        summary = summarise([], ["A", "B"], ["a", "b"], SETTINGS)
        self.assertIsNone(summary["win_rate"])
        self.assertIsNone(summary["mean_margin"])
        self.assertIn("no game was decided by score", summary_text(summary))

    def test_text_names_the_interval(self):
        text = summary_text(self.summary)
        self.assertIn("Wilson score interval", text)
        self.assertIn("58.3%", text)
        self.assertIn("+2.0 points over 4 games", text)

    def test_markdown_table(self):
        empty = summarise([], ["A", "B|C"], ["a", "b"], SETTINGS)
        table = markdown_table([self.summary, empty]).splitlines()
        self.assertEqual(len(table), 4)
        self.assertTrue(table[0].startswith("| opponent | games | A wins |"), table[0])
        low, high = wilson_interval(3.5, 6)
        self.assertEqual(table[2], f"| B | 6 | 3 | 1 | 58.3% ({100 * low:.1f}% to "
                                   f"{100 * high:.1f}%) | +2.0 |")
        self.assertEqual(table[3], "| B\\|C | 0 | 0 | 0 | n/a | n/a |")

    def test_a_stopped_match_says_so(self):
        stopped = summarise(list(self.GAMES), ["A", "B"], ["a", "b"], SETTINGS,
                            {"signal": "SIGINT", "dropped": 2, "not_started": 5})
        self.assertIsNone(self.summary["interrupted"])
        self.assertNotIn("Stopped", summary_text(self.summary))
        self.assertIn("Stopped by SIGINT: 2 unfinished games dropped, 5 never started",
                      summary_text(stopped))


def scored(number: int, winner, scoring: str, margin=None) -> PlayedGame:
    """Returns game ``number`` ended by two passes and scored as ``scoring`` says (margin
    from black's side), or disputed."""
    played = game(number, winner, "disputed" if scoring == "disputed" else "score", margin)
    played.record.scoring = scoring
    return played


class DisputedGamesTest(unittest.TestCase):
    """A disputed game is no win and no draw: it is counted apart, out of the win rate."""

    GAMES = [
        scored(1, BLACK, "agreed", 10.0),     # A wins as black
        scored(2, None, "disputed"),          # no result
        scored(3, WHITE, "cleanup", -3.0),    # B wins as white
        scored(4, None, "disputed"),
        scored(5, BLACK, "referee", 1.0),     # A wins as black
        game(6, WHITE, "resign"),             # A wins as white by resignation
    ]

    def setUp(self):
        self.summary = summarise(list(self.GAMES), ["A", "B"], ["a", "b"], SETTINGS)

    def test_counted_apart(self):
        a, b = self.summary["engines"]
        self.assertEqual((a["wins"], b["wins"], self.summary["draws"],
                          self.summary["disputed"]), (3, 1, 0, 2))
        self.assertEqual(self.summary["scored_by"],
                         {"board": 0, "agreed": 1, "referee": 1, "cleanup": 1,
                          "cleanup-board": 0, "disputed": 2})
        results = self.summary["results"]
        self.assertEqual([r["result"] for r in results], ["B+10", "?", "W+3", "?", "B+1", "W+R"])
        self.assertEqual([r["scoring"] for r in results],
                         ["agreed", "disputed", "cleanup", "disputed", "referee", None])

    def test_left_out_of_the_win_rate_and_the_margin(self):
        self.assertAlmostEqual(self.summary["win_rate"], 3 / 4)
        self.assertEqual((self.summary["interval"]["low"], self.summary["interval"]["high"]),
                         wilson_interval(3, 4))
        self.assertEqual(self.summary["scored_games"], 3)
        self.assertAlmostEqual(self.summary["mean_margin"], (10 - 3 + 1) / 3)

    def test_text_and_table_say_so(self):
        text = summary_text(self.summary)
        self.assertIn("Disputed: 2 (dead stones not settled", text)
        self.assertIn("Scoring: 1 agreed, 1 referee, 1 cleanup, 2 disputed", text)
        self.assertIn("Win rate of engine 1: 75.0% over 4 decided games", text)
        row = markdown_table([self.summary]).splitlines()[2]
        self.assertTrue(row.startswith("| B | 6 (2 disputed) | 3 | 0 | 75.0% ("), row)

    def test_all_disputed_leaves_no_win_rate(self):
        summary = summarise([scored(1, None, "disputed")], ["A", "B"], ["a", "b"], SETTINGS)
        self.assertIsNone(summary["win_rate"])
        self.assertIsNone(summary["interval"])
        self.assertNotIn("Win rate", summary_text(summary))


class SummaryProblemTest(unittest.TestCase):
    """What --table accepts: a summary as written, and nothing its table could not read."""

    def setUp(self):
        # As a JSON file holds it.
        self.summary = json.loads(json.dumps(summarise(
            list(SummaryTest.GAMES), ["A", "B"], ["a", "b"], SETTINGS)))

    def changed(self, change) -> dict:
        summary = copy.deepcopy(self.summary)
        change(summary)
        return summary

    CASES = [
        # what, change, a word of the problem
        ("an empty object", lambda s: s.clear(), "engines"),
        ("one engine", lambda s: s["engines"].pop(), "engines"),
        ("an engine without a name", lambda s: s["engines"][0].pop("name"), "engines"),
        ("wins as text", lambda s: s["engines"][1].update(wins="3"), "engines"),
        ("negative games", lambda s: s.update(games=-1), "games"),
        ("true as draws", lambda s: s.update(draws=True), "draws"),
        ("a win rate as text", lambda s: s.update(win_rate="50%"), "win_rate"),
        ("a margin as a list", lambda s: s.update(mean_margin=[1]), "mean_margin"),
        ("an interval without its high end", lambda s: s["interval"].pop("high"),
         "interval"),
        ("disputed games as text", lambda s: s.update(disputed="2"), "disputed"),
    ]

    def test_a_written_summary_has_no_problem(self):
        self.assertIsNone(summary_problem(self.summary))
        self.assertIsNone(summary_problem(json.loads(json.dumps(
            summarise([], ["A", "B"], ["a", "b"], SETTINGS)))))

    def test_a_summary_from_before_disputes_has_no_problem(self):
        older = self.changed(lambda s: s.pop("disputed"))
        self.assertIsNone(summary_problem(older))
        self.assertTrue(markdown_table([older]).splitlines()[2].startswith("| B | 6 | 3 | 1 |"))

    def test_problems(self):
        self.assertEqual(summary_problem([self.summary]), "not a JSON object")
        for what, change, word in self.CASES:
            with self.subTest(what):
                problem = summary_problem(self.changed(change))
                self.assertIsNotNone(problem)
                self.assertIn(word, problem)


if __name__ == "__main__":
    unittest.main()
