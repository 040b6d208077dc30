// One game of the WebAssembly game library (mcts_ai_game.h) behind the calls of the worker's
// messages. It holds one mcts_game*, and what the C library does not keep: the captures of each
// colour after every move, and the handicap points. Points are y*n + x, row 0 the top. A call
// the library refuses, or given bad arguments, throws an Error with the reason, which the
// worker hands back as a rejection. Numbers are checked before they reach the module, whose
// 32-bit arguments would take any other number modulo 2^32.

export const BLACK = 1;
export const WHITE = 2;
export const PASS = -1;
export const RESIGN = -2;

const MAX_SIZE = 25;
const MAX_POINTS = MAX_SIZE * MAX_SIZE;
const MAX_LEVEL = 10;

// The statuses of mcts_ai_game.h.
const OK = 0;
const NO_MOVE = 9;
// The statuses a refused move answers with, as the contract's reasons.
const MOVE_REASONS = new Map([
  [1, "occupied"],
  [2, "suicide"],
  [3, "repetition"],
  [4, "off board"],
  [5, "bad argument"],
  [10, "too many moves"],
]);

// The layout of mcts_game_settings and mcts_game_report on wasm32 (4-byte pointers, 8-byte
// alignment of 64-bit fields); the sizes are checked against what the *_init functions write.
const SETTINGS = {
  size: 56, level: 4, playouts: 8, seconds: 16, threads: 24, seed: 32, resign_below: 40,
  max_tree_bytes: 48,
};
const REPORT = {size: 40, point: 4, win_rate: 8, playouts: 16, seconds: 24, candidate_count: 32};

// The longest principal variation the library keeps for a candidate.
const MAX_VARIATION = 30;
// An analysis's trees are capped below the library's default, the module's memory being the
// browser tab's.
const ANALYSIS_TREE_BYTES = 256 * 2 ** 20;

// Takes a side n and a stone count (2..9); answers the fixed handicap points in GTP's order (the
// 4-4 points, the 3-3 points below 12x12, then the side midpoints and the centre on odd sides),
// or throws when the count is not defined for the side: 2..9 on odd sides from 9, 2..4 on even
// sides from 8 and on 7x7. Cost: O(count).
export function fixed_handicap_points(n, count) {
  const most = n >= 9 && n % 2 === 1 ? 9 : n >= 7 ? 4 : 0;
  if (!Number.isInteger(count) || count < 2 || count > most) {
    throw new Error(`no fixed handicap of ${count} stones on ${n}x${n}`);
  }
  const low = n >= 12 ? 3 : 2;
  const high = n - 1 - low;
  const mid = Math.floor(n / 2);
  // x and the row counted from the bottom, as GTP names the points.
  const from_bottom = (x, b) => (n - 1 - b) * n + x;
  const points = [
    from_bottom(low, low),
    from_bottom(high, high),
    from_bottom(low, high),
    from_bottom(high, low),
  ].slice(0, Math.min(count, 4));
  if (count >= 6) {
    points.push(from_bottom(low, mid), from_bottom(high, mid));
  }
  if (count >= 8) {
    points.push(from_bottom(mid, low), from_bottom(mid, high));
  }
  if (count % 2 === 1 && count >= 5) {
    points.push(from_bottom(mid, mid));
  }
  return points;
}

// Whether value is a whole number the module's int32 arguments take as it is: a JavaScript
// number beyond them would reach the library wrapped to 32 bits (2^32 + 40 as 40).
function is_int32(value) {
  return Number.isInteger(value) && value >= -(2 ** 31) && value < 2 ** 31;
}

function check_colour(colour) {
  if (colour !== BLACK && colour !== WHITE) {
    throw new Error(`colour ${colour} is neither 1 (black) nor 2 (white)`);
  }
}

// A non-negative whole number below 2^53 from an option, or the fallback when it is absent.
function whole_option(value, name, fallback) {
  if (value === undefined || value === null) {
    return fallback;
  }
  if (!Number.isSafeInteger(value) || value < 0) {
    throw new Error(`${name} ${value} is not a whole number of at least 0`);
  }
  return value;
}

// A random non-zero seed below 2^53, for a search the caller gave none: score's dead stones and
// final score come from the same seed, so that they agree.
function random_seed() {
  const words = new Uint32Array(2);
  crypto.getRandomValues(words);
  return (words[0] & 0x1fffff) * 2 ** 32 + words[1] + 1;
}

export class Game_session {
  // Takes the module the factory of mcts_ai_game.js made; holds no game until new_game.
  constructor(module) {
    this.module = module;
    this.game = 0;
    this.handicap = [];
    this.captures = [{black: 0, white: 0}];
    this.check_layouts();
  }

  // Throws unless the structs' sizes the library writes are the ones this file lays out.
  check_layouts() {
    this.with_memory(SETTINGS.size + REPORT.size, (at) => {
      this.module._mcts_game_settings_init(at);
      this.module._mcts_game_report_init(at + SETTINGS.size);
      const view = this.view();
      if (view.getUint32(at, true) !== SETTINGS.size ||
          view.getUint32(at + SETTINGS.size, true) !== REPORT.size) {
        throw new Error("the module's settings or report struct is not the layout here");
      }
    });
  }

  // A fresh view of the module's memory, which growth replaces.
  view() {
    return new DataView(this.module.HEAPU8.buffer);
  }

  // Runs body(address) on bytes of the module's memory, freed afterwards; answers its result.
  with_memory(bytes, body) {
    const at = this.module._malloc(bytes);
    if (at === 0) {
      throw new Error("the engine's memory ran out");
    }
    try {
      return body(at);
    } finally {
      this.module._free(at);
    }
  }

  // Throws the status's text unless it is OK.
  check(status) {
    if (status !== OK) {
      const text = this.module.UTF8ToString(this.module._mcts_game_status_text(status));
      throw new Error(text);
    }
  }

  require_game() {
    if (this.game === 0) {
      throw new Error("no game: call newGame first");
    }
  }

  // The int32 or double answer of a C getter taking (game, out).
  read_int(getter) {
    return this.with_memory(8, (at) => {
      this.check(getter(this.game, at));
      return this.view().getInt32(at, true);
    });
  }

  read_double(getter, ...arguments_) {
    return this.with_memory(8, (at) => {
      this.check(getter(this.game, ...arguments_, at));
      return this.view().getFloat64(at, true);
    });
  }

  // Makes a game of side size with komi and a fixed handicap (0: none), replacing the old one.
  new_game({size, komi, handicap = 0}) {
    if (!Number.isInteger(size) || size < 1 || size > MAX_SIZE || !Number.isFinite(komi)) {
      throw new Error(`newGame needs a whole size from 1 to ${MAX_SIZE} and a finite komi`);
    }
    const points = handicap === 0 ? [] : fixed_handicap_points(size, handicap);
    const game = this.with_memory(4, (at) => {
      this.check(this.module._mcts_game_create(size, komi, at));
      return this.view().getUint32(at, true);
    });
    try {
      if (points.length > 0) {
        this.with_memory(4 * points.length, (at) => {
          points.forEach((point, i) => this.view().setInt32(at + 4 * i, point, true));
          this.check(this.module._mcts_game_place_handicap(game, at, points.length));
        });
      }
    } catch (error) {
      this.module._mcts_game_destroy(game);
      throw error;
    }
    this.module._mcts_game_destroy(this.game);
    this.game = game;
    this.handicap = points;
    this.captures = [{black: 0, white: 0}];
    return this.state();
  }

  size() {
    return this.read_int(this.module._mcts_game_size);
  }

  // The current position: size*size cells, 0 empty or a colour.
  board() {
    const size = this.size();
    return this.with_memory(4 * size * size, (at) => {
      this.check(this.module._mcts_game_position(this.game, at, BigInt(size * size)));
      return Array.from(new Int32Array(this.module.HEAPU8.buffer, at, size * size));
    });
  }

  moves() {
    const count = this.with_memory(8, (at) => {
      this.check(this.module._mcts_game_move_count(this.game, at));
      return Number(this.view().getBigInt64(at, true));
    });
    return this.with_memory(8, (at) => {
      const moves = [];
      for (let index = 0; index < count; ++index) {
        this.check(this.module._mcts_game_move(this.game, BigInt(index), at, at + 4));
        const view = this.view();
        moves.push({colour: view.getInt32(at, true), point: view.getInt32(at + 4, true)});
      }
      return moves;
    });
  }

  state() {
    this.require_game();
    return {
      size: this.size(),
      komi: this.read_double(this.module._mcts_game_komi),
      board: this.board(),
      toMove: this.read_int(this.module._mcts_game_to_move),
      moves: this.moves(),
      captures: {...this.captures[this.captures.length - 1]},
      handicap: [...this.handicap],
    };
  }

  // Records the captures of the move that turned `before` into the current position: the
  // opponent's stones of `colour` that are gone.
  record_captures(colour, before) {
    const after = this.board();
    const opponent = colour === BLACK ? WHITE : BLACK;
    const taken = before.filter((cell, i) => cell === opponent && after[i] === 0).length;
    const last = this.captures[this.captures.length - 1];
    const key = colour === BLACK ? "black" : "white";
    this.captures.push({...last, [key]: last[key] + taken});
  }

  // Plays colour at point (-1 a pass): {ok: true, state}, or {ok: false, reason} with the game
  // unchanged when the rules or the library refuse the move.
  play(colour, point) {
    this.require_game();
    check_colour(colour);
    if (!is_int32(point)) {
      return {ok: false, reason: "off board"};
    }
    const before = this.board();
    const status = this.module._mcts_game_play(this.game, colour, point);
    if (MOVE_REASONS.has(status)) {
      return {ok: false, reason: MOVE_REASONS.get(status)};
    }
    this.check(status);
    this.record_captures(colour, before);
    return {ok: true, state: this.state()};
  }

  // Writes one-thread search settings at `at` from the caller's options, the library's defaults
  // for those it leaves out.
  write_settings(at, {level, playouts, seconds, seed, resignBelow, treeBytes}) {
    this.module._mcts_game_settings_init(at);
    const view = this.view();
    if (level !== undefined && level !== null) {
      if (!Number.isInteger(level) || level < 0 || level > MAX_LEVEL) {
        throw new Error(`level ${level} is out of range: a whole number from 0 to ${MAX_LEVEL}`);
      }
      view.setInt32(at + SETTINGS.level, level, true);
    }
    view.setBigInt64(at + SETTINGS.playouts, BigInt(whole_option(playouts, "playouts", 0)), true);
    const limit = seconds === undefined || seconds === null ? 0 : seconds;
    if (typeof limit !== "number" || !(limit >= 0)) {
      throw new Error(`seconds ${seconds} is not a number of at least 0`);
    }
    view.setFloat64(at + SETTINGS.seconds, limit, true);
    view.setInt32(at + SETTINGS.threads, 1, true);
    view.setBigUint64(at + SETTINGS.seed, BigInt(whole_option(seed, "seed", 0)), true);
    if (resignBelow !== undefined && resignBelow !== null) {
      if (typeof resignBelow !== "number" || !(resignBelow <= 1)) {
        throw new Error(`resignBelow ${resignBelow} is not a win rate up to 1`);
      }
      view.setFloat64(at + SETTINGS.resign_below, resignBelow, true);
    }
    const tree_bytes = whole_option(treeBytes, "treeBytes", 0);
    view.setBigInt64(at + SETTINGS.max_tree_bytes, BigInt(tree_bytes), true);
  }

  // The engine's move for colour, played unless it resigns (options.resignBelow: below that win
  // rate; the default never): {move, winRate, playouts, seconds, state}. Costs the search.
  genmove(colour, options = {}) {
    this.require_game();
    check_colour(colour);
    const before = this.board();
    return this.with_memory(SETTINGS.size + REPORT.size, (at) => {
      const report = at + SETTINGS.size;
      this.write_settings(at, options);
      this.module._mcts_game_report_init(report);
      this.check(this.module._mcts_game_genmove(this.game, colour, at, report));
      const view = this.view();
      const move = view.getInt32(report + REPORT.point, true);
      if (move !== RESIGN) {
        this.record_captures(colour, before);
      }
      return {
        move,
        winRate: view.getFloat32(report + REPORT.win_rate, true),
        playouts: Number(view.getBigInt64(report + REPORT.playouts, true)),
        seconds: view.getFloat64(report + REPORT.seconds, true),
        state: this.state(),
      };
    });
  }

  // One step of an analysis of the current position for colour: a search with options (its
  // playouts or seconds; level 0 searches as level 1, the exact search having no candidates),
  // whose move is taken back at once, so that the game is as it was. The trees are kept, so
  // that each step goes on from the one before at the same position. Answers {playouts (this
  // step's), winRate (colour's, of the best candidate), candidates: the `count` most visited,
  // each {point, visits, winRate, prior, pv: the variation, the point itself first}}.
  analyse(colour, options = {}, count = 10) {
    this.require_game();
    check_colour(colour);
    const level = Math.max(options.level ?? 1, 1);
    const settings = {...options, level, resignBelow: -1, treeBytes: ANALYSIS_TREE_BYTES};
    return this.with_memory(SETTINGS.size + REPORT.size, (at) => {
      const report = at + SETTINGS.size;
      this.write_settings(at, settings);
      this.module._mcts_game_report_init(report);
      this.check(this.module._mcts_game_genmove(this.game, colour, at, report));
      const view = this.view();
      const found = {
        playouts: Number(view.getBigInt64(report + REPORT.playouts, true)),
        winRate: view.getFloat32(report + REPORT.win_rate, true),
        candidates: [],
      };
      const listed = Number(view.getBigInt64(report + REPORT.candidate_count, true));
      for (let index = 0; index < Math.min(listed, count); ++index) {
        found.candidates.push(this.candidate(index));
      }
      // The move is never a resignation (resignBelow -1); undo forgets the candidates, read
      // above.
      this.check(this.module._mcts_game_undo(this.game));
      return found;
    });
  }

  // Candidate index of the last search, as analyse lists them.
  candidate(index) {
    return this.with_memory(32 + 4 * MAX_VARIATION, (at) => {
      const [point, visits, win_rate, prior, pv_count, pv] =
          [at, at + 8, at + 16, at + 20, at + 24, at + 32];
      this.check(this.module._mcts_game_candidate(this.game, BigInt(index), point, visits,
                                                  win_rate, prior, pv, BigInt(MAX_VARIATION),
                                                  pv_count));
      const view = this.view();
      const length = Math.min(Number(view.getBigInt64(pv_count, true)), MAX_VARIATION);
      return {
        point: view.getInt32(point, true),
        visits: Number(view.getBigInt64(visits, true)),
        winRate: view.getFloat32(win_rate, true),
        prior: view.getFloat32(prior, true),
        pv: Array.from(new Int32Array(this.module.HEAPU8.buffer, pv, length)),
      };
    });
  }

  // The engine's estimate of who owns each point, from a search for the colour to move with
  // options as score's: {ownership: per point black's share minus white's share of the
  // playouts' end positions, in [-1, 1]; dead: the stones on points their opponent owns, by the
  // rule of the library's dead stones, ascending}. Costs one search.
  territory(options = {}) {
    this.require_game();
    const board = this.board();
    const ownership = this.with_memory(SETTINGS.size + 4 * board.length, (at) => {
      const values = at + SETTINGS.size;
      this.write_settings(at, {...options, seconds: 0});
      this.check(this.module._mcts_game_ownership(this.game, at, values, BigInt(board.length)));
      return Array.from(new Float32Array(this.module.HEAPU8.buffer, values, board.length));
    });
    const dead = [...board.keys()].filter(
        (p) => (board[p] === BLACK && ownership[p] < 0) || (board[p] === WHITE && ownership[p] > 0));
    return {ownership, dead};
  }

  // Takes back the last move; throws when there is none.
  undo() {
    this.require_game();
    const status = this.module._mcts_game_undo(this.game);
    if (status === NO_MOVE) {
      throw new Error("no move to undo");
    }
    this.check(status);
    this.captures.pop();
    return this.state();
  }

  // The position's area score, and the final score with the dead stones a search finds taken
  // off: {area, final, dead}. Both searches use one seed, so that final and dead agree.
  score(options = {}) {
    this.require_game();
    const seed = whole_option(options.seed, "seed", 0) || random_seed();
    const area = this.read_double(this.module._mcts_game_area_score);
    return this.with_memory(SETTINGS.size + 8 + 4 * MAX_POINTS, (at) => {
      const count = at + SETTINGS.size;
      const points = count + 8;
      this.write_settings(at, {...options, seconds: 0, seed});
      const final = this.read_double(this.module._mcts_game_final_score, at);
      const length = BigInt(MAX_POINTS);
      this.check(this.module._mcts_game_dead_stones(this.game, at, points, length, count));
      const dead_count = Number(this.view().getBigInt64(count, true));
      const dead = Array.from(new Int32Array(this.module.HEAPU8.buffer, points, dead_count));
      return {area, final, dead};
    });
  }

  // Frees the game; the session holds none afterwards.
  close() {
    this.module._mcts_game_destroy(this.game);
    this.game = 0;
  }
}
