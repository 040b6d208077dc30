// The WebAssembly engine's speed in headless Chromium against the native game library's, on
// the same seeded workloads (workloads.js) on one thread: a level-0 move's time (the search's
// own, and what the page waited for it, the worker's messages included) and the tree search's
// playouts per second. Also checks that both played the same moves.
//
// usage: node bench/web/bench.mjs [NATIVE]
//   NATIVE  the native line program (default build/tests/web/mcts_web_reference)
// Needs build/wasm (scripts/wasm.sh), the native build, /usr/bin/chromium and web/node_modules.
import {readFile} from "node:fs/promises";
import {createServer} from "node:http";
import {createRequire} from "node:module";
import {extname, join, normalize} from "node:path";
import {fileURLToPath} from "node:url";

import {start_native} from "../../web/engine/test/native_reference.mjs";
import {run_workload, workloads} from "./workloads.js";

const root = fileURLToPath(new URL("../../", import.meta.url));
const puppeteer = createRequire(join(root, "web/package.json"))("puppeteer-core");
const native_path = process.argv[2] ?? join(root, "build/tests/web/mcts_web_reference");

const types = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm"};

// Serves the repository's files on 127.0.0.1 at a free port; answers the server once listening.
function serve() {
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    try {
      const body = await readFile(join(root, path));
      response.writeHead(200, {"content-type": types[extname(path)] ?? "application/octet-stream"});
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The native library through its line program, as a game for run_workload.
function native_game() {
  const {ask, close} = start_native(native_path);
  return {
    new_game: (size, komi) => ask(`new ${size} ${komi}`),
    genmove: async (colour, {level, playouts = 0, seed}) => {
      const start = performance.now();
      const reply = await ask(`genmove ${colour} ${level} ${playouts} ${seed}`);
      const waited = (performance.now() - start) / 1000;
      return {move: reply.point, playouts: reply.playouts, seconds: reply.seconds, waited};
    },
    close,
  };
}

function sum(reports, field) {
  return reports.reduce((total, report) => total + report[field], 0);
}

// One line of the table: a level-0 workload's milliseconds a move, a tree workload's playouts
// a second, native and in the browser.
function summary(workload, native, browser) {
  const same = native.every((report, i) => report.move === browser[i].move);
  if (workload.options.level === 0) {
    const ms = (reports, field) => (1000 * sum(reports, field)) / reports.length;
    return {
      workload: workload.name,
      "native ms/move": ms(native, "seconds").toFixed(3),
      "wasm ms/move (search)": ms(browser, "seconds").toFixed(3),
      "wasm ms/move (page waited)": ms(browser, "waited").toFixed(3),
      "wasm/native": (ms(browser, "waited") / ms(native, "seconds")).toFixed(2),
      "same moves": same,
    };
  }
  const rate = (reports) => sum(reports, "playouts") / sum(reports, "seconds");
  return {
    workload: workload.name,
    "native playouts/s": Math.round(rate(native)),
    "wasm playouts/s": Math.round(rate(browser)),
    "wasm/native": (rate(browser) / rate(native)).toFixed(2),
    "same moves": same,
  };
}

const server = await serve();
const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium",
  headless: "new",
  args: ["--no-sandbox"],
});
const native = native_game();
try {
  const page = await browser.newPage();
  page.on("console", (message) => console.error(`page: ${message.text()}`));
  const {port} = server.address();
  await page.goto(`http://127.0.0.1:${port}/bench/web/index.html`);
  await page.waitForFunction(() => typeof window.run_workload === "function");
  const rows = [];
  for (const workload of workloads) {
    const native_reports = await run_workload(native, workload);
    const browser_reports = await page.evaluate((w) => window.run_workload(w), workload);
    rows.push(summary(workload, native_reports, browser_reports));
  }
  console.table(rows.filter((row) => "native ms/move" in row));
  console.table(rows.filter((row) => "native playouts/s" in row));
} finally {
  native.close();
  await browser.close();
  server.close();
}
