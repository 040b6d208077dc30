// What each of the engine's levels means to a player: its playouts a move, about how long a
// move takes in the browser, and how it fares against GNU Go 3.8 on 9x9 at komi 7 (the win
// rates of scripts/levels.sh, docs/strength-and-performance.md).

// level, playouts a move, win rates against GNU Go level 0 and level 10, in percent.
export const LEVELS = [
  {level: 0, playouts: 234, gnugo0: 0, gnugo10: 0},
  {level: 1, playouts: 1000, gnugo0: 35, gnugo10: 32},
  {level: 2, playouts: 2000, gnugo0: 40, gnugo10: 15},
  {level: 3, playouts: 3500, gnugo0: 48, gnugo10: 46},
  {level: 4, playouts: 6000, gnugo0: 62, gnugo10: 48},
  {level: 5, playouts: 10000, gnugo0: 72, gnugo10: 48},
  {level: 6, playouts: 16000, gnugo0: 70, gnugo10: 55},
  {level: 7, playouts: 27000, gnugo0: 72, gnugo10: 52},
  {level: 8, playouts: 45000, gnugo0: 75, gnugo10: 50},
  {level: 9, playouts: 65000, gnugo0: 82, gnugo10: 60},
  {level: 10, playouts: 90000, gnugo0: 83, gnugo10: 66},
];

// The page's level unless its address names one: within a second a move on 9x9 and about one
// and a quarter on 13x13 in headless Chromium, and as strong against GNU Go as level 8, which
// takes two thirds longer.
export const DEFAULT_LEVEL = 7;

// The tree search's playouts a second in the browser's one-threaded WebAssembly engine, from
// an empty board (a midgame's playouts are shorter): measured in headless Chromium over levels
// 5 to 10 on the machine of the strength tables.
const PLAYOUTS_PER_SECOND = {9: 43000, 13: 21300, 19: 9700};

// About how long a move takes, as a phrase: "about 0.6 s".
function duration(seconds) {
  if (seconds < 0.1) return "under 0.1 s";
  return `about ${seconds < 10 ? seconds.toFixed(1) : Math.round(seconds)} s`;
}

const thousands = (n) => n.toLocaleString("en-US");

// The sentence that explains a level on a board of side size (9, 13 or 19).
export function level_description(level, size) {
  const {playouts, gnugo0, gnugo10} = LEVELS[level];
  if (level === 0) {
    return `Level 0 is the exact search: ${playouts} short playouts a move, instant. It beats a ` +
        "random player (92 % on 9×9) but not GNU Go.";
  }
  const rate = PLAYOUTS_PER_SECOND[size] ?? PLAYOUTS_PER_SECOND[19];
  return `Level ${level}: ${thousands(playouts)} playouts a move, ` +
      `${duration(playouts / rate)} a move on ${size}×${size}. On 9×9 it wins ${gnugo0} % ` +
      `against GNU Go level 0 and ${gnugo10} % against GNU Go level 10.`;
}

// The level's name in the level menu.
export function level_label(level) {
  if (level === 0) return "0 (exact search)";
  return level === DEFAULT_LEVEL ? `${level} (default)` : String(level);
}
