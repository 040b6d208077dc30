// The WebAssembly engine through engine.js and its worker (on worker_threads), against the native
// game library (tests/web/web_reference.c, named by MCTS_WEB_REFERENCE): the same games with the
// same seeds give the same moves, win rates, playout counts, positions and scores. The module
// is read from MCTS_WASM_DIR (default build/wasm of the repository).
import assert from "node:assert/strict";
import {after, before, describe, test} from "node:test";
import {pathToFileURL} from "node:url";

import {BLACK, Engine, PASS, RESIGN, WHITE} from "../engine.js";
import {start_native} from "./native_reference.mjs";
import {create_node_worker} from "./node_worker.mjs";

const wasm_dir =
  process.env.MCTS_WASM_DIR ?? new URL("../../../build/wasm/", import.meta.url).pathname;
const module_url = pathToFileURL(`${wasm_dir}/mcts_ai_game.js`);
const reference_path = process.env.MCTS_WEB_REFERENCE;

function start_engine() {
  return Engine.create({createWorker: create_node_worker, moduleUrl: module_url});
}

// Board fixtures: rows top first, X black, O white, . empty.
function cells(rows) {
  return rows.join("").split("").map((c) => ({".": 0, X: BLACK, O: WHITE})[c]);
}

// Sets up a position by moves of each colour in turn (passing when one colour has more), so
// that the rules judge every stone.
async function set_up(engine, rows, komi = 7) {
  const n = rows.length;
  await engine.newGame({size: n, komi});
  const board = cells(rows);
  const black = [...board.keys()].filter((i) => board[i] === BLACK);
  const white = [...board.keys()].filter((i) => board[i] === WHITE);
  for (let k = 0; k < Math.max(black.length, white.length); ++k) {
    assert.equal((await engine.play(BLACK, black[k] ?? PASS)).ok, true);
    assert.equal((await engine.play(WHITE, white[k] ?? PASS)).ok, true);
  }
}

// Seeded games: a setup, then genmoves of alternating colours at a level, one thread.
const games = [
  {name: "9x9 at a tree level", size: 9, komi: 7, handicap: 0, first: BLACK, genmoves: 10,
   options: {level: 3, playouts: 1500, seed: 11}},
  {name: "9x9 at level 0, the exact search", size: 9, komi: 6.5, handicap: 0, first: BLACK,
   genmoves: 6, options: {level: 0, seed: 21}},
  {name: "13x13 with 4 handicap stones, white first", size: 13, komi: 0.5, handicap: 4,
   first: WHITE, genmoves: 6, options: {level: 2, playouts: 800, seed: 5}},
  {name: "7x7 at a tree level with a time limit that playouts reach first", size: 7, komi: 9,
   handicap: 0, first: BLACK, genmoves: 12,
   options: {level: 4, playouts: 600, seconds: 1000, seed: 3}},
];

// Positions with refused moves. In the first, black at 0 would be suicide; in the second,
// black at 7 takes the ko and white may not retake at 6 at once.
const suicide_rows = [
  ".O...",
  "O.X..",
  ".XO..",
  "X.OO.",
  ".....",
];
const ko_rows = [
  ".XO..",
  "XO.O.",
  ".XO..",
  ".....",
  ".....",
];
const refusal_fixtures = [
  {name: "occupied, suicide, off board", rows: suicide_rows,
   tries: [{colour: BLACK, point: 7}, {colour: BLACK, point: 0}, {colour: BLACK, point: 25},
           {colour: WHITE, point: 0}, {colour: BLACK, point: 6}]},
  {name: "a ko", rows: ko_rows,
   tries: [{colour: BLACK, point: 7}, {colour: WHITE, point: 6}, {colour: WHITE, point: 24},
           {colour: BLACK, point: 6}]},
];

describe("the WebAssembly engine against the native library", {skip: !reference_path}, () => {
  let engine;
  let reference;
  before(async () => {
    engine = await start_engine();
    reference = start_native(reference_path);
  });
  after(() => {
    engine.terminate();
    reference.close();
  });

  for (const game of games) {
    test(game.name, async () => {
      const state = await engine.newGame(game);
      const handicap = state.handicap.join(" ");
      const created = await reference.ask(`new ${game.size} ${game.komi} ${handicap}`);
      assert.equal(created.status, 0);
      const {level, playouts = 0, seed = 0} = game.options;
      let colour = game.first;
      for (let k = 0; k < game.genmoves; ++k) {
        const wasm = await engine.genmove(colour, game.options);
        const native = await reference.ask(`genmove ${colour} ${level} ${playouts} ${seed}`);
        assert.equal(native.status, 0);
        assert.deepEqual([wasm.move, wasm.winRate, wasm.playouts],
                         [native.point, Math.fround(native.win_rate), native.playouts],
                         `genmove ${k}`);
        if (wasm.move === RESIGN) {
          break;
        }
        colour = colour === BLACK ? WHITE : BLACK;
      }
      const wasm_state = await engine.state();
      const native_board = await reference.ask("board");
      assert.deepEqual([wasm_state.board, wasm_state.toMove],
                       [native_board.board, native_board.to_move]);
      const wasm_score = await engine.score({playouts: 400, seed: 9});
      const native_score = await reference.ask("score 1 400 9");
      const {area, final, dead} = native_score;
      assert.deepEqual(wasm_score, {area, final, dead});
    });
  }

  // Each fixture's position set up in both, then moves tried in both: the same verdicts.
  for (const {name, rows, tries} of refusal_fixtures) {
    test(`the same verdicts as the native library: ${name}`, async () => {
      await set_up(engine, rows);
      const state = await engine.state();
      assert.equal((await reference.ask(`new ${state.size} ${state.komi}`)).status, 0);
      for (const {colour, point} of state.moves) {
        assert.equal((await reference.ask(`play ${colour} ${point}`)).status, 0);
      }
      for (const {colour, point} of tries) {
        const wasm = await engine.play(colour, point);
        const native = await reference.ask(`play ${colour} ${point}`);
        assert.equal(wasm.ok, native.status === 0, `${colour} at ${point}`);
      }
      assert.deepEqual((await engine.state()).board, (await reference.ask("board")).board);
    });
  }
});

describe("the engine's answers and errors", () => {
  let engine;
  before(async () => {
    engine = await start_engine();
  });
  after(() => engine.terminate());

  test("a call before any game is refused", async () => {
    await assert.rejects(engine.play(BLACK, 0), /newGame/);
    await assert.rejects(engine.state(), /newGame/);
  });

  test("refused moves answer their reason and change nothing", async () => {
    await set_up(engine, suicide_rows);
    const cases = [
      {colour: BLACK, point: 7, reason: "occupied"},
      {colour: BLACK, point: 0, reason: "suicide"},
      {colour: BLACK, point: 25, reason: "off board"},
      {colour: WHITE, point: -3, reason: "off board"},
      {colour: BLACK, point: 1.5, reason: "off board"},
    ];
    for (const {colour, point, reason} of cases) {
      const before_state = await engine.state();
      const refused = await engine.play(colour, point);
      assert.deepEqual(refused, {ok: false, reason}, `${colour} at ${point}`);
      assert.deepEqual(await engine.state(), before_state);
    }
  });

  test("a ko may not be retaken at once", async () => {
    await set_up(engine, ko_rows);
    const take = await engine.play(BLACK, 7);
    assert.equal(take.ok, true);
    assert.equal(take.state.board[6], 0);
    assert.deepEqual(await engine.play(WHITE, 6), {ok: false, reason: "repetition"});
  });

  test("captures count per colour and undo takes them back", async () => {
    // Black at 11 takes white's 6, then white at 15 takes black's 20.
    await set_up(engine, [
      ".X...",
      "XOX..",
      ".....",
      ".....",
      "XO...",
    ]);
    const black_takes = await engine.play(BLACK, 11);
    assert.deepEqual(black_takes.state.captures, {black: 1, white: 0});
    assert.equal(black_takes.state.board[6], 0);
    const white_takes = await engine.play(WHITE, 15);
    assert.deepEqual(white_takes.state.captures, {black: 1, white: 1});
    assert.equal(white_takes.state.board[20], 0);
    const first_undo = await engine.undo();
    assert.deepEqual([first_undo.captures, first_undo.board[20]], [{black: 1, white: 0}, BLACK]);
    const second_undo = await engine.undo();
    assert.deepEqual([second_undo.captures, second_undo.board[6]], [{black: 0, white: 0}, WHITE]);
    const search = await engine.genmove(BLACK, {level: 1, playouts: 200, seed: 1});
    const taken = second_undo.board.filter((c, i) => c === WHITE && search.state.board[i] === 0);
    assert.equal(search.state.captures.black, taken.length, "a genmove's captures count too");
  });

  test("undo with no move to take back throws", async () => {
    await engine.newGame({size: 9, komi: 7});
    await assert.rejects(engine.undo(), /no move/);
    await engine.newGame({size: 9, komi: 7, handicap: 2});
    await assert.rejects(engine.undo(), /no move/);
  });

  test("fixed handicaps are GTP's points, white to move", async () => {
    // GTP's fixed_handicap vertices, columns A-T without I, rows from the bottom.
    const table = [
      {size: 19, handicap: 4, vertices: ["D4", "Q16", "D16", "Q4"]},
      {size: 9, handicap: 5, vertices: ["C3", "G7", "C7", "G3", "E5"]},
      {size: 13, handicap: 9, vertices: ["D4", "K10", "D10", "K4", "D7", "K7", "G4", "G10", "G7"]},
      {size: 12, handicap: 4, vertices: ["D4", "J9", "D9", "J4"]},
      {size: 8, handicap: 2, vertices: ["C3", "F6"]},
      {size: 7, handicap: 3, vertices: ["C3", "E5", "C5"]},
    ];
    for (const {size, handicap, vertices} of table) {
      const points = vertices.map((v) => {
        const x = "ABCDEFGHJKLMNOPQRST".indexOf(v[0]);
        return (size - Number(v.slice(1))) * size + x;
      });
      const state = await engine.newGame({size, komi: 0.5, handicap});
      assert.deepEqual(state.handicap, points, `${handicap} on ${size}x${size}`);
      assert.equal(state.board.filter((c) => c === BLACK).length, handicap);
      assert.ok(points.every((p) => state.board[p] === BLACK));
      assert.equal(state.toMove, WHITE);
    }
  });

  test("games and handicaps the library or the table refuse throw", async () => {
    const cases = [
      {size: 0, komi: 7}, {size: 26, komi: 7}, {size: 9, komi: Infinity},
      {size: 9, komi: 7, handicap: 1}, {size: 9, komi: 7, handicap: 10},
      {size: 8, komi: 7, handicap: 5}, {size: 6, komi: 7, handicap: 2},
    ];
    await engine.newGame({size: 5, komi: 3});
    for (const game of cases) {
      await assert.rejects(engine.newGame(game), Error, JSON.stringify(game));
    }
    assert.equal((await engine.state()).size, 5, "a refused game keeps the one before");
  });

  test("bad colours and search options throw", async () => {
    await engine.newGame({size: 9, komi: 7});
    await assert.rejects(engine.play(3, 0), /colour/);
    await assert.rejects(engine.genmove(0, {level: 0}), /colour/);
    await assert.rejects(engine.genmove(BLACK, {level: 11}), /range/);
    await assert.rejects(engine.genmove(BLACK, {level: 1, playouts: -5}), /playouts/);
    await assert.rejects(engine.genmove(BLACK, {level: 1, seconds: NaN}), /seconds/);
    assert.deepEqual((await engine.state()).moves, []);
  });

  test("numbers beyond the module's 32 bits are refused, not wrapped", async () => {
    // Each number would reach the library modulo 2^32 as a point, size or level it takes: 40,
    // 9 or 1.
    await engine.newGame({size: 9, komi: 7});
    const moves = [
      2 ** 32 + 40, -(2 ** 32) + 40, 2 ** 32, 2 ** 31, 2 ** 31 - 1, -(2 ** 31) - 1, -(2 ** 31),
      2 ** 53, 81, -2, Infinity, NaN, "40", null,
    ];
    for (const point of moves) {
      assert.deepEqual(await engine.play(BLACK, point), {ok: false, reason: "off board"},
                       String(point));
    }
    const sizes = [2 ** 32 + 9, -(2 ** 32) + 9, 2 ** 31 + 9, 2 ** 53, 0, 26, 8.5];
    for (const size of sizes) {
      await assert.rejects(engine.newGame({size, komi: 7}), /whole size from 1 to 25/,
                           String(size));
    }
    const levels = [2 ** 32 + 1, -(2 ** 32) + 1, 2 ** 32, 2 ** 31 + 5, 11, -1, 1.5, Infinity];
    for (const level of levels) {
      await assert.rejects(engine.genmove(WHITE, {level, playouts: 50}),
                           /range: a whole number from 0 to 10/, String(level));
      await assert.rejects(engine.score({level, playouts: 50}), /range/, String(level));
    }
    const state = await engine.state();
    assert.deepEqual([state.size, state.moves], [9, []], "the game as it was");
    // The edges inside the range are taken.
    assert.equal((await engine.play(BLACK, 80)).ok, true);
    assert.equal((await engine.play(WHITE, PASS)).ok, true);
    const searched = await engine.genmove(BLACK, {level: 10, playouts: 50, seed: 2});
    assert.equal(searched.state.moves.length, 3);
    assert.equal((await engine.newGame({size: 25, komi: 7})).size, 25);
    assert.equal((await engine.newGame({size: 1, komi: 7})).size, 1);
  });

  test("the score: the area as it stands and the final one without the dead stones", async () => {
    // White's stone in black's corner (a squared four) is dead. As it stands, black has its 5
    // stones and the 16 points only it borders, white its stone; the corner's 3 are neutral.
    await set_up(engine, [
      "..X..",
      ".OX..",
      "XXX..",
      ".....",
      ".....",
    ], 0.5);
    const {area, final, dead} = await engine.score({playouts: 600, seed: 4});
    assert.deepEqual({area, final, dead}, {area: 21 - 1 - 0.5, final: 25 - 0.5, dead: [6]});
  });

  test("a terminated engine refuses calls, and those still waiting fail", async () => {
    const doomed = await start_engine();
    await doomed.newGame({size: 19, komi: 7});
    const waiting = doomed.genmove(BLACK, {level: 8, playouts: 1000000, seed: 1});
    doomed.terminate();
    await assert.rejects(waiting, /terminated/);
    await assert.rejects(doomed.state(), /terminated/);
  });

  test("calls sent at once are answered in order", async () => {
    await engine.newGame({size: 9, komi: 7});
    const [first, second, state] = await Promise.all([
      engine.play(BLACK, 40), engine.play(WHITE, 40), engine.state()]);
    assert.equal(first.ok, true);
    assert.deepEqual(second, {ok: false, reason: "occupied"});
    assert.deepEqual(state.moves, [{colour: BLACK, point: 40}]);
  });
});
