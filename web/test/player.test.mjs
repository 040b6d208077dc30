// What a Go player uses beside the game, through the page in headless Chromium: the hover
// stone, the review (buttons, move list, graph, keys), the hint and the analysis drawn on the
// board, the territory, resignations said as such, and what each level means.
import assert from "node:assert/strict";
import {after, before, test} from "node:test";

import {
  click_vertex,
  count_vertices,
  launch,
  load_record,
  move_and_settle,
  open_at,
  read_board,
  serve,
  settle,
} from "./harness.mjs";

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

const vertex = ([x, y]) => `.shudan-vertex[data-x="${x}"][data-y="${y}"]`;

// Waits for the page's next two frames, by which a render that a pointer move started is done.
const frames = (page) =>
    page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

// The points of a board's rows that hold `cell` (0 empty, 1 black, 2 white), as [x, y].
function points_of(board, cell) {
  return board.flatMap((row, y) => row.flatMap((c, x) => (c === cell ? [[x, y]] : [])));
}

// Plays the player's moves by clicks, each answered by the engine; answers the boards after
// each answer.
async function play(page, points) {
  const boards = [];
  for (const point of points) {
    await move_and_settle(page, () => click_vertex(page, point));
    boards.push(await read_board(page));
  }
  return boards;
}

const shown_view = (page) => page.$eval("main", (main) => main.dataset.view);

test("a translucent stone of the colour to move follows the pointer, on legal points only", async (t) => {
  const {page, errors} = await open_at(browser, server.url, {query: QUERY});
  const [board] = await play(page, [[4, 4]]);
  const cases = [
    {name: "an empty point", point: points_of(board, 0)[0], ghosts: 1},
    {name: "a stone", point: points_of(board, 2)[0], ghosts: 0},
  ];
  for (const {name, point, ghosts} of cases) {
    await t.test(name, async () => {
      await page.hover(vertex(point));
      await page.waitForFunction((n) =>
          document.querySelectorAll(".shudan-vertex.shudan-ghost_faint").length === n, {}, ghosts);
      await frames(page);
      const classes = await page.$eval(vertex(point), (v) => [...v.classList]);
      assert.equal(classes.includes("shudan-ghost_1"), ghosts === 1, "black's stone, black to move");
      assert.equal(await count_vertices(page, ".shudan-ghost_faint"), ghosts);
    });
  }
  // While an earlier move is shown, no stone may be played, so none follows the pointer.
  await page.keyboard.press("ArrowLeft");
  await page.hover(vertex(cases[0].point));
  await frames(page);
  assert.equal(await count_vertices(page, ".shudan-ghost_faint"), 0);
  assert.deepEqual(errors, []);
  await page.close();
});

test("review: buttons, the move list, the graph and the keys show earlier positions; the game waits",
     async (t) => {
       const {page, errors} = await open_at(browser, server.url, {query: QUERY});
       const [second, fourth] = await play(page, [[4, 4], [2, 6]]);
       const empty = fourth.map((row) => row.map(() => 0));
       // After three moves: the fourth, the engine's last stone, not yet there.
       const [lx, ly] = await page.$eval(".shudan-marker_circle", (v) => [+v.dataset.x, +v.dataset.y]);
       const third = fourth.map((row, y) => row.map((c, x) => (x === lx && y === ly ? 0 : c)));
       const steps = [
         {name: "back", act: () => page.click("#back"), view: "3", board: third},
         {name: "the left arrow", act: () => page.keyboard.press("ArrowLeft"), view: "2", board: second},
         {name: "the right arrow", act: () => page.keyboard.press("ArrowRight"), view: "3", board: third},
         {name: "move 1 in the list", act: () => page.click('#moves button[data-move="1"]'), view: "1"},
         {name: "Home", act: () => page.keyboard.press("Home"), view: "0", board: empty},
         {name: "the graph's move 2", act: () => page.click('#graph rect[data-move="2"]'), view: "2",
          board: second},
         {name: "forward", act: () => page.click("#forward"), view: "3", board: third},
         {name: "return to the game", act: () => page.click("#live"), view: "", board: fourth},
       ];
       for (const {name, act, view, board} of steps) {
         await t.test(name, async () => {
           await act();
           await page.waitForFunction((v) => document.querySelector("main").dataset.view === v, {}, view);
           const shown = await read_board(page);
           if (board) assert.deepEqual(shown, board);
           else assert.equal(points_of(shown, 1).length + points_of(shown, 2).length, Number(view));
           const note = await page.$eval("#review-note", (e) => e.textContent);
           assert.equal(note, view === "" ? "" : `Reviewing move ${view} of 4: the game waits`);
           assert.equal(await page.$eval("#move-count", (e) => e.textContent), "4");
         });
       }
       // A click on the board while reviewing plays nothing.
       await page.click("#back");
       await click_vertex(page, points_of(fourth, 0)[0]);
       await page.waitForFunction(() => /reviewing an earlier move/.test(
           document.querySelector("#status").textContent));
       assert.equal(await shown_view(page), "3");
       assert.equal(await page.$eval("#move-count", (e) => e.textContent), "4");
       assert.deepEqual(errors, []);
       await page.close();
     });

test("keys: p passes, u takes back the pass and the engine's answer", async () => {
  const {page, errors} = await open_at(browser, server.url, {query: QUERY});
  await play(page, [[4, 4]]);
  await move_and_settle(page, () => page.keyboard.press("p"));
  const label = await page.$eval('#moves button[data-move="3"]', (b) => b.getAttribute("aria-label"));
  assert.equal(label, "Move 3: Black pass");
  await move_and_settle(page, () => page.keyboard.press("u"), -2);
  assert.equal(await page.$eval("#move-count", (e) => e.textContent), "2");
  assert.deepEqual(errors, []);
  await page.close();
});

// The candidates drawn on the board: their points, read from the heat map's vertices.
const heat_points = (page) => page.$$eval('.shudan-vertex[class*="shudan-heat_"]', (vertices) =>
    vertices.map((v) => [Number(v.dataset.x), Number(v.dataset.y)]));

test("a hint draws the best moves with win rates and visits; a candidate shows its variation",
     async () => {
       const {page, errors} = await open_at(browser, server.url, {query: QUERY});
       const [board] = await play(page, [[4, 4]]);
       await page.click("#hint");
       await page.waitForFunction(() =>
           document.querySelector("#analysis p")?.textContent.startsWith("Hint for Black"));
       const drawn = await heat_points(page);
       assert.ok(drawn.length >= 1 && drawn.length <= 3, `${drawn.length} candidates drawn`);
       assert.ok(drawn.every(([x, y]) => board[y][x] === 0), "candidates stand on empty points");
       const listed = await page.$$eval("#candidates li", (items) =>
           items.map((li) => ({point: Number(li.dataset.point), text: li.textContent})));
       assert.equal(listed.length, drawn.length);
       for (const {text} of listed) assert.match(text, /^[A-HJ]\d: \d+ % \(\d+(\.\d)?k? visits\)$/);
       const labels = await page.$$eval('.shudan-vertex[class*="shudan-heat_"] .shudan-heatlabel',
                                        (labels) => labels.map((l) => l.textContent));
       for (const label of labels) assert.match(label, /^\d+%\n\d+(\.\d)?k?$/);

       // Pointing at the best candidate plays out its variation on the board, numbered.
       const best = [listed[0].point % 9, Math.floor(listed[0].point / 9)];
       await page.hover(vertex(best));
       const name = listed[0].text.split(":")[0];
       await page.waitForFunction((name) =>
           document.querySelector("#pv").textContent.startsWith(`Variation: ${name}`), {}, name);
       assert.equal((await read_board(page))[best[1]][best[0]], 1);
       assert.equal(await page.$eval(`${vertex(best)} .shudan-marker`, (m) => m.textContent), "1");
       await page.hover("#status");
       await page.waitForFunction(() => !document.querySelector("#pv").textContent.startsWith("Var"));
       assert.deepEqual(await read_board(page), board);
       assert.deepEqual(errors, []);
       await page.close();
     });

// The playouts an analysis has reached, from its heading.
const analysed_playouts = (page) => page.$eval("#analysis p", (p) =>
    Number(p.textContent.match(/([\d,]+) playouts/)[1].replace(/,/g, "")));

test("the analysis runs on in the worker until a move, which stops it", async () => {
  const {page, errors} = await open_at(browser, server.url, {query: QUERY});
  await play(page, [[4, 4]]);
  await page.click("#analyse");
  await page.waitForFunction(() =>
      document.querySelector("#analyse").getAttribute("aria-pressed") === "true");
  // Steps of 64 playouts each add up.
  await page.waitForFunction(() => /(\d{3,}) playouts/.test(
      document.querySelector("#analysis p")?.textContent ?? ""));
  const reached = await analysed_playouts(page);
  await page.waitForFunction((n) => {
    const p = document.querySelector("#analysis p");
    return p && Number(p.textContent.match(/([\d,]+) playouts/)[1].replace(/,/g, "")) > n;
  }, {}, reached);
  assert.ok((await heat_points(page)).length > 0);
  const column = await page.$eval('#graph rect[data-move="2"] title', (t) => t.textContent);
  assert.match(column, /^Move 2: Black \d+ %$/, "the analysis's win rate is charted");

  const board = await read_board(page);
  const free = points_of(board, 0).find(([x, y]) => x !== 4 || y !== 4);
  await move_and_settle(page, () => click_vertex(page, free));
  assert.equal(await page.$eval("#analyse", (b) => b.getAttribute("aria-pressed")), "false");
  assert.equal(await page.$("#analysis"), null);
  assert.equal((await heat_points(page)).length, 0);
  // The worker answers in order: had a step run after the move, its report would come before
  // the answer to the next call.
  const reports = await page.$eval(".board-box", (b) => b.dataset.reports);
  await page.click("#territory");
  await page.waitForFunction(() =>
      document.querySelector("#territory").getAttribute("aria-pressed") === "true");
  assert.equal(await page.$eval(".board-box", (b) => b.dataset.reports), reports);
  assert.deepEqual(errors, []);
  await page.close();
});

// Black's wall on column F, white's on G, a lone black stone (H5) in white's side; then white
// passes, with black to move.
function walled_record() {
  const moves = [];
  for (let y = 0; y < 9; y++) moves.push(`B[f${"abcdefghi"[y]}]`, `W[g${"abcdefghi"[y]}]`);
  return `(;GM[1]FF[4]SZ[9]KM[7];${[...moves, "B[he]", "W[]"].join(";")})`;
}

test("territory: shaded on demand and at the end, the dead stone dimmed", async () => {
  const {page, errors} = await open_at(browser, server.url, {query: QUERY});
  await load_record(page, walled_record());
  await page.waitForFunction(() => document.querySelector("#move-count")?.textContent === "20");
  const pressed = (value) => page.waitForFunction((value) =>
      document.querySelector("#territory").getAttribute("aria-pressed") === value, {}, value);
  const dimmed = () => page.$$eval(".shudan-vertex.shudan-dimmed", (vs) =>
      vs.map((v) => [Number(v.dataset.x), Number(v.dataset.y)]));
  await page.click("#territory");
  await pressed("true");
  assert.ok(await count_vertices(page, ".shudan-paint_1") >= 20, "black's side shaded");
  assert.ok(await count_vertices(page, ".shudan-paint_-1") >= 5, "white's side shaded");
  assert.deepEqual(await dimmed(), [[7, 4]]);
  await page.click("#territory");
  await pressed("false");
  assert.equal(await count_vertices(page, '[class*="shudan-paint_"]'), 0);
  assert.deepEqual(await dimmed(), []);

  // Two passes end the game, which shows its territory by itself.
  await page.click("#pass");
  await page.waitForFunction(() => document.querySelector("main").dataset.over === "yes",
                             {timeout: 120000});
  await pressed("true");
  assert.ok(await count_vertices(page, ".shudan-paint_1") >= 20);
  assert.equal(await page.$eval("#message", (m) => m.textContent), "Black wins by 20 points");
  assert.deepEqual(errors, []);
  await page.close();
});

// Black's walls on columns B, E and H, white passing after each stone; black's last, so that
// white, without a stone, is to move.
function lost_record() {
  const moves = [];
  for (const column of "beh")
    for (const row of "abcdefghi") moves.push(`B[${column}${row}]`, "W[]");
  moves.pop();
  return `(;GM[1]FF[4]SZ[9]KM[7];${moves.join(";")})`;
}

test("a resignation is said as who resigns and who wins", async (t) => {
  const cases = [
    {
      name: "the engine resigns a lost game",
      act: async (page) => {
        await load_record(page, lost_record());
        // The upload replays the record move by move: wait for all 53 of its moves, or the
        // page may still be replaying (its board busy) when the first stone is clicked.
        await page.waitForFunction(
            () => Number(document.querySelector("#move-count")?.textContent) >= 53);
        // The engine resigns once its win rate has stayed low for three of its moves in a row:
        // black answers each of its stones with one on an edge column of its own until then.
        for (let ask = 0; ask < 3; ++ask) {
          await settle(page, 1);
          if (await page.$eval("main", (main) => main.dataset.over) === "yes") return;
          const empty = points_of(await read_board(page), 0).find(([x]) => x === 0 || x === 8);
          await click_vertex(page, empty);
        }
      },
      status: "White resigns: B+R",
      message: "White resigns — Black wins",
    },
    {
      name: "the player's Resign button",
      act: (page) => page.click("#resign"),
      status: "Black resigns: W+R",
      message: "Black resigns — White wins",
    },
  ];
  for (const {name, act, status, message} of cases) {
    await t.test(name, async () => {
      const {page, errors} = await open_at(browser, server.url, {query: QUERY});
      await act(page);
      await page.waitForFunction(() => document.querySelector("main").dataset.over === "yes",
                                 {timeout: 120000});
      assert.equal(await page.$eval("#status", (s) => s.textContent), status);
      assert.equal(await page.$eval("#message", (m) => m.textContent), message);
      assert.equal(await page.$eval("#message", (m) => m.getAttribute("role")), "alert");
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

test("each level says what it means; the default is level 7", async (t) => {
  const {page, errors} = await open_at(browser, server.url);
  const level = await page.$eval("#level", (s) => [s.value, s.selectedOptions[0].textContent]);
  assert.deepEqual(level, ["7", "7 (default)"]);
  const cases = [
    {level: 0, size: 9, about: /^Level 0 is the exact search: 234 short playouts a move, instant/},
    {level: 1, size: 9, about: /^Level 1: 1,000 playouts a move, under 0\.1 s a move on 9×9\. On 9×9 it wins 35 % against GNU Go level 0 and 32 % against GNU Go level 10\.$/},
    {level: 7, size: 9, about: /^Level 7: 27,000 playouts a move, about 0\.6 s a move on 9×9\. .* 72 % .* 52 % /},
    {level: 7, size: 19, about: /^Level 7: 27,000 playouts a move, about 2\.8 s a move on 19×19\./},
    {level: 10, size: 13, about: /^Level 10: 90,000 playouts a move, about 4\.2 s a move on 13×13\. .* 83 % .* 66 % /},
  ];
  for (const {level, size, about} of cases) {
    await t.test(`level ${level} on ${size}x${size}`, async () => {
      await page.select("#level", String(level));
      await page.select("#size", String(size));
      assert.match(await page.$eval("#level-about", (p) => p.textContent), about);
      assert.equal(await page.$eval("#level", (s) => s.getAttribute("aria-describedby")),
                   "level-about");
    });
  }
  assert.deepEqual(errors, []);
  await page.close();
});
