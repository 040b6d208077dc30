// The game records the learner reads: one SGF record a line of a gzip-compressed file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mcts_ai::learn {

// Lines of the file by number: `count` lines from the 0-based line `first`.
struct Line_range {
    int64_t first = 0;
    int64_t count = 0;
};

// Reads "FIRST:COUNT" (both numbers, COUNT > 0); nothing when the text is not of that form.
std::optional<Line_range> parse_line_range(std::string_view text);

// The range as text for people: "lines 1 to 15000" (1-based).
std::string describe_range(Line_range range);

// The lines of `range` from the gzip-compressed file at `path`, decompressed by `gzip -dc`;
// answers false with `error` when the file cannot be read or holds fewer lines. Cost: reading
// the file up to the range's end.
bool read_game_lines(const std::string& path, Line_range range, std::vector<std::string>& lines,
                     std::string& error);

}  // namespace mcts_ai::learn
