// The page: a game of Go against the engine, the board drawn by Shudan's Goban. The engine runs
// in a Web Worker behind engine.js; every call to it is awaited, so the page stays live while
// it searches. Elements the tests drive carry stable ids (#status, #pass, #undo, ...).
//
// Beside the game: a review of earlier positions (the move list, the graph, the arrow keys),
// the engine's hint and analysis drawn on the board, and its estimate of the territory.
import {Goban} from "@sabaki/shudan";
import {Component, h, render} from "preact";

import {Engine} from "./engine.js";
import {
  black_win_rate,
  BLACK,
  check_sgf_length,
  colour_name,
  game_to_sgf,
  may_play,
  PASS,
  play_variation,
  point_name,
  positions,
  refusal_message,
  RESIGN,
  result_text,
  sgf_to_game,
  sign_of,
  two_passes,
  vertex_of,
  WHITE
} from "./game.js";
import {Win_rate_graph} from "./graph.js";
import {DEFAULT_LEVEL, level_description, level_label, LEVELS} from "./levels.js";

// The page's address may fix the level and bound the searches: ?level=1&playouts=200&seed=7
// (a short, repeatable game for tests and demonstrations).
const query = new URLSearchParams(location.search);
const bounds = {};
for (const key of ["playouts", "seed"])
  if (query.has(key)) bounds[key] = Number(query.get(key));
const first_level = query.has("level") ? Number(query.get("level")) : DEFAULT_LEVEL;

// The search of each level's move, and of the dead stones at the end (level 0 is the exact
// engine, whose dead stones come from a search of level 1).
const search_of = (level) => ({level, ...bounds});
const score_search = (level) => ({...bounds, level: Math.max(level, 1)});

// The engine resigns below this win rate, once a quarter of the board's points have been
// played: earlier, a handicap or an opening misread is no reason to give up.
const RESIGN_BELOW = 0.05;
const resign_below = (game) =>
    game.moves.length >= (game.size * game.size) / 4 ? RESIGN_BELOW : undefined;

// An analysis step: the address's playouts, else a tenth of a second, so that the worker
// answers the page between steps. A hint searches as long as a move of the level (at least
// level 1's), or four steps with the address's playouts.
const analysis_step = () => ("playouts" in bounds ? {playouts: bounds.playouts} : {seconds: 0.1});
const hint_playouts = (level) =>
    "playouts" in bounds ? 4 * bounds.playouts : LEVELS[Math.max(level, 1)].playouts;
// The candidates drawn: an analysis's most visited, a hint's best few.
const SHOWN = {analysis: 8, hint: 3};

const field = (label, control) => h("label", {class: "field"}, label, control);

// Visits as a board label: 950, 1.2k, 35k.
function short_count(n) {
  if (n < 1000) return String(n);
  return n < 10000 ? `${(n / 1000).toFixed(1)}k` : `${Math.round(n / 1000)}k`;
}

// The sentence of a finished game's result: "White resigns — Black wins", "Black wins by 3.5".
function result_message(over, loser) {
  if (over.final == null) {
    return `${colour_name(loser)} resigns — ${colour_name(3 - loser)} wins`;
  }
  if (over.final === 0) return "A draw";
  const points = Math.abs(over.final);
  return `${over.final > 0 ? "Black" : "White"} wins by ${points} point${points === 1 ? "" : "s"}`;
}

// Whether a key press belongs to a control that reads keys itself.
const typing = (event) =>
    event.ctrlKey || event.metaKey || event.altKey ||
    ["INPUT", "SELECT", "TEXTAREA"].includes(event.target.tagName);

class App extends Component {
  constructor() {
    super();
    // The page's state as the game logic sees it: updated at once, while Preact's own state,
    // which set() copies it into, is applied at the next render.
    this.now = {
      size: 9,
      level: first_level,
      human: BLACK,
      komi: 7,
      handicap: 0,
      game: null,
      status: "Starting the engine…",
      thinking: false,
      win_rate: null,
      over: null,
      serial: 0,
      // The move shown when reviewing (entry k of positions), or null for the game as it is.
      view: null,
      // The vertex under the pointer.
      hover: null,
      // Black's win rate after k moves, from the engine's moves and analyses.
      graph: [],
      // What a hint or analysis found: {kind, serial, moves, colour, candidates, playouts,
      // done}; drawn while the game is at moves.
      analysis: null,
      analysing: false,
      // The ownership shown, {moves, ownership, dead}, and whether it is asked for.
      territory: null,
      show_territory: false,
      // The board box's width and the window's height below its top, in pixels.
      box: {width: 560, height: 560},
      // Analysis reports received, current or not (#board-box's data-reports).
      reports: 0,
    };
    this.state = {...this.now};
    this.boards_of = {game: null, boards: null};
  }

  // Applies patch to the page's state; a status said again counts as new (#status's
  // data-serial), so that a repeated refusal is seen as an answer.
  set(patch) {
    if ("status" in patch) patch = {...patch, serial: this.now.serial + 1};
    Object.assign(this.now, patch);
    this.setState({...this.now});
  }

  async componentDidMount() {
    document.addEventListener("keydown", (event) => this.key(event));
    window.addEventListener("resize", () => this.measure());
    new ResizeObserver(() => this.measure()).observe(this.box_element);
    this.measure();
    try {
      this.engine = await Engine.create();
    } catch (error) {
      this.set({status: `The engine did not start: ${error.message}`});
      return;
    }
    this.engine.onAnalysis = (report) => this.analysed(report);
    await this.new_game();
  }

  // A line above the board (the result, a longer status) moves the board's top, which its
  // box's own size does not tell.
  componentDidUpdate() {
    this.measure();
  }

  // Reads the room the board has: the box's width, the window's height below the box's top.
  measure() {
    const box = this.box_element;
    if (!box) return;
    const width = Math.floor(box.clientWidth);
    const height = Math.floor(window.innerHeight - box.getBoundingClientRect().top - 12);
    if (width !== this.now.box.width || height !== this.now.box.height)
      this.set({box: {width, height}});
  }

  engine_colour() {
    return 3 - this.now.human;
  }

  // The positions of the game so far (see positions), made again only when the game changes.
  boards() {
    if (this.boards_of.game !== this.now.game)
      this.boards_of = {game: this.now.game, boards: positions(this.now.game)};
    return this.boards_of.boards;
  }

  // The game as it stands changed: what was shown of its position before goes (a review of an
  // earlier move stays).
  moved(patch) {
    this.set({
      analysis: null,
      analysing: false,
      territory: null,
      show_territory: false,
      ...patch
    });
  }

  // Records black's win rate after the game's `moves` moves, from a report for colour.
  chart(moves, colour, win_rate) {
    const graph = this.now.graph.slice(0, moves + 1);
    graph[moves] = black_win_rate(colour, win_rate);
    this.set({graph});
  }

  // Starts a game with the settings shown; the engine moves first when it has the first turn.
  async new_game() {
    const {size, komi, handicap} = this.now;
    if (!Number.isFinite(komi) || Math.abs(komi * 10 - Math.round(komi * 10)) > 1e-9) {
      this.set({status: "Komi is a number with at most one decimal"});
      return;
    }
    let game;
    try {
      game = await this.engine.newGame({size, komi, handicap});
    } catch (error) {
      this.set({status: `The game could not start: ${error.message}`});
      return;
    }
    this.moved({game, view: null, over: null, win_rate: null, graph: [], status: "Your move"});
    await this.engine_turn();
  }

  // The engine plays while it has the turn and the game is on; then ends the game if it passed
  // after a pass, or it resigned.
  async engine_turn() {
    const {game, over} = this.now;
    if (over || game.toMove !== this.engine_colour()) return;
    this.set({thinking: true, status: `${colour_name(this.engine_colour())} is thinking…`});
    let reply;
    try {
      const options = {...search_of(this.now.level), resignBelow: resign_below(game)};
      reply = await this.engine.genmove(this.engine_colour(), options);
    } catch (error) {
      this.set({thinking: false, status: `The engine failed: ${error.message}`});
      return;
    }
    this.moved({thinking: false, game: reply.state, win_rate: reply.winRate});
    if (this.now.level > 0) this.chart(reply.state.moves.length, this.engine_colour(), reply.winRate);
    if (reply.move === RESIGN) {
      this.finish_by_resignation(this.engine_colour());
    } else if (two_passes(reply.state.moves)) {
      await this.finish_by_passes();
    } else {
      const said = reply.move === PASS ? "The engine passes. " : "";
      this.set({status: `${said}Your move`});
    }
  }

  // Whether the player may move now: a game on, no search of the engine's, the player's turn.
  playing() {
    const {game, over, thinking} = this.now;
    return game && !over && !thinking && game.toMove === this.now.human;
  }

  // Plays the player's stone at [x, y], or explains why it may not be played there.
  async play_at([x, y]) {
    const {game, over, thinking, view} = this.now;
    if (!game || over || thinking) return;
    if (view !== null) {
      this.set({status: "You are reviewing an earlier move: return to the game to play"});
      return;
    }
    if (game.toMove !== this.now.human) {
      this.set({status: "Wait for the engine's move"});
      return;
    }
    await this.human_move(y * game.size + x);
  }

  // Plays the player's move (an index or PASS); a click while one is on its way is dropped.
  // The engine's worker stops any analysis before it plays the move.
  async human_move(point) {
    if (this.sending) return;
    this.sending = true;
    let answer;
    try {
      answer = await this.engine.play(this.now.human, point);
    } finally {
      this.sending = false;
    }
    if (!answer.ok) {
      this.set({status: refusal_message(answer.reason)});
      return;
    }
    this.moved({game: answer.state, view: null});
    if (two_passes(answer.state.moves))
      await this.finish_by_passes();
    else
      await this.engine_turn();
  }

  async pass() {
    if (!this.playing()) return;
    await this.human_move(PASS);
  }

  // Takes back the player's last move with the engine's reply after it; after the end of the
  // game, takes back the last pass and plays on.
  async undo() {
    const {game, thinking, over} = this.now;
    if (game && !thinking && over && over.final == null) {
      // A resignation is no move: taking it back goes on with the game as it stood.
      this.moved({view: null, over: null, status: "Resignation taken back"});
      await this.engine_turn();
      return;
    }
    if (!game || thinking || game.moves.length === 0) {
      this.set({status: "There is no move to take back"});
      return;
    }
    let state = await this.engine.undo();
    while (state.moves.length > 0 && state.toMove !== this.now.human)
      state = await this.engine.undo();
    this.moved({
      game: state,
      view: null,
      over: null,
      win_rate: null,
      graph: this.now.graph.slice(0, state.moves.length + 1),
      status: "Move taken back. Your move",
    });
    await this.engine_turn();
  }

  resign() {
    const {game, over, thinking} = this.now;
    if (!game || over || thinking) return;
    this.finish_by_resignation(this.now.human);
  }

  finish_by_resignation(loser) {
    const result = `${loser === BLACK ? "W" : "B"}+R`;
    this.set({
      over: {result, dead: [], final: null, loser},
      status: `${colour_name(loser)} resigns: ${result}`
    });
  }

  // Ends the game after two passes: the engine's dead stones, the area score without them,
  // and its territory shown.
  async finish_by_passes() {
    this.set({thinking: true, status: "Counting the score…"});
    let score, territory;
    try {
      score = await this.engine.score(score_search(this.now.level));
      territory = await this.engine.territory(score_search(this.now.level));
    } catch (error) {
      this.set({thinking: false, status: `The score could not be counted: ${error.message}`});
      return;
    }
    const result = result_text(score.final);
    const moves = this.now.game.moves.length;
    this.set({
      thinking: false,
      over: {result, dead: score.dead, final: score.final, area: score.area},
      territory: {moves, ownership: territory.ownership, dead: score.dead},
      show_territory: true,
      status: `Game over: ${result}`,
    });
  }

  // Shows or hides the engine's estimate of the territory of the position as it stands.
  async toggle_territory() {
    const {game, thinking, show_territory, territory} = this.now;
    if (!game || thinking) return;
    if (show_territory || (territory && territory.moves === game.moves.length)) {
      this.set({show_territory: !show_territory});
      return;
    }
    const said = this.now.status;
    this.set({thinking: true, analysing: false, status: "Estimating the territory…"});
    let found;
    try {
      found = await this.engine.territory(score_search(this.now.level));
    } catch (error) {
      this.set({thinking: false, status: `The territory could not be estimated: ${error.message}`});
      return;
    }
    this.set({
      thinking: false,
      territory: {moves: game.moves.length, ...found},
      show_territory: true,
      status: said,
    });
  }

  // Starts the engine's search of the position for the player: kind "hint" ends after
  // hint_playouts, "analysis" runs until stopped or a move. Its reports come only after the
  // worker's answer, so the page knows the analysis's serial before the first.
  async start_analysis(kind) {
    if (!this.playing() || this.now.view !== null) return;
    const {game, level} = this.now;
    const total = kind === "hint" ? hint_playouts(level) : 0;
    const options = {...analysis_step(), seed: bounds.seed, total, count: SHOWN[kind]};
    const {serial} = await this.engine.analyze(game.toMove, options);
    this.set({
      analysing: kind === "analysis",
      analysis: {
        kind,
        serial,
        moves: game.moves.length,
        colour: game.toMove,
        candidates: [],
        playouts: 0,
        done: false
      },
    });
  }

  async toggle_analysis() {
    if (this.now.analysing) {
      this.set({analysing: false, analysis: null});
      await this.engine.stopAnalysis();
      return;
    }
    await this.start_analysis("analysis");
  }

  // An analysis's report: drawn and charted when it is the one the page waits for.
  analysed(report) {
    this.set({reports: this.now.reports + 1});
    const {analysis, game} = this.now;
    if (!analysis || report.serial !== analysis.serial || analysis.moves !== game.moves.length)
      return;
    if (report.error) {
      this.set({analysing: false, analysis: null, status: `The analysis failed: ${report.error}`});
      return;
    }
    const {candidates, playouts, done, winRate, colour} = report;
    this.set({
      analysis: {...analysis, candidates, playouts, done},
      analysing: this.now.analysing && !done,
    });
    this.chart(analysis.moves, colour, winRate);
  }

  // Shows position k of the game (0 the start), or the game as it is from its last move on.
  review(k) {
    const {game} = this.now;
    if (!game) return;
    const last = game.moves.length;
    const view = Math.max(0, Math.min(k, last));
    this.set({view: view === last ? null : view, hover: null});
  }

  shown_move() {
    return this.now.view ?? (this.now.game ? this.now.game.moves.length : 0);
  }

  // The keys: the arrows (and Home, End) review, p passes, u takes back.
  key(event) {
    if (typing(event)) return;
    const actions = {
      ArrowLeft: () => this.review(this.shown_move() - 1),
      ArrowRight: () => this.review(this.shown_move() + 1),
      Home: () => this.review(0),
      End: () => this.review(Infinity),
      p: () => this.pass(),
      u: () => this.undo(),
    };
    const action = actions[event.key];
    if (!action) return;
    event.preventDefault();
    action();
  }

  download() {
    const {game, over} = this.now;
    if (!game) return;
    const text = game_to_sgf(game, over ? over.result : "");
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([text], {type: "application/x-go-sgf"}));
    link.download = "game.sgf";
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  // Loads the file chosen, and empties the input, so that choosing the same file again loads
  // it again.
  chose_file(input) {
    const file = input.files[0];
    input.value = "";
    this.load(file);
  }

  // Replays an SGF file's game through the engine; stops at the first move it refuses.
  async load(file) {
    if (!file || this.now.thinking) return;
    try {
      // A file's bytes are at least the characters they decode to: one too long is refused
      // before it is read.
      check_sgf_length(file.size);
      await this.replay(sgf_to_game(await file.text()), file.name);
    } catch (error) {
      this.set({thinking: false, status: `Could not load ${file.name}: ${error.message}`});
    }
  }

  async replay(record, name) {
    const handicap = record.handicap.length;
    let game = await this.engine.newGame({size: record.size, komi: record.komi, handicap});
    this.moved({view: null, over: null, win_rate: null, graph: []});
    if (handicap && [...game.handicap].sort().join() !== [...record.handicap].sort().join()) {
      this.set({game, status: `${name}: its handicap stones are not the standard ones`});
      return;
    }
    for (const [i, move] of record.moves.entries()) {
      const answer = await this.engine.play(move.colour, move.point);
      if (!answer.ok) {
        this.set(
            {game, status: `${name}: move ${i + 1} refused: ${refusal_message(answer.reason)}`});
        return;
      }
      game = answer.state;
    }
    this.set({size: record.size, komi: record.komi, handicap, game, over: null, win_rate: null});
    if (two_passes(game.moves))
      await this.finish_by_passes();
    else {
      this.set({status: `Loaded ${name}: ${game.moves.length} moves`});
      await this.engine_turn();
    }
  }

  settings() {
    const s = this.now;
    const number = (key, options) => (e) =>
        this.set({[key]: Number(e.currentTarget.value), ...options});
    const select = (id, key, values, label, extra = {}) =>
        h("select", {id, value: s[key], onChange: number(key), ...extra},
          values.map((v) => h("option", {value: v}, label ? label(v) : String(v))));
    return h(
        "fieldset", {class: "settings"}, h("legend", null, "New game"),
        field("Board ", select("size", "size", [9, 13, 19], (v) => `${v}×${v}`)),
        field("Level ",
              select("level", "level", LEVELS.map((l) => l.level), level_label,
                     {"aria-describedby": "level-about"})),
        h("p", {id: "level-about", class: "about"}, level_description(s.level, s.size)),
        field("You play ", select("colour", "human", [BLACK, WHITE], colour_name)),
        field(
            "Komi ",
            h("input",
              {id: "komi", type: "number", step: "0.5", value: s.komi, onChange: number("komi")})),
        field("Handicap ", select("handicap", "handicap", [0, 2, 3, 4, 5, 6, 7, 8, 9])),
        h("button", {id: "new-game", onClick: () => this.new_game(), disabled: s.thinking},
          "New game"));
  }

  // The candidates drawn on the live board, best first, with their vertices.
  drawn_candidates() {
    const {analysis, game, view} = this.now;
    if (!analysis || !game || view !== null || analysis.moves !== game.moves.length) return [];
    return analysis.candidates.filter((c) => c.point >= 0).slice(0, SHOWN[analysis.kind]);
  }

  // The candidate under the pointer, whose variation the board shows.
  hovered_candidate() {
    const {hover, game} = this.now;
    if (!hover) return null;
    const at = hover[1] * game.size + hover[0];
    return this.drawn_candidates().find((c) => c.point === at) ?? null;
  }

  // Shudan's maps of what the board shows: the position (or the hovered variation over it),
  // the markers, the hover stone, the candidates' heat and the territory's paint.
  board_maps(n) {
    const {game, over, view, hover, territory, show_territory} = this.now;
    const empty = () => Array.from({length: n}, () => Array(n).fill(null));
    const maps = {markers: empty(), ghosts: empty(), heat: empty(), paint: null, dimmed: []};
    if (!game) return {...maps, signs: Array.from({length: n}, () => Array(n).fill(0))};
    const k = view ?? game.moves.length;
    let board = this.boards()[k];
    const last = game.moves[k - 1];
    if (last && last.point >= 0) {
      const [x, y] = vertex_of(last.point, n);
      maps.markers[y][x] = {type: "circle", label: "Last move"};
    }
    const candidates = this.drawn_candidates();
    const top = Math.max(1, ...candidates.map((c) => c.visits));
    for (const c of candidates) {
      const [x, y] = vertex_of(c.point, n);
      maps.heat[y][x] = {
        strength: Math.max(1, Math.round((c.visits / top) * 9)),
        text: `${Math.round(c.winRate * 100)}%\n${short_count(c.visits)}`,
      };
    }
    const variation = this.hovered_candidate();
    if (variation) {
      const played = play_variation(board, this.now.analysis.colour, variation.pv);
      board = played.board;
      maps.markers = empty();
      maps.heat = empty();
      for (const [[x, y], number] of played.numbers)
        maps.markers[y][x] = {type: "label", label: String(number)};
    } else if (hover && view === null && this.playing() &&
               may_play(board, game.toMove, hover)) {
      maps.ghosts[hover[1]][hover[0]] = {sign: sign_of(game.toMove), faint: true};
    }
    const live = view === null;
    if (live && show_territory && territory && territory.moves === game.moves.length) {
      maps.paint = empty().map((row, y) => row.map((_, x) => {
        const owner = territory.ownership[y * n + x];
        const stone = board.get([x, y]);
        // A living stone on its own point needs no paint; an empty point or a dead stone does.
        return Math.abs(owner) < 0.2 || Math.sign(owner) === stone ? 0 : owner;
      }));
      maps.dimmed = territory.dead.map((p) => vertex_of(p, n));
    }
    if (live && over) maps.dimmed = over.dead.map((p) => vertex_of(p, n));
    return {...maps, signs: board.signMap};
  }

  board() {
    const {game, box} = this.now;
    const n = game ? game.size : this.now.size;
    const {signs, markers, ghosts, heat, paint, dimmed} = this.board_maps(n);
    // Shudan's board with coordinates is n + 2 vertices wide, and its border a few tenths more.
    const room = Math.min(box.width, Math.max(box.height, 240));
    const vertex_size = Math.max(12, Math.min(80, Math.floor(room / (n + 2.4))));
    const set_hover = (vertex) => this.set({hover: vertex});
    return h(Goban, {
      id: "board",
      vertexSize: vertex_size,
      showCoordinates: true,
      signMap: signs,
      markerMap: markers,
      ghostStoneMap: ghosts,
      heatMap: heat,
      paintMap: paint ?? undefined,
      dimmedVertices: dimmed,
      busy: this.now.thinking || !game,
      onVertexClick: (_, vertex) => this.play_at(vertex),
      onVertexMouseEnter: (_, vertex) => set_hover(vertex),
      onVertexMouseLeave: (_, vertex) => {
        const {hover} = this.now;
        if (hover && hover[0] === vertex[0] && hover[1] === vertex[1]) set_hover(null);
      },
    });
  }

  // The board's name for a screen reader, which reads the game from the move list: the side to
  // move and the last move, or the move reviewed.
  board_label() {
    const {game, view} = this.now;
    if (!game) return `Board ${this.now.size}×${this.now.size}, the engine starting`;
    const n = game.size;
    const k = this.shown_move();
    const last = game.moves[k - 1];
    const move = last ? `, move ${k}: ${colour_name(last.colour)} ${point_name(last.point, n)}` : "";
    const when = view === null ? `${colour_name(game.toMove)} to move` : `reviewing move ${k}`;
    return `Board ${n}×${n}, ${when}${move}`;
  }

  // First, back, forward, and back to the game; the move shown.
  review_bar() {
    const {game, view} = this.now;
    const last = game ? game.moves.length : 0;
    const k = this.shown_move();
    const button = (id, label, text, target, disabled, keys) => h(
        "button", {
          id,
          "aria-label": label,
          "aria-keyshortcuts": keys,
          disabled: !game || disabled,
          onClick: () => this.review(target),
        },
        text);
    return h(
        "div", {class: "review"},
        h("div", {class: "buttons", role: "group", "aria-label": "Review"},
          button("first", "First position", "«", 0, k === 0, "Home"),
          button("back", "Previous move", "◀", k - 1, k === 0, "ArrowLeft"),
          button("forward", "Next move", "▶", k + 1, k === last, "ArrowRight"),
          button("live", "Return to the game", "Return to game", last, view === null, "End")),
        h("p", {id: "review-note", class: "note", "aria-live": "polite"},
          view === null ? "" : `Reviewing move ${view} of ${last}: the game waits`));
  }

  analysis_panel() {
    const {analysis, game, view} = this.now;
    const shown = this.drawn_candidates();
    if (!analysis || !game || view !== null || analysis.moves !== game.moves.length) return null;
    const who = colour_name(analysis.colour);
    const head = analysis.kind === "hint" ?
        (analysis.done ? `Hint for ${who}` : `Looking for a hint for ${who}…`) :
        `Analysing for ${who}`;
    const variation = this.hovered_candidate();
    return h(
        "div", {id: "analysis", class: "analysis", "aria-live": "polite"},
        h("p", null, `${head}: ${analysis.playouts.toLocaleString("en-US")} playouts`),
        h("ol", {id: "candidates"},
          shown.map((c) => h(
              "li", {"data-point": c.point},
              `${point_name(c.point, game.size)}: ${Math.round(c.winRate * 100)} % ` +
                  `(${short_count(c.visits)} visits)`))),
        h("p", {id: "pv", class: "note"},
          variation ?
              `Variation: ${variation.pv.map((p) => point_name(p, game.size)).join(" ")}` :
              "Point at a candidate to see its variation"));
  }

  move_list() {
    const {game} = this.now;
    if (!game) return null;
    const k = this.shown_move();
    return h(
        "ol", {id: "moves", class: "moves", "aria-label": "Moves"},
        game.moves.map((m, i) => h(
            "li", null,
            h("button", {
              "data-move": i + 1,
              "aria-current": i + 1 === k ? "step" : undefined,
              "aria-label": `Move ${i + 1}: ${colour_name(m.colour)} ${point_name(m.point, game.size)}`,
              onClick: () => this.review(i + 1),
            },
              `${m.colour === BLACK ? "B" : "W"} ${point_name(m.point, game.size)}`))));
  }

  panel() {
    const {game, over, thinking, win_rate, analysing, show_territory, view} = this.now;
    const playing = game && !over && !thinking;
    const may_search = this.playing() && view === null;
    const engine = colour_name(this.engine_colour());
    return h(
        "div", {class: "panel"}, this.review_bar(),
        h("div", {class: "buttons"},
          h("button",
            {id: "pass", onClick: () => this.pass(), disabled: !playing, "aria-keyshortcuts": "p"},
            "Pass"),
          h("button", {
            id: "undo",
            onClick: () => this.undo(),
            disabled: !game || thinking,
            "aria-keyshortcuts": "u"
          },
            "Undo"),
          h("button", {id: "resign", onClick: () => this.resign(), disabled: !playing}, "Resign")),
        h("div", {class: "buttons"},
          h("button", {
            id: "hint",
            onClick: () => this.start_analysis("hint"),
            disabled: !may_search,
          },
            "Hint"),
          h("button", {
            id: "analyse",
            "aria-pressed": String(analysing),
            onClick: () => this.toggle_analysis(),
            disabled: !may_search && !analysing,
          },
            "Analyse"),
          h("button", {
            id: "territory",
            "aria-pressed": String(show_territory),
            onClick: () => this.toggle_territory(),
            disabled: !game || thinking,
          },
            "Territory")),
        this.analysis_panel(),
        game &&
            h("dl", {class: "facts"}, h("dt", null, "Captures"),
              h("dd", {
                id: "captures",
                "data-black": game.captures.black,
                "data-white": game.captures.white
              },
                `Black ${game.captures.black}, White ${game.captures.white}`),
              h("dt", null, "Moves"), h("dd", {id: "move-count"}, String(game.moves.length)),
              h("dt", null, `${engine}'s win rate`),
              h("dd", {id: "winrate", "data-value": win_rate ?? ""},
                win_rate == null ? "–" : `${Math.round(win_rate * 100)}%`),
              h("dt", null, "Score"),
              h("dd", {
                id: "score",
                "data-final": over && over.final != null ? over.final : "",
                "data-result": over ? over.result : ""
              },
                over ? over.result : "–"),
              over && over.final != null && h("dt", null, "Area score"),
              over && over.final != null &&
                  h("dd", {id: "area", "data-area": over.area},
                    `${over.final} without the ${over.dead.length} dead ` +
                        `stone${over.dead.length === 1 ? "" : "s"} ` +
                        `(${over.area} counting every stone)`)),
        h("div",
          {id: "thinking", class: thinking ? "thinking on" : "thinking", "aria-hidden": !thinking},
          thinking ? "Thinking…" : ""),
        game && h("p", {class: "note"}, "Black's win rate by move (a click reviews the move):"),
        game && h(Win_rate_graph, {
          values: this.now.graph,
          moves: game.moves.length,
          current: this.shown_move(),
          on_pick: (k) => this.review(k),
        }),
        this.move_list(), this.settings(),
        h("div", {class: "buttons"},
          h("button", {id: "download", onClick: () => this.download(), disabled: !game},
            "Download SGF"),
          h("label", {class: "file"}, "Load SGF ", h("input", {
              id: "load",
              type: "file",
              accept: ".sgf",
              onChange: (e) => this.chose_file(e.currentTarget)
            }))),
        h("p", {class: "note"}, "Keys: ← and → review the moves, p passes, u takes back."));
  }

  render() {
    const {game, status, over, view, analysing} = this.now;
    const loser = over && (over.loser ?? (over.final > 0 ? WHITE : BLACK));
    return h(
        "main", {
          "data-over": over ? "yes" : "no",
          "data-to-move": game ? game.toMove : "",
          "data-view": view ?? "",
          "data-analysing": analysing ? "yes" : "no",
        },
        h("header", null, h("h1", null, "Go against mcts-ai"),
          h("p", {id: "status", role: "status", "data-serial": this.now.serial}, status),
          over && h("p", {id: "message", class: "message", role: "alert"},
                    result_message(over, loser))),
        h("div", {class: "layout"},
          h("div", {
            class: "board-box",
            ref: (element) => (this.box_element = element),
            role: "img",
            "aria-label": this.board_label(),
            "data-reports": this.now.reports,
          },
            this.board()),
          this.panel()));
  }
}

render(h(App), document.getElementById("app"));
