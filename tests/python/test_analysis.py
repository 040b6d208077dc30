"""mcts_ai.analysis: mcts-analysis driven as a subprocess, found beside the build tree's package."""

from __future__ import annotations

import os
from pathlib import Path
from typing import Any, Dict, List

import pytest

from mcts_ai import analysis


def query(**fields: Any) -> Dict[str, Any]:
    asked: Dict[str, Any] = {"moves": [["B", "C3"]], "rules": "chinese", "komi": 7.5,
                             "boardXSize": 5, "boardYSize": 5, "maxVisits": 40}
    asked.update(fields)
    return asked


def test_the_program_is_found_beside_the_package() -> None:
    program = Path(analysis.find_program())
    assert program.name == "mcts-analysis" and os.access(program, os.X_OK)
    assert analysis.find_program("elsewhere") == "elsewhere"


def test_the_environment_names_the_program(monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("MCTS_ANALYSIS", "/nowhere/mcts-analysis")
    assert analysis.find_program() == "/nowhere/mcts-analysis"
    with pytest.raises(analysis.AnalysisError, match="cannot start"):
        analysis.AnalysisEngine()


def test_analyse_yields_each_turn_asked_then_stops() -> None:
    responses = list(analysis.analyse(
        [query(analyzeTurns=[0, 1], includeOwnership=True)], seed=1))
    assert sorted(r["turnNumber"] for r in responses) == [0, 1]
    for response in responses:
        assert response["id"] == "q1"
        assert response["rootInfo"]["visits"] == 40
        assert len(response["ownership"]) == 25
        assert response["moveInfos"][0]["pv"][0] == response["moveInfos"][0]["move"]


def test_an_error_ends_its_query_and_the_others_are_still_answered() -> None:
    with analysis.AnalysisEngine(analysis_threads=2) as engine:
        responses = list(engine.analyse([query(id="bad", rules="japanese"), query(id="good"),
                                         {"id": "v", "action": "query_version"}]))
    errors = [r for r in responses if "error" in r]
    assert [(e["id"], e["field"]) for e in errors] == [("bad", "rules")]
    assert {r["id"] for r in responses} == {"bad", "good", "v"}


def test_many_queries_pass_through_a_short_queue() -> None:
    queries: List[Dict[str, Any]] = [query(maxVisits=5) for _ in range(40)]
    with analysis.AnalysisEngine(analysis_threads=2, arguments=["--max-queued", "1"]) as engine:
        ids = [r["id"] for r in engine.analyse(queries)]
        assert engine.close() == 0
    assert sorted(ids) == sorted(f"q{k}" for k in range(1, 41))
