// The page in headless Chromium: a 9x9 game played by clicks to its end against a fast level,
// checked move by move and, at the end, against the native game library; refused clicks and
// their messages; the settings of a new game.
import assert from "node:assert/strict";
import {existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {createRequire} from "node:module";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, test} from "node:test";

import {
  artefacts,
  click_vertex,
  launch,
  native_check,
  read_board,
  read_panel,
  serve,
  settle
} from "./harness.mjs";

const sgf = createRequire(import.meta.url)("@sabaki/sgf");
const HUMAN = 1;
const ENGINE_SIGN = 2;
// A fast, repeatable engine: level 1 with few playouts, seeded.
const QUERY = "?level=1&playouts=64&seed=5";

let server, browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function open_page(query = QUERY) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.setViewport({width: 1100, height: 800});
  await page.goto(server.url + query);
  await page.waitForSelector(".shudan-vertex");
  await settle(page, HUMAN);
  return {page, errors};
}

// A small linear congruential stream: the test's moves repeat from run to run.
function stream(seed) {
  let state = seed;
  return (n) => {
    state = (state * 1103515245 + 12345) % 2 ** 31;
    return state % n;
  };
}

// The empty points black may sensibly try: not its own eyes (every neighbour black).
function candidates(board) {
  const n = board.length;
  const points = [];
  for (let y = 0; y < n; y++) {
    for (let x = 0; x < n; x++) {
      if (board[y][x] !== 0) continue;
      const neighbours = [[x - 1, y], [x + 1, y], [x, y - 1], [x, y + 1]].filter(
          ([a, b]) => a >= 0 && b >= 0 && a < n && b < n);
      if (!neighbours.every(([a, b]) => board[b][a] === HUMAN)) points.push([x, y]);
    }
  }
  return points;
}

// Clicks point and waits for the engine's answer; returns the panels before and after.
async function click_and_settle(page, point) {
  const before = await read_panel(page);
  await click_vertex(page, point);
  await page.waitForFunction((count, serial) => {
    const shown = Number(document.querySelector("#move-count").textContent);
    return shown !== count || document.querySelector("#status").dataset.serial !== serial;
  }, {timeout: 120000}, before.moves, before.serial);
  await settle(page, HUMAN);
  return {before, after: await read_panel(page)};
}

// Checks that the engine's reply after a move of the player is on the board: its stone under
// the last-move marker, or its pass said in the status line.
async function assert_engine_replied(page, before, after) {
  if (after.over) return;
  assert.equal(
      after.moves, before.moves + 2, "the player's move and the engine's reply are counted");
  const board = await read_board(page);
  if (after.last)
    assert.equal(
        board[after.last[1]][after.last[0]], ENGINE_SIGN,
        "the marked last move is the engine's stone");
  else
    assert.match(after.status, /engine passes/i);
}

async function download_sgf(page) {
  const directory = mkdtempSync(join(tmpdir(), "mcts-web-"));
  const session = await browser.target().createCDPSession();
  await session.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: directory});
  await page.click("#download");
  const file = join(directory, "game.sgf");
  for (let i = 0; i < 100 && !existsSync(file); i++) await new Promise((r) => setTimeout(r, 100));
  const text = readFileSync(file, "utf8");
  rmSync(directory, {recursive: true, force: true});
  return text;
}

test("a 9x9 game by clicks to its end, scored as the native library scores it", async (t) => {
  const {page, errors} = await open_page();
  const next = stream(11);
  let played = 0;
  let refused = 0;

  // The opening moves, each answered by the engine.
  while (played < 14) {
    const board = await read_board(page);
    const choices = candidates(board);
    const {before, after} = await click_and_settle(page, choices[next(choices.length)]);
    if (after.moves === before.moves) {
      refused++;
      assert.ok(refused < 20, "the page refuses too many moves");
      continue;
    }
    await assert_engine_replied(page, before, after);
    if (after.over) break;
    played++;
    if (played === 6) {
      mkdirSync(artefacts, {recursive: true});
      await page.screenshot({path: join(artefacts, "midgame.png")});
    }
    if (played === 8) {
      // A click on an occupied point is refused, said and leaves the game as it was.
      const board = await read_board(page);
      const stones = [];
      board.forEach((row, y) => row.forEach((c, x) => c && stones.push([x, y])));
      const {after: refusal} = await click_and_settle(page, stones[0]);
      assert.equal(refusal.status, "That point is occupied");
      assert.equal(refusal.moves, after.moves);
      assert.deepEqual(await read_board(page), board);
    }
    if (played === 10) {
      // Undo takes back the engine's reply and the player's move before it.
      const board_before = await read_board(page);
      const count = after.moves;
      await page.click("#undo");
      await page.waitForFunction(
          (c) => Number(document.querySelector("#move-count").textContent) === c - 2, {}, count);
      await settle(page, HUMAN);
      const undone = await read_board(page);
      assert.notDeepEqual(undone, board_before);
      const {before: b, after: a} = await click_and_settle(page, candidates(undone)[0]);
      await assert_engine_replied(page, b, a);
    }
  }

  // Then the player plays on while the engine plays, and passes once the engine has passed
  // (or finds no move it may play): two passes in a row end the game.
  for (let turns = 0, tries = 0; !(await read_panel(page)).over; turns++) {
    assert.ok(turns < 300, "the game does not end");
    const before = await read_panel(page);
    const choices = candidates(await read_board(page));
    if (/engine passes/i.test(before.status) || choices.length === 0 || tries >= 10) {
      await page.click("#pass");
      await page.waitForFunction(
          (c) => Number(document.querySelector("#move-count").textContent) !== c, {}, before.moves);
      await settle(page, HUMAN);
      tries = 0;
      continue;
    }
    const {after} = await click_and_settle(page, choices[next(choices.length)]);
    tries = after.moves === before.moves ? tries + 1 : 0;
    if (tries === 0) await assert_engine_replied(page, before, after);
  }
  const end = await read_panel(page);
  assert.match(end.status, /^Game over: /);
  assert.match(end.result, /^(B\+|W\+)\d+(\.\d)?$|^0$/);
  assert.equal(end.status, `Game over: ${end.result}`);
  assert.equal(await page.$eval("#score", (e) => e.textContent), end.result);
  const final = Number(end.final);
  assert.ok(Number.isFinite(final));
  await page.screenshot({path: join(artefacts, "end.png")});
  t.diagnostic(`${end.moves} moves, ${end.dead.length} dead stones, ${end.result}`);

  // The record: parsed by @sabaki/sgf with its root's properties, replayed by the library.
  const text = await download_sgf(page);
  const [root] = sgf.parse(text);
  assert.equal(root.data.SZ[0], "9");
  assert.equal(root.data.KM[0], "7");
  assert.equal(root.data.HA[0], "0");
  assert.equal(root.data.RE[0], end.result);
  assert.ok(root.data.RU);
  const native = await native_check(text, end.dead);
  assert.equal(native.moves, end.moves);
  assert.deepEqual(
      native.board, await read_board(page), "the native replay ends on the page's position");
  assert.equal(
      final, native.score, "the page's score is the native area score without the dead stones");
  assert.equal(await page.$eval("#area", (e) => Number(e.dataset.area)), native.area);
  assert.deepEqual(errors, []);
  await page.close();
});

// A record whose last move, white's, takes a ko, with black to move:
//   . W B .      black at a (0,0) would be suicide, at b (1,1) would retake the ko,
//   W b W B      at c (2,0) is on a stone.
//   . W B .
const KO_RECORD = "(;GM[1]FF[4]SZ[9]KM[6.5];B[ca];W[ba];B[bb];W[ab];B[db];W[bc];B[cc];W[cb])";

test("illegal clicks are refused with their reason", async (t) => {
  const {page, errors} = await open_page();
  const file = join(mkdtempSync(join(tmpdir(), "mcts-web-")), "ko.sgf");
  writeFileSync(file, KO_RECORD);
  const input = await page.$("#load");
  await input.uploadFile(file);
  await page.waitForFunction(
      () => document.querySelector("#status").textContent.startsWith("Loaded"));
  const loaded = await read_panel(page);
  assert.equal(loaded.moves, 8);
  assert.equal(loaded.to_move, HUMAN);
  const board = await read_board(page);
  assert.equal(board[1][1], 0, "white's last move took the black stone");
  const captures =
      await page.$eval("#captures", (e) => [Number(e.dataset.black), Number(e.dataset.white)]);
  assert.deepEqual(captures, [0, 1]);
  const cases = [
    {point: [0, 0], message: "Suicide is not allowed"},
    {point: [1, 1], message: "That would repeat an earlier position (ko)"},
    {point: [2, 0], message: "That point is occupied"},
  ];
  for (const {point, message} of cases) {
    await t.test(message, async () => {
      const {after} = await click_and_settle(page, point);
      assert.equal(after.status, message);
      assert.equal(after.moves, 8);
      assert.deepEqual(await read_board(page), board);
    });
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// New games as the settings choose them; the engine has the first move in each.
const NEW_GAMES = [
  {size: 13, handicap: 4, colour: 1, black_stones: 4, engine: 2},
  {size: 19, handicap: 0, colour: 2, black_stones: 0, engine: 1},
];

test("new games from the settings: size, handicap, colour; the engine moves first", async (t) => {
  const {page, errors} = await open_page();
  for (const {size, handicap, colour, black_stones, engine} of NEW_GAMES) {
    await t.test(
        `${size}x${size}, handicap ${handicap}, the player ${colour === 1 ? "black" : "white"}`,
        async () => {
          await page.select("#size", String(size));
          await page.select("#handicap", String(handicap));
          await page.select("#colour", String(colour));
          await page.click("#new-game");
          await page.waitForFunction(
              (n) => document.querySelectorAll(".shudan-vertex").length === n * n, {}, size);
          await settle(page, colour);
          const board = await read_board(page);
          const count = (c) => board.flat().filter((v) => v === c).length;
          const panel = await read_panel(page);
          assert.equal(panel.moves, 1);
          assert.equal(panel.to_move, colour);
          const engine_stones = panel.last ? 1 : 0;
          assert.equal(count(1), black_stones + (engine === 1 ? engine_stones : 0));
          assert.equal(count(2), engine === 2 ? engine_stones : 0);
          assert.notEqual(panel.winrate, "", "the engine's win rate is shown");
          const text = await download_sgf(page);
          const [root] = sgf.parse(text);
          assert.equal(root.data.SZ[0], String(size));
          assert.equal(root.data.HA[0], String(handicap));
          assert.equal((root.data.AB || []).length, handicap);
          const native = await native_check(text, []);
          assert.deepEqual(native.board, board);
        });
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// A finished record: black's wall on column F, white's on G, one black stone (H5) alone in
// white's two columns, then two passes.
//   . . . . . B W . .
//   . . . . . B W b .   (row 5; every row has the two walls)
//   . . . . . B W . .
function finished_record() {
  const moves = [];
  for (let y = 0; y < 9; y++) moves.push(`B[f${"abcdefghi"[y]}]`, `W[g${"abcdefghi"[y]}]`);
  return `(;GM[1]FF[4]SZ[9]KM[7];${[...moves, "B[he]", "W[]", "B[]"].join(";")})`;
}

test(
    "a loaded game that ended in two passes: its dead stone dimmed, scored without it",
    async () => {
      const {page, errors} = await open_page();
      const file = join(mkdtempSync(join(tmpdir(), "mcts-web-")), "finished.sgf");
      writeFileSync(file, finished_record());
      await (await page.$("#load")).uploadFile(file);
      await page.waitForFunction(
          () => document.querySelector("main").dataset.over === "yes", {timeout: 120000});
      const end = await read_panel(page);
      assert.deepEqual(end.dead, [[7, 4]], "the lone stone is dead and dimmed");
      mkdirSync(artefacts, {recursive: true});
      await page.screenshot({path: join(artefacts, "dead-stones.png")});
      // By hand: black's wall and the five columns behind it, 54; white's wall and side, 27.
      assert.equal(end.result, "B+20");
      const native = await native_check(await download_sgf(page), end.dead);
      assert.equal(Number(end.final), native.score);
      const area = await page.$eval("#area", (e) => [Number(e.dataset.area), e.textContent]);
      assert.equal(area[0], native.area);
      assert.equal(
          area[1],
          `${native.score} without the 1 dead stone (${native.area} counting every stone)`);
      assert.deepEqual(errors, []);
      await page.close();
    });

test("records the page will not replay are refused with the reason", async (t) => {
  const {page, errors} = await open_page();
  const directory = mkdtempSync(join(tmpdir(), "mcts-web-"));
  const cases = [
    {
      record: "(;GM[1]SZ[9]KM[7];B[ee];W[ee])",
      status: "bad.sgf: move 2 refused: That point is occupied"
    },
    {
      record: "(;GM[1]SZ[7]KM[7];B[dd])",
      status: "Could not load bad.sgf: A board of size 7 is not offered"
    },
    {record: "no game here", status: "Could not load bad.sgf: The file holds no game"},
  ];
  for (const {record, status} of cases) {
    await t.test(status, async () => {
      const file = join(directory, "bad.sgf");
      writeFileSync(file, record);
      const serial = (await read_panel(page)).serial;
      await (await page.$("#load")).uploadFile(file);
      await page.waitForFunction(
          (s) => document.querySelector("#status").dataset.serial !== s, {}, serial);
      assert.equal((await read_panel(page)).status, status);
    });
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test("the engine thinks visibly; resigning ends the game and the record says so", async () => {
  const {page, errors} = await open_page();
  // Records whether #thinking is ever switched on, however briefly.
  await page.evaluate(() => {
    const thinking = document.querySelector("#thinking");
    window.saw_thinking = false;
    new MutationObserver(() => (window.saw_thinking ||= thinking.classList.contains("on")))
        .observe(thinking, {
          attributes: true,
        });
  });
  const {before, after} = await click_and_settle(page, [4, 4]);
  await assert_engine_replied(page, before, after);
  assert.equal(await page.evaluate(() => window.saw_thinking), true);
  assert.ok(Number(after.winrate) >= 0 && Number(after.winrate) <= 1, "a win rate is shown");
  await page.click("#resign");
  await page.waitForFunction(() => document.querySelector("main").dataset.over === "yes");
  const end = await read_panel(page);
  assert.equal(end.status, "Black resigns: W+R");
  assert.equal(end.result, "W+R");
  const [root] = sgf.parse(await download_sgf(page));
  assert.equal(root.data.RE[0], "W+R");
  // Undo takes the resignation back, and no move with it.
  await page.click("#undo");
  await page.waitForFunction(() => document.querySelector("main").dataset.over === "no");
  const resumed = await read_panel(page);
  assert.equal(resumed.status, "Resignation taken back");
  assert.equal(resumed.moves, end.moves);
  assert.deepEqual(errors, []);
  await page.close();
});

test("a komi with two decimals is refused before the game starts", async () => {
  const {page} = await open_page();
  await page.$eval("#komi", (input) => (input.value = ""));
  await page.type("#komi", "6.25");
  await page.$eval("#komi", (input) => input.dispatchEvent(new Event("change", {bubbles: true})));
  await page.click("#new-game");
  await page.waitForFunction(
      () => document.querySelector("#status").textContent.startsWith("Komi"));
  assert.equal((await read_panel(page)).status, "Komi is a number with at most one decimal");
  await page.close();
});
