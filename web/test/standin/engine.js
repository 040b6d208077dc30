// A stand-in for the WebAssembly engine with the same interface (web/engine/engine.js), written
// in JavaScript over @sabaki/go-board: the rules (positional superko, no suicide), area scoring
// and a random player that does not fill its own eyes. It lets the page be built and tested
// while the WebAssembly module is not there; it finds no dead stones.
import GoBoard from "@sabaki/go-board";

export const BLACK = 1, WHITE = 2, PASS = -1, RESIGN = -2;

// go-board's signs: 1 black, -1 white.
const sign_of = (colour) => (colour === BLACK ? 1 : -1);
const colour_of = (sign) => (sign > 0 ? BLACK : sign < 0 ? WHITE : 0);
const pause = () => new Promise((resolve) => setTimeout(resolve, 5));

// The board as an array of colours, index y*n+x.
function cells(board) {
  return board.signMap.flat().map(colour_of);
}

// Whether point is an eye of colour: every neighbour is its stone.
function is_own_eye(board, colour, [x, y]) {
  return board.getNeighbors([x, y]).every((v) => board.get(v) === sign_of(colour));
}

// Black's area minus white's minus komi: stones plus empty regions bordered by one colour only.
function area_score(board, komi) {
  let score = -komi;
  const seen = new Set();
  for (let y = 0; y < board.height; y++) {
    for (let x = 0; x < board.width; x++) {
      const sign = board.get([x, y]);
      if (sign !== 0) {
        score += sign;
        continue;
      }
      if (seen.has(`${x},${y}`)) continue;
      const region = board.getConnectedComponent([x, y], (v) => board.get(v) === 0);
      const borders = new Set();
      for (const v of region) {
        seen.add(`${v[0]},${v[1]}`);
        for (const w of board.getNeighbors(v))
          if (board.get(w) !== 0) borders.add(board.get(w));
      }
      if (borders.size === 1) score += region.length * [...borders][0];
    }
  }
  return score;
}

export class Engine {
  static async create() {
    return new Engine();
  }

  async newGame({size = 9, komi = 7, handicap = 0} = {}) {
    let board = GoBoard.fromDimensions(size);
    const stones = handicap >= 2 ? board.getHandicapPlacement(handicap) : [];
    for (const v of stones) board = board.set(v, 1);
    this.game = {size, komi, handicap: stones.map(([x, y]) => y * size + x), moves: []};
    this.boards = [board];
    return this.state();
  }

  // The position after colour plays point, or the reason it may not.
  attempt(colour, point) {
    const board = this.boards[this.boards.length - 1];
    if (point === PASS) return {board: board.clone()};
    const n = this.game.size;
    if (!Number.isInteger(point) || point < 0 || point >= n * n) return {reason: "off board"};
    const vertex = [point % n, Math.floor(point / n)];
    if (board.get(vertex) !== 0) return {reason: "occupied"};
    const next = board.makeMove(sign_of(colour), vertex);
    if (next.get(vertex) === 0) return {reason: "suicide"};
    const key = JSON.stringify(next.signMap);
    if (this.boards.some((b) => JSON.stringify(b.signMap) === key)) return {reason: "repetition"};
    return {board: next};
  }

  async play(colour, point) {
    await pause();
    const {board, reason} = this.attempt(colour, point);
    if (!board) return {ok: false, reason};
    this.boards.push(board);
    this.game.moves.push({colour, point});
    return {ok: true, state: await this.state()};
  }

  async genmove(colour, {seed} = {}) {
    await pause();
    const n = this.game.size;
    const board = this.boards[this.boards.length - 1];
    let random = seed || Math.floor(Math.random() * 2 ** 31);
    const candidates = [];
    for (let point = 0; point < n * n; point++) {
      const vertex = [point % n, Math.floor(point / n)];
      if (board.get(vertex) !== 0 || is_own_eye(board, colour, vertex)) continue;
      if (this.attempt(colour, point).board) candidates.push(point);
    }
    random = (random * 1103515245 + 12345) % 2 ** 31;
    const move = candidates.length ? candidates[random % candidates.length] : PASS;
    const {state} = await this.play(colour, move);
    return {move, winRate: 0.5, playouts: 0, seconds: 0, state};
  }

  async undo() {
    if (this.game.moves.length === 0) throw new Error("there is no move to take back");
    this.game.moves.pop();
    this.boards.pop();
    return this.state();
  }

  async score() {
    await pause();
    const area = area_score(this.boards[this.boards.length - 1], this.game.komi);
    return {area, final: area, dead: []};
  }

  async state() {
    const board = this.boards[this.boards.length - 1];
    const moves = this.game.moves;
    const last = moves[moves.length - 1];
    return {
      size: this.game.size,
      komi: this.game.komi,
      board: cells(board),
      toMove: last                  ? 3 - last.colour :
          this.game.handicap.length ? WHITE :
                                      BLACK,
      moves: moves.map((m) => ({...m})),
      captures: {black: board.getCaptures(1), white: board.getCaptures(-1)},
      handicap: [...this.game.handicap],
    };
  }

  terminate() {}
}
