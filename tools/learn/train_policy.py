#!/usr/bin/env python3
"""Trains the policy network on positions dumped by `mcts-learn dump`, and writes its weights
file (src/network/policy_weights.txt) and a test vector for the C++ inference's test.

    train_policy.py --positions TRAIN.bin --out policy_weights.txt --test-vector VECTOR.txt \
        [--channels 32] [--blocks 6] [--minutes 45] [--batch 256] [--threads 4]

Cross-entropy on the move played over the legal points, Adam with a cosine decay of the rate
over the time allowed, and one of the board's eight symmetries drawn for every batch. Needs
Debian's python3-torch (scripts/setup.sh --train). See tools/learn/README.md.
"""

import argparse
import datetime
import math
import os
import sys
import time

import numpy as np
import torch

import policy_data as pd


def symmetry_maps(side):
    """For each of the eight symmetries k: the index map of its points (new point j holds old
    point maps[k][j]) and the inverse (old point i goes to inverse[k][i])."""
    grid = torch.arange(side * side).view(side, side)
    maps = []
    for k in range(8):
        g = transform(grid.view(1, 1, side, side), k).reshape(-1)
        maps.append(g)
    inverse = []
    for g in maps:
        inv = torch.empty_like(g)
        inv[g] = torch.arange(g.numel())
        inverse.append(inv)
    return maps, inverse


def transform(x, k):
    """Symmetry k of the last two dimensions: k % 4 quarter turns, then a transpose when k >= 4."""
    x = torch.rot90(x, k % 4, dims=(-2, -1))
    return x.transpose(-2, -1) if k >= 4 else x


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--positions", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--test-vector", required=True)
    parser.add_argument("--channels", type=int, default=32)
    parser.add_argument("--blocks", type=int, default=6)
    parser.add_argument("--minutes", type=float, default=45.0)
    parser.add_argument("--batch", type=int, default=256)
    parser.add_argument("--rate", type=float, default=2e-3)
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    rng = np.random.default_rng(args.seed)
    header, records = pd.read_positions(args.positions)
    model = pd.Policy(args.channels, args.blocks).to(memory_format=torch.channels_last)
    optimiser = torch.optim.Adam(model.parameters(), lr=args.rate)
    _, inverse = symmetry_maps(pd.SIDE)
    budget = args.minutes * 60.0
    start = time.time()
    steps = 0
    seen = 0
    loss_sum, hits, counted = 0.0, 0, 0
    while True:
        elapsed = time.time() - start
        if elapsed >= budget:
            break
        for group in optimiser.param_groups:
            group["lr"] = args.rate * (0.02 + 0.98 * 0.5 * (1 + math.cos(math.pi * elapsed / budget)))
        planes, played, legal, _ = pd.batch_of(records, rng.integers(0, len(records), args.batch))
        k = int(rng.integers(0, 8))
        planes = transform(planes, k).contiguous(memory_format=torch.channels_last)
        played = inverse[k][played]
        legal = transform(legal.view(-1, pd.SIDE, pd.SIDE), k).reshape(len(played), -1)
        logits = model(planes).masked_fill(~legal, -1e4)
        loss = torch.nn.functional.cross_entropy(logits, played)
        optimiser.zero_grad()
        loss.backward()
        optimiser.step()
        steps += 1
        seen += len(played)
        loss_sum += loss.item() * len(played)
        hits += int((logits.argmax(1) == played).sum())
        counted += len(played)
        if steps % 200 == 0:
            print(f"{elapsed / 60:6.1f} min, step {steps}, {seen} positions: loss "
                  f"{loss_sum / counted:.3f}, top-1 {100 * hits / counted:.1f} %", flush=True)
            loss_sum, hits, counted = 0.0, 0, 0
    seconds = time.time() - start
    print(f"{steps} steps, {seen} positions in {seconds / 60:.1f} min", flush=True)

    model = model.to(memory_format=torch.contiguous_format)
    command = "train_policy.py " + " ".join(
        os.path.basename(a) if a.startswith("/") else a for a in sys.argv[1:])
    lines = [
        ("command", command),
        ("positions", header.get("command", "")),
        ("data", header.get("data", "")),
        ("games", header.get("games", "") + f", {len(records)} positions"),
        ("date", datetime.datetime.utcnow().strftime("%Y-%m-%d")),
        ("architecture", pd.architecture(model)),
        ("training", f"{steps} steps of {args.batch}, {seen} positions sampled with a random "
                     f"symmetry each batch, Adam at {args.rate} with a cosine decay, "
                     f"{seconds / 60:.0f} minutes on {args.threads} threads"),
    ]
    pd.write_weights(model, lines, args.out)
    write_test_vector(args.out, records, args.test_vector)


def write_test_vector(weights_path, records, path):
    """Writes the logits that the weights file, read back, gives two inputs: a position of the
    dump on 19x19, and its top-left 9x9 corner (its point bytes taken as they are), so that the
    C++ inference can be checked against them on two sizes.

    The text: for each input, 'input SIDE LAST SECOND KO', a line of its point bytes, a line of
    its logits (eight significant digits)."""
    model, _ = pd.read_weights(weights_path)
    record = records[len(records) // 2]
    out = []
    with torch.no_grad():
        for side in (19, 9):
            points = torch.from_numpy(np.array(record["points"]).reshape(19, 19)[:side, :side]
                                      .reshape(1, -1).copy())

            def point(p):
                p = int(p)
                return p if p >= 0 and p % 19 < side and p // 19 < side else -1

            def local(p):
                return -1 if p < 0 else (p // 19) * side + p % 19

            last, second, ko = (local(point(record[f])) for f in ("last", "second", "ko"))
            planes = pd.make_planes(points, torch.tensor([last]), torch.tensor([second]),
                                    torch.tensor([ko]), side)
            logits = model(planes)[0].numpy()
            out.append(f"input {side} {last} {second} {ko}")
            out.append(" ".join(str(int(v)) for v in points[0]))
            out.append(" ".join(f"{v:.8g}" for v in logits))
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
