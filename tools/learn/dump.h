// Training positions for the policy network: every position of a range of games whose move is
// not a pass, as the network's point bytes (src/network/policy_input.h) and the move played, in a
// file of fixed-size records that NumPy can map (README.md, "The policy network").
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "host/sgf.h"

namespace mcts_ai::learn {

// The file's header takes this many bytes: text lines "key value", padded with spaces.
constexpr int32_t dump_header_bytes = 1024;

// One record, little-endian and unpadded: 361 point bytes, then the int16 fields played, last
// move, second-last move, ko point (each a point y*19+x, -1 for none) and move number, then the
// int32 line of the game in the data file.
constexpr int32_t dump_side = 19;
constexpr int32_t dump_record_bytes = dump_side * dump_side + 5 * 2 + 4;

// What the header records besides the counts.
struct Dump_header {
    std::string command;
    std::string data;
    std::string games;
};

// Writes the header and the records of every non-pass position of `games` (whose lines in the
// data file are `lines`) to `out`, replaying them on `threads` threads; answers the number of
// records. A game stops at its first move that is not legal. Cost: one replay of every game, and
// O(n*n) a position.
int64_t dump_positions(const std::vector<Sgf_game>& games, const std::vector<int64_t>& lines,
                       const Dump_header& header, int32_t threads, std::ostream& out);

}  // namespace mcts_ai::learn
