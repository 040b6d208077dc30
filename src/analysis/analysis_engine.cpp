#include "analysis/analysis_engine.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <istream>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/project_version.h"

namespace mcts_ai {

namespace {

// The output stream, shared by the threads: each line written whole and flushed.
struct Line_writer {
    std::mutex mutex;
    std::ostream& out;
    bool failed = false;
};

// Writes one line; answers false once the stream has failed.
bool write_line(Line_writer& writer, const std::string& line) {
    const std::lock_guard<std::mutex> lock(writer.mutex);
    if (writer.failed) {
        return false;
    }
    writer.out << line << '\n';
    writer.out.flush();
    writer.failed = !writer.out.good();
    return !writer.failed;
}

// A query in the queue, with how many of its turns wait to be taken.
struct Queued_query {
    Position_query query;
    std::size_t waiting = 0;
};

// One turn waiting: its query, its index in the query's turns, and its place in the order.
struct Waiting_turn {
    int64_t priority = 0;
    uint64_t arrival = 0;
    std::shared_ptr<Queued_query> query;
    std::size_t index = 0;
};

// Higher priority first, then the earlier arrival.
struct Turn_order {
    bool operator()(const Waiting_turn& a, const Waiting_turn& b) const {
        return a.priority != b.priority ? a.priority > b.priority : a.arrival < b.arrival;
    }
};

// A turn being searched, which terminate can stop.
struct Running_turn {
    std::shared_ptr<Queued_query> query;
    int32_t number = 0;
    std::atomic<bool> stop{false};
};

// What the reading thread and the analysis threads share, under `mutex`.
struct Analysis_session {
    const Analysis_options& options;
    Line_writer& writer;
    std::mutex mutex;
    std::condition_variable work;  // a turn waits, the input ended, or the output failed
    std::condition_variable room;  // the queue has room, or the output failed
    std::set<Waiting_turn, Turn_order> waiting;
    std::size_t queued = 0;  // queries with turns waiting
    std::vector<Running_turn*> running;
    uint64_t arrivals = 0;
    bool input_ended = false;
    bool aborted = false;  // the output failed: everything stops
};

// Stops every search and wakes every thread, once the output has failed.
void abort_session(Analysis_session& session) {
    const std::lock_guard<std::mutex> lock(session.mutex);
    session.aborted = true;
    for (Running_turn* turn : session.running) {
        turn->stop.store(true);
    }
    session.work.notify_all();
    session.room.notify_all();
}

// Writes a line; on a failed output, aborts the session. Answers whether it was written.
bool emit(Analysis_session& session, const std::string& line) {
    if (write_line(session.writer, line)) {
        return true;
    }
    abort_session(session);
    return false;
}

// Takes the next turn to search, registered as running; false when there is none and none will
// come.
bool take_turn(Analysis_session& session, Waiting_turn& taken, Running_turn& running) {
    std::unique_lock<std::mutex> lock(session.mutex);
    session.work.wait(lock, [&session] {
        return session.aborted || session.input_ended || !session.waiting.empty();
    });
    if (session.aborted || session.waiting.empty()) {
        return false;
    }
    taken = *session.waiting.begin();
    session.waiting.erase(session.waiting.begin());
    if (--taken.query->waiting == 0) {
        --session.queued;
        session.room.notify_one();
    }
    running.query = taken.query;
    running.number = taken.query->query.turns[taken.index].number;
    session.running.push_back(&running);
    return true;
}

// Takes the running turn off the list.
void finish_turn(Analysis_session& session, Running_turn& running) {
    const std::lock_guard<std::mutex> lock(session.mutex);
    std::erase(session.running, &running);
}

// Searches one turn and writes its reports and its final response.
void analyse_turn(Analysis_session& session, Running_turn& running) {
    const Position_query& query = running.query->query;
    const Report_view view = session.options.view;
    const auto report = [&](const Turn_result& result) {
        emit(session, turn_response(query, running.number, result, true, view));
    };
    std::string line;
    try {
        const Turn_result result =
            search_turn(query, running.number, session.options.search, running.stop, report);
        line = turn_response(query, running.number, result, false, view);
    } catch (const std::exception& failure) {
        // Memory that ran out, most likely; the turn still gets its answer.
        Json_value error = json_object();
        set_member(error, "error",
                   json_string(std::string("the analysis of this turn failed: ") + failure.what()));
        set_member(error, "id", query.id);
        set_member(error, "turnNumber", json_integer(running.number));
        line = json_text(error);
    }
    emit(session, line);
}

// An analysis thread: turns until none is left.
void analysis_thread(Analysis_session& session) {
    for (;;) {
        Waiting_turn taken;
        Running_turn running;
        if (!take_turn(session, taken, running)) {
            return;
        }
        analyse_turn(session, running);
        finish_turn(session, running);
    }
}

// Queues the turns of a query, waiting for room first; false when the session was aborted.
bool queue_query(Analysis_session& session, Position_query&& query) {
    auto queued = std::make_shared<Queued_query>();
    queued->query = std::move(query);
    queued->waiting = queued->query.turns.size();
    std::unique_lock<std::mutex> lock(session.mutex);
    session.room.wait(lock, [&session] {
        return session.aborted || session.queued < session.options.queued_queries;
    });
    if (session.aborted) {
        return false;
    }
    ++session.queued;
    for (std::size_t k = 0; k < queued->query.turns.size(); ++k) {
        session.waiting.insert(
            Waiting_turn{queued->query.turns[k].priority, session.arrivals++, queued, k});
    }
    session.work.notify_all();
    return true;
}

// True when turn `number` of the query with id text `id` is one `action` terminates.
bool terminated_by(const Action_query& action, const Position_query& query, int32_t number) {
    if (action.kind == Action_kind::terminate &&
        (query.id.kind != Json_kind::string || query.id.text != *action.terminate_id)) {
        return false;
    }
    return !action.turn_numbers ||
           std::find(action.turn_numbers->begin(), action.turn_numbers->end(), number) !=
               action.turn_numbers->end();
}

// Terminates what the action names: turns still waiting are taken off the queue and answered
// without results; running ones are told to stop, and answer what they found. Answers the
// lines of the turns taken off.
std::vector<std::string> terminate_turns(Analysis_session& session, const Action_query& action) {
    std::vector<std::string> lines;
    const std::lock_guard<std::mutex> lock(session.mutex);
    for (auto turn = session.waiting.begin(); turn != session.waiting.end();) {
        const Position_query& query = turn->query->query;
        const int32_t number = query.turns[turn->index].number;
        if (!terminated_by(action, query, number)) {
            ++turn;
            continue;
        }
        lines.push_back(no_results_line(query.id, number));
        if (--turn->query->waiting == 0) {
            --session.queued;
            session.room.notify_one();
        }
        turn = session.waiting.erase(turn);
    }
    for (Running_turn* running : session.running) {
        if (terminated_by(action, running->query->query, running->number)) {
            running->stop.store(true);
        }
    }
    return lines;
}

// Answers an action: the query echoed (query_version adds the version), and for a terminate
// the turns it took off the queue.
bool answer_action(Analysis_session& session, const Action_query& action) {
    Json_value echo = action.query;
    if (action.kind == Action_kind::query_version) {
        set_member(echo, "version", json_string(project_version));
        set_member(echo, "git_hash", json_string("<omitted>"));
    }
    std::vector<std::string> lines;
    if (action.kind == Action_kind::terminate || action.kind == Action_kind::terminate_all) {
        lines = terminate_turns(session, action);
    }
    bool written = emit(session, json_text(echo));
    for (const std::string& line : lines) {
        written = written && emit(session, line);
    }
    return written;
}

// Answers one line of input; false once the output has failed.
bool answer_line(Analysis_session& session, std::string_view line) {
    Parsed_line parsed = parse_query_line(line, session.options.default_visits);
    if (parsed.error) {
        return emit(session, error_line(*parsed.error, parsed.id));
    }
    for (const Query_problem& warning : parsed.warnings) {
        if (!emit(session, warning_line(warning, parsed.id))) {
            return false;
        }
    }
    if (parsed.action) {
        return answer_action(session, *parsed.action);
    }
    return queue_query(session, std::move(*parsed.query));
}

// How reading a line ended.
enum class Line_status { line, too_long, end, error };

// Reads the next line of `in` without its line feed (and a carriage return before it) into
// `line`, keeping at most max_query_line_bytes; a longer line is read to its end and answered
// too_long. Cost: O(length of the line).
Line_status read_line(std::istream& in, std::string& line) {
    line.clear();
    bool any = false;
    bool too_long = false;
    char piece[4096];
    for (;;) {
        in.getline(piece, sizeof piece);
        // A failed read sets the bad bit; the end of input only eof (and fail when nothing
        // came); a full piece of a line that goes on sets fail without eof.
        if (in.bad()) {
            return Line_status::error;
        }
        const auto count = static_cast<std::size_t>(in.gcount());
        const bool full = in.fail() && !in.eof();
        const std::size_t kept = full || in.eof() ? count : count - 1;
        any = any || count > 0;
        too_long = too_long || line.size() + kept > max_query_line_bytes;
        if (!too_long) {
            line.append(piece, kept);
        }
        if (!full) {
            break;
        }
        in.clear();
    }
    if (!any && in.eof()) {
        return Line_status::end;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return too_long ? Line_status::too_long : Line_status::line;
}

// True for a line of white space only, which asks nothing.
bool is_blank(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Reads and answers lines until the input ends or a stream fails.
Analysis_end read_queries(Analysis_session& session, std::istream& in) {
    std::string line;
    for (;;) {
        const Line_status status = read_line(in, line);
        if (status == Line_status::end) {
            return Analysis_end::end_of_input;
        }
        if (status == Line_status::error) {
            return Analysis_end::read_error;
        }
        bool written = true;
        if (status == Line_status::too_long) {
            written = emit(
                session,
                error_line(Query_problem{"", "the line is longer than " +
                                                 std::to_string(max_query_line_bytes) + " bytes"},
                           json_null()));
        } else if (!is_blank(line)) {
            written = answer_line(session, line);
        }
        if (!written) {
            return Analysis_end::write_error;
        }
        if (in.eof()) {
            return Analysis_end::end_of_input;
        }
    }
}

// Starts the analysis threads; at least one, even when the system refuses more.
std::vector<std::thread> start_threads(Analysis_session& session) {
    std::vector<std::thread> threads;
    const int32_t count = std::clamp(session.options.analysis_threads, 1, max_analysis_threads);
    for (int32_t k = 0; k < count; ++k) {
        try {
            threads.emplace_back(analysis_thread, std::ref(session));
        } catch (const std::system_error&) {
            if (!threads.empty()) {
                break;
            }
            throw;
        }
    }
    return threads;
}

}  // namespace

Analysis_end run_analysis(std::istream& in, std::ostream& out, const Analysis_options& options) {
    // A tied input flushes its output before each read, from the reading thread, past the
    // lock the analysis threads write under: untied while the engine runs.
    std::ostream* const tied = in.tie(nullptr);
    Line_writer writer{{}, out, false};
    Analysis_session session{options, writer, {}, {}, {}, {}, 0, {}, 0, false, false};
    std::vector<std::thread> threads = start_threads(session);
    Analysis_end end = read_queries(session, in);
    if (end == Analysis_end::read_error) {
        abort_session(session);
    } else if (end == Analysis_end::end_of_input && options.quit_without_waiting) {
        Action_query everything;
        everything.kind = Action_kind::terminate_all;
        for (const std::string& line : terminate_turns(session, everything)) {
            emit(session, line);
        }
    }
    {
        const std::lock_guard<std::mutex> lock(session.mutex);
        session.input_ended = true;
        session.work.notify_all();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    in.tie(tied);
    const std::lock_guard<std::mutex> lock(writer.mutex);
    return writer.failed ? Analysis_end::write_error : end;
}

}  // namespace mcts_ai
