// SHA-256 of a file, to record which game file the weights were learned from.
#pragma once

#include <optional>
#include <string>

namespace mcts_ai::learn {

// The SHA-256 of the file at `path` in lower-case hex, or nothing when it cannot be read. Cost:
// one pass over the file.
std::optional<std::string> file_sha256(const std::string& path);

}  // namespace mcts_ai::learn
