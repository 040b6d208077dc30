// What the browser tests share: a static server over the built page, headless Debian Chromium
// driven by puppeteer-core, readers of the page's board and the native game library's verdict.
import {spawn} from "node:child_process";
import {createReadStream, existsSync, mkdtempSync, statSync, writeFileSync} from "node:fs";
import {createServer} from "node:http";
import {tmpdir} from "node:os";
import {dirname, extname, join, normalize, resolve} from "node:path";
import {fileURLToPath} from "node:url";
import puppeteer from "puppeteer-core";

const here = dirname(fileURLToPath(import.meta.url));
export const repository = resolve(here, "../..");
// The built page (scripts/web.sh --build-only) and the native package's directory.
export const web_dir = resolve(process.env.WEB_DIR || join(repository, "build/web"));
const python_path = resolve(process.env.MCTS_AI_PYTHONPATH || join(repository, "build/python"));
export const artefacts = resolve(process.env.WEB_TEST_DIR || join(repository, "build/web-test"));

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".map": "application/json",
};

// Serves web_dir on a free port of 127.0.0.1; resolves to {url, close()}. hold(path), when
// given, may answer a promise for a file's path, which its answer then waits for.
export async function serve({hold} = {}) {
  if (!existsSync(join(web_dir, "index.html"))) {
    throw new Error(`${web_dir} holds no built page: run scripts/web.sh --build-only`);
  }
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    await hold?.(path);
    const file = join(web_dir, path === "/" ? "index.html" : path);
    if (!file.startsWith(web_dir) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {"content-type": TYPES[extname(file)] || "application/octet-stream"});
    createReadStream(file).pipe(response);
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((done) => server.close(done)),
  };
}

// Headless Chromium from Debian; never a downloaded one. Root needs --no-sandbox.
export function launch() {
  const args = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];
  return puppeteer.launch({executablePath: "/usr/bin/chromium", headless: true, args});
}

// The page's board as rows of 0 empty, 1 black, 2 white, read from Shudan's vertices.
export function read_board(page) {
  return page.$$eval(".shudan-vertex", (vertices) => {
    const n = Math.round(Math.sqrt(vertices.length));
    const rows = Array.from({length: n}, () => Array(n).fill(0));
    for (const v of vertices) {
      const sign = v.classList.contains("shudan-sign_1") ? 1 :
          v.classList.contains("shudan-sign_-1")         ? 2 :
                                                           0;
      rows[Number(v.dataset.y)][Number(v.dataset.x)] = sign;
    }
    return rows;
  });
}

// What the page shows beside the board: status (and its serial), move count, whose turn, whether it
// is over, thinking, the last-move marker's vertex, the dimmed stones and the score's attributes.
export function read_panel(page) {
  return page.evaluate(() => {
    const main = document.querySelector("main");
    const marked = document.querySelector(".shudan-vertex.shudan-marker_circle");
    const score = document.querySelector("#score");
    return {
      status: document.querySelector("#status").textContent,
      serial: document.querySelector("#status").dataset.serial,
      moves: Number(document.querySelector("#move-count")?.textContent ?? 0),
      to_move: Number(main.dataset.toMove),
      over: main.dataset.over === "yes",
      thinking: document.querySelector("#thinking").classList.contains("on"),
      last: marked ? [Number(marked.dataset.x), Number(marked.dataset.y)] : null,
      dead: [...document.querySelectorAll(".shudan-vertex.shudan-dimmed")].map(
          (v) => [Number(v.dataset.x), Number(v.dataset.y)]),
      final: score ? score.dataset.final : "",
      result: score ? score.dataset.result : "",
      winrate: document.querySelector("#winrate")?.dataset.value ?? "",
    };
  });
}

// Waits until the page is idle: not thinking, and either over or the given colour to move.
export async function settle(page, colour) {
  await page.waitForFunction((colour) => {
    const main = document.querySelector("main");
    const thinking = document.querySelector("#thinking")?.classList.contains("on");
    return main && !thinking &&
        (main.dataset.over === "yes" || main.dataset.toMove === String(colour));
  }, {timeout: 120000}, colour);
}

export async function click_vertex(page, [x, y]) {
  await page.click(`.shudan-vertex[data-x="${x}"][data-y="${y}"]`);
}

// The native library's verdict on a record and the dead stones shown (native_check.py).
export function native_check(sgf, dead) {
  return new Promise((done, fail) => {
    const child = spawn("/usr/bin/python3", [join(here, "native_check.py")], {
      env: {...process.env, PYTHONPATH: python_path},
    });
    let out = "", err = "";
    child.stdout.on("data", (d) => (out += d));
    child.stderr.on("data", (d) => (err += d));
    child.on(
        "close",
        (code) => (code === 0 ? done(JSON.parse(out)) : fail(new Error(err || `exit ${code}`))));
    child.stdin.end(JSON.stringify({sgf, dead}));
  });
}

// A new page at width x height on the served page with query, once the player (colour) may
// move; page errors are collected into errors.
export async function open_at(browser, url, {query = "", width = 1100, height = 800, colour = 1} = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.setViewport({width, height});
  await page.goto(url + query);
  await page.waitForSelector(".shudan-vertex");
  await settle(page, colour);
  return {page, errors};
}

// Plays the player's move by `act` (a click, a key) and waits until the engine has answered:
// the move count changed by `by` (the move and the reply) or the game is over.
export async function move_and_settle(page, act, by = 2, colour = 1) {
  const before = Number(await page.$eval("#move-count", (e) => e.textContent));
  await act();
  await page.waitForFunction((count) => {
    const main = document.querySelector("main");
    return Number(document.querySelector("#move-count").textContent) === count ||
        main.dataset.over === "yes";
  }, {timeout: 120000}, before + by);
  await settle(page, colour);
}

// The number of vertices that match a Shudan class selector (".shudan-paint_1", ...).
export function count_vertices(page, selector) {
  return page.$$eval(`.shudan-vertex${selector}`, (vertices) => vertices.length);
}

// Loads an SGF record into the page through its file input, as a player would choose it.
export async function load_record(page, text, name = "game.sgf") {
  const file = join(mkdtempSync(join(tmpdir(), "mcts-web-")), name);
  writeFileSync(file, text);
  await (await page.$("#load")).uploadFile(file);
}
