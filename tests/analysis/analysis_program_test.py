#!/usr/bin/env python3
"""mcts-analysis as a program: answers out of order under several analysis threads, terminate,
priorities, the end of input, and a table of malformed and unsupported queries, each refused
with an error line naming its field while the next query is still answered.

usage: analysis_program_test.py MCTS_ANALYSIS [unittest arguments]
"""

from __future__ import annotations

import json
import queue
import subprocess
import sys
import threading
import unittest
from pathlib import Path
from typing import Any, Dict, List, Optional

sys.path.insert(0, str(Path(__file__).resolve().parent))
from analysis_session import check_response  # noqa: E402

PROGRAM = ""

# A long search: it ends only when terminated.
ENDLESS = 10**12


def query(name: str, size: int = 5, visits: int = 30, **fields: Any) -> Dict[str, Any]:
    asked: Dict[str, Any] = {"id": name, "moves": [], "rules": "chinese", "komi": 7.5,
                             "boardXSize": size, "boardYSize": size, "maxVisits": visits}
    asked.update(fields)
    return asked


class Engine:
    """mcts-analysis started with `options`; lines sent, JSON lines read with a time bound."""

    def __init__(self, *options: str) -> None:
        self.process = subprocess.Popen([PROGRAM, *options], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True, bufsize=1)
        self.lines: "queue.Queue[Optional[str]]" = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self) -> None:
        assert self.process.stdout is not None
        for line in self.process.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def send(self, line: Any) -> None:
        assert self.process.stdin is not None
        self.process.stdin.write((line if isinstance(line, str) else json.dumps(line)) + "\n")
        self.process.stdin.flush()

    def read(self) -> Dict[str, Any]:
        line = self.lines.get(timeout=120)
        assert line is not None, "the output ended"
        response: Dict[str, Any] = json.loads(line)
        problem = check_response(response)
        assert problem is None, f"{problem}: {line[:300]}"
        return response

    def read_final(self, count: int) -> List[Dict[str, Any]]:
        """The next `count` lines that are not reports during a search."""
        finals: List[Dict[str, Any]] = []
        while len(finals) < count:
            response = self.read()
            if not response.get("isDuringSearch"):
                finals.append(response)
        return finals

    def end_input(self) -> None:
        assert self.process.stdin is not None
        if not self.process.stdin.closed:
            self.process.stdin.close()

    def close(self) -> int:
        self.end_input()
        status = self.process.wait(timeout=120)
        self.reader.join(timeout=120)
        assert self.process.stdout is not None and self.process.stderr is not None
        self.process.stdout.close()
        self.process.stderr.close()
        return status


class AnalysisProgram(unittest.TestCase):
    def test_short_queries_are_answered_while_a_long_one_runs(self) -> None:
        engine = Engine("--analysis-threads", "3", "--threads", "2")
        engine.send(query("long", size=19, visits=ENDLESS))
        engine.send(query("short-1"))
        engine.send(query("short-2", analyzeTurns=[0]))
        answered = {response["id"] for response in engine.read_final(2)}
        self.assertEqual(answered, {"short-1", "short-2"})
        engine.send({"id": "stop", "action": "terminate", "terminateId": "long"})
        # The stopped search may answer before the terminate's echo is written.
        answers = {response["id"]: response for response in engine.read_final(2)}
        self.assertEqual(answers["stop"]["action"], "terminate")
        final = answers["long"]
        self.assertLess(final["rootInfo"]["visits"], ENDLESS)
        self.assertEqual(engine.close(), 0)

    def test_terminate_stops_a_running_turn_and_unqueues_a_waiting_one(self) -> None:
        engine = Engine("--analysis-threads", "1")
        engine.send(query("long", size=9, visits=ENDLESS, reportDuringSearchEvery=0.01,
                          analyzeTurns=[0]))
        engine.send(query("waiting", visits=ENDLESS))
        self.assertTrue(engine.read()["isDuringSearch"], "a report while the search runs")
        engine.send({"id": "t1", "action": "terminate", "terminateId": "waiting",
                     "turnNumbers": [0]})
        # Reports of the running turn may come between the answers.
        acknowledged, unqueued = engine.read_final(2)
        self.assertEqual(acknowledged["id"], "t1")
        self.assertEqual(unqueued, {"id": "waiting", "isDuringSearch": False, "noResults": True,
                                    "turnNumber": 0})
        engine.send({"id": "t2", "action": "terminate_all"})
        answers = {response["id"]: response for response in engine.read_final(2)}
        self.assertEqual(answers["t2"]["action"], "terminate_all")
        final = answers["long"]
        self.assertGreater(len(final["moveInfos"]), 0)
        self.assertEqual(engine.close(), 0)

    def test_higher_priorities_are_taken_first(self) -> None:
        engine = Engine("--analysis-threads", "1")
        engine.send(query("long", size=9, visits=ENDLESS, reportDuringSearchEvery=0.01))
        self.assertTrue(engine.read()["isDuringSearch"])
        engine.send(query("low", priority=-1))
        engine.send(query("plain"))
        engine.send(query("turns", moves=[["B", "C3"]], analyzeTurns=[0, 1], priorities=[1, 5]))
        engine.send({"id": "stop", "action": "terminate", "terminateId": "long"})
        order = [(r["id"], r.get("turnNumber")) for r in engine.read_final(6) if "action" not in r]
        self.assertEqual(order, [("long", 0), ("turns", 1), ("turns", 0), ("plain", 0),
                                 ("low", 0)])
        self.assertEqual(engine.close(), 0)

    def test_the_end_of_input_finishes_every_queued_query(self) -> None:
        engine = Engine("--analysis-threads", "2", "--max-queued", "1")
        for k in range(6):
            engine.send(query(f"q{k}", analyzeTurns=[0], visits=40))
        engine.end_input()
        answered = sorted(engine.read()["id"] for _ in range(6))
        self.assertEqual(engine.close(), 0)
        self.assertEqual(answered, [f"q{k}" for k in range(6)])

    def test_quitting_without_waiting_answers_every_turn_at_once(self) -> None:
        engine = Engine("--quit-without-waiting")
        engine.send(query("long", size=9, visits=ENDLESS, reportDuringSearchEvery=0.01))
        engine.send(query("waiting", visits=ENDLESS))
        self.assertTrue(engine.read()["isDuringSearch"], "the long search runs")
        engine.end_input()
        answers = {response["id"]: response for response in engine.read_final(2)}
        self.assertGreater(len(answers["long"]["moveInfos"]), 0)
        self.assertTrue(answers["waiting"]["noResults"])
        self.assertEqual(engine.close(), 0)

    def test_a_tiny_report_interval_still_searches_to_the_end(self) -> None:
        engine = Engine("--threads", "3")
        engine.send(query("tiny", size=19, visits=300, reportDuringSearchEvery=1e-9))
        final = engine.read_final(1)[0]
        self.assertEqual(final["rootInfo"]["visits"], 300)
        self.assertEqual(engine.close(), 0)

    def test_views_turn_the_values_round(self) -> None:
        settled = [["B", "B5"], ["B", "A4"], ["B", "B4"], ["B", "B3"], ["B", "A2"], ["B", "B2"],
                   ["B", "B1"], ["W", "C5"], ["W", "E5"], ["W", "C4"], ["W", "D4"], ["W", "E4"],
                   ["W", "C3"], ["W", "E3"], ["W", "C2"], ["W", "D2"], ["W", "E2"], ["W", "C1"],
                   ["W", "E1"]]
        for view, sign in (("black", 1), ("white", -1), ("side", -1)):
            engine = Engine("--report-as", view, "--seed", "2")
            engine.send(query("v", initialStones=settled, initialPlayer="W", komi=0.5,
                              includeOwnership=True))
            response = engine.read()
            self.assertEqual(engine.close(), 0)
            self.assertEqual(response["rootInfo"]["scoreLead"], sign * -5.5, view)
            self.assertEqual(response["ownership"][0], sign * 1, view)


MALFORMED = [
    # (line, field of the error, or "" for the whole line)
    ("{", ""),
    ("[1, 2]", ""),
    ('{"id":"x","id":"y"}', ""),
    ('{"moves":[]}', "id"),
    ('{"id":7,"moves":[]}', "id"),
    ('{"id":"a","action":"restart"}', "action"),
    ('{"id":"a","action":"terminate"}', "terminateId"),
    ('{"id":"a","rules":"chinese","boardXSize":5,"boardYSize":5}', "moves"),
    ('{"id":"a","moves":[["B","C3"],["W","C3"]],"rules":"chinese","boardXSize":5,"boardYSize":5}',
     "moves"),
    ('{"id":"a","moves":[["X","C3"]],"rules":"chinese","boardXSize":5,"boardYSize":5}', "moves"),
    ('{"id":"a","moves":[["B","Z9"]],"rules":"chinese","boardXSize":5,"boardYSize":5}', "moves"),
    ('{"id":"a","moves":"C3","rules":"chinese","boardXSize":5,"boardYSize":5}', "moves"),
    ('{"id":"a","moves":[],"initialStones":[["B","C3"],["W","C3"]],"rules":"chinese",'
     '"boardXSize":5,"boardYSize":5}', "initialStones"),
    ('{"id":"a","moves":[],"initialStones":[["B","A1"],["W","A2"],["W","B1"]],"rules":"chinese",'
     '"boardXSize":5,"boardYSize":5}', "initialStones"),
    ('{"id":"a","moves":[],"boardXSize":5,"boardYSize":5}', "rules"),
    ('{"id":"a","moves":[],"rules":"japanese","boardXSize":5,"boardYSize":5}', "rules"),
    ('{"id":"a","moves":[],"rules":{"scoring":"TERRITORY"},"boardXSize":5,"boardYSize":5}',
     "rules"),
    ('{"id":"a","moves":[],"rules":{"ko":"SITUATIONAL"},"boardXSize":5,"boardYSize":5}', "rules"),
    ('{"id":"a","moves":[],"rules":"chinese","komi":7.25,"boardXSize":5,"boardYSize":5}', "komi"),
    ('{"id":"a","moves":[],"rules":"chinese","komi":"7","boardXSize":5,"boardYSize":5}', "komi"),
    ('{"id":"a","moves":[],"rules":"chinese","komi":151,"boardXSize":5,"boardYSize":5}', "komi"),
    ('{"id":"a","moves":[],"rules":"chinese","boardXSize":5}', "boardYSize"),
    ('{"id":"a","moves":[],"rules":"chinese","boardXSize":9,"boardYSize":13}', "boardYSize"),
    ('{"id":"a","moves":[],"rules":"chinese","boardXSize":26,"boardYSize":26}', "boardXSize"),
    ('{"id":"a","moves":[],"rules":"chinese","boardXSize":0,"boardYSize":0}', "boardXSize"),
    ('{"id":"a","moves":[],"rules":"chinese","boardXSize":5,"boardYSize":5,"analyzeTurns":[1]}',
     "analyzeTurns"),
    ('{"id":"a","moves":[],"rules":"chinese","boardXSize":5,"boardYSize":5,"analyzeTurns":[]}',
     "analyzeTurns"),
    ('{"id":"a","moves":[["B","C3"]],"rules":"chinese","boardXSize":5,"boardYSize":5,'
     '"analyzeTurns":[0,0]}', "analyzeTurns"),
    ('{"id":"a","moves":[],"rules":"chinese","boardXSize":5,"boardYSize":5,"maxVisits":0}',
     "maxVisits"),
    ('{"id":"a","moves":[],"rules":"chinese","boardXSize":5,"boardYSize":5,"maxVisits":1.5}',
     "maxVisits"),
    ('{"id":"a","moves":[],"rules":"chinese","boardXSize":5,"boardYSize":5,'
     '"includeOwnership":1}', "includeOwnership"),
    ('{"id":"a","moves":[],"rules":"chinese","boardXSize":5,"boardYSize":5,'
     '"reportDuringSearchEvery":0}', "reportDuringSearchEvery"),
    ('{"id":"a","moves":[],"rules":"chinese","boardXSize":5,"boardYSize":5,'
     '"priorities":[1,2]}', "priorities"),
    ('{"id":"a","moves":[],"rules":"chinese","boardXSize":5,"boardYSize":5,'
     '"avoidMoves":[{"player":"B","moves":["C3"],"untilDepth":1}]}', "avoidMoves"),
    ('{"id":"a","moves":[],"rules":"chinese","boardXSize":5,"boardYSize":5,'
     '"whiteHandicapBonus":"2"}', "whiteHandicapBonus"),
    ('{"id":"a","moves":[],"rules":"chinese","boardXSize":5,"boardYSize":5,'
     '"initialPlayer":"X"}', "initialPlayer"),
    ('{"id":"\\ud800","moves":[]}', ""),
]


class MalformedQueries(unittest.TestCase):
    def test_each_is_refused_naming_its_field_and_the_next_query_is_answered(self) -> None:
        engine = Engine()
        for number, (line, field) in enumerate(MALFORMED):
            with self.subTest(line=line):
                engine.send(line)
                error = engine.read()
                self.assertIn("error", error)
                self.assertEqual(error.get("field", ""), field)
                if field and field != "id":
                    self.assertEqual(error["id"], "a")
                engine.send(query(f"next-{number}", visits=5))
                self.assertEqual(engine.read()["id"], f"next-{number}")
        self.assertEqual(engine.close(), 0)

    def test_a_line_beyond_the_limit_is_refused_whole(self) -> None:
        engine = Engine()
        engine.send('{"id":"huge","moves":[' + '["B","pass"],' * (800 * 1024) + "]}")
        error = engine.read()
        self.assertNotIn("id", error)
        self.assertIn("longer than", error["error"])
        engine.send(query("after"))
        self.assertEqual(engine.read()["id"], "after")
        self.assertEqual(engine.close(), 0)

    def test_refused_command_lines(self) -> None:
        for options in (["--threads", "0"], ["--analysis-threads", "x"], ["--report-as", "red"],
                        ["--visits"], ["--colour", "b"], ["--tree-mb", "0"]):
            run = subprocess.run([PROGRAM, *options], capture_output=True, text=True,
                                 input="", timeout=60)
            self.assertEqual(run.returncode, 2, options)
            self.assertTrue(run.stderr.startswith("mcts-analysis: "), options)
            self.assertEqual(run.stdout, "")


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
