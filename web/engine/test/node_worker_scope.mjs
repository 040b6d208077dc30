// The worker's side of node_worker.mjs: a Web Worker's self (message events, postMessage) over
// worker_threads, then the worker script itself. Emscripten's module factory, made for Node as
// CommonJS, also needs require and __dirname, and reads its .wasm with a file: URL for a name.
import {createRequire} from "node:module";
import {parentPort, workerData} from "node:worker_threads";
import fs from "node:fs";

const node_require = createRequire(import.meta.url);
const url_fs = {
  ...fs,
  readFileSync: (name, options) =>
    fs.readFileSync(String(name).startsWith("file:") ? new URL(name) : name, options),
};
globalThis.require = (name) => (name === "fs" ? url_fs : node_require(name));
globalThis.__dirname = ".";
globalThis.self = globalThis;
globalThis.addEventListener = (type, listener) => {
  if (type === "message") {
    parentPort.on("message", (data) => listener({data}));
  }
};
globalThis.postMessage = (data) => parentPort.postMessage(data);
await import(workerData.url);
