#!/usr/bin/env python3
"""Held-out evaluation of the policy network: how often the move played is its first choice or
among its first five over the legal points, and the mean log-likelihood of the move played, by
move number as `mcts-learn evaluate` counts them.

    evaluate_policy.py --positions TEST.bin [--weights policy_weights.txt] [--threads 1]

The positions are a dump of games the network never saw (`mcts-learn dump --games 48956:2000`
for the held-out games of record). See tools/learn/README.md.
"""

import argparse
import os

import numpy as np
import torch

import policy_data as pd

BUCKETS = ((1, 20, "1-20"), (21, 50, "21-50"), (51, 100, "51-100"), (101, 200, "101-200"),
           (201, 1 << 30, "201+"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--positions", required=True)
    parser.add_argument("--weights",
                        default=os.path.join(here, "..", "..", "src", "network",
                                             "policy_weights.txt"))
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--batch", type=int, default=1024)
    args = parser.parse_args()
    torch.set_num_threads(args.threads)
    model, _ = pd.read_weights(args.weights)
    model.eval()
    _, records = pd.read_positions(args.positions)
    count = len(records)
    top1 = np.zeros(count)
    top5 = np.zeros(count)
    log_likelihood = np.zeros(count)
    move_numbers = np.zeros(count, dtype=np.int64)
    with torch.no_grad():
        for first in range(0, count, args.batch):
            indices = np.arange(first, min(count, first + args.batch))
            planes, played, legal, numbers = pd.batch_of(records, indices)
            logits = model(planes).masked_fill(~legal, -np.inf)
            chosen = logits.gather(1, played.view(-1, 1))
            greater = (logits > chosen).sum(1).double()
            # Ties share the credit, as the learner's evaluation counts them.
            equal = (logits == chosen).sum(1).double() - 1
            for k, out in ((1, top1), (5, top5)):
                out[indices] = ((k - greater) / (equal + 1)).clamp(0, 1).numpy()
            log_likelihood[indices] = torch.log_softmax(logits, 1).gather(
                1, played.view(-1, 1)).view(-1).numpy()
            move_numbers[indices] = numbers
    print(f"{count} positions of {len(np.unique(records['line']))} games\n")
    print("| moves   | positions | top-1    | top-5    | log-lik |")
    print("|---------|-----------|----------|----------|---------|")
    rows = [(low, high, name) for low, high, name in BUCKETS] + [(1, 1 << 30, "all")]
    for low, high, name in rows:
        chosen = (move_numbers >= low) & (move_numbers <= high)
        n = max(int(chosen.sum()), 1)
        print(f"| {name:<7} | {int(chosen.sum()):9d} | {100 * top1[chosen].sum() / n:6.2f} % | "
              f"{100 * top5[chosen].sum() / n:6.2f} % | {log_likelihood[chosen].sum() / n:7.3f} |")


if __name__ == "__main__":
    main()
