#include "terminal/terminal_game.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "gtp/gtp_engine.h"
#include "host/sgf.h"
#include "host/vertex.h"
#include "rules/board_constants.h"

namespace mcts_ai {

namespace {

constexpr const char* help_text =
    "Commands:\n"
    "  D4, q16, ...  play a stone on that point: columns A, B, C, ... as the board shows\n"
    "                them (Go coordinates skip I, so H is followed by J), rows 1, 2, 3, ...\n"
    "                from the bottom\n"
    "  pass          pass; two passes in a row end the game\n"
    "  undo          take back your last move and the engine's answer to it\n"
    "  hint          show the move the engine would play for you, without playing it\n"
    "  score         count the position as it stands: the engine's dead stones removed,\n"
    "                each colour's stones and territory, komi and the result\n"
    "  save FILE     write the game to FILE as an SGF record, which mcts-play --load FILE\n"
    "                resumes; the name is the rest of the line and may hold spaces\n"
    "  resign        give the game up\n"
    "  quit, exit    leave the game unfinished (asks first)\n"
    "  help, ?       show this text\n";

std::string colour_title(int32_t colour) {
    return colour == black_stone ? "Black (X)" : "White (O)";
}

std::string colour_word(int32_t colour) {
    return colour == black_stone ? "Black" : "White";
}

bool game_over(const Game_record& game) {
    const std::size_t count = game.moves.size();
    return count >= 2 && game.moves[count - 1].point == pass_point &&
           game.moves[count - 2].point == pass_point;
}

// Answers "1 stone", "7 stones": a count of stones in words.
std::string stone_count(int32_t count) {
    return std::to_string(count) + (count == 1 ? " stone" : " stones");
}

// Answers the report of the game's last move: its number, colour and point ("Move 12: White
// J8"), and on a second line the stones it captured, when it captured any.
std::string describe_last_move(const Game_record& game) {
    const Game_move& move = game.moves.back();
    const std::string who = colour_word(move.colour);
    const std::string head = "Move " + std::to_string(game.moves.size()) + ": " + who + " ";
    if (move.point == pass_point) {
        return head + "passes\n";
    }
    const std::string where = format_vertex(move.point, game.size);
    const int32_t captured = game.captured.back();
    if (captured == 0) {
        return head + where + "\n";
    }
    return head + where + "\n" + who + " captures " + stone_count(captured) + " at " + where + "\n";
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

// Answers the announcement of `colour`'s resignation, with the result as SGF writes it.
std::string resignation_text(int32_t colour) {
    const int32_t winner = 3 - colour;
    return colour_title(colour) + " resigns: " + colour_title(winner) + " wins (" +
           (winner == black_stone ? "B" : "W") + "+R).\n";
}

// Answers the stones found dead, which the count leaves out, or that none were found.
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
    return "The engine finds dead, and removes before counting: " + stones + ".\n";
}

// Answers one colour's line of the count: "Black (X): 12 stones + 10 points of territory = 22",
// white's with the komi added.
std::string area_line(const Area_count& count, int32_t colour, double komi) {
    const auto i = static_cast<std::size_t>(colour - 1);
    const int32_t territory = count.territory[i];
    std::string line = colour_title(colour) + ": " + stone_count(count.stones[i]) + " + " +
                       std::to_string(territory) + (territory == 1 ? " point" : " points") +
                       " of territory";
    const double area = count.stones[i] + territory;
    if (colour == black_stone) {
        return line + " = " + format_real(area) + "\n";
    }
    return line + " + komi " + format_real(komi) + " = " + format_real(area + komi) + "\n";
}

// Answers the count of the position as it stands without the stones of `dead`, which it names
// when `named` (when the engine was asked for them): each colour's stones and territory, komi
// and the result. Cost: O(n*n).
std::string count_text(const Game_record& game, const std::vector<int32_t>& dead, bool named) {
    std::string text = named ? dead_stones_line(game, dead) : "";
    std::vector<int32_t> board = current_position(game);
    for (const int32_t point : dead) {
        if (point >= 0 && static_cast<std::size_t>(point) < board.size()) {
            board[static_cast<std::size_t>(point)] = empty_point;
        }
    }
    const Area_count count = count_area(board, game.size);
    text += area_line(count, black_stone, game.komi) + area_line(count, white_stone, game.komi);
    return text + "Result: " + format_score(score_without_dead_stones(game, dead)) + "\n";
}

// Answers the stones `dead_stones` finds dead in the game's position, none when it is not
// given. Cost: one call of dead_stones.
std::vector<int32_t> read_dead_stones(const Game_record& game,
                                      const Dead_stone_reader& dead_stones) {
    return dead_stones ? dead_stones(game) : std::vector<int32_t>();
}

// Answers the count of the position as it stands, as count_text does, with the stones
// `dead_stones` finds dead. Cost: one call of dead_stones, and O(n*n).
std::string score_text(const Game_record& game, const Dead_stone_reader& dead_stones) {
    return count_text(game, read_dead_stones(game, dead_stones), static_cast<bool>(dead_stones));
}

// Answers text without the spaces, tabs and carriage returns at either end.
std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return "";
    }
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// Answers text with its ASCII letters (only those, whatever the locale) in lower case.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), lower_ascii);
    return text;
}

// Answers the length of the escape sequence that text, beginning with ESC, starts with: CSI
// (ESC [) or SS3 (ESC O), parameter bytes (0x30-0x3f), intermediate bytes (0x20-0x2f) and one
// final byte (0x40-0x7e), as the arrow, function and editing keys send them; a sequence the
// line cuts short ends with it. Any other ESC answers 0: no key sends it, and it is shown.
std::size_t escape_sequence_length(std::string_view text) {
    if (text.size() < 2 || (text[1] != '[' && text[1] != 'O')) {
        return 0;
    }
    const auto in = [&text](std::size_t i, char low, char high) {
        return i < text.size() && text[i] >= low && text[i] <= high;
    };
    std::size_t i = 2;
    while (in(i, 0x30, 0x3f)) {
        ++i;
    }
    while (in(i, 0x20, 0x2f)) {
        ++i;
    }
    return in(i, 0x40, 0x7e) ? i + 1 : i;
}

// Answers text without the CSI and SS3 escape sequences in it, which keys such as the arrows
// put into a line typed at a terminal that does no line editing.
std::string without_escape_sequences(std::string_view text) {
    std::string kept;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = text[i] == '\x1b' ? escape_sequence_length(text.substr(i)) : 0;
        if (length == 0) {
            kept += text[i];
            ++i;
        }
        i += length;
    }
    return kept;
}

// Shows the board, the stones of `dead` in lower case, and the stones each colour has captured.
void show_position(std::ostream& out, const Game_record& game,
                   const std::vector<int32_t>& dead = {}) {
    out << '\n' << draw_board(game, dead);
    for (const int32_t colour : {black_stone, white_stone}) {
        out << colour_title(colour) << " has captured " << stone_count(captures_by(game, colour))
            << '\n';
    }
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

// True when word, in lower case, has a vertex's form but for its column, which is I.
bool names_column_i(const std::string& word) {
    return word.size() >= 2 && word[0] == 'i' && is_vertex_text("h" + word.substr(1));
}

// Answers why there is no I column on a board of side n, and which columns there are.
std::string column_i_message(int32_t n) {
    const std::string last(1, vertex_columns[static_cast<std::size_t>(n - 1)]);
    return "There is no column I: Go coordinates skip I, so that it is not confused with J, and "
           "the column after H is J. This board's columns are A to " +
           last + ".\n";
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

// A game in play: the streams, the game, who plays which colour, and how the game stopped once
// it has.
struct Session {
    std::istream& in;
    std::ostream& out;
    Game_record game;
    int32_t human = black_stone;
    const Engine_player& engine;
    const Dead_stone_reader& dead_stones;
    const Terminal_saving& saving;
    Terminal_end end = Terminal_end::finished;
    int32_t resigned = empty_point;  // the colour that resigned, if one did
    std::string result{};            // the result as SGF writes it, once the game is over
};

// Writes the prompt, flushed, and reads the person's answer into entry, its escape sequences
// dropped; false when the game stops instead, with s.end saying why: the prompt could not be
// written, or the input ended (which `end_note` announces) or failed.
bool ask(Session& s, const std::string& prompt, Entry& entry,
         const char* end_note = "End of input: the game is left unfinished.\n") {
    if (!(s.out << prompt << std::flush)) {
        s.end = Terminal_end::write_error;
        return false;
    }
    const Line_read read = read_entry(s.in, entry);
    if (read == Line_read::line) {
        entry.text = without_escape_sequences(entry.text);
        return true;
    }
    s.out << '\n' << (read == Line_read::end ? end_note : "");
    s.end = read == Line_read::end ? Terminal_end::finished : Terminal_end::read_error;
    return false;
}

// What one entry of the person's did: nothing to the game, changed its position, or stopped it
// (Session::end says how).
enum class Entry_outcome { nothing, position_changed, stopped };

// Plays the engine's answer for `colour`, or a pass when the rules refuse the answer, and
// reports it; answers false, playing nothing, when the engine resigns, which it announces.
// Cost: one engine call and one move.
bool play_engine_turn(Session& s, int32_t colour) {
    const int32_t point = s.engine(s.game, colour);
    if (point == resign_point) {
        s.out << resignation_text(colour);
        s.resigned = colour;
        return false;
    }
    if (play_move(s.game, colour, point) != Move_verdict::legal) {
        // An engine answer the rules refuse counts as a pass.
        play_move(s.game, colour, pass_point);
    }
    s.out << describe_last_move(s.game);
    return true;
}

// Asks the person to confirm leaving the game until they answer y or n (or the input ends);
// answers stopped for yes, nothing for no.
Entry_outcome confirm_quit(Session& s, const std::string&) {
    for (;;) {
        Entry answer;
        if (!ask(s, "Quit this game? (y/n) ", answer)) {
            return Entry_outcome::stopped;
        }
        const std::string word = answer.too_long ? "" : lower(trim(answer.text));
        if (word == "y" || word == "yes") {
            s.out << "Game left unfinished.\n";
            return Entry_outcome::stopped;
        }
        if (word == "n" || word == "no") {
            s.out << "The game goes on.\n";
            return Entry_outcome::nothing;
        }
    }
}

Entry_outcome show_help(Session& s, const std::string&) {
    s.out << help_text;
    return Entry_outcome::nothing;
}

Entry_outcome show_score(Session& s, const std::string&) {
    s.out << "If the game ended now:\n" << score_text(s.game, s.dead_stones);
    return Entry_outcome::nothing;
}

Entry_outcome undo(Session& s, const std::string&) {
    if (take_back(s.game, s.human)) {
        return Entry_outcome::position_changed;
    }
    s.out << "There is no move of yours to take back.\n";
    return Entry_outcome::nothing;
}

// Asks the engine for the person's move and shows it, playing nothing. Cost: one engine call.
Entry_outcome give_hint(Session& s, const std::string&) {
    const int32_t point = s.engine(s.game, s.human);
    if (point == resign_point) {
        s.out << "The engine would resign in your place.\n";
    } else if (point == pass_point || judge_move(s.game, s.human, point) != Move_verdict::legal) {
        s.out << "The engine suggests a pass.\n";
    } else {
        s.out << "The engine suggests " << format_vertex(point, s.game.size) << " for "
              << colour_title(s.human) << ".\n";
    }
    return Entry_outcome::nothing;
}

Entry_outcome resign(Session& s, const std::string&) {
    s.out << resignation_text(s.human);
    s.resigned = s.human;
    return Entry_outcome::stopped;
}

// Answers today's date (UTC) as SGF writes dates: "2024-05-17".
std::string today() {
    const std::chrono::year_month_day date{
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// Writes text to the file named `file`, replacing what it held; answers "" or why it could not
// (the system's reason). The close is checked too: a full disk may refuse only the flush.
std::string write_text_file(const std::string& file, const std::string& text) {
    std::FILE* stream = std::fopen(file.c_str(), "wb");
    if (stream == nullptr) {
        return std::strerror(errno);
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    const int write_errno = errno;
    const bool closed = std::fclose(stream) == 0;
    if (written && closed) {
        return "";
    }
    return std::strerror(written ? errno : write_errno);
}

// Saves the game as an SGF record, with its result once it is over, to the file named `file`,
// the engine named as its player, and says so; answers "" then, or why it could not, saying
// nothing. Cost: O(moves), and one file written.
std::string save_record(Session& s, const std::string& file) {
    if (file.find('\0') != std::string::npos) {
        return "a file name holds no NUL byte";
    }
    Sgf_info info;
    (s.human == black_stone ? info.white_name : info.black_name) = "mcts-play";
    info.date = today();
    info.result = s.result;
    const std::string error = write_text_file(file, write_sgf(s.game, info));
    if (error.empty()) {
        const std::size_t moves = s.game.moves.size();
        s.out << "Saved the game (" << moves << (moves == 1 ? " move" : " moves") << ") to '"
              << printable(file) << "'.\n";
    }
    return error;
}

// Answers the message for a save to `file` that failed for `error`.
std::string save_refusal(const std::string& file, const std::string& error) {
    return "Could not save to '" + printable(file) + "': " + error + ".";
}

// The save command: saves the game to the file the rest of the line names; a failure is
// explained and the game goes on.
Entry_outcome save_game(Session& s, const std::string& file) {
    if (file.empty()) {
        s.out << "Say which file to save to: save FILE\n";
        return Entry_outcome::nothing;
    }
    const std::string error = save_record(s, file);
    if (!error.empty()) {
        const bool has_nul = file.find('\0') != std::string::npos;
        s.out << save_refusal(file, error) << (has_nul ? "\n" : " The game goes on.\n");
    }
    return Entry_outcome::nothing;
}

// A command word and what it does with the rest of the line (only save takes one).
struct Command {
    std::string_view name;
    bool takes_argument = false;
    Entry_outcome (*run)(Session& s, const std::string& argument) = nullptr;
};

constexpr Command commands[] = {
    {"quit", false, confirm_quit}, {"exit", false, confirm_quit}, {"help", false, show_help},
    {"?", false, show_help},       {"score", false, show_score},  {"undo", false, undo},
    {"hint", false, give_hint},    {"resign", false, resign},     {"save", true, save_game},
};

// Plays the person's move on the vertex `word` names (lower case), or explains why it does not.
Entry_outcome play_entry(Session& s, const std::string& word, const std::string& line) {
    const std::optional<int32_t> point = parse_vertex(word, s.game.size);
    if (!point) {
        if (names_column_i(word)) {
            s.out << column_i_message(s.game.size);
        } else {
            s.out << (is_vertex_text(word)
                          ? "That point is not on the board. Type 'help' for the commands.\n"
                          : not_understood(line));
        }
        return Entry_outcome::nothing;
    }
    const Move_verdict verdict = play_move(s.game, s.human, *point);
    if (verdict != Move_verdict::legal) {
        s.out << describe_refusal(verdict) << '\n';
        return Entry_outcome::nothing;
    }
    s.out << describe_last_move(s.game);
    return Entry_outcome::position_changed;
}

// Carries out one entry of the person's: a command, a move, or text it explains it does not
// understand. The command word is read in any case; the rest of the line, save's file name,
// as typed. Cost: that of the command or move.
Entry_outcome carry_out_entry(Session& s, const Entry& entry) {
    if (entry.too_long) {
        s.out << not_understood(entry.text);
        return Entry_outcome::nothing;
    }
    const std::string line = trim(entry.text);
    if (line.empty()) {
        return Entry_outcome::nothing;
    }
    const std::size_t space = std::min(line.find_first_of(" \t"), line.size());
    const std::string name = lower(line.substr(0, space));
    const std::string argument = trim(std::string_view(line).substr(space));
    for (const Command& command : commands) {
        if (command.name == name && (command.takes_argument || argument.empty())) {
            return command.run(s, argument);
        }
    }
    return play_entry(s, lower(line), line);
}

// Answers the game's opening lines: the person's colour, the board, komi and handicap, and the
// move a game read back resumes after.
std::string opening_lines(const Game_record& game, int32_t human) {
    const std::string side = std::to_string(game.size);
    std::string text = "You play " + colour_title(human) + " on " + side + "x" + side + ", komi " +
                       format_real(game.komi);
    if (game.handicap > 0) {
        text += ", handicap " + std::to_string(game.handicap);
    }
    text += ". Type 'help' for the commands.\n";
    if (!game.moves.empty()) {
        text += "The game resumes after move " + std::to_string(game.moves.size()) + ".\n";
    }
    return text;
}

// Plays the game until it ends; answers true when two passes ended it, false when it stopped
// otherwise (a resignation, which s.resigned names, or s.end says how). Cost: one engine call per
// engine turn, and those of the person's entries.
bool play_until_end(Session& s) {
    bool shown = false;
    while (!game_over(s.game)) {
        const int32_t colour = game_colour_to_move(s.game);
        if (colour != s.human) {
            if (!play_engine_turn(s, colour)) {
                return false;
            }
            shown = false;
            continue;
        }
        if (!shown) {
            show_position(s.out, s.game);
            shown = true;
        }
        Entry entry;
        if (!ask(s, "Your move, " + colour_title(s.human) + ": ", entry)) {
            return false;
        }
        const Entry_outcome outcome = carry_out_entry(s, entry);
        if (outcome == Entry_outcome::stopped) {
            return false;
        }
        shown = shown && outcome != Entry_outcome::position_changed;
    }
    return true;
}

// Shows the end of a game two passes ended: the final board with the dead stones in lower case,
// and the count without them; keeps its result in s.result. Cost: one call of dead_stones.
void show_final_count(Session& s) {
    const std::vector<int32_t> dead = read_dead_stones(s.game, s.dead_stones);
    show_position(s.out, s.game, dead);
    if (!dead.empty()) {
        s.out << "Dead stones are drawn in lower case: x for black, o for white.\n";
    }
    s.out << "Both players passed: the game is over.\n"
          << count_text(s.game, dead, static_cast<bool>(s.dead_stones));
    s.result = format_score(score_without_dead_stones(s.game, dead));
}

// Saves the game to the file of s.saving.sgf_out, however it ended; answers how the game ended,
// save_error when the save failed, which it explains.
Terminal_end save_at_end(Session& s) {
    const std::string error = save_record(s, s.saving.sgf_out);
    if (error.empty()) {
        return s.end;
    }
    s.out << save_refusal(s.saving.sgf_out, error) << '\n';
    return s.end == Terminal_end::finished ? Terminal_end::save_error : s.end;
}

// Asks for a file to save the finished game to, again after a save that fails, until one
// succeeds, the answer is empty or the input ends (s.end says how it stopped then).
void offer_save(Session& s) {
    for (;;) {
        Entry entry;
        if (!ask(s, "Save the game? Type a file name, or press Enter to skip: ", entry, "")) {
            return;
        }
        const std::string file = entry.too_long ? "" : trim(entry.text);
        if (entry.too_long) {
            s.out << "That name is too long for a file name. ";
        } else if (file.empty()) {
            s.out << "The game is not saved.\n";
            return;
        } else {
            const std::string error = save_record(s, file);
            if (error.empty()) {
                return;
            }
            s.out << save_refusal(file, error) << ' ';
        }
    }
}

}  // namespace

Game_record starting_game(const Terminal_options& options) {
    Game_record game = new_game(options.size, options.komi);
    const std::vector<int32_t> points = fixed_handicap_points(options.size, options.handicap);
    if (!points.empty()) {
        place_handicap(game, points);
    }
    return game;
}

Terminal_end play_terminal_game(std::istream& in, std::ostream& out, Game_record game,
                                int32_t human_colour, const Engine_player& engine,
                                const Dead_stone_reader& dead_stones,
                                const Terminal_saving& saving) {
    Session s{in, out, std::move(game), human_colour, engine, dead_stones, saving};
    s.out << opening_lines(s.game, s.human);
    const bool played_out = play_until_end(s);
    if (played_out) {
        show_final_count(s);
    } else if (s.resigned != empty_point) {
        s.result = std::string(s.resigned == white_stone ? "B" : "W") + "+R";
    }
    if (!saving.sgf_out.empty()) {
        return save_at_end(s);
    }
    if (saving.offer_save && s.end == Terminal_end::finished && !s.result.empty()) {
        offer_save(s);
    }
    return s.end;
}

Terminal_end run_terminal_game(std::istream& in, std::ostream& out, const Terminal_options& options,
                               const Engine_player& engine, const Dead_stone_reader& dead_stones,
                               const Terminal_saving& saving) {
    return play_terminal_game(in, out, starting_game(options), options.human_colour, engine,
                              dead_stones, saving);
}

}  // namespace mcts_ai
