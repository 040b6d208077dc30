// The engine's Web Worker: loads the WebAssembly game library, holds one game session and
// answers the main thread's messages in order, so that a search never blocks the page.
//
// Messages in: {id, type, args}; the first is {id, type: "init", args: [moduleUrl]} (null: the
// mcts_ai_game.js beside this file). Out: {id, ok: true, value} or {id, ok: false, error}, the
// error's message. A message that is no call (null, a number, no type) is answered as a failure
// like any other, and the worker goes on.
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

// What a message may be: anything the main thread posts (null, a number, an array, an object
// without a type). Answers its call {id, type, args}, args [] when it has none; throws when it
// is no call.
function call_of(message) {
  if (typeof message !== "object" || message === null || Array.isArray(message)) {
    const shown = Array.isArray(message) ? "an array" : String(message);
    throw new Error(`a message is a call {id, type, args}, not ${shown}`);
  }
  const {id, type, args = []} = message;
  if (typeof type !== "string") {
    throw new Error("a call names its type as a string");
  }
  if (!Array.isArray(args)) {
    throw new Error(`the arguments of ${type} are not an array`);
  }
  return {id, type, args};
}

// The answer to one message: {id, ok: true, value}, or {id, ok: false, error} when it is no
// call or its call fails (id undefined when the message has none). Never rejects.
async function answer(message) {
  const id = typeof message === "object" && message !== null ? message.id : undefined;
  try {
    const {type, args} = call_of(message);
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

// Posts a reply; one whose value cannot be posted (a structured clone refused) is answered as
// that call's failure instead.
function send(reply) {
  try {
    self.postMessage(reply);
  } catch (error) {
    self.postMessage({id: reply.id, ok: false, error: String(error?.message ?? error)});
  }
}

// Messages are answered one after another: a call waits for the one before it. Neither answer
// nor send rejects, so that one failed call, or a message that is no call, cannot stop the
// calls after it.
let queue = Promise.resolve();
self.addEventListener("message", (event) => {
  queue = queue.then(() => answer(event.data)).then(send);
});
