// The page's SGF records without a browser: what game_to_sgf writes, sgf_to_game reads back
// (handicap, passes, komi), and the native library replays; records the page cannot replay.
import assert from "node:assert/strict";
import {test} from "node:test";

import {
  game_to_sgf,
  MAX_SGF_CHARS,
  may_play,
  play_variation,
  point_name,
  positions,
  sgf_to_game,
} from "../page/game.js";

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

test("a game of 10,000 moves is written and read back whole", () => {
  const moves =
      Array.from({length: 10000}, (_, i) => ({colour: 1 + (i % 2), point: i % 3 ? -1 : i % 81}));
  const game = {size: 9, komi: 7, handicap: [], moves};
  assert.deepEqual(sgf_to_game(game_to_sgf(game, "W+7")).moves, moves);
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

test("setup points off the board, boards that are not square and malformed text are refused",
     () => {
       const cases = [
         ["(;SZ[9]AB[lf])", /"lf" is off the board/],
         ["(;SZ[9]AB[cc][jc])", /"jc" is off the board/],
         ["(;SZ[9]AB[aa:ja])", /"aa:ja" is off the board/],
         ["(;SZ[9]AB[a:bb])", /"a:bb" is off the board/],
         ["(;SZ[19:9])", /19x9 is not square: the engine plays on square boards only/],
         ["(;SZ[9:13];B[aa])", /9x13 is not square/],
         ["(;SZ[19x19])", /size 19x19 is not offered/],
         ["(;SZ[])", /size {2}is not offered/],
         ["(;SZ[9]", /Line 1: a game tree is never closed/],
         ["(;SZ[9]\nC[open)", /Line 2: the value of C is never closed/],
         ["no game here", /The file holds no game/],
         ["SZ[9];B[ee]", /The file holds no game/],
         ["(;SZ[9]\n\n;B[ee]#)", /Line 3: an unexpected character "#"/],
         ["(;SZ[9]PB)", /the property PB has no value/],
         ["(;SZ[9];[aa])", /a value without a property/],
         ["(SZ[9])", /a property outside a node/],
       ];
       for (const [text, reason] of cases) assert.throws(() => sgf_to_game(text), reason, text);
       assert.equal(sgf_to_game("(;SZ[9:9];B[ee])").size, 9, "9:9 is a square board");
       assert.deepEqual(sgf_to_game("Subject: a game\n(;SZ[9];B[ee]))\n").moves,
                        [{colour: 1, point: 40}], "text around the game is passed over");
       assert.deepEqual(sgf_to_game("(;SZ[9]AB[aa:bb])").handicap, [0, 9, 1, 10]);
     });

test("a long value and variations nested deep are read without exhausting the stack", () => {
  // Four megabytes of comment, and a main line nested 100,000 variations deep, as the npm
  // parser's regular expression and recursion could not take.
  const comment = `(;SZ[9]C[${"long \\] comment ".repeat(250000)}];B[ee]C[x];W[cc])`;
  assert.deepEqual(sgf_to_game(comment).moves, [{colour: 1, point: 40}, {colour: 2, point: 20}]);
  const depth = 100000;
  const nested = `(;SZ[9]${"(;B[aa]".repeat(1) + "(;W[bb]".repeat(depth)}${")".repeat(depth + 2)}`;
  const deep = sgf_to_game(nested);
  assert.equal(deep.moves.length, depth + 1);
  assert.deepEqual(deep.moves[depth], {colour: 2, point: 10});
  // The main line is each node's first variation: the second of a fork is not read.
  assert.deepEqual(sgf_to_game("(;SZ[9];B[ee](;W[aa];B[bb])(;W[cc]))").moves.map((m) => m.point),
                   [40, 0, 10]);
  assert.throws(() => sgf_to_game("x".repeat(MAX_SGF_CHARS + 1)), /longer than 64 MiB/);
});

test("a pass written as tt is read as a pass", () => {
  assert.deepEqual(
      sgf_to_game("(;SZ[9];B[tt];W[])").moves, [{colour: 1, point: -1}, {colour: 2, point: -1}]);
});

test("the positions of a game: handicap, captures, passes; where a stone may go", () => {
  // On 5x5 with a handicap stone at B4 (6): black's B5 (1) and, after a white pass, A4 (5) take
  // white's A5 (0); white's stone there again would be suicide.
  const game = {
    size: 5,
    handicap: [6],
    moves: [{colour: 2, point: 0}, {colour: 1, point: 1}, {colour: 2, point: -1},
            {colour: 1, point: 5}],
  };
  const boards = positions(game);
  assert.equal(boards.length, 5);
  assert.equal(boards[0].get([1, 1]), 1, "the handicap stone on the first position");
  assert.equal(boards[3].get([0, 0]), -1);
  assert.deepEqual(boards[3].signMap, boards[2].signMap, "a pass changes nothing");
  assert.equal(boards[4].get([0, 0]), 0, "A4 takes A5");
  assert.deepEqual(
      [may_play(boards[4], 2, [0, 0]), may_play(boards[4], 1, [0, 0]),
       may_play(boards[4], 2, [1, 0]), may_play(boards[4], 2, [4, 4])],
      [false, true, false, true], "suicide for white, legal for black, occupied, empty");
  const {board, numbers} = play_variation(boards[4], 2, [24, -1, 23, 18]);
  assert.equal(board.get([4, 4]), -1);
  assert.deepEqual(numbers, [[[4, 4], 1], [[3, 4], 3], [[3, 3], 4]]);
  const names = [[0, 5, "A5"], [24, 5, "E1"], [8, 9, "J9"], [-1, 9, "pass"], [360, 19, "T1"]];
  for (const [point, n, name] of names) assert.equal(point_name(point, n), name);
});
