// A Web Worker for Node: the engine's module worker run on worker_threads, with the message
// events, postMessage and terminate that engine.js uses. The worker's side is
// node_worker_scope.mjs.
import {Worker} from "node:worker_threads";

// Takes the URL of a module worker script; answers the worker running it.
export function create_node_worker(url) {
  const thread = new Worker(new URL("./node_worker_scope.mjs", import.meta.url), {
    workerData: {url: String(url)},
  });
  const listeners = {message: [], error: []};
  thread.on("message", (data) => listeners.message.forEach((listener) => listener({data})));
  thread.on("error", (error) => listeners.error.forEach((listener) => listener(error)));
  return {
    postMessage: (data) => thread.postMessage(data),
    addEventListener: (type, listener) => listeners[type]?.push(listener),
    terminate: () => thread.terminate(),
  };
}
