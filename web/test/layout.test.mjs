// The page's shape and reach in headless Chromium: the board before the engine is loaded, the
// page on a phone and in a large window (with screenshots of both in the test's output
// directory), and an accessibility pass: every control named in Chromium's accessibility tree,
// the focus in the page's order, text that contrasts with its background.
import assert from "node:assert/strict";
import {mkdirSync} from "node:fs";
import {join} from "node:path";
import {after, before, test} from "node:test";

import {
  artefacts,
  click_vertex,
  launch,
  move_and_settle,
  open_at,
  read_board,
  serve,
  settle,
} from "./harness.mjs";

const QUERY = "?level=1&playouts=64&seed=5";

// While `held` is a promise, the engine's WebAssembly file waits for it.
let held = null;
let server, browser;
before(async () => {
  server = await serve({hold: (path) => (path.endsWith(".wasm") ? held : null)});
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

test("the board is there before the engine, and takes a move only once it is ready", async () => {
  let release;
  held = new Promise((done) => (release = done));
  // A context of its own, so that no cached copy of the module gets past the hold.
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 1100, height: 800});
  await page.goto(server.url + QUERY);
  await page.waitForSelector(".shudan-vertex");
  assert.equal(await page.$$eval(".shudan-vertex", (v) => v.length), 81);
  assert.equal(await page.$eval("#status", (s) => s.textContent), "Starting the engine…");
  // A click on the board while the engine loads plays nothing.
  const box = await (await page.$('.shudan-vertex[data-x="4"][data-y="4"]')).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  assert.ok((await read_board(page)).flat().every((c) => c === 0));
  assert.equal(await page.$("#move-count"), null);
  assert.equal(await page.$eval("#pass", (b) => b.disabled), true);

  release();
  held = null;
  await settle(page, 1);
  assert.equal(await page.$eval("#status", (s) => s.textContent), "Your move");
  await move_and_settle(page, () => click_vertex(page, [4, 4]));
  assert.equal((await read_board(page))[4][4], 1);
  await context.close();
});

// A phone held upright, and a large window: the page never scrolls sideways and the board takes
// the room it has.
const SIZES = [
  {width: 390, height: 844, board: [340, 390], file: "page-390x844.png"},
  {width: 1280, height: 900, board: [700, 900], file: "page-1280x900.png"},
];

test("the page fits a phone and fills a large window", async (t) => {
  mkdirSync(artefacts, {recursive: true});
  for (const {width, height, board, file} of SIZES) {
    await t.test(`${width}x${height}`, async () => {
      const {page, errors} = await open_at(browser, server.url, {query: QUERY, width, height});
      await move_and_settle(page, () => click_vertex(page, [4, 4]));
      await move_and_settle(page, () => click_vertex(page, [2, 6]));
      await page.click("#hint");
      await page.waitForFunction(() =>
          document.querySelector("#analysis p")?.textContent.startsWith("Hint for"));
      const shape = await page.evaluate(() => {
        const goban = document.querySelector(".shudan-goban").getBoundingClientRect();
        return {
          scroll: document.documentElement.scrollWidth,
          left: goban.left,
          right: goban.right,
          bottom: goban.bottom,
          side: goban.width,
        };
      });
      assert.ok(shape.scroll <= width, `the page is ${shape.scroll} px wide`);
      assert.ok(shape.left >= 0 && shape.right <= width, "the board is within the window");
      assert.ok(shape.bottom <= height, "the board is within the window's height");
      assert.ok(shape.side >= board[0] && shape.side <= board[1], `the board is ${shape.side} px`);
      await page.screenshot({path: join(artefacts, file)});
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

// The roles of controls a player acts on.
const CONTROLS = new Set(["button", "checkbox", "combobox", "link", "listbox", "menuitem",
                          "radio", "slider", "spinbutton", "switch", "tab", "textbox"]);

// The WCAG contrast ratio of two CSS colours "rgb(r, g, b)".
function contrast(a, b) {
  const luminance = (colour) => {
    const [r, g, bl] = colour.match(/[\d.]+/g).slice(0, 3).map((c) => {
      const s = Number(c) / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

test("accessibility: every control has a name, the focus follows the page, text contrasts",
     async () => {
       const {page, errors} = await open_at(browser, server.url, {query: QUERY});
       await move_and_settle(page, () => click_vertex(page, [4, 4]));

       const controls = [];
       const walk = (node) => {
         if (CONTROLS.has(node.role)) controls.push({role: node.role, name: node.name ?? ""});
         (node.children ?? []).forEach(walk);
       };
       walk(await page.accessibility.snapshot());
       const unnamed = controls.filter((c) => c.name.trim() === "");
       assert.deepEqual(unnamed, [], "controls without a name");
       const names = controls.map((c) => c.name);
       for (const name of ["Pass", "Undo", "Hint", "Analyse", "Territory", "Previous move",
                           "Move 1: Black E5", "Board", "Level", "Komi", "Download SGF"]) {
         assert.ok(names.some((n) => n.startsWith(name)), `a control named ${name}`);
       }

       // The focus goes through the controls in the page's order: review, the game's buttons,
       // the moves, the settings, the records.
       assert.equal(await page.$$eval("[tabindex]", (all) => all.filter((e) => e.tabIndex > 0).length), 0);
       const order = [];
       for (let i = 0; i < 60; i++) {
         await page.keyboard.press("Tab");
         const id = await page.evaluate(() =>
             document.activeElement.id || document.activeElement.dataset.move || "");
         if (order.includes(id)) break;
         order.push(id);
       }
       const expected = ["back", "pass", "undo", "resign", "hint", "analyse", "territory", "1",
                         "2", "size", "level", "colour", "komi", "handicap", "new-game",
                         "download", "load"];
       assert.deepEqual(order.filter((id) => expected.includes(id)), expected);

       // Text against the background it stands on (the first opaque one behind it); disabled
       // controls aside, as the guidelines set them aside.
       const pairs = await page.$$eval(
           "button:not(:disabled), label, legend, select, input, #status, #message, .note, " +
               ".about, dt, dd, h1, #analysis li",
           (elements) => elements.filter((e) => e.offsetParent !== null).map((e) => {
             let behind = e;
             let background = "rgba(0, 0, 0, 0)";
             while (behind && /rgba\(.*, 0\)$|transparent/.test(background)) {
               background = getComputedStyle(behind).backgroundColor;
               behind = behind.parentElement;
             }
             if (/rgba\(.*, 0\)$|transparent/.test(background)) background = "rgb(255, 255, 255)";
             return {what: e.id || e.className || e.tagName, text: getComputedStyle(e).color,
                     background};
           }));
       assert.ok(pairs.length > 20);
       const faint = pairs.filter((p) => contrast(p.text, p.background) < 4.5);
       assert.deepEqual(faint, [], "text below a contrast of 4.5");
       assert.deepEqual(errors, []);
       await page.close();
     });
