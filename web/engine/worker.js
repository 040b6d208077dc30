// The engine's Web Worker: loads the WebAssembly game library, holds one game session and
// answers the main thread's messages in order, so that a search never blocks the page.
//
// Messages in: {id, type, args}; the first is {id, type: "init", args: [moduleUrl]} (null: the
// mcts_ai_game.js beside this file). Out: {id, ok: true, value} or {id, ok: false, error}, the
// error's message.
//
// An analysis (type "analyze") runs in short searches, one a task, so that the messages that
// come meanwhile are answered between them; each step posts {analysis: report} with no id. Any
// other message stops it before it is answered, so that no step ever searches a position the
// page has moved on from.
import {Game_session} from "./game_session.js";

let session = null;
// The running analysis: {serial, colour, options, total, count, playouts, steps}, or null.
let analysis = null;
let next_serial = 1;

// Starts an analysis of the current position for colour; answers its serial, which its
// reports carry. options: each step's search (playouts or seconds, seed, level), total (the
// playouts after which it ends by itself; 0 or none: it runs until stopped), count (the
// candidates a report lists).
function analyze(colour, {total = 0, count = 10, ...options} = {}) {
  session.require_game();
  analysis = {serial: next_serial++, colour, options, total, count, playouts: 0, steps: 0};
  schedule(analysis);
  return {serial: analysis.serial};
}

// Ends the running analysis, if any; answers whether one was running.
function stop_analysis() {
  const running = analysis !== null;
  analysis = null;
  return {stopped: running};
}

function schedule(running) {
  setTimeout(() => step(running), 0);
}

// One search of the analysis `running`, unless it has been stopped or replaced since; reports
// it, and schedules the next unless the analysis has reached its total.
function step(running) {
  if (analysis !== running) {
    return;
  }
  const {options} = running;
  // A seeded analysis repeats, with a new seed a step so that the steps differ.
  const seed = options.seed ? options.seed + running.steps : 0;
  let found;
  try {
    found = session.analyse(running.colour, {...options, seed}, running.count);
  } catch (error) {
    analysis = null;
    self.postMessage({analysis: {serial: running.serial, error: String(error?.message ?? error)}});
    return;
  }
  running.steps += 1;
  running.playouts += found.playouts;
  const done = running.total > 0 && running.playouts >= running.total;
  if (done) {
    analysis = null;
  }
  const {serial, colour, playouts} = running;
  self.postMessage({analysis: {...found, serial, colour, playouts, done}});
  if (!done) {
    schedule(running);
  }
}

// The session's calls by message type; each takes the message's args.
const calls = {
  newGame: (options) => session.new_game(options),
  play: (colour, point) => session.play(colour, point),
  genmove: (colour, options) => session.genmove(colour, options),
  undo: () => session.undo(),
  score: (options) => session.score(options),
  territory: (options) => session.territory(options),
  state: () => session.state(),
  analyze,
  stopAnalysis: stop_analysis,
};

// Loads the module and makes the session; answers the library's version.
async function init(module_url) {
  const url = module_url ?? new URL("./mcts_ai_game.js", import.meta.url).href;
  const {default: create_game_module} = await import(url);
  session = new Game_session(await create_game_module());
  return "ready";
}

async function answer({id, type, args = []}) {
  try {
    if (type === "init") {
      return {id, ok: true, value: await init(...args)};
    }
    if (session === null || !Object.hasOwn(calls, type)) {
      throw new Error(session === null ? "the engine is not loaded" : `no call ${type}`);
    }
    if (type !== "stopAnalysis") {
      stop_analysis();
    }
    return {id, ok: true, value: calls[type](...args)};
  } catch (error) {
    return {id, ok: false, error: String(error?.message ?? error)};
  }
}

// Messages are answered one after another: a call waits for the one before it. answer never
// rejects, so that one failed call cannot stop the calls after it.
let queue = Promise.resolve();
self.addEventListener("message", (event) => {
  queue = queue.then(() => answer(event.data)).then((reply) => self.postMessage(reply));
});
