// The engine's analysis, territory and resignation through engine.js and its worker (on
// worker_threads): an analysis's steps go on from one another, leave the game as it was and
// give way to any call; the ownership's dead stones; a resignation below a win rate.
import assert from "node:assert/strict";
import {after, before, test} from "node:test";
import {pathToFileURL} from "node:url";

import {BLACK, Engine, PASS, RESIGN, WHITE} from "../engine.js";
import {create_node_worker} from "./node_worker.mjs";

const wasm_dir =
  process.env.MCTS_WASM_DIR ?? new URL("../../../build/wasm/", import.meta.url).pathname;
const module_url = pathToFileURL(`${wasm_dir}/mcts_ai_game.js`);

let engine;
before(async () => {
  engine = await Engine.create({createWorker: create_node_worker, moduleUrl: module_url});
});
after(() => engine.terminate());

// Plays rows (top first; X black, O white) stone by stone, each colour in turn, passing when
// one has more stones.
async function set_up(rows, komi) {
  await engine.newGame({size: rows.length, komi});
  const cells = rows.join("").split("");
  const of = (c) => [...cells.keys()].filter((i) => cells[i] === c);
  const [black, white] = [of("X"), of("O")];
  for (let k = 0; k < Math.max(black.length, white.length); ++k) {
    assert.equal((await engine.play(BLACK, black[k] ?? PASS)).ok, true);
    assert.equal((await engine.play(WHITE, white[k] ?? PASS)).ok, true);
  }
}

// The analysis reports that come until `enough(reports)` holds.
function reports_until(enough) {
  const reports = [];
  return new Promise((resolve) => {
    engine.onAnalysis = (report) => {
      reports.push(report);
      if (enough(reports)) {
        resolve(reports);
      }
    };
  });
}

test("an analysis goes on step by step, changes nothing and stops at any call", async () => {
  await engine.newGame({size: 9, komi: 7});
  await engine.play(BLACK, 40);
  const position = await engine.state();
  const arrived = reports_until((reports) => reports.length === 3);
  const {serial} = await engine.analyze(WHITE, {playouts: 200, seed: 3});
  const reports = await arrived;
  // A call meanwhile is answered between two steps, with the game as it was, and stops it.
  assert.deepEqual(await engine.state(), position);
  const seen = reports.length;
  assert.deepEqual(await engine.stopAnalysis(), {stopped: false}, "the call stopped it");
  assert.equal(reports.length, seen, "no step after the call");

  reports.slice(0, 3).forEach((report, k) => {
    assert.equal(report.serial, serial);
    assert.equal(report.colour, WHITE);
    assert.equal(report.playouts, 200 * (k + 1), "each step adds its playouts");
    assert.equal(report.done, false);
    assert.ok(report.winRate >= 0 && report.winRate <= 1);
    const visits = report.candidates.map((c) => c.visits);
    assert.deepEqual(visits, [...visits].sort((a, b) => b - a), "most visited first");
    for (const {point, pv, winRate, prior} of report.candidates) {
      assert.ok(point === PASS || position.board[point] === 0, `candidate ${point} is empty`);
      assert.equal(pv[0], point, "the variation begins with the candidate");
      assert.ok(winRate >= 0 && winRate <= 1 && prior >= 0 && prior <= 1);
    }
  });
  const best = (report) => report.candidates[0].visits;
  assert.ok(best(reports[2]) > best(reports[0]), "the steps share one tree");
});

test("an analysis with a total ends by itself; a new one replaces the old", async () => {
  await engine.newGame({size: 9, komi: 7});
  const first = await engine.analyze(BLACK, {playouts: 100, seed: 1});
  const arrived = reports_until((reports) => reports.some((r) => r.done));
  const second = await engine.analyze(BLACK, {playouts: 100, total: 300, seed: 2});
  const reports = await arrived;
  assert.notEqual(first.serial, second.serial);
  const finished = reports.filter((r) => r.serial === second.serial);
  assert.deepEqual(finished.map((r) => [r.playouts, r.done]), [[100, false], [200, false],
                                                               [300, true]]);
  assert.ok(reports.every((r) => r.serial === first.serial || r.serial === second.serial));
  assert.deepEqual(await engine.stopAnalysis(), {stopped: false});
  assert.deepEqual((await engine.state()).moves, []);
});

test("territory: who owns each point, and the stones on the opponent's points", async () => {
  // White's stone in black's corner is dead: its point, like the rest, is black's.
  await set_up([
    "..X..",
    ".OX..",
    "XXX..",
    ".....",
    ".....",
  ], 0.5);
  const {ownership, dead} = await engine.territory({playouts: 600, seed: 4});
  assert.deepEqual(dead, [6]);
  assert.equal(ownership.length, 25);
  assert.ok(ownership.every((v) => v >= -1 && v <= 1));
  assert.ok(ownership[6] > 0.5 && ownership[0] > 0.5, "black owns its corner");
});

test("the engine resigns below the win rate it is given, and plays no move", async () => {
  // White has one stone in black's board.
  await set_up([
    "..X..",
    "XXX..",
    "X.O.X",
    "XXXXX",
    ".....",
  ], 0.5);
  const options = {level: 1, playouts: 300, seed: 1};
  // The engine resigns once its win rate has stayed below the threshold for three of its moves
  // in a row: black answers each of its stones with one on its own bottom row until then.
  let resigned = null;
  let before_state = null;
  for (let ask = 1; ask <= 3; ++ask) {
    before_state = await engine.state();
    const reply = await engine.genmove(WHITE, {...options, resignBelow: 0.1});
    if (reply.move === RESIGN) {
      resigned = {reply, ask};
      break;
    }
    const answer = [20, 21, 22, 23, 24].find((p) => reply.state.board[p] === 0);
    await engine.play(BLACK, answer);
  }
  assert.ok(resigned, "no resignation in three moves");
  assert.equal(resigned.ask, 3, "a resignation only at the third low move");
  assert.ok(resigned.reply.winRate < 0.1);
  assert.deepEqual(resigned.reply.state.moves, before_state.moves);
  await assert.rejects(engine.genmove(WHITE, {...options, resignBelow: 2}), /resignBelow/);
});
