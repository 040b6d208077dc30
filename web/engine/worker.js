// The engine's Web Worker: loads the WebAssembly game library, holds one game session and
// answers the main thread's messages in order, so that a search never blocks the page.
//
// Messages in: {id, type, args}; the first is {id, type: "init", args: [moduleUrl]} (null: the
// mcts_ai_game.js beside this file). Out: {id, ok: true, value} or {id, ok: false, error}, the
// error's message.
import {Game_session} from "./game_session.js";

let session = null;

// The session's calls by message type; each takes the message's args.
const calls = {
  newGame: (options) => session.new_game(options),
  play: (colour, point) => session.play(colour, point),
  genmove: (colour, options) => session.genmove(colour, options),
  undo: () => session.undo(),
  score: (options) => session.score(options),
  state: () => session.state(),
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
