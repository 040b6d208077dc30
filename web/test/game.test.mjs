// The page's SGF records without a browser: what game_to_sgf writes, sgf_to_game reads back
// (handicap, passes, komi), and the native library replays; records the page cannot replay.
import assert from "node:assert/strict";
import {test} from "node:test";

import {game_to_sgf, sgf_to_game} from "../page/game.js";

import {native_check} from "./harness.mjs";

// Games as the engine's State describes them: on 9x9 a handicap of two (C7 and G3) with white's
// move, black's pass and white's pass; on 19x19 an even game with a komi of 6.5.
const GAMES = [
  {
    size: 9,
    komi: 0.5,
    handicap: [20, 60],
    moves: [{colour: 2, point: 40}, {colour: 1, point: -1}, {colour: 2, point: -1}],
  },
  {size: 19, komi: 6.5, handicap: [], moves: [{colour: 1, point: 72}, {colour: 2, point: 288}]},
];

test(
    "a record the page writes is read back as the same game, and the library replays it",
    async () => {
      for (const game of GAMES) {
        const text = game_to_sgf(game, "B+1.5");
        assert.deepEqual(sgf_to_game(text), {
          size: game.size,
          komi: game.komi,
          handicap: game.handicap,
          moves: game.moves,
        });
        const native = await native_check(text, []);
        assert.equal(native.moves, game.moves.length);
        const stones = native.board.flat().filter((c) => c !== 0).length;
        const played = game.moves.filter((m) => m.point >= 0).length;
        assert.equal(stones, game.handicap.length + played);
      }
    });

test("records the page does not replay are refused with the reason", () => {
  const cases = [
    ["(;SZ[9];B[ee])", null],
    ["(;SZ[9]AW[aa];B[ee])", /other than a black handicap/],
    ["(;SZ[9];B[ee];AB[aa])", /after the first node/],
    ["(;SZ[9];B[zz])", /off the board/],
    ["(;SZ[11];B[aa])", /size 11 is not offered/],
    ["(;SZ[9]KM[seven])", /not a number/],
  ];
  for (const [text, reason] of cases) {
    if (reason)
      assert.throws(() => sgf_to_game(text), reason, text);
    else
      assert.doesNotThrow(() => sgf_to_game(text), text);
  }
});

test("a pass written as tt is read as a pass", () => {
  assert.deepEqual(
      sgf_to_game("(;SZ[9];B[tt];W[])").moves, [{colour: 1, point: -1}, {colour: 2, point: -1}]);
});
