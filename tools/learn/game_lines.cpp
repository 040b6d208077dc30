/*
 * Turns a FIRST:COUNT text into a line range and pulls those lines out of a gzip file through a
 * child process. Lines before the range are decompressed and dropped, since the stream is read
 * from its start. Reading stops once the range is full, and success is judged by the number of
 * lines got, with gzip's exit status used only to word the error.
 */
#include "game_lines.h"

#include <charconv>
#include <cstdio>

namespace mcts_ai::learn {

namespace {

// Reads a number >= 0 that is the whole of `text`.
bool parse_count(std::string_view text, int64_t& value) {
    // from_chars accepts no leading space or plus sign and reports overflow as an error; the end
    // pointer check refuses trailing text such as "12x".
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && value >= 0;
}

}  // namespace

std::optional<Line_range> parse_line_range(std::string_view text) {
    const size_t colon = text.find(':');
    Line_range range;
    if (colon == std::string_view::npos || !parse_count(text.substr(0, colon), range.first) ||
        !parse_count(text.substr(colon + 1), range.count) || range.count == 0) {
        return std::nullopt;
    }
    return range;
}

std::string describe_range(Line_range range) {
    return "lines " + std::to_string(range.first + 1) + " to " +
           std::to_string(range.first + range.count);
}

bool read_game_lines(const std::string& path, Line_range range, std::vector<std::string>& lines,
                     std::string& error) {
    if (path.find('\'') != std::string::npos) {
        error = "the data file's name holds a quote";
        return false;
    }
    // Decompressing in a child process keeps zlib out of the project's dependencies.
    const std::string command = "gzip -dc -- '" + path + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        error = "cannot run gzip";
        return false;
    }
    lines.clear();
    std::string line;
    int64_t number = 0;
    const int64_t end = range.first + range.count;
    char buffer[1 << 16];
    while (number < end && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        line += buffer;
        // A line longer than the buffer arrives in pieces, which gather in `line` until the
        // newline comes.
        if (line.empty() || line.back() != '\n') {
            continue;
        }
        line.pop_back();
        if (number >= range.first) {
            lines.push_back(std::move(line));
        }
        line.clear();
        ++number;
    }
    // A last line without a newline leaves the loop uncounted, so it is taken here if the range
    // still wants it.
    if (!line.empty() && number < end) {
        if (number >= range.first) {
            lines.push_back(std::move(line));
        }
        ++number;
    }
    // Past the range the rest is not read: gzip stops on the closed pipe, which is no failure.
    const int status = pclose(pipe);
    if (number < end) {
        error = status != 0 ? "gzip -dc failed on " + path
                            : "the file has only " + std::to_string(number) + " lines";
        return false;
    }
    return true;
}

}  // namespace mcts_ai::learn
