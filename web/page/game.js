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
// result is given, then one node per move. The root is written by @sabaki/sgf's stringify, which
// escapes its values; the moves are appended here, because stringify recurses once per node of
// a line and overflows the stack on games of some thousands of moves.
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
  const head = sgf.stringify([{id: 0, data: root, parentId: null, children: []}]).trimEnd();
  // head ends with the game tree's closing parenthesis, which goes after the moves.
  const moves = state.moves.map(
      (m) => `  ;${m.colour === BLACK ? "B" : "W"}[${sgf_point(m.point, n)}]\n`);
  return head.slice(0, -1) + moves.join("") + ")\n";
}

// The most characters of SGF text the page reads, as mcts-gtp's loadsgf reads at most 64 MiB:
// far beyond any game's record, and a bound on what a file can make the page hold.
export const MAX_SGF_CHARS = 64 * 2 ** 20;

// Throws unless a record of `length` characters is short enough to read (MAX_SGF_CHARS).
export function check_sgf_length(length) {
  if (length > MAX_SGF_CHARS) {
    throw new Error(`The file is longer than ${MAX_SGF_CHARS / 2 ** 20} MiB`);
  }
}

// The properties the page reads from a record's nodes; the values of others are read past.
const READ = new Set(["SZ", "KM", "AB", "AW", "AE", "B", "W"]);

// The 1-based line of text's character at index at. Cost: O(at).
function line_of(text, at) {
  let line = 1;
  for (let i = text.indexOf("\n"); i >= 0 && i < at; i = text.indexOf("\n", i + 1)) line++;
  return line;
}

// The index of the "]" that closes the value opening at text[at] ("["), -1 when none does; a
// backslash escapes the character after it. Cost: O(the value).
function value_end(text, at) {
  for (let i = at + 1; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 0x5c) i++;
    else if (c === 0x5d) return i;
  }
  return -1;
}

// A value's text without its escapes: "\x" stands for x, and a backslash before a line break
// ("\n", "\r", "\r\n" or "\n\r") removes both, SGF's soft line break.
function unescape_value(raw) {
  let text = "";
  for (let i = 0; i < raw.length; i++) {
    if (raw[i] !== "\\") {
      text += raw[i];
    } else if (raw[i + 1] === "\n" || raw[i + 1] === "\r") {
      const pair = raw[i + 1] === "\n" ? "\r" : "\n";
      i += raw[i + 2] === pair ? 2 : 1;
    } else if (i + 1 < raw.length) {
      text += raw[++i];
    }
  }
  return text;
}

// The nodes of the main line of SGF text's first game tree (each node's first variation, down
// to the end): each {NAME: [values]} with every property the node has, values kept, unescaped,
// for those of READ alone. A property's name is its capitals ("AddBlack" is AB, as FF[3] wrote
// it); text outside the game trees is passed over. Reads the whole text once without
// recursion, so that neither a value of megabytes nor variations nested deep can exhaust the
// stack; throws an Error naming the line of the first fault in a game tree: a value or game tree
// left open, a property outside a node or without a value, a stray character. Cost: O(text).
function main_line(text) {
  const nodes = [];
  let depth = 0;  // game trees open
  let main = true;  // no game tree has closed yet: the nodes read are the main line's
  let node = null;  // the node being read; null before a tree's first
  let name = null;  // the property the values coming belong to
  let at = 0;
  const fail = (reason, where = at) => {
    throw new Error(`Line ${line_of(text, where)}: ${reason}`);
  };
  while (at < text.length) {
    const c = text[at];
    if (depth === 0 && c !== "(") {
      at++;  // text around the game trees, such as a mail's header, is no part of them
    } else if (c === "[") {
      const end = value_end(text, at);
      if (name === null) fail("a value without a property");
      if (end < 0) fail(`the value of ${name || "a property"} is never closed by "]"`);
      if (main && READ.has(name)) node[name].push(unescape_value(text.slice(at + 1, end)));
      at = end + 1;
    } else if (/\s/.test(c)) {
      at++;
    } else if (/[A-Za-z]/.test(c)) {
      const start = at;
      while (at < text.length && /[A-Za-z]/.test(text[at])) at++;
      if (node === null) fail("a property outside a node", start);
      const ident = text.slice(start, at);
      name = ident.replace(/[^A-Z]/g, "");
      while (at < text.length && /\s/.test(text[at])) at++;
      if (text[at] !== "[") fail(`the property ${ident} has no value`, start);
      if (main) node[name] ??= [];
    } else {
      name = null;
      if (c === "(") {
        depth++;
        node = null;
      } else if (c === ")") {
        depth--;
        main = false;
        node = null;
      } else if (c === ";") {
        node = {};
        if (main) nodes.push(node);
      } else {
        fail(`an unexpected character ${JSON.stringify(c)}`);
      }
      at++;
    }
  }
  if (depth > 0) fail("a game tree is never closed by \")\"", text.length);
  return nodes;
}

// The side of a board from SZ's value: "19", or "19:19" as FF[4] writes columns and rows.
// Throws for a value that is no size, a board that is not square (the engine plays on square
// boards only) and a side the page does not offer (9, 13, 19).
function board_size(value) {
  const found = /^\s*(\d+)\s*(?::\s*(\d+)\s*)?$/.exec(value);
  if (found && found[2] !== undefined && found[2] !== found[1]) {
    throw new Error(`A board of ${found[1]}x${found[2]} is not square: the engine plays on ` +
                    "square boards only");
  }
  const size = found ? Number(found[1]) : NaN;
  if (![9, 13, 19].includes(size)) throw new Error(`A board of size ${value} is not offered`);
  return size;
}

// The game an SGF text records: {size, komi, handicap: [index], moves: [{colour, point}]},
// the main line followed through each node's first child. Throws an Error with a readable
// message for a text that is too long, malformed, without a game, with a point off the board,
// or with setup the page cannot replay (AW, AB after moves).
export function sgf_to_game(text) {
  check_sgf_length(text.length);
  const nodes = main_line(text);
  if (!nodes.length || Object.keys(nodes[0]).length === 0)
    throw new Error("The file holds no game");
  const root = nodes[0];
  const size = root.SZ ? board_size(root.SZ[0]) : 19;
  const komi = root.KM ? Number(root.KM[0]) : 0;
  if (!Number.isFinite(komi)) throw new Error(`Komi ${root.KM[0]} is not a number`);
  const on_board = ([x, y]) => x >= 0 && x < size && y >= 0 && y < size;
  const index = (value) => {
    if (value === "" || (value === "tt" && size <= 19)) return PASS;
    const vertex = sgf.parseVertex(value);
    if (!on_board(vertex)) throw new Error(`The point "${value}" is off the board`);
    return vertex[1] * size + vertex[0];
  };
  if (root.AW || root.AE)
    throw new Error("Setup stones other than a black handicap cannot be replayed");
  const handicap = (root.AB || []).flatMap((value) => {
    const vertices = sgf.parseCompressedVertices(value);
    if (!vertices.every(on_board)) throw new Error(`The point "${value}" is off the board`);
    return vertices.map(([x, y]) => y * size + x);
  });
  const moves = [];
  for (const [i, node] of nodes.entries()) {
    if (i > 0 && (node.AB || node.AW || node.AE)) {
      throw new Error("Setup stones after the first node cannot be replayed");
    }
    if (node.B) moves.push({colour: BLACK, point: index(node.B[0])});
    if (node.W) moves.push({colour: WHITE, point: index(node.W[0])});
  }
  return {size, komi, handicap, moves};
}
