// The benchmark's workloads, the same for the browser and the native library: games of seeded
// genmoves on one thread.

// Level 0, the exact search of get_best_move, for a game's first moves on each size; and the
// tree search of the strong levels, whose speed is its playouts per second, on empty boards.
export const workloads = [
  {name: "level 0, 9x9, 40 moves", size: 9, moves: 40, options: {level: 0, seed: 1}},
  {name: "level 0, 13x13, 40 moves", size: 13, moves: 40, options: {level: 0, seed: 2}},
  {name: "level 0, 19x19, 40 moves", size: 19, moves: 40, options: {level: 0, seed: 3}},
  {name: "tree, 9x9 empty", size: 9, moves: 1, repeat: 3,
   options: {level: 8, playouts: 50000, seed: 4}},
  {name: "tree, 19x19 empty", size: 19, moves: 1, repeat: 3,
   options: {level: 8, playouts: 20000, seed: 5}},
];

// Plays a workload on a game ({new_game(size, komi), genmove(colour, options)}, both async):
// answers each genmove's {move, playouts, seconds, waited}, in order.
export async function run_workload(game, {size, moves, repeat = 1, options}) {
  const reports = [];
  for (let round = 0; round < repeat; ++round) {
    await game.new_game(size, 7);
    for (let k = 0; k < moves; ++k) {
      reports.push(await game.genmove(k % 2 === 0 ? 1 : 2, options));
    }
  }
  return reports;
}
