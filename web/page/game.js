// The page's pure helpers: points and vertices, the positions of a game's moves, messages for
// refused moves, results and the game's SGF record. None of them touches the engine or the
// DOM, so Node tests can run them.
import Board from "@sabaki/go-board";
import sgf from "@sabaki/sgf";

export const BLACK = 1, WHITE = 2, PASS = -1, RESIGN = -2;

// The status line's sentence for each reason the engine gives for refusing a move.
const REFUSALS = {
  occupied: "That point is occupied",
  suicide: "Suicide is not allowed",
  repetition: "That would repeat an earlier position (ko)",
  "off board": "That point is off the board",
};

// The sentence for a refused move's reason; an unknown reason is shown as it is.
export function refusal_message(reason) {
  return REFUSALS[reason] || `That move is not allowed (${reason})`;
}

export const colour_name = (colour) => (colour === BLACK ? "Black" : "White");

// Shudan's sign map (rows of 1 black, -1 white, 0 empty) for an engine board of side n.
export function sign_map(board, n) {
  const rows = [];
  for (let y = 0; y < n; y++) {
    rows.push(board.slice(y * n, (y + 1) * n).map((c) => (c === BLACK ? 1 : c === WHITE ? -1 : 0)));
  }
  return rows;
}

// The vertex [x, y] of engine index point on a board of side n.
export const vertex_of = (point, n) => [point % n, Math.floor(point / n)];

// Go's name of engine index point on a board of side n: column letters without I, rows counted
// from the bottom ("D4"); "pass" for a pass.
export function point_name(point, n) {
  if (point < 0) return "pass";
  const [x, y] = vertex_of(point, n);
  return `${"ABCDEFGHJKLMNOPQRSTUVWXYZ"[x]}${n - y}`;
}

// Shudan's sign of a colour: 1 black, -1 white.
export const sign_of = (colour) => (colour === BLACK ? 1 : -1);

// The positions of a game as the engine's State describes it (size, handicap, moves): entry k
// the board after k moves, a @sabaki/go-board Board (signMap: its sign map), the handicap
// stones on the first. Moves the engine played are legal, so captures are all the rules the
// replay needs. Cost: O(moves * n * n).
export function positions({size, handicap, moves}) {
  let board = Board.fromDimensions(size);
  for (const point of handicap) board = board.set(vertex_of(point, size), 1);
  const boards = [board];
  for (const {colour, point} of moves) {
    board = point < 0 ? board.clone() : board.makeMove(sign_of(colour), vertex_of(point, size));
    boards.push(board);
  }
  return boards;
}

// Whether colour may play at vertex of board (a Board of positions): an empty point whose
// stone is no suicide and takes no ko back at once. The engine also refuses a move that
// repeats an earlier position in any longer cycle, which this leaves to it.
export function may_play(board, colour, vertex) {
  if (!board.has(vertex) || board.get(vertex) !== 0) return false;
  const {suicide, ko} = board.analyzeMove(sign_of(colour), vertex);
  return !suicide && !ko;
}

// The board after a variation of points (passes skipped) from board, colour first and the
// colours alternating: {board, numbers: [[vertex, move number]] of the variation's stones
// still on the board}. Cost: O(variation * n * n).
export function play_variation(board, colour, points) {
  const n = board.width;
  const placed = [];
  let sign = sign_of(colour);
  for (const [k, point] of points.entries()) {
    if (point >= 0) {
      board = board.makeMove(sign, vertex_of(point, n));
      placed.push([vertex_of(point, n), k + 1]);
    }
    sign = -sign;
  }
  return {board, numbers: placed.filter(([v]) => board.get(v) !== 0)};
}

// Black's chance of winning from the win rate of the colour it is reported for.
export const black_win_rate = (colour, win_rate) => (colour === BLACK ? win_rate : 1 - win_rate);

// SGF's two-letter point ("dd") for an engine index; "" for a pass.
function sgf_point(point, n) {
  if (point < 0) return "";
  const [x, y] = vertex_of(point, n);
  return sgf.stringifyVertex([x, y]);
}

// The result text for black's final score minus komi: "B+3.5", "W+0.5", "0" for a tie.
export function result_text(score) {
  if (score === 0) return "0";
  return `${score > 0 ? "B" : "W"}+${Math.abs(score)}`;
}

// Whether the game has ended by two passes in a row.
export function two_passes(moves) {
  const n = moves.length;
  return n >= 2 && moves[n - 1].point === PASS && moves[n - 2].point === PASS;
}

// The game's SGF record: root with GM, FF, CA, SZ, KM, HA, RU, AB (the handicap), RE when
// result is given, then one node per move. Written by @sabaki/sgf's stringify.
export function game_to_sgf(state, result = "") {
  const n = state.size;
  const root = {
    GM: ["1"],
    FF: ["4"],
    CA: ["UTF-8"],
    AP: ["mcts-ai-web:1"],
    SZ: [String(n)],
    KM: [String(state.komi)],
    HA: [String(state.handicap.length)],
    RU: ["Chinese"],
  };
  if (state.handicap.length) root.AB = state.handicap.map((p) => sgf_point(p, n));
  if (result) root.RE = [result];
  const nodes = [
    root, ...state.moves.map((m) => ({[m.colour === BLACK ? "B" : "W"]: [sgf_point(m.point, n)]}))
  ];
  // A main line without variations: each node the only child of the one before.
  let tree = null;
  for (let i = nodes.length - 1; i >= 0; i--) {
    tree = {id: i, data: nodes[i], parentId: i ? i - 1 : null, children: tree ? [tree] : []};
  }
  return sgf.stringify([tree]);
}

// The game an SGF text records: {size, komi, handicap: [index], moves: [{colour, point}]},
// the main line followed through each node's first child. Throws an Error with a readable
// message for a text without a game or with setup the page cannot replay (AW, AB after moves).
export function sgf_to_game(text) {
  const trees = sgf.parse(text);
  if (!trees.length || Object.keys(trees[0].data).length === 0)
    throw new Error("The file holds no game");
  const root = trees[0].data;
  const size = root.SZ ? parseInt(root.SZ[0], 10) : 19;
  if (![9, 13, 19].includes(size)) throw new Error(`A board of size ${root.SZ[0]} is not offered`);
  const komi = root.KM ? Number(root.KM[0]) : 0;
  if (!Number.isFinite(komi)) throw new Error(`Komi ${root.KM[0]} is not a number`);
  const index = (value) => {
    if (value === "" || (value === "tt" && size <= 19)) return PASS;
    const [x, y] = sgf.parseVertex(value);
    if (!(x >= 0 && x < size && y >= 0 && y < size))
      throw new Error(`The point "${value}" is off the board`);
    return y * size + x;
  };
  if (root.AW || root.AE)
    throw new Error("Setup stones other than a black handicap cannot be replayed");
  const handicap =
      (root.AB || []).flatMap((v) => sgf.parseCompressedVertices(v)).map(([x, y]) => y * size + x);
  const moves = [];
  for (let node = trees[0]; node; node = node.children[0]) {
    if (node !== trees[0] && (node.data.AB || node.data.AW || node.data.AE)) {
      throw new Error("Setup stones after the first node cannot be replayed");
    }
    if (node.data.B) moves.push({colour: BLACK, point: index(node.data.B[0])});
    if (node.data.W) moves.push({colour: WHITE, point: index(node.data.W[0])});
  }
  return {size, komi, handicap, moves};
}
