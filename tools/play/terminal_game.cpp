#include "play/terminal_game.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "host/gtp_engine.h"
#include "host/vertex.h"

namespace mcts_ai {

namespace {

constexpr const char* help_text =
    "Commands:\n"
    "  D4, q16, ...  play a stone on that point: columns A, B, C, ... without I (as the\n"
    "                board shows them), rows 1, 2, 3, ... from the bottom\n"
    "  pass          pass; two passes in a row end the game\n"
    "  undo          take back your last move and the engine's answer to it\n"
    "  score         show the area score of the position as it stands\n"
    "  help          show this text\n"
    "  quit          leave the game\n";

char stone_letter(int32_t cell) {
    return cell == black_stone ? 'X' : cell == white_stone ? 'O' : '.';
}

std::string colour_title(int32_t colour) {
    return colour == black_stone ? "Black (X)" : "White (O)";
}

// The colour whose turn it is: the players alternate, black first.
int32_t colour_to_move(const Game_record& game) {
    return game.moves.empty() ? black_stone : 3 - game.moves.back().colour;
}

bool game_over(const Game_record& game) {
    const std::size_t count = game.moves.size();
    return count >= 2 && game.moves[count - 1].point == pass_point &&
           game.moves[count - 2].point == pass_point;
}

std::string column_labels(int32_t n) {
    std::string line = "   ";
    for (int32_t x = 0; x < n; ++x) {
        line += ' ';
        line += vertex_columns[static_cast<std::size_t>(x)];
    }
    return line + "\n";
}

std::string describe_move(const Game_move& move, int32_t n) {
    const std::string who = colour_title(move.colour);
    if (move.point == pass_point) {
        return who + " passes.";
    }
    return who + " plays " + format_vertex(move.point, n) + ".";
}

std::string describe_refusal(Move_verdict verdict) {
    switch (verdict) {
        case Move_verdict::off_board:
            return "That point is not on the board.";
        case Move_verdict::occupied:
            return "That point is already taken.";
        case Move_verdict::suicide:
            return "That move would leave your stones without liberties (suicide).";
        case Move_verdict::repetition:
            return "That move would repeat an earlier position (ko).";
        case Move_verdict::legal:
            break;
    }
    return "That move is not allowed.";
}

std::string score_line(const Game_record& game) {
    const double score = area_score(current_position(game), game.size, game.komi);
    return "Area score with komi " + format_real(game.komi) + ": " + format_score(score) + "\n";
}

// Answers the stones found dead at the end of the game and the score without them, or that
// none were found.
std::string dead_stones_line(const Game_record& game, const std::vector<int32_t>& dead) {
    if (dead.empty()) {
        return "The engine finds no dead stones.\n";
    }
    std::string stones;
    for (const int32_t point : dead) {
        if (!stones.empty()) {
            stones += ' ';
        }
        stones += format_vertex(point, game.size);
    }
    return "The engine finds dead: " + stones +
           ". Without them: " + format_score(score_without_dead_stones(game, dead)) + "\n";
}

// Trims spaces, tabs and a carriage return from both ends and lowers the case of ASCII
// letters (only those, whatever the locale).
std::string normalise(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    const auto last = line.find_last_not_of(" \t\r");
    std::string word = line.substr(first, last - first + 1);
    std::transform(word.begin(), word.end(), word.begin(), lower_ascii);
    return word;
}

void show_position(std::ostream& out, const Game_record& game) {
    out << '\n' << draw_board(game);
    out << "Captured: Black " << captures_by(game, black_stone) << ", White "
        << captures_by(game, white_stone) << ".\n";
}

// Takes back moves until it is the person's turn again with one of their moves gone; false,
// with nothing changed, when the person has no move to take back.
bool take_back(Game_record& game, int32_t human) {
    const auto mine = std::find_if(game.moves.begin(), game.moves.end(),
                                   [human](const Game_move& m) { return m.colour == human; });
    if (mine == game.moves.end()) {
        return false;
    }
    while (game.moves.back().colour != human) {
        undo_move(game);
    }
    undo_move(game);
    return true;
}

// Answers the message for an entry that is no command, quoting its start with every byte a
// terminal could take for a control code written as \xNN.
std::string not_understood(const std::string& line) {
    return "Not understood: '" + printable(line.substr(0, 40)) +
           "'. Type 'help' for the commands.\n";
}

// One line of the person's input, of which at most max_entry_bytes are kept.
struct Entry {
    std::string text;
    bool too_long = false;  // the line went on past what was kept
};

// Reads the next line of `in` into entry, keeping its first max_entry_bytes; answers how the
// read ended.
Line_read read_entry(std::istream& in, Entry& entry) {
    return read_line_pieces(in, [&entry](std::string_view piece) {
        const std::size_t room = max_entry_bytes - entry.text.size();
        entry.too_long = entry.too_long || piece.size() > room;
        entry.text.append(piece.substr(0, room));
    });
}

// What one entry of the person's did: nothing to the game, changed its position, or ended it.
enum class Entry_outcome { nothing, position_changed, quit };

// Plays the engine's answer for `colour`, or a pass when the rules refuse the answer, and says
// what was played; answers false, playing nothing, when the engine resigns, which it announces.
// Cost: one engine call and one move.
bool play_engine_turn(std::ostream& out, Game_record& game, int32_t colour,
                      const Engine_player& engine) {
    const int32_t point = engine(game, colour);
    if (point == resign_point) {
        out << colour_title(colour) << " resigns: " << colour_title(3 - colour) << " wins.\n";
        return false;
    }
    if (play_move(game, colour, point) != Move_verdict::legal) {
        play_move(game, colour, pass_point);  // an engine answer the rules refuse counts as a pass
    }
    out << describe_move(game.moves.back(), game.size) << '\n';
    return true;
}

// Carries out one entry of the person playing `human`: a command, a move, or text it explains
// it does not understand. Cost: that of the command or move.
Entry_outcome carry_out_entry(std::ostream& out, Game_record& game, int32_t human,
                              const Entry& entry) {
    const std::string& line = entry.text;
    if (entry.too_long) {
        out << not_understood(line);
        return Entry_outcome::nothing;
    }
    const std::string word = normalise(line);
    if (word.empty()) {
        return Entry_outcome::nothing;
    }
    if (word == "quit" || word == "exit") {
        out << "Game left unfinished.\n";
        return Entry_outcome::quit;
    }
    if (word == "help" || word == "?") {
        out << help_text;
        return Entry_outcome::nothing;
    }
    if (word == "score") {
        out << score_line(game);
        return Entry_outcome::nothing;
    }
    if (word == "undo") {
        if (take_back(game, human)) {
            return Entry_outcome::position_changed;
        }
        out << "There is no move of yours to take back.\n";
        return Entry_outcome::nothing;
    }
    const std::optional<int32_t> point = parse_vertex(word, game.size);
    if (!point) {
        out << (is_vertex_text(word)
                    ? "That point is not on the board. Type 'help' for the commands.\n"
                    : not_understood(line));
        return Entry_outcome::nothing;
    }
    const Move_verdict verdict = play_move(game, human, *point);
    if (verdict != Move_verdict::legal) {
        out << describe_refusal(verdict) << '\n';
        return Entry_outcome::nothing;
    }
    out << describe_move(game.moves.back(), game.size) << '\n';
    return Entry_outcome::position_changed;
}

}  // namespace

std::string draw_board(const Game_record& game) {
    const int32_t n = game.size;
    const std::vector<int32_t>& board = current_position(game);
    const int32_t last =
        game.moves.empty() ? pass_point : game.moves.back().point;  // a pass marks nothing
    std::ostringstream text;
    text << column_labels(n);
    for (int32_t y = 0; y < n; ++y) {
        const int32_t row = n - y;
        std::string line = (row < 10 ? "  " : " ") + std::to_string(row);
        for (int32_t x = 0; x < n; ++x) {
            const int32_t p = y * n + x;
            line += p == last ? '(' : (p - 1 == last && x > 0 ? ')' : ' ');
            line += stone_letter(board[static_cast<std::size_t>(p)]);
        }
        line += last == y * n + n - 1 ? ')' : ' ';
        text << line << row << '\n';
    }
    text << column_labels(n);
    return text.str();
}

Terminal_end run_terminal_game(std::istream& in, std::ostream& out, const Terminal_options& options,
                               const Engine_player& engine, const Dead_stone_reader& dead_stones) {
    Game_record game = new_game(options.size, options.komi);
    const int32_t human = options.human_colour;
    out << "You play " << colour_title(human) << " on " << options.size << "x" << options.size
        << ", komi " << format_real(options.komi) << ". Type 'help' for the commands.\n";
    bool shown = false;
    while (!game_over(game)) {
        const int32_t colour = colour_to_move(game);
        if (colour != human) {
            if (!play_engine_turn(out, game, colour, engine)) {
                return Terminal_end::finished;
            }
            shown = false;
            continue;
        }
        if (!shown) {
            show_position(out, game);
            shown = true;
        }
        if (!(out << "Your move, " << colour_title(human) << ": " << std::flush)) {
            return Terminal_end::write_error;
        }
        Entry entry;
        const Line_read read = read_entry(in, entry);
        if (read != Line_read::line) {
            out << (read == Line_read::end ? "\nEnd of input: the game is left unfinished.\n"
                                           : "\n");
            return read == Line_read::end ? Terminal_end::finished : Terminal_end::read_error;
        }
        const Entry_outcome outcome = carry_out_entry(out, game, human, entry);
        if (outcome == Entry_outcome::quit) {
            return Terminal_end::finished;
        }
        if (outcome == Entry_outcome::position_changed) {
            shown = false;
        }
    }
    show_position(out, game);
    out << "Both players passed: the game is over.\n" << score_line(game);
    if (dead_stones) {
        out << dead_stones_line(game, dead_stones(game));
    }
    return Terminal_end::finished;
}

}  // namespace mcts_ai
