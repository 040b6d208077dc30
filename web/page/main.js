// The page: a game of Go against the engine, the board drawn by Shudan's Goban. The engine runs
// in a Web Worker behind engine.js; every call to it is awaited, so the page stays live while
// it searches. Elements the tests drive carry stable ids (#status, #pass, #undo, ...).
import {Goban} from "@sabaki/shudan";
import {Component, h, render} from "preact";

import {Engine} from "./engine.js";
import {
  BLACK,
  colour_name,
  game_to_sgf,
  PASS,
  refusal_message,
  RESIGN,
  result_text,
  sgf_to_game,
  sign_map,
  two_passes,
  vertex_of,
  WHITE
} from "./game.js";

// The page's address may fix the level and bound the searches: ?level=1&playouts=200&seed=7
// (a short, repeatable game for tests and demonstrations).
const query = new URLSearchParams(location.search);
const bounds = {};
for (const key of ["playouts", "seed"])
  if (query.has(key)) bounds[key] = Number(query.get(key));
const first_level = query.has("level") ? Number(query.get("level")) : 1;

// The search of each level's move, and of the dead stones at the end (level 0 is the exact
// engine, whose dead stones come from a search of level 1).
const search_of = (level) => ({level, ...bounds});
const score_search = (level) => ({...bounds, level: Math.max(level, 1)});

const field = (label, control) => h("label", {class: "field"}, label, control);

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
    };
    this.state = {...this.now};
  }

  // Applies patch to the page's state; a status said again counts as new (#status's
  // data-serial), so that a repeated refusal is seen as an answer.
  set(patch) {
    if ("status" in patch) patch = {...patch, serial: this.now.serial + 1};
    Object.assign(this.now, patch);
    this.setState({...this.now});
  }

  async componentDidMount() {
    try {
      this.engine = await Engine.create();
    } catch (error) {
      this.set({status: `The engine did not start: ${error.message}`});
      return;
    }
    await this.new_game();
  }

  engine_colour() {
    return 3 - this.now.human;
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
    this.set({game, over: null, win_rate: null, status: "Your move"});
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
      reply = await this.engine.genmove(this.engine_colour(), search_of(this.now.level));
    } catch (error) {
      this.set({thinking: false, status: `The engine failed: ${error.message}`});
      return;
    }
    this.set({thinking: false, game: reply.state, win_rate: reply.winRate});
    if (reply.move === RESIGN) {
      this.finish_by_resignation(this.engine_colour());
    } else if (two_passes(reply.state.moves)) {
      await this.finish_by_passes();
    } else {
      const said = reply.move === PASS ? "The engine passes. " : "";
      this.set({status: `${said}Your move`});
    }
  }

  // Plays the player's stone at [x, y], or explains why it may not be played there.
  async play_at([x, y]) {
    const {game, over, thinking} = this.now;
    if (!game || over || thinking) return;
    if (game.toMove !== this.now.human) {
      this.set({status: "Wait for the engine's move"});
      return;
    }
    await this.human_move(y * game.size + x);
  }

  // Plays the player's move (an index or PASS); a click while one is on its way is dropped.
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
    this.set({game: answer.state});
    if (two_passes(answer.state.moves))
      await this.finish_by_passes();
    else
      await this.engine_turn();
  }

  async pass() {
    const {game, over, thinking} = this.now;
    if (!game || over || thinking || game.toMove !== this.now.human) return;
    await this.human_move(PASS);
  }

  // Takes back the player's last move with the engine's reply after it; after the end of the
  // game, takes back the last pass and plays on.
  async undo() {
    const {game, thinking, over} = this.now;
    if (game && !thinking && over && over.final == null) {
      // A resignation is no move: taking it back goes on with the game as it stood.
      this.set({over: null, status: "Resignation taken back"});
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
    this.set({game: state, over: null, win_rate: null, status: "Move taken back. Your move"});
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
      over: {result, dead: [], final: null},
      status: `${colour_name(loser)} resigns: ${result}`
    });
  }

  // Ends the game after two passes: the engine's dead stones, the area score without them.
  async finish_by_passes() {
    this.set({thinking: true, status: "Counting the score…"});
    let score;
    try {
      score = await this.engine.score(score_search(this.now.level));
    } catch (error) {
      this.set({thinking: false, status: `The score could not be counted: ${error.message}`});
      return;
    }
    const result = result_text(score.final);
    this.set({
      thinking: false,
      over: {result, dead: score.dead, final: score.final, area: score.area},
      status: `Game over: ${result}`,
    });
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
      await this.replay(sgf_to_game(await file.text()), file.name);
    } catch (error) {
      this.set({thinking: false, status: `Could not load ${file.name}: ${error.message}`});
    }
  }

  async replay(record, name) {
    const handicap = record.handicap.length;
    let game = await this.engine.newGame({size: record.size, komi: record.komi, handicap});
    this.set({over: null, win_rate: null});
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
    const select = (id, key, values, label) =>
        h("select", {id, value: s[key], onChange: number(key)},
          values.map((v) => h("option", {value: v}, label ? label(v) : String(v))));
    return h(
        "fieldset", {class: "settings"}, h("legend", null, "New game"),
        field("Board ", select("size", "size", [9, 13, 19], (v) => `${v}×${v}`)),
        field(
            "Level ",
            select(
                "level", "level", [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10],
                (v) => (v ? String(v) : "0 (fast)"))),
        field("You play ", select("colour", "human", [BLACK, WHITE], colour_name)),
        field(
            "Komi ",
            h("input",
              {id: "komi", type: "number", step: "0.5", value: s.komi, onChange: number("komi")})),
        field("Handicap ", select("handicap", "handicap", [0, 2, 3, 4, 5, 6, 7, 8, 9])),
        h("button", {id: "new-game", onClick: () => this.new_game(), disabled: s.thinking},
          "New game"));
  }

  board() {
    const {game, over} = this.now;
    const n = game.size;
    const last = game.moves[game.moves.length - 1];
    const markers = Array.from({length: n}, () => Array(n).fill(null));
    if (last && last.point >= 0) {
      const [x, y] = vertex_of(last.point, n);
      markers[y][x] = {type: "circle", label: "Last move"};
    }
    const dead = over ? over.dead.map((p) => vertex_of(p, n)) : [];
    return h(Goban, {
      id: "board",
      vertexSize: Math.floor(Math.min(34, 560 / (n + 1))),
      showCoordinates: true,
      signMap: sign_map(game.board, n),
      markerMap: markers,
      dimmedVertices: dead,
      busy: this.now.thinking,
      onVertexClick: (_, vertex) => this.play_at(vertex),
    });
  }

  panel() {
    const {game, over, thinking, win_rate} = this.now;
    const playing = game && !over && !thinking;
    const engine = colour_name(this.engine_colour());
    return h(
        "div", {class: "panel"}, this.settings(),
        h("div", {class: "buttons"},
          h("button", {id: "pass", onClick: () => this.pass(), disabled: !playing}, "Pass"),
          h("button", {id: "undo", onClick: () => this.undo(), disabled: !game || thinking},
            "Undo"),
          h("button", {id: "resign", onClick: () => this.resign(), disabled: !playing}, "Resign")),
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
        h("div", {class: "buttons"},
          h("button", {id: "download", onClick: () => this.download(), disabled: !game},
            "Download SGF"),
          h("label", {class: "file"}, "Load SGF ", h("input", {
              id: "load",
              type: "file",
              accept: ".sgf",
              onChange: (e) => this.chose_file(e.currentTarget)
            }))));
  }

  render() {
    const {game, status, over} = this.now;
    return h(
        "main", {"data-over": over ? "yes" : "no", "data-to-move": game ? game.toMove : ""},
        h("h1", null, "Go against mcts-ai"),
        h("p", {id: "status", role: "status", "data-serial": this.now.serial}, status),
        h("div", {class: "layout"}, h("div", {class: "board-box"}, game ? this.board() : null),
          this.panel()));
  }
}

render(h(App), document.getElementById("app"));
