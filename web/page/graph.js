// The win-rate graph: black's chance of winning after each move, as the engine judged it, with
// a column per move that a click reviews.
import {h} from "preact";

const WIDTH = 300;
const HEIGHT = 90;

// Takes values (entry k: black's win rate after k moves, or undefined where the engine gave
// none), moves (the game's move count), current (the move shown) and on_pick(k). Answers the
// graph's SVG element.
export function Win_rate_graph({values, moves, current, on_pick}) {
  const last = Math.max(moves, 1);
  const x_of = (k) => (k / last) * WIDTH;
  const y_of = (rate) => (1 - rate) * HEIGHT;
  const known = values.map((rate, k) => [k, rate]).filter(([k, rate]) => rate != null && k <= moves);
  const line = known.map(([k, rate]) => `${x_of(k).toFixed(1)},${y_of(rate).toFixed(1)}`).join(" ");
  const latest = known[known.length - 1];
  const label = latest ?
      `Black's win rate over the game: ${Math.round(latest[1] * 100)} % after move ${latest[0]}` :
      "Black's win rate over the game: none yet";
  const column = WIDTH / last;
  return h(
      "svg", {
        id: "graph",
        class: "graph",
        viewBox: `0 0 ${WIDTH} ${HEIGHT}`,
        preserveAspectRatio: "none",
        role: "img",
        "aria-label": label,
      },
      h("rect", {class: "graph-white", x: 0, y: 0, width: WIDTH, height: HEIGHT}),
      h("line", {class: "graph-middle", x1: 0, y1: HEIGHT / 2, x2: WIDTH, y2: HEIGHT / 2}),
      h("line", {class: "graph-current", x1: x_of(current), y1: 0, x2: x_of(current), y2: HEIGHT}),
      known.length > 1 && h("polyline", {class: "graph-line", points: line}),
      known.length > 0 &&
          h("polygon", {
            class: "graph-black",
            points: `${x_of(known[0][0])},${HEIGHT} ${line} ${x_of(latest[0])},${HEIGHT}`,
          }),
      Array.from({length: moves + 1}, (_, k) => h(
          "rect", {
            class: "graph-column",
            "data-move": k,
            x: Math.max(x_of(k) - column / 2, 0),
            y: 0,
            width: column,
            height: HEIGHT,
            onClick: () => on_pick(k),
          },
          h("title", null,
            values[k] == null ? `Move ${k}` :
                                `Move ${k}: Black ${Math.round(values[k] * 100)} %`))));
}
