#include "gtp/gtp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/sgf.h"

namespace mcts_ai {

namespace {

// No record of a game comes near this size; the bound keeps a name such as /dev/zero from
// taking all memory.
constexpr std::size_t max_record_bytes = std::size_t{64} << 20;

// Opens path with flags (O_CLOEXEC and O_NONBLOCK added) and answers the descriptor when it is a
// regular file, else closes it and answers -1. Why O_NONBLOCK: opening a named pipe would
// otherwise wait until its other end is opened too, which may be never; it has no effect on a
// regular file. Checking the file opened, and not the name before opening it, leaves no moment
// in which the name could change what it names. Cost: one open and one fstat.
int open_regular_file(const std::string& path, int flags, struct stat& file) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        return -1;
    }
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// True when file is the file of the process's standard input, output or error: /dev/stdout
// names a regular file when the responses go to one, and a record written there would land
// among them.
bool is_standard_stream(const struct stat& file) {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat standard {};
        if (fstat(fd, &standard) == 0 && standard.st_dev == file.st_dev &&
            standard.st_ino == file.st_ino) {
            return true;
        }
    }
    return false;
}

// Answers the whole content of a regular file, or nothing when it is no regular file, cannot be
// read or holds more than max_record_bytes. Cost: reading the file, up to the bound.
std::optional<std::string> read_file(const std::string& path) {
    struct stat file {};
    const int fd = open_regular_file(path, O_RDONLY, file);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    if (file.st_size > 0 && static_cast<uint64_t>(file.st_size) <= max_record_bytes) {
        text.reserve(static_cast<std::size_t>(file.st_size));
    }
    // The size may change while the file is read, so the bound is kept on what is read.
    char block[1 << 16];
    ssize_t got = 0;
    while ((got = read(fd, block, sizeof block)) != 0) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 || text.size() + static_cast<std::size_t>(got) > max_record_bytes) {
            close(fd);
            return std::nullopt;
        }
        text.append(block, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

// Writes all of text to fd; false when a write fails or stops short. Cost: the writes.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = write(fd, text.data(), text.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Makes the regular file at path, new or old, hold exactly text; false, writing nothing, when
// path names anything else (a named pipe, a device, a directory, the process's own standard
// streams), and false when a write fails or stops short. Cost: writing the text.
bool write_file(const std::string& path, std::string_view text) {
    // No O_TRUNC: an old file is emptied only once it is known to be a regular file and none of
    // the standard streams.
    struct stat file {};
    const int fd = open_regular_file(path, O_WRONLY | O_CREAT, file);
    if (fd < 0) {
        return false;
    }
    const bool written = !is_standard_stream(file) && ftruncate(fd, 0) == 0 && write_all(fd, text);
    // A file system may report a failed write only at close.
    return close(fd) == 0 && written;
}

// Reads the record at path into record and its game, up to `moves` moves of its main line, into
// loaded; answers success, or the refusal naming why the file cannot be loaded. Cost: reading
// and replaying the record.
Gtp_reply load_record(const std::string& path, std::size_t moves, Sgf_game& record,
                      Game_record& loaded) {
    const std::optional<std::string> text = read_file(path);
    if (!text) {
        return failure("cannot load file");
    }
    Sgf_read_result read = read_sgf(*text);
    if (!read.game) {
        return failure("cannot load file: " + read.error);
    }
    loaded = game_from_sgf(*read.game, moves);
    record = std::move(*read.game);
    return success();
}

// Answers the words joined by single spaces: a file name as a command line gives it.
std::string joined_words(Arguments::const_iterator first, Arguments::const_iterator last) {
    std::string text;
    for (auto word = first; word != last; ++word) {
        if (!text.empty()) {
            text += ' ';
        }
        text += *word;
    }
    return text;
}

// True when path names something in the file system, of whatever kind.
bool file_exists(const std::string& path) {
    struct stat file {};
    return stat(path.c_str(), &file) == 0;
}

// True for a word that is written as an integer: an optional sign, then digits.
bool is_integer_word(std::string_view word) {
    word.remove_prefix(!word.empty() && (word[0] == '+' || word[0] == '-') ? 1 : 0);
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Answers the local date as SGF writes dates: "2024-05-17".
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return date;
}

// Answers how many moves from the start of the engine's game are the loaded record's: none
// without a record or when the two start from different setup positions, else as many as agree
// from the first. Cost: one board and a pass over the moves.
std::size_t moves_from_record(const Gtp_engine& engine) {
    const Game_record& game = engine.game;
    if (!engine.loaded_record || engine.loaded_record->size != game.size) {
        return 0;
    }
    const Sgf_game& record = *engine.loaded_record;
    std::vector<int32_t> setup(static_cast<std::size_t>(game.size) * game.size, 0);
    for (const int32_t point : record.black_setup) {
        setup[point] = black_stone;
    }
    for (const int32_t point : record.white_setup) {
        setup[point] = white_stone;
    }
    if (setup != setup_position(game)) {
        return 0;
    }
    std::size_t kept = 0;
    while (kept < game.moves.size() && kept < record.moves.size() &&
           game.moves[kept].colour == record.moves[kept].colour &&
           game.moves[kept].point == record.moves[kept].point) {
        ++kept;
    }
    return kept;
}

// Answers the name printsgf gives a player: the record's, else "mcts_ai" when the engine has
// generated moves for that colour, else none.
std::string player_name(const std::string& recorded, bool engine_played) {
    return !recorded.empty() ? recorded : engine_played ? "mcts_ai" : "";
}

// Answers the players, date and result printsgf writes when the game's first `kept` moves are
// the loaded record's. The record's date stays, with today's added once the game has
// gone on past what the record holds; its result stays while the game is the whole record
// under the record's komi. Otherwise a game ended by two passes carries its area score.
Sgf_info printed_info(const Gtp_engine& engine, std::size_t kept) {
    const Game_record& game = engine.game;
    const std::optional<Sgf_game>& record = engine.loaded_record;
    Sgf_info info;
    info.black_name = player_name(record ? record->info.black_name : "", engine.engine_played[0]);
    info.white_name = player_name(record ? record->info.white_name : "", engine.engine_played[1]);
    const std::string date = today();
    info.date = record && !record->info.date.empty() ? record->info.date : date;
    const bool ends_with_date =
        info.date.size() >= date.size() &&
        info.date.compare(info.date.size() - date.size(), date.size(), date) == 0;
    if (kept < game.moves.size() && !ends_with_date) {
        info.date += "," + date;  // SGF's list of the days a game was played on
    }
    const std::size_t count = game.moves.size();
    const bool as_recorded =
        record && kept == count && kept == record->moves.size() && record->komi == game.komi;
    if (as_recorded && !record->info.result.empty()) {
        info.result = record->info.result;
    } else if (count >= 2 && game.moves[count - 1].point == pass_point &&
               game.moves[count - 2].point == pass_point) {
        info.result = format_score(area_score(current_position(game), game.size, game.komi));
    }
    return info;
}

// Answers the event and comments printsgf writes: the loaded record's, with the comments of the
// first `kept` moves only, the moves of the game that are still the record's.
Sgf_notes printed_notes(const Gtp_engine& engine, std::size_t kept) {
    if (!engine.loaded_record) {
        return {};
    }
    Sgf_notes notes = engine.loaded_record->notes;
    if (notes.move_comments.size() > kept) {
        notes.move_comments.resize(kept);
    }
    return notes;
}

}  // namespace

Gtp_reply loadsgf(Gtp_engine& engine, const Arguments& args) {
    if (args.empty()) {
        return failure("syntax error");
    }
    std::string path = joined_words(args.begin(), args.end());
    std::size_t moves = max_sgf_moves;
    if (args.size() >= 2 && is_integer_word(args.back()) && !file_exists(path)) {
        const std::optional<int64_t> number =
            parse_integer(args.back(), 1, std::numeric_limits<int64_t>::max());
        if (!number) {
            return failure("syntax error");
        }
        moves = static_cast<std::size_t>(std::min<int64_t>(*number - 1, max_sgf_moves));
        path = joined_words(args.begin(), args.end() - 1);
    }
    Sgf_game record;
    Game_record loaded;
    try {
        const Gtp_reply refusal = load_record(path, moves, record, loaded);
        if (!refusal.success) {
            return refusal;
        }
    } catch (const std::bad_alloc&) {
        // A record within max_record_bytes may still need more memory than is left; that is
        // one more reason a file cannot be loaded, and no record may end the engine. What the
        // load had taken is freed by now.
        return failure("cannot load file: out of memory");
    }
    start_game(engine, std::move(loaded));
    engine.loaded_record = std::move(record);
    return success();
}

Gtp_reply printsgf(Gtp_engine& engine, const Arguments& args) {
    const std::size_t kept = moves_from_record(engine);
    const std::string text =
        write_sgf(engine.game, printed_info(engine, kept), printed_notes(engine, kept));
    if (args.empty()) {
        return success(text);
    }
    return write_file(joined_words(args.begin(), args.end()), text) ? success()
                                                                    : failure("cannot write file");
}

}  // namespace mcts_ai
