"""The match summary: the Wilson score interval on known values, wins, forfeits, draws and
margins counted from the right engine's point of view, the Elo difference with its interval,
and the sequential test's verdict in the text, the table and what --table accepts."""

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


def engine_one_scores(number: int, score: float) -> PlayedGame:
    """Returns game ``number``, won by engine 0 (A) for a score of 1, lost for 0, drawn for
    0.5, as a resignation or a drawn count."""
    a_colour = BLACK if number % 2 else WHITE
    if score == 0.5:
        return game(number, None, "score", 0.0)
    winner = a_colour if score == 1 else BLACK + WHITE - a_colour
    return game(number, winner, "resign")


def match_of(scores: list[float]) -> list[PlayedGame]:
    """Returns the games of a match in which engine A scored ``scores`` in turn."""
    return [engine_one_scores(number, score) for number, score in enumerate(scores, start=1)]


class EloDifferenceTest(unittest.TestCase):
    CASES = [
        # what, engine A's scores, Elo, low, high (None: unbounded), the text's words; the
        # ends are those of the Wilson interval through elo = -400 log10(1/s - 1): 75 of 100
        # has the interval 0.65696 to 0.82455
        ("an even match", [1.0, 0.0] * 50, 0.0, -67.668, 67.668,
         "+0, 95% interval -68 to +68"),
        ("three wins a loss", [1.0, 1.0, 1.0, 0.0] * 25, 190.849, 112.874, 268.823,
         "+191, 95% interval +113 to +269"),
        ("draws count half", [1.0, 0.5, 0.5, 1.0, 0.0, 1.0, 0.5, 0.0], 43.658, -182.655,
         269.970, "+44, 95% interval -183 to +270"),
        ("every game won", [1.0] * 10, None, 166.202, None,
         "+inf (every decided game won), 95% interval +166 to +inf"),
        ("every game lost", [0.0] * 10, None, None, -166.202,
         "-inf (every decided game lost), 95% interval -inf to -166"),
    ]

    def test_known_scores(self):
        for what, scores, elo, low, high, words in self.CASES:
            with self.subTest(what):
                summary = summarise(match_of(scores), ["A", "B"], ["a", "b"], SETTINGS)
                difference = summary["elo"]
                for key, value in (("elo", elo), ("low", low), ("high", high)):
                    if value is None:
                        self.assertIsNone(difference[key], key)
                    else:
                        self.assertAlmostEqual(difference[key], value, places=3, msg=key)
                self.assertIn(f"Elo difference of engine 1 over engine 2: {words} ",
                              summary_text(summary))

    def test_no_decided_game_has_no_difference(self):
        for games in ([], [scored(1, None, "disputed")]):
            summary = summarise(games, ["A", "B"], ["a", "b"], SETTINGS)
            self.assertIsNone(summary["elo"])
            self.assertNotIn("Elo", summary_text(summary))


def sprt_result(**changes) -> dict:
    """Returns the sequential test's part of a summary: H1 accepted after 36 of 100 games,
    with ``changes`` made."""
    result = {"elo0": 0.0, "elo1": 30.0, "alpha": 0.05, "beta": 0.05, "lower": -2.944439,
              "upper": 2.944439, "llr": 2.974452, "verdict": "H1", "games": 36, "planned": 100,
              "wins": 36, "draws": 0, "losses": 0, "after": 2}
    result.update(changes)
    return result


class SprtSummaryTest(unittest.TestCase):
    CASES = [
        # what, the test's result, lines the text must hold, the table's SPRT cell
        ("H1 accepted", sprt_result(),
         ["SPRT of elo0 +0 against elo1 +30 (alpha 0.05, beta 0.05): H1 accepted: elo1 (+30) "
          "more likely than elo0 (+0)",
          "SPRT: LLR 2.974 (bounds -2.944 and 2.944) after 36 of 100 games, 36 counted: 36 "
          "wins, 0 draws, 0 losses of engine 1",
          "SPRT stopped the match after 36 games: 62 never started; 2 games under way then "
          "were played to their end, counted in the summary but not in the test"],
         "H1 after 36 games (LLR 2.97)"),
        ("H0 accepted", sprt_result(verdict="H0", llr=-3.0, games=40, wins=10, draws=5,
                                    losses=24, after=0, elo0=-5.0, elo1=5.0),
         ["H0 accepted: elo0 (-5) more likely than elo1 (+5)",
          "after 40 of 100 games, 39 counted: 10 wins, 5 draws, 24 losses of engine 1",
          "SPRT stopped the match after 40 games: 60 never started"],
         "H0 after 40 games (LLR -3.00)"),
        ("undecided", sprt_result(verdict="undecided", llr=0.5, games=100, after=0),
         ["(alpha 0.05, beta 0.05): undecided", "after 100 of 100 games"],
         "undecided after 100 games (LLR 0.50)"),
    ]

    def test_text_and_table(self):
        for what, result, lines, cell in self.CASES:
            with self.subTest(what):
                summary = summarise(list(SummaryTest.GAMES), ["A", "B"], ["a", "b"], SETTINGS,
                                    sprt=result)
                text = summary_text(summary).splitlines()
                for line in lines:
                    self.assertTrue(any(line in written for written in text), line)
                if result["verdict"] == "undecided":
                    self.assertFalse(any("stopped the match" in line for line in text))
                plain = summarise(list(SummaryTest.GAMES), ["A", "B"], ["a", "b"], SETTINGS)
                table = markdown_table([summary, plain]).splitlines()
                self.assertTrue(table[0].endswith("| mean margin | Elo (95% interval) | SPRT |"),
                                table[0])
                self.assertEqual(table[2], f"| B | 6 | 3 | 1 | 58.3% (24.1% to 86.1%) | +2.0 "
                                           f"| +58 (-199 to +316) | {cell} |")
                self.assertTrue(table[3].endswith("| +2.0 | +58 (-199 to +316) | n/a |"),
                                table[3])

    def test_a_plain_match_has_no_test(self):
        summary = summarise(list(SummaryTest.GAMES), ["A", "B"], ["a", "b"], SETTINGS)
        self.assertIsNone(summary["sprt"])
        self.assertNotIn("SPRT", summary_text(summary))
        self.assertNotIn("SPRT", markdown_table([summary]))

    def test_unbounded_ends_in_the_table(self):
        won = summarise(match_of([1.0] * 10), ["A", "B"], ["a", "b"], SETTINGS,
                        sprt=sprt_result())
        lost = summarise(match_of([0.0] * 10), ["A", "B"], ["a", "b"], SETTINGS)
        rows = markdown_table([won, lost]).splitlines()
        self.assertIn("| +inf (+166 to +inf) |", rows[2])
        self.assertIn("| -inf (-inf to -166) |", rows[3])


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
        ("an SPRT without a verdict", lambda s: s.update(sprt={"games": 3, "llr": 1.0}),
         "sprt"),
        ("an SPRT verdict of its own", lambda s: s.update(sprt=sprt_result(verdict="maybe")),
         "sprt"),
        ("an SPRT with its LLR as text", lambda s: s.update(sprt=sprt_result(llr="2.9")),
         "sprt"),
        ("an SPRT as a list", lambda s: s.update(sprt=[]), "sprt"),
    ]

    def test_a_written_summary_has_no_problem(self):
        self.assertIsNone(summary_problem(self.summary))
        self.assertIsNone(summary_problem(json.loads(json.dumps(
            summarise([], ["A", "B"], ["a", "b"], SETTINGS)))))

    def test_a_tuning_summary_has_no_problem(self):
        self.assertIsNone(summary_problem(self.changed(lambda s: s.update(sprt=sprt_result()))))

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
