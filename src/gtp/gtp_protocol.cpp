// The protocol side of the GTP engine: a line cleaned as GTP reads it, split into its id, command
// and arguments, the command looked up in the table (gtp_commands.h) and its reply framed; and
// run_gtp's loop, which reads lines of any length with bounded memory and runs the commands that
// search in the background, where "# interrupt" or, for an analysis, the next line stops them.
#include "gtp/gtp_engine.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "gtp/gtp_command.h"
#include "gtp/gtp_commands.h"

namespace mcts_ai {

namespace {

// Answers a byte of a line as GTP reads it: a tab as a space, any other control character or
// DEL as '\0' (removed), anything else as itself. A '#', which starts a comment, is the
// caller's to see first.
char gtp_byte(char c) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '\t') {
        return ' ';
    }
    return code < 0x20 || code == 0x7f ? '\0' : c;
}

// The line as GTP reads it: control characters except tab removed, tabs as spaces, nothing
// from '#' on.
std::string clean_line(std::string_view line) {
    std::string clean;
    for (const char c : line) {
        if (c == '#') {
            break;
        }
        if (const char kept = gtp_byte(c); kept != '\0') {
            clean += kept;
        }
    }
    return clean;
}

// Answers the words of a cleaned line, split at runs of spaces.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        pos = end;
    }
    return words;
}

// The response framing: the status character, the id, a space, the result, and the blank line
// that ends every response. No line of the result may be empty, since a blank line would end the
// response early; a result may start with a line break, as the board does.
std::string frame(const Gtp_reply& reply, const std::optional<int64_t>& id) {
    std::string response = reply.success ? "=" : "?";
    if (id) {
        response += std::to_string(*id);
    }
    response += ' ';
    for (const char c : reply.text) {
        if (c != '\n' || response.back() != '\n') {
            response += c;
        }
    }
    while (response.back() == '\n') {
        response.pop_back();
    }
    return response + "\n\n";
}

// Takes the id off the front of a line's words, when its first word is one: digits only, within
// GTP's range; a longer run of digits stays as the command name. Answers the id.
std::optional<int64_t> take_id(std::vector<std::string_view>& words) {
    if (!std::all_of(words[0].begin(), words[0].end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const std::optional<int64_t> id =
        parse_integer(words[0], 0, std::numeric_limits<int32_t>::max());
    if (id) {
        words.erase(words.begin());
    }
    return id;
}

// A line of input cleaned piece by piece as it is read, as clean_line cleans a whole line, but
// with each run of spaces kept as one space and at most max_gtp_line_bytes of text kept in all.
struct Cleaned_line {
    std::string text;
    bool comment = false;   // a '#' was read: the rest of the line is dropped
    bool too_long = false;  // the text reached the bound with more to come, which was dropped
    // The start of the comment, enough to tell GoGui's "# interrupt".
    std::string comment_start;
};

// The most of a comment a Cleaned_line keeps.
constexpr std::size_t kept_comment_bytes = 16;

// Adds a piece of a line to what has been kept of it. Spaces are squeezed so that no length of
// blanks between words, nor of control characters or comment, counts against the bound.
void clean_piece(Cleaned_line& line, std::string_view piece) {
    for (const char c : piece) {
        if (line.comment) {
            if (line.comment_start.size() < kept_comment_bytes) {
                line.comment_start += c;
            }
            continue;
        }
        if (c == '#') {
            line.comment = true;
            continue;
        }
        const char kept = gtp_byte(c);
        if (kept == '\0' || (kept == ' ' && (line.text.empty() || line.text.back() == ' '))) {
            continue;
        }
        // One space may follow text that fills the bound: it ends the last word and counts for
        // nothing, while any other byte after it would be text beyond the bound.
        if (line.text.size() >= max_gtp_line_bytes &&
            (kept != ' ' || line.text.size() > max_gtp_line_bytes)) {
            line.too_long = true;
            return;
        }
        line.text += kept;
    }
}

// True when the line is GoGui's interrupt: only the comment "# interrupt".
bool is_interrupt(const Cleaned_line& line) {
    const std::string comment = clean_line(line.comment_start);
    const std::vector<std::string_view> words = split_words(comment);
    return line.text.empty() && line.comment && words.size() == 1 && words[0] == "interrupt";
}

// Answers a line too long to keep: a syntax error, with the id that begins it, if any.
std::string refuse_long_line(std::string_view kept) {
    std::vector<std::string_view> words = split_words(kept);
    return frame(failure("syntax error"), take_id(words));
}

}  // namespace

bool gtp_execute(Gtp_engine& engine, std::string_view line, const Gtp_sink& sink) {
    const std::string clean = clean_line(line);
    std::vector<std::string_view> words = split_words(clean);
    if (words.empty()) {
        return true;
    }
    const std::optional<int64_t> id = take_id(words);
    if (words.empty()) {
        return sink(frame(failure("syntax error"), id));
    }
    const Arguments args(words.begin() + 1, words.end());
    const Gtp_command* command = find_command(words[0]);
    if (command == nullptr) {
        return sink(frame(failure("unknown command"), id));
    }
    if (command->stream == nullptr) {
        return sink(frame(command->handler(engine, args), id));
    }
    Gtp_stream stream{&sink, id};
    const Gtp_reply reply = command->stream(engine, args, stream);
    if (!stream.opened) {
        return sink(frame(reply, id));
    }
    // An opened response ends with the reply's text, if any, and the blank line.
    return !stream.failed && sink(reply.text.empty() ? "\n" : reply.text + "\n\n");
}

std::string gtp_respond(Gtp_engine& engine, std::string_view line) {
    std::string response;
    gtp_execute(engine, line, [&response](std::string_view text) {
        response += text;
        return true;
    });
    return response;
}

Gtp_mode gtp_mode_of(std::string_view line) {
    const std::string clean = clean_line(line);
    std::vector<std::string_view> words = split_words(clean);
    if (words.empty()) {
        return Gtp_mode::immediate;
    }
    take_id(words);
    const Gtp_command* command = words.empty() ? nullptr : find_command(words[0]);
    return command == nullptr ? Gtp_mode::immediate : command->mode;
}

Line_read read_line_pieces(std::istream& in, const std::function<void(std::string_view)>& take) {
    char piece[4096];
    bool read_any = false;
    for (;;) {
        in.getline(piece, sizeof piece);
        // A stream that fails to read sets its bad bit; the end of input sets only eof (and
        // fail when nothing came), and that difference is the whole point: a failed read is
        // never taken for the end of input.
        if (in.bad()) {
            return Line_read::error;
        }
        const auto count = static_cast<std::size_t>(in.gcount());
        // getline stops at a line feed, which it consumes and counts; at the end of input; or
        // with the piece full and the line going on, which sets fail without eof.
        const bool full = in.fail() && !in.eof();
        const bool at_end = in.eof();
        take(std::string_view(piece, full || at_end ? count : count - 1));
        read_any = read_any || count > 0;
        if (!full) {
            return at_end && !read_any ? Line_read::end : Line_read::line;
        }
        in.clear();
    }
}

namespace {

// A command run on a thread of its own while run_gtp reads on.
struct Background_command {
    std::thread thread;
    Gtp_mode mode = Gtp_mode::immediate;
    bool written = true;        // its response was written whole
    std::exception_ptr thrown;  // what it threw, rethrown where it is waited for
};

// Waits for the background command, if one runs, telling it to stop first when it is an
// analysis or `stop_any` is set; rethrows what it threw. Answers false when its response could
// not be written.
bool finish_background(Background_command& job, std::atomic<bool>& interrupt, bool stop_any) {
    if (!job.thread.joinable()) {
        return true;
    }
    if (stop_any || job.mode == Gtp_mode::analysis) {
        interrupt.store(true);
    }
    job.thread.join();
    if (job.thrown) {
        std::rethrow_exception(std::exchange(job.thrown, nullptr));
    }
    return job.written;
}

// Starts the command of a cleaned line on a thread of its own.
void start_background(Background_command& job, Gtp_mode mode, Gtp_engine& engine, std::string text,
                      const Gtp_sink& sink, std::atomic<bool>& interrupt) {
    interrupt.store(false);
    job.mode = mode;
    job.written = true;
    job.thread = std::thread([&job, &engine, &sink, text = std::move(text)] {
        try {
            job.written = gtp_execute(engine, text, sink);
        } catch (...) {
            job.thrown = std::current_exception();
        }
    });
}

// What run_gtp sets up and puts back: the engine's interrupt and the input's tie, and a
// background command stopped and waited for on the way out, however it is left.
struct Gtp_session {
    Gtp_engine& engine;
    std::istream& in;
    std::ostream* tied;
    const std::atomic<bool>* outer_interrupt;
    std::atomic<bool> interrupt{false};
    Background_command job;

    Gtp_session(Gtp_engine& e, std::istream& input)
        : engine(e), in(input), tied(input.tie(nullptr)), outer_interrupt(e.interrupt) {
        engine.interrupt = &interrupt;
    }
    Gtp_session(const Gtp_session&) = delete;
    Gtp_session& operator=(const Gtp_session&) = delete;
    ~Gtp_session() {
        if (job.thread.joinable()) {
            interrupt.store(true);
            job.thread.join();
        }
        engine.interrupt = outer_interrupt;
        in.tie(tied);
    }
};

// The loop of run_gtp on a session.
Gtp_end serve(Gtp_session& session, const Gtp_sink& sink) {
    Gtp_engine& engine = session.engine;
    while (!engine.quit) {
        Cleaned_line line;
        const Line_read read = read_line_pieces(
            session.in, [&line](std::string_view piece) { clean_piece(line, piece); });
        if (read != Line_read::line) {
            if (!finish_background(session.job, session.interrupt, false)) {
                return Gtp_end::write_error;
            }
            return read == Line_read::end ? Gtp_end::end_of_input : Gtp_end::read_error;
        }
        if (session.job.thread.joinable()) {
            if (is_interrupt(line)) {
                session.interrupt.store(true);
                continue;
            }
            // Any line ends an analysis; a command waits for the one before it.
            if (!finish_background(session.job, session.interrupt, false)) {
                return Gtp_end::write_error;
            }
        }
        if (line.too_long) {
            if (!sink(refuse_long_line(line.text))) {
                return Gtp_end::write_error;
            }
            continue;
        }
        const Gtp_mode mode = gtp_mode_of(line.text);
        if (mode != Gtp_mode::immediate) {
            start_background(session.job, mode, engine, std::move(line.text), sink,
                             session.interrupt);
        } else if (!gtp_execute(engine, line.text, sink)) {
            return Gtp_end::write_error;
        }
    }
    return Gtp_end::quit;
}

}  // namespace

Gtp_end run_gtp(Gtp_engine& engine, std::istream& in, std::ostream& out) {
    // A command in the background writes its response while the next line is read; an input
    // tied to `out` would flush it from this thread meanwhile, hence no tie while serving.
    Gtp_session session(engine, in);
    const Gtp_sink sink = [&out](std::string_view text) {
        return static_cast<bool>(
            out.write(text.data(), static_cast<std::streamsize>(text.size())) && out.flush());
    };
    return serve(session, sink);
}

}  // namespace mcts_ai
