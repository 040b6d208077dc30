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
    worker.addEventListener("message", (event) => this.settle(event.data));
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
  // is a resignation, which is not played.
  async genmove(colour, {level, playouts, seconds, seed} = {}) {
    return this.call("genmove", colour, {level, playouts, seconds, seed});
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
