// The native game library through its line program (tests/web/web_reference.c), for the tests
// and the benchmark to hold the WebAssembly engine against.
import {spawn} from "node:child_process";
import {createInterface} from "node:readline";

// Starts the program at path; answers {ask(line), close()}, ask answering the line's reply,
// parsed. The replies come in the order of the lines.
export function start_native(path) {
  const child = spawn(path, [], {stdio: ["pipe", "pipe", "inherit"]});
  const waiting = [];
  createInterface({input: child.stdout}).on("line", (line) => waiting.shift()(JSON.parse(line)));
  return {
    ask: (line) =>
      new Promise((resolve) => {
        waiting.push(resolve);
        child.stdin.write(`${line}\n`);
      }),
    close: () => child.stdin.end(),
  };
}
