// The engine on the main thread: a promise per call to the worker (worker.js) that runs the
// WebAssembly game library, matched to its answer by message id.
export {BLACK, WHITE, PASS, RESIGN} from "./game_session.js";

export class Engine {
  // Takes a worker (Web Worker or its like: postMessage, addEventListener, terminate); use
  // Engine.create.
  constructor(worker) {
    this.worker = worker;
    this.next_id = 0;
    this.pending = new Map();
    this.terminated = false;
    // Called with each report of an analysis (see analyze).
    this.onAnalysis = null;
    worker.addEventListener("message", (event) => this.receive(event.data));
    worker.addEventListener("error", (event) => {
      this.fail_all(event.message ?? "the worker failed");
    });
  }

  // Starts the worker and loads the module; resolves once it is ready. options.workerUrl: the
  // worker script (default worker.js beside this file); options.moduleUrl: mcts_ai_game.js
  // (default: beside the worker); options.createWorker(url): makes the worker (default a module
  // Web Worker), for hosts without one.
  static async create(options = {}) {
    const url = options.workerUrl ?? new URL("./worker.js", import.meta.url);
    const create_worker = options.createWorker ?? ((at) => new Worker(at, {type: "module"}));
    const engine = new Engine(create_worker(url));
    try {
      await engine.call("init", options.moduleUrl === undefined ? null : String(options.moduleUrl));
    } catch (error) {
      engine.terminate();
      throw error;
    }
    return engine;
  }

  // Sends a call and answers the promise of its value; after terminate, a rejection.
  call(type, ...args) {
    if (this.terminated) {
      return Promise.reject(new Error("the engine was terminated"));
    }
    const id = this.next_id++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, {resolve, reject});
      this.worker.postMessage({id, type, args});
    });
  }

  // A message of the worker: an analysis's report, or the answer to a call.
  receive(message) {
    if (Object.hasOwn(message, "analysis")) {
      this.onAnalysis?.(message.analysis);
    } else {
      this.settle(message);
    }
  }

  settle({id, ok, value, error}) {
    const waiting = this.pending.get(id);
    if (waiting === undefined) {
      return;
    }
    this.pending.delete(id);
    if (ok) {
      waiting.resolve(value);
    } else {
      waiting.reject(new Error(error));
    }
  }

  fail_all(message) {
    for (const {reject} of this.pending.values()) {
      reject(new Error(message));
    }
    this.pending.clear();
  }

  // A new game: size, komi, handicap 0 or 2..9 fixed stones. -> State
  async newGame({size, komi, handicap = 0}) {
    return this.call("newGame", {size, komi, handicap});
  }

  // colour 1 or 2 at point y*n + x (-1 a pass). -> {ok: true, state} | {ok: false, reason}
  async play(colour, point) {
    return this.call("play", colour, point);
  }

  // The engine's move for colour, played: -> {move, winRate, playouts, seconds, state}; move -2
  // is a resignation, which is not played. resignBelow: the win rate below which it resigns
  // (default never).
  async genmove(colour, {level, playouts, seconds, seed, resignBelow} = {}) {
    return this.call("genmove", colour, {level, playouts, seconds, seed, resignBelow});
  }

  // Starts analysing the current position for colour in short searches of playouts or seconds
  // each, which go on from one another; resolves to {serial} once started. Each step calls
  // onAnalysis with {serial, colour, playouts (all steps'), winRate (colour's), candidates:
  // [{point, visits, winRate, prior, pv}] most visited first, done} ({serial, error} when it
  // failed). It runs until stopAnalysis or any other call, or until total playouts when given
  // (the report that reaches them says done). count: the candidates listed (default 10).
  async analyze(colour, {level, playouts, seconds, seed, total, count} = {}) {
    return this.call("analyze", colour, {level, playouts, seconds, seed, total, count});
  }

  // Stops the analysis -> {stopped: whether one was running}.
  async stopAnalysis() {
    return this.call("stopAnalysis");
  }

  // Who owns each point -> {ownership: per point in [-1, 1], black positive; dead: the stones
  // on points their opponent owns}. One search as score's.
  async territory({level, playouts, seed} = {}) {
    return this.call("territory", {level, playouts, seed});
  }

  // Takes back the last move -> State; throws when there is none.
  async undo() {
    return this.call("undo");
  }

  // -> {area, final, dead}: black minus white minus komi, alive as it stands and with the dead
  // stones (ascending points) off.
  async score({level, playouts, seed} = {}) {
    return this.call("score", {level, playouts, seed});
  }

  async state() {
    return this.call("state");
  }

  // Stops the worker; calls still waiting fail.
  terminate() {
    this.terminated = true;
    this.worker.terminate();
    this.fail_all("the engine was terminated");
  }
}
