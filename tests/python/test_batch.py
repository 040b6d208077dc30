"""mcts-batch on Dask: short games analysed on a local cluster of two worker processes, a
re-run that skips the finished games (and redoes a half-written one), and a cluster of a
scheduler and two workers on the loopback address, one of them killed mid-run, whose games
finish on the other, none lost and none written twice.

CTest hands the program's path in MCTS_BATCH, and PYTHONPATH names the build's package, which
the workers started here import too."""

from __future__ import annotations

import json
import os
import random
import signal
import subprocess
import sys
import time
from pathlib import Path
from typing import Dict, Iterator, List

import pytest
from distributed import Client

import mcts_ai

BATCH = os.environ.get("MCTS_BATCH", "")
pytestmark = pytest.mark.skipif(not BATCH, reason="MCTS_BATCH names no mcts-batch (set by CTest)")


def random_record(seed: int, moves: int, size: int = 9) -> str:
    """An SGF record of a game of random legal moves, the same for the same seed."""
    chooser = random.Random(seed)
    game = mcts_ai.Game(size=size, komi=7.0)
    for _ in range(moves):
        points = game.legal_moves(game.to_move)
        game.play(game.to_move, chooser.choice(points) if points else None)
    return game.to_sgf(black=f"black {seed}", white=f"white {seed}", result="B+R")


def write_records(folder: Path, count: int, moves: int) -> List[str]:
    """count records of moves moves each in folder, two of them in a subfolder; their names."""
    names = []
    for number in range(count):
        place = folder / "round2" if number % 3 == 2 else folder
        place.mkdir(parents=True, exist_ok=True)
        (place / f"game{number}.sgf").write_text(random_record(number + 1, moves))
        names.append(f"round2__game{number}" if number % 3 == 2 else f"game{number}")
    return names


def run_batch(*arguments: str) -> subprocess.CompletedProcess[str]:
    return subprocess.run([BATCH, *arguments], capture_output=True, text=True, timeout=600)


def summary_of(out: Path) -> Dict:
    return json.loads((out / "summary.json").read_text())


def check_output(out: Path, names: List[str], inputs: Path, failed: List[str] = []) -> Dict:
    """Asserts that out holds each game once, whole: its annotated record (the input's moves,
    a comment and a win rate on each) and its result record, and that the summary lists these
    games and the failed ones; returns the summary."""
    summary = summary_of(out)
    assert sorted(summary["games"]) == sorted(names)
    assert summary["done"] == len(names) and sorted(summary["failed"]) == failed
    assert sorted(p.stem for p in out.glob("*.sgf")) == sorted(names)
    assert sorted(p.stem for p in (out / "games").iterdir()) == sorted(names)
    assert not list(out.rglob(".*")), "a temporary file was left behind"
    for name in names:
        source = inputs / (name.replace("__", "/") + ".sgf")
        original = mcts_ai.Game.from_sgf(source.read_text())
        text = (out / f"{name}.sgf").read_text()
        annotated = mcts_ai.Game.from_sgf(text)
        assert annotated.moves == original.moves
        assert text.count("C[") == len(original.moves) + 1
        assert text.count("SBKV[") == len(original.moves)
        record = json.loads((out / "games" / f"{name}.json").read_text())
        assert len(record["moves"]) == len(original.moves)
        for row in record["moves"]:
            assert 0 <= row["loss"] <= 1 and 0 <= row["black_win_rate"] <= 1
            assert row["loss"] == pytest.approx(max(0.0, row["best_win_rate"] - row["win_rate"]),
                                                abs=2e-4)
        black = [row for row in record["moves"] if row["colour"] == "B"]
        assert summary["games"][name]["summary"]["black"]["moves"] == len(black)
        assert "PB[black " in text
    return summary


def test_version_and_a_bad_command_line() -> None:
    version = run_batch("--version")
    assert (version.returncode, version.stdout) == (0, f"mcts-batch {mcts_ai.__version__}\n")
    for arguments, message in ((["analyse", "--out", "x"], "SGF_OR_FOLDER"),
                               (["analyse", "missing.sgf", "--out", "x"], "no such file"),
                               (["analyse", "a.sgf", "--out", "x", "--level", "0"], "--level"),
                               (["match", "--engine1", "a", "--out", "x"], "--engine2")):
        refused = run_batch(*arguments)
        assert refused.returncode == 2 and message in refused.stderr, refused.stderr


def test_local_cluster_analyses_a_folder_and_a_rerun_skips_the_finished_games(
        tmp_path: Path) -> None:
    inputs, out = tmp_path / "records", tmp_path / "out"
    names = write_records(inputs, 5, 24)
    (inputs / "broken.sgf").write_text("(;FF[4]SZ[9];B[zz])")

    first = run_batch("analyse", str(inputs), "--out", str(out), "--workers", "2",
                      "--playouts", "60", "--seed", "3")
    # The broken record fails alone; the others are done.
    assert first.returncode == 1, first.stderr
    summary = check_output(out, names, inputs, failed=["broken"])
    assert "bad point B[zz]" in summary["failed"]["broken"]
    (inputs / "broken.sgf").unlink()
    workers = {game["worker"] for game in summary["games"].values()}
    assert len(workers) <= 2 and all(w.startswith("tcp://127.0.0.1:") for w in workers)
    assert "games/min" in first.stderr

    # A re-run writes nothing it had; a game whose record was half written and whose result
    # was never written is done again, and a temporary file left by a killed run is ignored.
    times = {p: p.stat().st_mtime_ns for p in out.rglob("*") if p.is_file()}
    redo = names[1]
    sgf = out / f"{redo}.sgf"
    sgf.write_text(sgf.read_text()[:100])
    (out / "games" / f"{redo}.json").unlink()
    (out / "games" / f".{names[0]}.json.x1.tmp").write_text("{")
    second = run_batch("analyse", str(inputs), "--out", str(out), "--workers", "2",
                       "--playouts", "60", "--seed", "3")
    assert second.returncode == 0, second.stderr
    assert f"({len(names) - 1} done before" in second.stderr
    (out / "games" / f".{names[0]}.json.x1.tmp").unlink()
    check_output(out, names, inputs)
    for path, stamp in times.items():
        if redo not in path.name and path.name != "summary.json":
            assert path.stat().st_mtime_ns == stamp, f"{path.name} was written again"

    # Other settings make other work: nothing counts as done.
    third = run_batch("analyse", str(inputs), "--out", str(out), "--workers", "1",
                      "--playouts", "40")
    assert third.returncode == 0 and "(0 done before" in third.stderr


@pytest.fixture
def cluster(tmp_path: Path) -> Iterator[Dict]:
    """A scheduler and two workers (one thread each, no nanny, so that a killed worker stays
    dead) on the loopback address; yields their address, a client, and the worker processes by
    address."""
    scheduler_file = tmp_path / "scheduler.json"
    processes = [subprocess.Popen(
        [sys.executable, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1",
         "--port", "0", "--no-dashboard", "--scheduler-file", str(scheduler_file)],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    try:
        deadline = time.monotonic() + 60
        while not scheduler_file.exists() and time.monotonic() < deadline:
            time.sleep(0.1)
        address = json.loads(scheduler_file.read_text())["address"]
        for number in (1, 2):
            processes.append(subprocess.Popen(
                [sys.executable, "-m", "distributed.cli.dask_worker", address, "--nthreads", "1",
                 "--no-nanny", "--no-dashboard", "--host", "127.0.0.1", "--name", f"w{number}"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        client = Client(address)
        client.wait_for_workers(2, timeout=60)
        pids = client.run(os.getpid)
        by_pid = {process.pid: process for process in processes[1:]}
        yield {"address": address, "client": client,
               "workers": {worker: by_pid[pid] for worker, pid in pids.items()}}
        client.close()
    finally:
        for process in processes:
            process.kill()
            process.wait()


def test_a_killed_workers_games_finish_on_the_other_once_each(tmp_path: Path,
                                                               cluster: Dict) -> None:
    inputs, out = tmp_path / "records", tmp_path / "out"
    names = write_records(inputs, 10, 50)
    batch = subprocess.Popen(
        [BATCH, "analyse", str(inputs), "--out", str(out), "--scheduler", cluster["address"],
         "--playouts", "500"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        client = cluster["client"]
        # Once a game is done, kill a worker that holds games, with what it holds.
        deadline = time.monotonic() + 300
        while not list((out / "games").glob("*.json")) and time.monotonic() < deadline:
            time.sleep(0.05)
        assert batch.poll() is None, "the batch ended before a worker could be killed"
        held = {worker: keys for worker, keys in client.processing().items() if keys}
        victim = sorted(held)[0]
        cluster["workers"][victim].send_signal(signal.SIGKILL)
        survivor = next(worker for worker in cluster["workers"] if worker != victim)
        stdout, stderr = batch.communicate(timeout=600)
    finally:
        batch.kill()
    assert batch.returncode == 0, stderr
    assert cluster["workers"][victim].wait(timeout=10) == -signal.SIGKILL
    summary = check_output(out, names, inputs)
    # Each game the killed worker held was done, once, by the survivor.
    lost = [key.split("-", 1)[1].rsplit("-", 1)[0] for key in held[victim]]
    assert lost
    for name in lost:
        assert summary["games"][name]["worker"] == survivor
    assert "10 of 10 games done, 0 failed" in stdout


def test_match_games_alternate_colours_and_sum_up(tmp_path: Path) -> None:
    engine = f"{os.environ['MCTS_GTP']} --level 1 --playouts 30"
    out = tmp_path / "match"
    run = run_batch("match", "--engine1", engine, "--engine2", "random", "--name2", "random",
                    "--games", "3", "--size", "7", "--workers", "2", "--out", str(out))
    assert run.returncode == 0, run.stderr
    summary = summary_of(out)
    assert sorted(summary["games"]) == ["game-001", "game-002", "game-003"]
    for name, game in summary["games"].items():
        black = 1 if name in ("game-001", "game-003") else 2
        assert (game["summary"]["black_engine"], game["summary"]["white_engine"]) == (black,
                                                                                      3 - black)
        record = mcts_ai.Game.from_sgf((out / game["sgf"]).read_text())
        assert record.size == 7 and len(record.moves) == game["summary"]["moves"]
        assert f"PB[{'engine 1' if black == 1 else 'random'}]" in (out / game["sgf"]).read_text()
    engines = summary["engines"]
    assert [e["name"] for e in engines] == ["engine 1", "random"]
    assert sum(e["wins"] for e in engines) + summary["draws"] + summary["undecided"] == 3
    assert all(e["wins"] == e["as_black"] + e["as_white"] for e in engines)
