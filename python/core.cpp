// The native core of the Python package mcts_ai (the module mcts_ai._core): the exact search,
// the game record with its engine, SGF and vertices, over the project's static libraries. Points
// here are the engine's indices y*n + x (pass_point for a pass); the package's Python layer
// checks the caller's values, converts points and names the errors; this module checks them
// again, so that no call of it, however made, reaches the libraries with a value they do not take.
// Every search runs with the GIL released, so Python threads search in parallel, and a tree
// search can be interrupted: a signal whose handler raises (Ctrl-C's KeyboardInterrupt) stops it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "game/game_engine.h"
#include "game/game_record.h"
#include "host/sgf.h"
#include "host/vertex.h"
#include "rules/board_constants.h"

namespace py = pybind11;

namespace mcts_ai {
namespace {

// A C-contiguous int32 array, converted from whatever NumPy array or sequence the caller hands.
using Cells = py::array_t<int32_t, py::array::c_style | py::array::forcecast>;

// The widest board get_best_move answers for; from 32768 up it stops the process.
constexpr int32_t max_python_side = 32767;

// Takes cells of a board of side n (checked here: n*n of them) and the ko reference, a colour
// and a seed; answers get_best_move's point, or -1. The search runs on a context of the
// thread's own (seeded_best_move): seed 0 with a stream from the system, any other seed with its
// stream seeded from it first, as the game library's level 0 seeds its own, so that the call
// repeats. Memory that runs out is MemoryError, not the end of the interpreter. Cost: the
// 225-playout search, without the GIL.
int32_t best_move(const Cells& board, const Cells& previous, int32_t n, int32_t player,
                  uint64_t seed) {
    const int64_t area = int64_t{n} * n;
    if (n <= 0 || n > max_python_side || board.size() != area || previous.size() != area) {
        throw py::value_error("the boards must hold size * size cells, size 1 to 32767");
    }
    // Copies: without the GIL, another Python thread may write the caller's arrays meanwhile.
    const std::vector<int32_t> cells(board.data(), board.data() + area);
    const std::vector<int32_t> reference(previous.data(), previous.data() + area);
    py::gil_scoped_release unlocked;
    return seeded_best_move(cells.data(), reference.data(), n, player, seed);
}

// Engine settings from the package's keywords, resign_below the level's default unless given;
// ValueError when the library refuses them.
Engine_settings settings_of(int32_t level, int64_t playouts, double seconds, int32_t threads,
                            uint64_t seed, double resign_below = resign_by_level) {
    Engine_settings settings;
    settings.level = level;
    settings.playouts = playouts;
    settings.seconds = seconds;
    settings.threads = threads;
    settings.seed = seed;
    settings.resign_below = resign_below;
    const std::string problem = settings_problem(settings);
    if (!problem.empty()) {
        throw py::value_error(problem);
    }
    return settings;
}

// A (size, size) array of `values` that owns a copy of them.
template <typename Value>
py::array_t<Value> square_array(const std::vector<Value>& values, int32_t n) {
    py::array_t<Value> array({n, n});
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

using Candidate_tuple = std::tuple<int32_t, int64_t, float, float, std::vector<int32_t>>;
using Genmove_tuple =
    std::tuple<int32_t, float, float, int64_t, double, std::vector<Candidate_tuple>>;

// Answers komi when the hosts take it (is_host_komi); ValueError otherwise.
double checked_komi(double komi) {
    if (!is_host_komi(komi)) {
        throw py::value_error("komi must be finite, within MAX_KOMI and in tenths");
    }
    return komi;
}

// Answers size when it is a board side the game takes (1 to max_board_size); ValueError
// otherwise.
int32_t checked_size(int32_t size) {
    if (size < 1 || size > max_board_size) {
        throw py::value_error("size must be 1 to " + std::to_string(max_board_size) + ", not " +
                              std::to_string(size));
    }
    return size;
}

// Answers colour when it is black_stone or white_stone; ValueError otherwise.
int32_t checked_colour(int32_t colour) {
    if (colour != black_stone && colour != white_stone) {
        throw py::value_error("colour must be 1 (black) or 2 (white), not " +
                              std::to_string(colour));
    }
    return colour;
}

// The UTF-8 bytes of a str argument named `name`; ValueError when it holds what UTF-8 cannot
// encode (a lone surrogate, as "\ud800" or a failed decoding with surrogateescape leaves), where
// pybind11's own conversion would answer a TypeError that names no reason. Needs the GIL.
std::string utf8_text(const py::str& text, const char* name) {
    Py_ssize_t length = 0;
    const char* bytes = PyUnicode_AsUTF8AndSize(text.ptr(), &length);
    if (bytes == nullptr) {
        PyErr_Clear();
        const Py_ssize_t characters = PyUnicode_GetLength(text.ptr());
        Py_ssize_t at = 0;
        while (at < characters) {
            const Py_UCS4 c = PyUnicode_ReadChar(text.ptr(), at);
            if (c >= 0xD800 && c <= 0xDFFF) {
                break;
            }
            ++at;
        }
        throw py::value_error(std::string(name) +
                              " must be text that UTF-8 can encode, but holds a lone surrogate "
                              "at index " +
                              std::to_string(at));
    }
    return {bytes, static_cast<std::size_t>(length)};
}

// How often a thread waiting for an interruptible search looks for signals.
constexpr std::chrono::milliseconds signal_poll{20};

// The thread of an interruptible search, told to stop and joined however the wait for it is
// left, so that no exception of the waiting thread leaves it running (or ends the process, as
// a joinable std::thread destroyed does).
struct Search_thread {
    std::atomic<bool>& stop;
    std::thread thread;
    explicit Search_thread(std::atomic<bool>& search_stop) : stop(search_stop) {}
    Search_thread(const Search_thread&) = delete;
    Search_thread& operator=(const Search_thread&) = delete;
    ~Search_thread() {
        if (thread.joinable()) {
            stop.store(true, std::memory_order_relaxed);
            thread.join();
        }
    }
};

// Runs `search` (callable without arguments) on a thread of its own and answers what it
// answers, or rethrows what it throws. Meanwhile the calling thread, without the GIL, takes the
// GIL every signal_poll to run Python's signal handlers (PyErr_CheckSignals, which acts on the
// main thread only); when one raises (KeyboardInterrupt), it sets `stop`, which the search
// watches, waits for the search to end and throws that exception (py::error_already_set), the
// search's answer dropped. Called without the GIL. Where no thread can be started, runs `search`
// on the calling thread, which no signal then stops. Cost: the search, a thread's start, and a
// look for signals every signal_poll.
template <typename Search>
auto interruptible(std::atomic<bool>& stop, Search&& search) {
    // Shared with the thread, so that the task is still here to run when no thread starts.
    const auto task =
        std::make_shared<std::packaged_task<decltype(search())()>>(std::forward<Search>(search));
    std::future<decltype(search())> done = task->get_future();
    Search_thread runner(stop);
    try {
        runner.thread = std::thread([task] { (*task)(); });
    } catch (const std::system_error&) {
        (*task)();
        return done.get();
    }
    std::optional<py::error_already_set> raised;
    while (done.wait_for(signal_poll) == std::future_status::timeout) {
        const py::gil_scoped_acquire held;
        if (PyErr_CheckSignals() != 0) {
            raised.emplace();
            stop.store(true, std::memory_order_relaxed);
            break;
        }
    }
    runner.thread.join();
    if (raised) {
        throw std::move(*raised);
    }
    return done.get();
}

// A game with its engine for Python: the record, the engine's state, and a lock that keeps
// one thread at a time on them. No thread waits for the lock with the GIL held: a search takes
// the lock after giving up the GIL and returns it before taking the GIL back, and other work
// gives up the GIL while it waits. So a search in progress never stops other Python threads.
struct Python_game {
    Game_record record;
    Game_engine engine;
    std::mutex lock;

    // ValueError for a size or komi the hosts refuse (is_host_komi); the package says why
    // before.
    Python_game(int32_t size, double komi)
        : record(new_game(checked_size(size), checked_komi(komi))) {}
    explicit Python_game(Game_record&& from) : record(std::move(from)) {}

    // Runs `work` on the game without the GIL, under the game's lock.
    template <typename Work>
    auto without_gil(Work&& work) {
        py::gil_scoped_release released;
        const std::lock_guard<std::mutex> held(lock);
        return work();
    }

    // Runs the search `work` on the game without the GIL, under the game's lock, where a signal
    // whose handler raises stops it (interruptible), then answers `finish` of what it found,
    // still under the lock. When a signal stops it, the engine's counts of low moves are put
    // back as they were and the exception is thrown, the game as it was and `finish` not run.
    // `stop` is the search's stop, which the settings `work` searches with point to.
    template <typename Work, typename Finish>
    auto interruptible_search(std::atomic<bool>& stop, Work&& work, Finish&& finish) {
        py::gil_scoped_release released;
        const std::lock_guard<std::mutex> held(lock);
        const std::array<std::vector<Low_move>, 2> low_moves = engine.low_moves;
        try {
            return finish(interruptible(stop, std::forward<Work>(work)));
        } catch (const py::error_already_set&) {
            engine.low_moves = low_moves;
            throw;
        }
    }

    // Runs `work` on the game under its lock, the GIL held (work that never searches); while
    // another thread holds the lock, waits for it without the GIL.
    template <typename Work>
    auto locked(Work&& work) {
        std::unique_lock<std::mutex> held(lock, std::try_to_lock);
        if (!held.owns_lock()) {
            const py::gil_scoped_release released;
            held.lock();
        }
        return work();
    }
};

// The reason the game refuses colour's move at point, "" when it allows it; ValueError for a
// colour that is neither black nor white.
std::string move_problem(const Game_record& record, int32_t colour, int32_t point) {
    checked_colour(colour);
    if (record.moves.size() >= max_game_moves) {
        return "the game holds the most moves it may";
    }
    return verdict_text(judge_move(record, colour, point), Verdict_wording::sentence);
}

// Plays colour at point when the rules allow it; answers why not otherwise ("" when played).
// ValueError for a colour that is neither black nor white.
std::string play(Python_game& game, int32_t colour, int32_t point) {
    checked_colour(colour);
    return game.locked([&] {
        if (game.record.moves.size() >= max_game_moves) {
            return std::string("the game holds the most moves it may");
        }
        return std::string(
            verdict_text(play_move(game.record, colour, point), Verdict_wording::sentence));
    });
}

// The points colour may play now, ascending (no pass); ValueError for a colour that is neither
// black nor white. Cost: judge_move per empty point.
std::vector<int32_t> legal_points(Python_game& game, int32_t colour) {
    checked_colour(colour);
    return game.locked([&] {
        std::vector<int32_t> points;
        const std::vector<int32_t>& board = current_position(game.record);
        for (int32_t p = 0; p < static_cast<int32_t>(board.size()); ++p) {
            if (board[static_cast<std::size_t>(p)] == empty_point &&
                judge_move(game.record, colour, p) == Move_verdict::legal) {
                points.push_back(p);
            }
        }
        return points;
    });
}

// Plays the engine's move `found` for colour, unless a resignation, and answers it as the
// package takes it: (point, win rate, mean score, playouts, seconds, candidates), each candidate
// (point, visits, win rate, prior, principal variation). Called under the game's lock.
Genmove_tuple play_found(Game_record& record, int32_t colour, Engine_report& found) {
    if (found.point != resign_point &&
        play_move(record, colour, found.point) != Move_verdict::legal) {
        throw std::logic_error("the engine's move was refused by the game");
    }
    std::vector<Candidate_tuple> candidates;
    for (Tree_candidate& c : found.candidates) {
        candidates.emplace_back(c.point, c.visits, c.win_rate, c.prior,
                                std::move(c.principal_variation));
    }
    return Genmove_tuple{found.point,    found.win_rate, found.mean_score,
                         found.playouts, found.seconds,  std::move(candidates)};
}

// The engine's move for colour, played unless a resignation, with what the search found (as
// play_found answers it). A tree search (level 1 up) is interruptible: a signal whose handler
// raises stops it, and the exception leaves the game as it was, no move played. Level 0's
// search, a few milliseconds that no stop cuts, runs on the calling thread.
Genmove_tuple genmove(Python_game& game, int32_t colour, Engine_settings settings) {
    checked_colour(colour);
    if (settings.level == 0) {
        return game.without_gil([&] {
            if (game.record.moves.size() >= max_game_moves) {
                throw py::value_error("the game holds the most moves it may");
            }
            Engine_report found = generate_move(game.engine, game.record, colour, settings);
            return play_found(game.record, colour, found);
        });
    }
    std::atomic<bool> stop{false};
    settings.stop = &stop;
    return game.interruptible_search(
        stop,
        [&] {
            if (game.record.moves.size() >= max_game_moves) {
                throw py::value_error("the game holds the most moves it may");
            }
            return generate_move(game.engine, game.record, colour, settings);
        },
        [&](Engine_report found) { return play_found(game.record, colour, found); });
}

// Answers `finish` of what `search` (called with settings) finds for the game as it stands: an
// interruptible tree search (ownership, dead stones), which a signal whose handler raises stops
// with the game as it was.
template <typename Search, typename Finish>
auto search_position(Python_game& game, Engine_settings settings, Search&& search,
                     Finish&& finish) {
    std::atomic<bool> stop{false};
    settings.stop = &stop;
    return game.interruptible_search(
        stop, [&] { return search(settings); }, std::forward<Finish>(finish));
}

// The game as SGF text with the players, date and result given ("" leaves one out).
std::string to_sgf(Python_game& game, const py::str& black, const py::str& white,
                   const py::str& date, const py::str& result) {
    Sgf_info info{utf8_text(black, "black"), utf8_text(white, "white"), utf8_text(date, "date"),
                  utf8_text(result, "result")};
    return game.locked([&] { return write_sgf(game.record, info); });
}

// The game an SGF text records, its whole main line played; ValueError naming the line at
// fault when the text is no valid record, or the lone surrogate that keeps it from being text.
std::unique_ptr<Python_game> from_sgf(const py::str& text) {
    const Sgf_read_result read = read_sgf(utf8_text(text, "an SGF record"));
    if (!read.game) {
        throw py::value_error(read.error);
    }
    return std::make_unique<Python_game>(game_from_sgf(*read.game, read.game->moves.size()));
}

// The search keywords every search method takes, with the library's defaults.
auto search_arguments() {
    return std::make_tuple(py::arg("level") = default_level, py::arg("playouts") = int64_t{0},
                           py::arg("seconds") = 0.0, py::arg("threads") = 1,
                           py::arg("seed") = uint64_t{0});
}

// The point a vertex names on a board of side size (1 to max_board_size, else ValueError),
// pass_point for "pass", nothing when it names none.
std::optional<int32_t> vertex_point(const py::str& text, int32_t size) {
    return parse_vertex(utf8_text(text, "a vertex"), checked_size(size));
}

// The vertex of point (pass_point or a point of the board) on a board of side size (1 to
// max_board_size); ValueError for any other point or size.
std::string point_vertex(int32_t point, int32_t size) {
    checked_size(size);
    if (point != pass_point && (point < 0 || point >= size * size)) {
        throw py::value_error("point " + std::to_string(point) + " is neither the pass nor on a " +
                              std::to_string(size) + "x" + std::to_string(size) + " board");
    }
    return format_vertex(point, size);
}

// The Game methods that read or change the record without a search: its size, komi, position
// and moves, the colour to move, the checks and plays, the area score and SGF.
void define_game_record(py::class_<Python_game>& game) {
    game.def_property_readonly("size", [](Python_game& g) { return g.record.size; })
        .def_property_readonly("komi", [](Python_game& g) { return g.record.komi; })
        .def("position",
             [](Python_game& g) {
                 return g.locked(
                     [&] { return square_array(current_position(g.record), g.record.size); });
             })
        .def("moves",
             [](Python_game& g) {
                 return g.locked([&] {
                     std::vector<std::pair<int32_t, int32_t>> moves;
                     for (const Game_move& m : g.record.moves) {
                         moves.emplace_back(m.colour, m.point);
                     }
                     return moves;
                 });
             })
        .def("to_move",
             [](Python_game& g) { return g.locked([&] { return game_colour_to_move(g.record); }); })
        .def("check",
             [](Python_game& g, int32_t colour, int32_t point) {
                 return g.locked([&] { return move_problem(g.record, colour, point); });
             })
        .def("play", &play)
        .def("undo", [](Python_game& g) { return g.locked([&] { return undo_move(g.record); }); })
        .def("legal_points", &legal_points)
        .def("area_score",
             [](Python_game& g) {
                 return g.locked([&] {
                     return area_score(current_position(g.record), g.record.size, g.record.komi);
                 });
             })
        .def("to_sgf", &to_sgf, py::arg("black"), py::arg("white"), py::arg("date"),
             py::arg("result"))
        .def_static("from_sgf", &from_sgf, py::arg("text"));
}

// The Game methods that search (level 1 up as the tree search, in the background so that a
// signal can stop them): genmove, ownership, dead_stones and final_score.
void define_game_searches(py::class_<Python_game>& game) {
    const auto [level, playouts, seconds, threads, seed] = search_arguments();
    game.def(
            "genmove",
            [](Python_game& g, int32_t colour, int32_t lv, int64_t po, double se, int32_t th,
               uint64_t sd,
               double rb) { return genmove(g, colour, settings_of(lv, po, se, th, sd, rb)); },
            py::arg("colour"), level, playouts, seconds, threads, seed,
            py::arg("resign_below") = resign_by_level)
        .def(
            "ownership",
            [](Python_game& g, int32_t lv, int64_t po, double se, int32_t th, uint64_t sd) {
                const std::vector<float> found = search_position(
                    g, settings_of(lv, po, se, th, sd),
                    [&](const Engine_settings& s) {
                        return estimate_ownership(g.engine, g.record, s);
                    },
                    [](std::vector<float> values) { return values; });
                return square_array(found, g.record.size);
            },
            level, playouts, seconds, threads, seed)
        .def(
            "dead_stones",
            [](Python_game& g, int32_t lv, int64_t po, double se, int32_t th, uint64_t sd) {
                return search_position(
                    g, settings_of(lv, po, se, th, sd),
                    [&](const Engine_settings& s) {
                        return find_dead_stones(g.engine, g.record, s);
                    },
                    [](std::vector<int32_t> dead) { return dead; });
            },
            level, playouts, seconds, threads, seed)
        .def(
            "final_score",
            [](Python_game& g, int32_t lv, int64_t po, double se, int32_t th, uint64_t sd) {
                return search_position(
                    g, settings_of(lv, po, se, th, sd),
                    [&](const Engine_settings& s) {
                        return find_dead_stones(g.engine, g.record, s);
                    },
                    [&](const std::vector<int32_t>& dead) {
                        return score_without_dead_stones(g.record, dead);
                    });
            },
            level, playouts, seconds, threads, seed);
}

// Defines the class Game in `module`: its constructor, the record methods and the searches.
void define_game(py::module_& module) {
    py::class_<Python_game> game(module, "Game");
    game.def(py::init<int32_t, double>(), py::arg("size"), py::arg("komi"));
    define_game_record(game);
    define_game_searches(game);
}

}  // namespace
}  // namespace mcts_ai

PYBIND11_MODULE(_core, module) {
    using namespace mcts_ai;
    module.doc() = "The native core of mcts_ai; use the package's own functions.";
    module.attr("MAX_SIZE") = max_board_size;
    module.attr("MAX_KOMI") = max_komi;
    module.attr("MAX_LEVEL") = max_level;
    module.attr("MAX_THREADS") = max_tree_threads;
    module.attr("MAX_SECONDS") = max_move_seconds;
    module.attr("DEFAULT_LEVEL") = default_level;
    module.attr("PASS") = pass_point;
    module.attr("RESIGN") = resign_point;
    module.attr("RESIGN_BY_LEVEL") = resign_by_level;
    module.def("best_move", &best_move, py::arg("board"), py::arg("previous"), py::arg("size"),
               py::arg("player"), py::arg("seed"));
    module.def("parse_vertex", &vertex_point, py::arg("text"), py::arg("size"));
    module.def("format_vertex", &point_vertex, py::arg("point"), py::arg("size"));
    module.def("is_host_komi", &is_host_komi, py::arg("komi"));
    define_game(module);
}
