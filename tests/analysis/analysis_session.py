#!/usr/bin/env python3
"""Plays a recorded session against mcts-analysis and checks each response that comes back.

usage: analysis_session.py MCTS_ANALYSIS SESSION_FILE

The session's format is described at its top. Every analysis response is also checked whole
(check_response). Exit status 0 when every response matched, 1 with the first mismatch on
standard error.
"""

from __future__ import annotations

import json
import math
import re
import subprocess
import sys
from typing import Any, Dict, List, Optional, Tuple

VERTEX = re.compile(r"^(?:pass|[A-HJ-Z](?:[1-9]|1[0-9]|2[0-5]))$")


def is_number(value: Any) -> bool:
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def is_rate(value: Any) -> bool:
    return is_number(value) and 0.0 <= value <= 1.0


FORMS = {
    "STRING": lambda v: isinstance(v, str),
    "VERSION": lambda v: isinstance(v, str) and re.fullmatch(r"[0-9]+\.[0-9]+\.[0-9]+", v),
    "VERTEX": lambda v: isinstance(v, str) and VERTEX.match(v) is not None,
    "INT": lambda v: isinstance(v, int) and not isinstance(v, bool),
    "RATE": is_rate,
    "NUMBER": is_number,
}


def check_response(response: Dict[str, Any], size: Optional[int] = None) -> Optional[str]:
    """Answers what is wrong with an analysis response as a whole, or None.

    Orders count from 0, visits fall and sum to the root's (a search by maxVisits alone), each
    variation starts with its move and has as many pvVisits, none above the move's; ownership
    has a value in [-1, 1] per point and the policy one per point and the pass, -1 or shares
    summing to 1 (or all -1 but the pass)."""
    infos = response.get("moveInfos")
    if infos is None:
        return None
    visits = [info["visits"] for info in infos]
    if [info["order"] for info in infos] != list(range(len(infos))):
        return "orders are not 0, 1, 2, ..."
    if visits != sorted(visits, reverse=True) or min(visits, default=1) <= 0:
        return "visits do not fall, or one is not positive"
    if not response["isDuringSearch"] and sum(visits) != response["rootInfo"]["visits"]:
        return f"visits sum to {sum(visits)}, not the root's {response['rootInfo']['visits']}"
    for info in infos:
        if not info["pv"] or info["pv"][0] != info["move"]:
            return f"the variation of {info['move']} does not start with it"
        if info["scoreLead"] != info["scoreMean"]:
            return "scoreLead and scoreMean differ"
        if not (is_rate(info["winrate"]) and is_rate(info["prior"]) and is_rate(info["lcb"])):
            return f"{info['move']} has a win rate, lcb or prior outside [0, 1]"
        pv_visits = info.get("pvVisits")
        if pv_visits is not None and (len(pv_visits) != len(info["pv"]) or
                                      pv_visits[0] != info["visits"] or
                                      max(pv_visits) > info["visits"]):
            return f"the pvVisits of {info['move']} do not fit its variation"
    area = None if size is None else size * size
    ownership = response.get("ownership")
    if ownership is not None:
        if area is not None and len(ownership) != area:
            return "ownership has not one value per point"
        if any(not -1.0 <= value <= 1.0 for value in ownership):
            return "an ownership value is outside [-1, 1]"
    policy = response.get("policy")
    if policy is not None:
        if area is not None and len(policy) != area + 1:
            return "the policy has not one value per point and the pass"
        shares = [value for value in policy if value != -1]
        if any(value < 0 for value in shares):
            return "a policy value is neither -1 nor a share"
        if policy[:-1].count(-1) != len(policy) - 1 and not math.isclose(sum(shares), 1.0,
                                                                          abs_tol=1e-3):
            return f"the policy's shares sum to {sum(shares)}"
    return None


def match_pattern(form: str, value: Any) -> bool:
    """Matches the forms that take arguments: RATE<x, SIGNS rows, POLICY rows, MOVEINFOS ..."""
    words = form.split()
    if words[0].startswith("RATE<"):
        return is_rate(value) and value < float(words[0][5:])
    if words[0] in ("SIGNS", "POLICY"):
        cells = "".join(words[1:])
        if not isinstance(value, list) or len(value) < len(cells):
            return False
        for cell, number in zip(cells, value):
            if cell == "X" and not number > 0.9:
                return False
            if cell == "O" and not number < -0.9:
                return False
            if cell == "-" and number != -1:
                return False
            if cell == "." and not 0 <= number <= 1:
                return False
        return True
    if words[0] == "MOVEINFOS":
        if not isinstance(value, list) or not value:
            return False
        keys = {"move", "visits", "winrate", "scoreLead", "scoreMean", "lcb", "prior", "order",
                "pv"}
        for info in value:
            if not keys <= set(info) or not FORMS["VERTEX"](info["move"]):
                return False
            if ("PVVISITS" in words) != ("pvVisits" in info):
                return False
            if "PV<=3" in words and len(info["pv"]) > 3:
                return False
        return True
    return False


def matches(expected: Any, actual: Any) -> bool:
    if isinstance(expected, dict):
        if not isinstance(actual, dict):
            return False
        for key, value in expected.items():
            if key.startswith("-"):
                if key[1:] in actual:
                    return False
            elif key not in actual or not matches(value, actual[key]):
                return False
        return True
    if isinstance(expected, str) and expected in FORMS:
        return bool(FORMS[expected](actual))
    if isinstance(expected, str) and expected.split()[0] in (
            "SIGNS", "POLICY", "MOVEINFOS") or (isinstance(expected, str) and
                                                 expected.startswith("RATE<")):
        return match_pattern(expected, actual)
    return bool(expected == actual)


def read_session(path: str) -> List[Tuple[str, str]]:
    """Answers the steps: ("send", line), ("expect", object) or ("some", object)."""
    steps: List[Tuple[str, str]] = []
    with open(path, encoding="utf-8") as session:
        for raw in session:
            line = raw.rstrip("\n")
            if line.startswith("> "):
                steps.append(("send", line[2:]))
            elif line.startswith("<+ "):
                steps.append(("some", line[3:]))
            elif line.startswith("< "):
                steps.append(("expect", line[2:]))
            elif line and not line.startswith("#"):
                raise ValueError(f"not a session line: {line!r}")
    return steps


def run(program: str, steps: List[Tuple[str, str]]) -> Optional[str]:
    """Plays the steps; answers the first mismatch, or None."""
    engine = subprocess.Popen([program, "--threads", "1", "--analysis-threads", "1", "--seed", "1"],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    assert engine.stdin is not None and engine.stdout is not None
    sizes: Dict[str, int] = {}
    pending: Optional[Dict[str, Any]] = None
    try:
        for kind, text in steps:
            if kind == "send":
                query = json.loads(text)
                if "boardXSize" in query:
                    sizes[query["id"]] = query["boardXSize"]
                engine.stdin.write(text + "\n")
                engine.stdin.flush()
                continue
            expected = json.loads(text)
            seen = 0
            while True:
                if pending is None:
                    line = engine.stdout.readline()
                    if not line:
                        return f"the output ended where {text} was due"
                    try:
                        pending = json.loads(line)
                    except ValueError:
                        return f"not JSON: {line!r}"
                problem = check_response(pending, sizes.get(str(pending.get("id"))))
                if problem:
                    return f"{problem}: {json.dumps(pending)[:400]}"
                if matches(expected, pending):
                    pending, seen = None, seen + 1
                    if kind == "expect":
                        break
                    continue
                if kind == "some" and seen > 0:
                    break
                return f"expected {text}\n     got {json.dumps(pending)[:600]}"
        engine.stdin.close()
        rest = engine.stdout.read()
        if pending is not None or rest:
            return f"lines left over: {rest[:400]}"
        if engine.wait(timeout=60) != 0:
            return f"exit status {engine.returncode}"
        return None
    finally:
        engine.kill()
        engine.wait()


def main() -> int:
    problem = run(sys.argv[1], read_session(sys.argv[2]))
    if problem:
        print(problem, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
