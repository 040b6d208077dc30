#include "dump.h"

#include <algorithm>
#include <sstream>

#include "network/policy_input.h"
#include "replay.h"
#include "threads.h"

namespace mcts_ai::learn {

namespace {

// Appends `value` to `bytes` little-endian in `size` bytes.
void put_int(std::vector<uint8_t>& bytes, int64_t value, int32_t size) {
    for (int32_t k = 0; k < size; ++k) {
        bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * k)));
    }
}

// Appends the records of one game's non-pass positions to `bytes`; answers their count.
int64_t dump_game(Replay_board& replay, const Sgf_game& game, int64_t line,
                  std::vector<uint8_t>& bytes) {
    uint8_t points[dump_side * dump_side];
    int64_t count = 0;
    replay_game(replay, game, [&](const Playout_position& position, const Game_position& at) {
        if (at.played < 0) {
            return;
        }
        encode_policy_points(position.groups, at.colour, at.context.ko_point, points);
        bytes.insert(bytes.end(), points, points + dump_side * dump_side);
        for (const int32_t field : {at.played, at.context.last_move, at.context.second_last_move,
                                    at.context.ko_point, at.move_number}) {
            put_int(bytes, field, 2);
        }
        put_int(bytes, line, 4);
        ++count;
    });
    return count;
}

// The header text, padded to dump_header_bytes.
std::string header_text(const Dump_header& header, int64_t records) {
    std::ostringstream text;
    text << "mcts-policy-positions 1\nside " << dump_side << "\nrecord-bytes " << dump_record_bytes
         << "\nrecords " << records << "\ncommand " << header.command << "\ndata " << header.data
         << "\ngames " << header.games << "\n";
    std::string padded = text.str();
    padded.resize(static_cast<size_t>(dump_header_bytes), ' ');
    padded.back() = '\n';
    return padded;
}

}  // namespace

int64_t dump_positions(const std::vector<Sgf_game>& games, const std::vector<int64_t>& lines,
                       const Dump_header& header, int32_t threads, std::ostream& out) {
    // The records go out in game order; the header, which counts them, is written last.
    out << std::string(static_cast<size_t>(dump_header_bytes), ' ');
    int64_t records = 0;
    constexpr size_t chunk = 2000;
    for (size_t first = 0; first < games.size(); first += chunk) {
        const size_t end = std::min(games.size(), first + chunk);
        std::vector<std::vector<uint8_t>> parts(end - first);
        std::vector<int64_t> counts(static_cast<size_t>(threads), 0);
        run_threads(threads, [&](int32_t t) {
            Replay_board replay;
            for (size_t g = first + static_cast<size_t>(t); g < end;
                 g += static_cast<size_t>(threads)) {
                counts[static_cast<size_t>(t)] +=
                    dump_game(replay, games[g], lines[g], parts[g - first]);
            }
        });
        for (const std::vector<uint8_t>& part : parts) {
            out.write(reinterpret_cast<const char*>(part.data()),
                      static_cast<std::streamsize>(part.size()));
        }
        for (const int64_t count : counts) {
            records += count;
        }
    }
    out.seekp(0);
    out << header_text(header, records);
    return records;
}

}  // namespace mcts_ai::learn
