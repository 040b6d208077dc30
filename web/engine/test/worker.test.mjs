// The worker's messages as they come, raw: whatever the main thread posts (null, undefined, a
// number, an object that is no call), each is answered, a failure when it is no call, and the
// worker goes on answering the calls after it in order.
import assert from "node:assert/strict";
import {test} from "node:test";
import {pathToFileURL} from "node:url";

import {create_node_worker} from "./node_worker.mjs";

const wasm_dir =
  process.env.MCTS_WASM_DIR ?? new URL("../../../build/wasm/", import.meta.url).pathname;
const module_url = pathToFileURL(`${wasm_dir}/mcts_ai_game.js`).href;

// The worker's messages, as a queue: next() resolves to the next one.
function replies(worker) {
  const waiting = [];
  const arrived = [];
  worker.addEventListener("message", ({data}) => {
    if (waiting.length) waiting.shift()(data);
    else arrived.push(data);
  });
  worker.addEventListener("error", (error) => {
    throw error;
  });
  return {
    next: () => (arrived.length ? Promise.resolve(arrived.shift()) :
                                  new Promise((resolve) => waiting.push(resolve))),
  };
}

// Messages that are no call, and what the failure's error says (before the module is loaded,
// when it differs, third).
const NOT_CALLS = [
  [null, /not null/],
  [undefined, /not undefined/],
  [0, /not 0/],
  ["state", /not state/],
  [[1, "state"], /not an array/],
  [true, /not true/],
  [{}, /type as a string/],
  [{id: 7}, /type as a string/],
  [{id: 8, type: 42}, /type as a string/],
  [{id: 9, type: "state", args: 5}, /arguments of state are not an array/],
  [{id: 10, type: "play", args: {0: 1, length: 1}}, /not an array/],
  [{id: 11, type: "__proto__"}, /no call __proto__/, /not loaded/],
  [{id: 12, type: "toString"}, /no call toString/, /not loaded/],
];

test("messages that are no call are answered as failures and the worker goes on",
     {timeout: 60000}, async () => {
       const worker = create_node_worker(new URL("../worker.js", import.meta.url));
       const inbox = replies(worker);
       try {
         // Before the module is loaded, and after.
         for (const phase of ["before init", "after init"]) {
           for (const [message, error, unloaded = error] of NOT_CALLS) {
             worker.postMessage(message);
             const reply = await inbox.next();
             assert.equal(reply.ok, false, `${phase}: ${String(message)}`);
             assert.match(reply.error, phase === "before init" ? unloaded : error,
                          `${phase}: ${String(message)}`);
             assert.equal(reply.id, message?.id, `${phase}: ${String(message)}`);
           }
           if (phase === "before init") {
             worker.postMessage({id: 1, type: "init", args: [module_url]});
             assert.deepEqual(await inbox.next(), {id: 1, ok: true, value: "ready"});
           }
         }
         // Sent at once, between calls: each answered in turn.
         worker.postMessage({id: 2, type: "newGame", args: [{size: 9, komi: 7}]});
         worker.postMessage(null);
         worker.postMessage({id: 3, type: "play", args: [1, 40]});
         worker.postMessage(undefined);
         worker.postMessage({id: 4, type: "state"});
         const answers = [];
         for (let k = 0; k < 5; ++k) answers.push(await inbox.next());
         assert.deepEqual(answers.map((a) => [a.id, a.ok]),
                          [[2, true], [undefined, false], [3, true], [undefined, false], [4, true]]);
         assert.deepEqual(answers[4].value.moves, [{colour: 1, point: 40}]);
       } finally {
         worker.terminate();
       }
     });
