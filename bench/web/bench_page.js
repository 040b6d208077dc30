// The browser's side of bench.mjs: the engine (engine.js and its worker, over the module of
// build/wasm) and window.run_workload, which plays a workload and answers each genmove's
// report with the time the page waited for it.
import {Engine} from "../../web/engine/engine.js";
import {run_workload} from "./workloads.js";

const engine_ready = Engine.create({
  moduleUrl: new URL("../../build/wasm/mcts_ai_game.js", import.meta.url),
});

window.run_workload = async (workload) => {
  const engine = await engine_ready;
  const game = {
    new_game: (size, komi) => engine.newGame({size, komi}),
    genmove: async (colour, options) => {
      const start = performance.now();
      const {move, playouts, seconds} = await engine.genmove(colour, options);
      return {move, playouts, seconds, waited: (performance.now() - start) / 1000};
    },
  };
  return run_workload(game, workload);
};
