"""The sequential probability ratio test of tuning matches: Elo differences from scores, the
log-likelihood ratio against hand computations and a brute-force maximisation, the test's
decisions on streams of synthetic results, and matches of the packed program that it stops
early."""

import itertools
import json
import math
import tempfile
import unittest
from pathlib import Path

import support
from gomatch.elo import (SprtSettings, SprtTracker, elo_of_score, expected_score,
                         log_likelihood, sprt_llr)


class EloTest(unittest.TestCase):
    CASES = [
        # Elo difference, mean score: s = 1 / (1 + 10^(-elo/400))
        (0.0, 0.5),
        (400 * math.log10(3), 0.75),   # +190.85: three wins for each loss
        (-400 * math.log10(3), 0.25),
        (400.0, 10 / 11),
    ]

    def test_known_scores(self):
        for elo, score in self.CASES:
            with self.subTest(elo=elo):
                self.assertAlmostEqual(expected_score(elo), score, places=12)
                self.assertAlmostEqual(elo_of_score(score), elo, places=9)
        self.assertAlmostEqual(elo_of_score(0.75), 190.85, places=2)

    def test_no_finite_difference_at_zero_or_one(self):
        for score in (0.0, 1.0, -0.1, 1.5):
            with self.subTest(score=score):
                with self.assertRaises(ValueError):
                    elo_of_score(score)


def best_by_grid(wins: int, draws: int, losses: int, score: float, steps: int = 20000) -> float:
    """Returns the largest log-likelihood of the games over a grid of draw rates, found
    without the closed form: the brute-force check of log_likelihood."""
    limit = 2 * min(score, 1 - score)
    best = -math.inf
    for step in range(steps + 1):
        draw_rate = limit * step / steps
        total = 0.0
        for count, probability in ((wins, score - draw_rate / 2), (draws, draw_rate),
                                   (losses, 1 - score - draw_rate / 2)):
            if count:
                total += count * math.log(probability) if probability > 0 else -math.inf
        best = max(best, total)
    return best


class LikelihoodRatioTest(unittest.TestCase):
    def test_without_draws_it_is_the_bernoulli_ratio(self):
        # s0 = 0.5, s1 = 1 / (1 + 10^(-30/400)) = 0.5430665 by hand; LLR =
        # 10 ln(s1 / 0.5) + 5 ln((1 - s1) / 0.5) = 10 * 0.0826227 - 5 * 0.0900677.
        self.assertAlmostEqual(sprt_llr(10, 0, 5, 0, 30), 0.375886, places=6)

    def test_with_draws_the_draw_rate_is_fitted(self):
        # 4 wins, 3 draws, 1 loss. At score 0.5 the quadratic 8d^2 - 11d + 3 = 0 gives the
        # draw rate 3/8, so pW = pL = 5/16; at 0.6, 8d^2 - 10.4d + 2.88 = 0 gives 0.4, so
        # pW = 0.4 and pL = 0.2.
        at_half = 5 * math.log(5 / 16) + 3 * math.log(3 / 8)
        at_six_tenths = 7 * math.log(0.4) + math.log(0.2)
        self.assertAlmostEqual(log_likelihood(4, 3, 1, 0.5), at_half, places=12)
        self.assertAlmostEqual(log_likelihood(4, 3, 1, 0.6), at_six_tenths, places=12)
        self.assertAlmostEqual(sprt_llr(4, 3, 1, 0, elo_of_score(0.6)),
                               at_six_tenths - at_half, places=9)

    def test_draws_only(self):
        # Every game drawn: at score 0.5 all draws has likelihood 1; at s1 the draw rate
        # can reach 2 (1 - s1) at most.
        s1 = expected_score(30)
        self.assertAlmostEqual(sprt_llr(0, 10, 0, 0, 30), 10 * math.log(2 * (1 - s1)),
                               places=12)

    def test_the_closed_form_is_the_maximum(self):
        counts = [(0, 0, 1), (1, 0, 0), (0, 1, 0), (3, 2, 1), (0, 7, 2), (9, 1, 0),
                  (12, 30, 11), (1, 1, 20)]
        for (wins, draws, losses), score in itertools.product(counts, (0.1, 0.5, 0.543, 0.9)):
            with self.subTest(counts=(wins, draws, losses), score=score):
                closed = log_likelihood(wins, draws, losses, score)
                grid = best_by_grid(wins, draws, losses, score)
                self.assertGreaterEqual(closed, grid - 1e-9)
                self.assertLess(closed - grid, 1e-3)

    def test_no_games_weigh_nothing(self):
        self.assertEqual(sprt_llr(0, 0, 0, -10, 50), 0.0)


class BoundsTest(unittest.TestCase):
    def test_wald_bounds(self):
        self.assertEqual(SprtSettings(0, 30).bounds(), (math.log(0.05 / 0.95),
                                                        math.log(0.95 / 0.05)))
        lower, upper = SprtSettings(0, 30, alpha=0.05, beta=0.1).bounds()
        self.assertAlmostEqual(lower, -2.251292, places=6)
        self.assertAlmostEqual(upper, 2.890372, places=6)


class DecisionTest(unittest.TestCase):
    CASES = [
        # what, settings, endless stream of engine 1's scores, games fed, verdict, game that
        # decides (None: undecided after all of them)
        # Each win adds ln(s1/s0) = 0.0826 to the LLR, so 36 reach ln(19) = 2.944.
        ("wins decide H1", SprtSettings(0, 30), itertools.repeat(1.0), 100, "H1", 36),
        # Each loss adds ln((1-s1)/(1-s0)) = -0.0901: 33 reach -2.944.
        ("losses decide H0", SprtSettings(0, 30), itertools.repeat(0.0), 100, "H0", 33),
        # A wider gap decides sooner: ln(0.7597/0.5) = 0.418 a win.
        ("wins against a wide gap", SprtSettings(0, 200), itertools.repeat(1.0), 100, "H1",
         8),
        # A pair of a win and a loss adds ln(s1 (1 - s1) / 0.25) = -0.00745: no verdict for
        # hundreds of games, then H0, the hypothesis nearer an even score, after 396 pairs.
        ("an even stream stays undecided", SprtSettings(0, 30),
         itertools.cycle([1.0, 0.0]), 600, "undecided", None),
        ("an even stream decides H0 in the end", SprtSettings(0, 30),
         itertools.cycle([1.0, 0.0]), 1000, "H0", 792),
        # Between -30 and +30 an even stream is the middle: it never drifts.
        ("an even stream between symmetric hypotheses", SprtSettings(-30, 30),
         itertools.cycle([1.0, 0.0]), 2000, "undecided", None),
        # Draws are evidence of an even match.
        ("draws decide H0", SprtSettings(0, 30), itertools.repeat(0.5), 100, "H0", 33),
        # Disputed games are no evidence.
        ("disputed games decide nothing", SprtSettings(0, 30), itertools.repeat(None), 500,
         "undecided", None),
        ("disputed games between wins", SprtSettings(0, 30), itertools.cycle([1.0, None]),
         100, "H1", 71),
        # A smaller alpha asks for more evidence for H1: ln(0.95/0.01) / 0.0826 = 55.1.
        ("a stricter alpha", SprtSettings(0, 30, alpha=0.01), itertools.repeat(1.0), 100,
         "H1", 56),
    ]

    def test_decisions(self):
        for what, settings, stream, games, verdict, decided_at in self.CASES:
            with self.subTest(what):
                tracker = SprtTracker(settings)
                decisions = [number for number, outcome in
                             enumerate(itertools.islice(stream, games), start=1)
                             if tracker.add(outcome)]
                self.assertEqual(tracker.verdict, verdict)
                self.assertEqual(decisions, [] if decided_at is None else [decided_at])
                lower, upper = settings.bounds()
                if decided_at is None:
                    self.assertEqual((tracker.games, tracker.after), (games, 0))
                    self.assertTrue(lower < tracker.llr < upper, tracker.llr)
                else:
                    self.assertEqual((tracker.games, tracker.after),
                                     (decided_at, games - decided_at))
                    self.assertTrue(tracker.llr >= upper if verdict == "H1"
                                    else tracker.llr <= lower, tracker.llr)

    def test_games_after_the_decision_change_nothing(self):
        tracker = SprtTracker(SprtSettings(0, 30))
        for _ in range(36):
            tracker.add(1.0)
        llr, counts = tracker.llr, list(tracker.counts)
        for outcome in [0.0] * 50 + [0.5, None]:
            self.assertFalse(tracker.add(outcome))
        self.assertEqual((tracker.verdict, tracker.llr, tracker.counts), ("H1", llr, counts))
        self.assertEqual((tracker.games, tracker.after), (36, 52))

    def test_the_tracker_sums_what_the_llr_takes(self):
        tracker = SprtTracker(SprtSettings(-20, 20))
        outcomes = [1.0, 0.5, 0.0, None, 1.0, 1.0, 0.5]
        for outcome in outcomes:
            tracker.add(outcome)
        self.assertEqual(tracker.counts, [3, 2, 1])
        self.assertEqual(tracker.games, 7)
        self.assertAlmostEqual(tracker.llr, sprt_llr(3, 2, 1, -20, 20), places=12)


# Scripted engines: one that passes whenever it moves, one that resigns at once.
PASSER = support.fake_engine_command()
RESIGNER = support.fake_engine_command("--fault", "resign")


class MatchTest(unittest.TestCase):
    """--sprt stops a match once it is decided; the games under way then (with --jobs) are
    played to their end and recorded; --games runs out on a test still undecided."""

    CASES = [
        # what, engine 1, engine 2, more options, verdict, games in the test; engine 1 wins
        # every game against the resigner, which as engine 1 loses every one.
        # 8 wins: 8 ln(0.7597/0.5) = 3.35 >= ln(19) = 2.94.
        ("wins decide H1", PASSER, RESIGNER, ["--sprt", "0,200"], "H1", 8),
        # 5 losses: 5 ln(0.2403/0.5) = -3.66 <= -2.94.
        ("losses decide H0", RESIGNER, PASSER, ["--sprt", "0,200"], "H0", 5),
        ("games under way are finished", PASSER, RESIGNER, ["--sprt", "0,200", "--jobs", "3"],
         "H1", 8),
        # With beta 0.3 the lower bound is ln(0.3/0.9) = -1.10; each loss adds
        # ln((1 - 0.7027)/(1 - 0.4285)) = -0.65, so 2 reach it. A negative ELO0 is written
        # after an equals sign, or it would be taken for an option.
        ("the error rates set the bounds", RESIGNER, PASSER,
         ["--sprt=-50,150", "--sprt-alpha", "0.1", "--sprt-beta", "0.3"], "H0", 2),
        ("too few games leave it undecided", PASSER, RESIGNER,
         ["--sprt", "0,200", "--games", "4"], "undecided", 4),
    ]

    def test_matches(self):
        for what, engine1, engine2, options, verdict, tested in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as directory:
                out, summary_path = Path(directory) / "out", Path(directory) / "summary.json"
                finished = support.run_runner(
                    ["--engine1", engine1, "--engine2", engine2, "--name1", "one", "--name2",
                     "two", "--size", "5", "--games", "40", "--out", str(out), "--json",
                     str(summary_path), *options])
                self.assertEqual(finished.returncode, 0, finished.stderr)
                summary = json.loads(summary_path.read_text())
                sprt = summary["sprt"]
                planned = 4 if "--games" in options else 40
                self.assertEqual((sprt["verdict"], sprt["games"], sprt["planned"]),
                                 (verdict, tested, planned))
                lower, upper = sprt["lower"], sprt["upper"]
                alpha, beta = sprt["alpha"], sprt["beta"]
                self.assertAlmostEqual(lower, math.log(beta / (1 - alpha)))
                self.assertAlmostEqual(upper, math.log((1 - beta) / alpha))
                self.assertTrue(sprt["llr"] >= upper if verdict == "H1" else
                                sprt["llr"] <= lower if verdict == "H0" else
                                lower < sprt["llr"] < upper, sprt)
                # Every game finished is recorded and summed up, those after the decision
                # too; none is dropped, and the test counted only those before it.
                support.check_records_agree(self, out, summary)
                self.assertIsNone(summary["interrupted"])
                self.assertEqual(summary["games"], sprt["games"] + sprt["after"])
                jobs = 3 if "--jobs" in options else 1
                self.assertLessEqual(sprt["after"], jobs - 1)
                wins = sprt["wins"] if verdict != "H0" else sprt["losses"]
                self.assertEqual(wins, tested)
                log = (out / "match.log").read_text()
                self.assertIn(f"alpha {alpha:g}, beta {beta:g}: the match stops once the LLR "
                              f"is at most {lower:.3f} or at least {upper:.3f}", log)
                if verdict == "undecided":
                    self.assertEqual(summary["games"], planned)
                    self.assertIn("): undecided", finished.stdout)
                    self.assertNotIn("SPRT decided", log)
                else:
                    self.assertLess(summary["games"], planned)
                    self.assertIn(f"{verdict} accepted: ", finished.stdout)
                    self.assertIn(f"SPRT stopped the match after {tested} games: "
                                  f"{planned - summary['games']} never started",
                                  finished.stdout)
                    self.assertIn(f"SPRT decided after {tested} games: {verdict} accepted",
                                  log)
                table = support.run_runner(["--table", str(summary_path)])
                self.assertRegex(table.stdout.splitlines()[2],
                                 rf"\| {verdict} after {tested} games \(LLR -?[0-9.]+\) \|$")


    def test_help_names_the_options(self):
        help_text = support.run_runner(["--help"], timeout=60).stdout
        for words in ("--sprt ELO0,ELO1", "--sprt-alpha ALPHA", "--sprt-beta BETA",
                      "sequential test (--sprt ELO0,ELO1):", "LLR >= ln((1-beta)/alpha)"):
            self.assertIn(words, help_text)


if __name__ == "__main__":
    unittest.main()
