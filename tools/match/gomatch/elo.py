"""Elo differences from match scores, and the sequential probability ratio test (SPRT) that
stops a tuning match once it has shown which of two Elo differences is the more likely.

The Elo model here is the logistic one: an engine rated ``elo`` points above its opponent
scores on average s(elo) = 1 / (1 + 10^(-elo / 400)) a game (a win 1, a draw 1/2, a loss 0),
so elo(s) = -400 log10(1/s - 1).

The test is the generalised SPRT of the trinomial model. Each game is a win, a draw or a loss
of engine 1 with probabilities pW, pD, pL. Hypothesis Hi says its expected score
pW + pD/2 is s(elo_i); the draw rate is a nuisance parameter that each hypothesis sets to
what makes the games seen most likely. With d the draw rate, pW = s - d/2 and
pL = 1 - s - d/2, so the log-likelihood of W wins, D draws and L losses,

    l(d) = W ln(s - d/2) + D ln(d) + L ln(1 - s - d/2),   0 <= d <= 2 min(s, 1 - s),

is concave in d, and setting its derivative to zero gives the quadratic

    N d^2 - 2 (D + W (1 - s) + L s) d + 4 D s (1 - s) = 0,   N = W + D + L,

whose smaller root is the best draw rate (0 when no game was drawn). The log-likelihood ratio
is LLR = max l under H1 - max l under H0. Without draws it is exactly the Bernoulli SPRT's
W ln(s1/s0) + L ln((1 - s1)/(1 - s0)); unlike the normal approximation of the score, it stays
finite and sound when every game so far was won (the score's variance 0). Wald's bounds with
error rates alpha (accepting H1 when H0 holds) and beta (accepting H0 when H1 holds) stop the
test at LLR >= ln((1 - beta)/alpha), accepting H1, or LLR <= ln(beta/(1 - alpha)), accepting
H0.
"""

from __future__ import annotations

import math
from dataclasses import dataclass
from typing import Literal

Verdict = Literal["H1", "H0", "undecided"]


def expected_score(elo: float) -> float:
    """Takes an Elo difference; returns the mean score a game of the engine that much
    stronger, in (0, 1) for any difference within a few thousand points."""
    return 1 / (1 + 10 ** (-elo / 400))


def elo_of_score(score: float) -> float:
    """Takes a mean score in (0, 1), exclusive; returns the Elo difference it stands for
    (0.5 gives 0, 0.75 gives +190.85). Raises ValueError at 0 or 1, which no finite
    difference gives."""
    if not 0 < score < 1:
        raise ValueError("a score of 0 or 1 stands for no finite Elo difference")
    # Adding 0.0 turns the -0.0 of an even score into 0.0.
    return -400 * math.log10(1 / score - 1) + 0.0


def log_likelihood(wins: int, draws: int, losses: int, score: float) -> float:
    """Takes counts of engine 1's wins, draws and losses and a mean score in (0, 1); returns
    the log-likelihood of those games under the trinomial model with that expected score
    and the draw rate that makes them most likely (see the module's comment). Constant
    cost."""
    games = wins + draws + losses
    if games == 0:
        return 0.0
    draw_rate = 0.0
    if draws:
        half = draws + wins * (1 - score) + losses * score
        # The smaller root of the quadratic, written so that it does not cancel when the
        # square root is close to ``half``: d = 4 D s (1 - s) / (half + sqrt(...)).
        root = math.sqrt(max(0.0, half * half - 4 * games * draws * score * (1 - score)))
        draw_rate = 4 * draws * score * (1 - score) / (half + root)
    total = 0.0
    for count, probability in ((wins, score - draw_rate / 2), (draws, draw_rate),
                               (losses, 1 - score - draw_rate / 2)):
        if count:
            total += count * math.log(probability)
    return total


def sprt_llr(wins: int, draws: int, losses: int, elo0: float, elo1: float) -> float:
    """Takes engine 1's wins, draws and losses and the two hypotheses' Elo differences;
    returns the log-likelihood ratio of H1 (engine 1 is ``elo1`` stronger) against H0 (it is
    ``elo0`` stronger): positive when the games favour H1. Constant cost."""
    return (log_likelihood(wins, draws, losses, expected_score(elo1))
            - log_likelihood(wins, draws, losses, expected_score(elo0)))


@dataclass(frozen=True)
class SprtSettings:
    """A test of H0 (engine 1 is ``elo0`` Elo stronger) against H1 (``elo1`` stronger,
    ``elo1`` > ``elo0``) with error rates ``alpha`` (of accepting H1 when H0 holds) and
    ``beta`` (of accepting H0 when H1 holds), both in (0, 1) with a sum below 1."""

    elo0: float
    elo1: float
    alpha: float = 0.05
    beta: float = 0.05

    def bounds(self) -> tuple[float, float]:
        """Returns Wald's bounds on the LLR: (lower, upper), ln(beta / (1 - alpha)) < 0 and
        ln((1 - beta) / alpha) > 0."""
        return math.log(self.beta / (1 - self.alpha)), math.log((1 - self.beta) / self.alpha)

    def verdict(self, llr: float) -> Verdict:
        """Returns what an LLR decides: "H1" at the upper bound or above, "H0" at the lower
        bound or below, else "undecided"."""
        lower, upper = self.bounds()
        if llr >= upper:
            return "H1"
        if llr <= lower:
            return "H0"
        return "undecided"


class SprtTracker:
    """The test as a match runs: games are added as they finish, and the verdict is fixed
    by the first game that reaches a bound; games added after it (those under way when it
    decided) are counted apart and do not change it. Not thread-safe: the caller holds its
    lock."""

    def __init__(self, settings: SprtSettings):
        """Takes the test's settings; no game is counted yet."""
        self.settings = settings
        self.counts = [0, 0, 0]  # engine 1's wins, draws, losses so far, to the decision
        self.games = 0  # games added up to the decision, disputed ones included
        self.after = 0  # games added after the decision
        self.llr = 0.0
        self.verdict: Verdict = "undecided"

    def decided(self) -> bool:
        """Tells whether the test has reached a bound."""
        return self.verdict != "undecided"

    def add(self, outcome: float | None) -> bool:
        """Adds a finished game: engine 1's score in it (1, 0.5 or 0), or None for a
        disputed game, which counts in ``games`` but not in the test. Returns whether this
        game decided the test. Constant cost."""
        if self.decided():
            self.after += 1
            return False
        self.games += 1
        if outcome is None:
            return False
        self.counts[0 if outcome == 1 else 1 if outcome == 0.5 else 2] += 1
        wins, draws, losses = self.counts
        self.llr = sprt_llr(wins, draws, losses, self.settings.elo0, self.settings.elo1)
        self.verdict = self.settings.verdict(self.llr)
        return self.decided()
