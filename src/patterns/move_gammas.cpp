#include "patterns/move_gammas.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>

namespace mcts_ai {

// The text of move_weights.txt, which the build writes into a generated source file.
extern const unsigned char move_weights_text[];
extern const size_t move_weights_text_size;

namespace {

// The first line of every weights text.
constexpr std::string_view title_line = "# mcts_ai move weights";

// The feature groups' names in the text, in Feature_group order.
constexpr std::string_view group_names[feature_groups] = {
    "capture", "escape", "atari", "self-atari", "last-distance", "second-distance", "edge"};

// The header keys in the order they are written; the checksum comes last.
constexpr std::string_view header_keys[] = {"command", "data", "games", "date", "fit", "checksum"};
constexpr int32_t header_key_count = 6;

// The field of header key k, or null for the checksum, which the header does not keep.
std::string* header_field(Move_weights_header& header, int32_t k) {
    std::string* fields[] = {&header.command, &header.data, &header.games, &header.date,
                             &header.fit};
    return k < 5 ? fields[k] : nullptr;
}

// FNV-1a, 64 bits, of `text`.
uint64_t fnv1a(std::string_view text) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    return hash;
}

// `value` as `digits` lower-case hex digits.
std::string hex(uint64_t value, int32_t digits) {
    std::string text(static_cast<size_t>(digits), '0');
    for (int32_t k = digits - 1; k >= 0; --k) {
        text[static_cast<size_t>(k)] = "0123456789abcdef"[value & 15];
        value >>= 4;
    }
    return text;
}

// The hex digits of a shape of size k: two bits a cell, the last cell's digit first.
size_t shape_digits(int32_t k) {
    return static_cast<size_t>((2 * shape_cell_counts[k] + 3) / 4);
}

// The text of a shape of size k.
std::string shape_hex(const Shape_cells& cells, int32_t k) {
    const size_t digits = shape_digits(k);
    std::string text(digits, '0');
    for (size_t j = 0; j < digits; ++j) {
        const uint64_t digit = (cells.words[j / 16] >> (4 * (j % 16))) & 15;
        text[digits - 1 - j] = "0123456789abcdef"[digit];
    }
    return text;
}

// Reads the text of a shape of size k into `cells`; false unless it has exactly its digits.
bool parse_shape_hex(std::string_view text, int32_t k, Shape_cells& cells) {
    const size_t digits = shape_digits(k);
    if (text.size() != digits) {
        return false;
    }
    cells = Shape_cells{};
    for (size_t j = 0; j < digits; ++j) {
        const char c = text[digits - 1 - j];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
            return false;
        }
        cells.words[j / 16] |= static_cast<uint64_t>(digit) << (4 * (j % 16));
    }
    // Every size has an even number of cells, so its digits hold exactly its cells.
    return true;
}

// The shortest text that reads back as `gamma`: the fewest significant digits that read back,
// written fixed or scientific, whichever is shorter (fixed on a tie), as to_chars writes it. Why
// not to_chars itself: the WebAssembly build's C++ library has none for floating point. Written
// in the C locale's form, as the learner (the one writer) runs.
std::string gamma_text(float gamma) {
    const auto value = static_cast<double>(gamma);
    char buffer[64];
    int digits = 1;
    for (; digits < 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
        if (std::strtof(buffer, nullptr) == gamma) {
            break;
        }
    }
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
    const std::string scientific = buffer;
    const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
    std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, digits - 1 - exponent), value);
    const std::string fixed = buffer;
    return fixed.size() <= scientific.size() ? fixed : scientific;
}

// The body lines of `weights`, each ending in a newline.
std::string weights_body(const Move_weights& weights) {
    std::string body;
    body += "pass " + gamma_text(weights.pass) + "\n";
    body += "pass-after-pass " + gamma_text(weights.pass_after_pass) + "\n";
    body += "rare-pattern " + gamma_text(weights.rare_pattern) + "\n";
    for (int32_t g = 0; g < feature_groups; ++g) {
        for (int32_t level = 1; level < feature_levels[g]; ++level) {
            body += std::string(group_names[g]) + " " + std::to_string(level) + " " +
                    gamma_text(weights.groups[g][level]) + "\n";
        }
    }
    for (const auto& [code, gamma] : weights.plain) {
        body += "plain " + hex(code, 4) + " " + gamma_text(gamma) + "\n";
    }
    for (const auto& [code, gamma] : weights.liberty) {
        body += "liberty " + hex(code, 6) + " " + gamma_text(gamma) + "\n";
    }
    for (const Shape_weight& shape : weights.shapes) {
        body += "shape " + std::to_string(smallest_shape + shape.size) + " " +
                shape_hex(shape.cells, shape.size) + " " + gamma_text(shape.gamma) + "\n";
    }
    return body;
}

// Splits off the first space-separated word of `rest`.
std::string_view next_word(std::string_view& rest) {
    const size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    return word;
}

// Reads a positive finite gamma that is the whole of `text`: a decimal number, digits first.
// Why a stream and not from_chars: the WebAssembly build's C++ library has no from_chars for
// floating point. The classic locale keeps the decimal point a point whatever the host set.
bool parse_gamma(std::string_view text, float& gamma) {
    const bool decimal = !text.empty() &&
                         std::isdigit(static_cast<unsigned char>(text.front())) != 0 &&
                         std::all_of(text.begin(), text.end(), [](char c) {
                             return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.' ||
                                    c == 'e' || c == 'E' || c == '-' || c == '+';
                         });
    if (!decimal) {
        return false;
    }
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    in >> gamma;
    return !in.fail() && in.peek() == std::char_traits<char>::eof() && std::isfinite(gamma) &&
           gamma > 0.0F;
}

// Reads exactly `digits` hex digits.
bool parse_hex(std::string_view text, size_t digits, uint32_t& value) {
    if (text.size() != digits) {
        return false;
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Reads a decimal number that is the whole of `text`.
bool parse_int(std::string_view text, int32_t& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// True when every cell of the liberty pattern `code` holds a state its place allows: diagonal
// cells carry no liberties, so only 0, 1, 2 and 5 there.
bool valid_liberty_cells(uint32_t code) {
    for (int32_t k = 0; k < 8; ++k) {
        const uint32_t state = (code >> (3 * k)) & 7;
        const bool orthogonal = k == 1 || k == 3 || k == 4 || k == 6;
        if (!orthogonal && state != 0 && state != 1 && state != 2 && state != 5) {
            return false;
        }
    }
    return true;
}

// What reading the body has seen, to find gammas given twice or not at all.
struct Body_seen {
    bool pass = false;
    bool pass_after_pass = false;
    bool rare = false;
    std::array<std::array<bool, max_feature_levels>, feature_groups> levels{};
    std::vector<bool> plain = std::vector<bool>(65536, false);
};

// Reads the gamma of a line given once (`rest` after its kind) into `target`; answers an error
// or "".
std::string read_single(std::string_view rest, bool& was_seen, float& target) {
    if (was_seen) {
        return "given twice";
    }
    float gamma = 0.0F;
    if (!parse_gamma(rest, gamma)) {
        return "not a positive gamma";
    }
    was_seen = true;
    target = gamma;
    return "";
}

// Reads a shape line's size `word`, code and gamma (in `rest`) into `weights`; answers an error
// or "".
std::string read_shape_line(std::string_view word, std::string_view rest, Move_weights& weights) {
    int32_t distance = 0;
    Shape_weight shape;
    if (!parse_int(word, distance) || distance < smallest_shape ||
        distance >= smallest_shape + shape_sizes) {
        return "not a shape size";
    }
    shape.size = distance - smallest_shape;
    if (!parse_shape_hex(next_word(rest), shape.size, shape.cells)) {
        return "not a shape code";
    }
    if (!(canonical_shape(shape.cells, shape.size) == shape.cells)) {
        return "not a canonical shape";
    }
    if (!parse_gamma(rest, shape.gamma)) {
        return "not a positive gamma";
    }
    weights.shapes.push_back(shape);
    return "";
}

// Reads a plain or liberty pattern line's code `word` and gamma (in `rest`) into `weights`;
// answers an error or "".
std::string read_pattern_line(bool plain, std::string_view word, std::string_view rest,
                              Move_weights& weights, Body_seen& seen) {
    uint32_t code = 0;
    if (!parse_hex(word, plain ? 4 : 6, code)) {
        return "not a pattern code";
    }
    const bool canonical =
        plain ? canonical_plain_pattern(code) == code
              : valid_liberty_cells(code) && canonical_liberty_pattern(code) == code;
    if (!canonical) {
        return "not a canonical pattern";
    }
    float gamma = 0.0F;
    if (!parse_gamma(rest, gamma)) {
        return "not a positive gamma";
    }
    if (plain) {
        if (seen.plain[code]) {
            return "given twice";
        }
        seen.plain[code] = true;
    }
    (plain ? weights.plain : weights.liberty).emplace_back(code, gamma);
    return "";
}

// Reads a feature group's line (`kind` a group name, `word` its level) into `weights`; answers
// an error, "unknown line" when `kind` names no group, or "".
std::string read_group_line(std::string_view kind, std::string_view word, std::string_view rest,
                            Move_weights& weights, Body_seen& seen) {
    for (int32_t g = 0; g < feature_groups; ++g) {
        if (kind != group_names[g]) {
            continue;
        }
        int32_t level = 0;
        if (!parse_int(word, level) || level < 1 || level >= feature_levels[g]) {
            return "not a level of " + std::string(kind);
        }
        return read_single(rest, seen.levels[g][level], weights.groups[g][level]);
    }
    return "unknown line";
}

// Reads one body line into `weights`; answers an error or "".
std::string read_body_line(std::string_view line, Move_weights& weights, Body_seen& seen) {
    std::string_view rest = line;
    const std::string_view kind = next_word(rest);
    if (kind == "pass") {
        return read_single(rest, seen.pass, weights.pass);
    }
    if (kind == "pass-after-pass") {
        return read_single(rest, seen.pass_after_pass, weights.pass_after_pass);
    }
    if (kind == "rare-pattern") {
        return read_single(rest, seen.rare, weights.rare_pattern);
    }
    const std::string_view word = next_word(rest);
    if (kind == "shape") {
        return read_shape_line(word, rest, weights);
    }
    if (kind == "plain" || kind == "liberty") {
        return read_pattern_line(kind == "plain", word, rest, weights, seen);
    }
    return read_group_line(kind, word, rest, weights, seen);
}

// Checks that every gamma was given once; answers an error or "".
std::string check_complete(Move_weights& weights, const Body_seen& seen) {
    if (!seen.pass || !seen.pass_after_pass || !seen.rare) {
        return "a pass or rare-pattern gamma is missing";
    }
    for (int32_t g = 0; g < feature_groups; ++g) {
        for (int32_t level = 1; level < feature_levels[g]; ++level) {
            if (!seen.levels[g][level]) {
                return std::string(group_names[g]) + " level " + std::to_string(level) +
                       " is missing";
            }
        }
    }
    std::vector<std::pair<uint32_t, float>> sorted = weights.liberty;
    std::sort(sorted.begin(), sorted.end());
    for (size_t k = 1; k < sorted.size(); ++k) {
        if (sorted[k].first == sorted[k - 1].first) {
            return "liberty pattern " + hex(sorted[k].first, 6) + " given twice";
        }
    }
    if (weights.plain.size() + weights.liberty.size() >= Pattern_index::refined_flag ||
        weights.shapes.size() >= 65535) {
        return "too many patterns";
    }
    std::vector<std::pair<int32_t, std::array<uint64_t, 3>>> shapes;
    for (const Shape_weight& shape : weights.shapes) {
        shapes.emplace_back(shape.size,
                            std::array<uint64_t, 3>{shape.cells.words[0], shape.cells.words[1],
                                                    shape.cells.words[2]});
    }
    std::sort(shapes.begin(), shapes.end());
    if (std::adjacent_find(shapes.begin(), shapes.end()) != shapes.end()) {
        return "a shape is given twice";
    }
    return "";
}

// Reads the header lines at the start of `text` into `header` and `checksum`; answers an error
// or "", and leaves `rest` at the first body line and `line_number` at its number.
std::string read_header(std::string_view& rest, int32_t& line_number, Move_weights_header& header,
                        std::string& checksum) {
    const auto take_line = [&rest]() {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        return line;
    };
    line_number = 1;
    if (take_line() != title_line) {
        return "line 1: not a move weights file";
    }
    for (int32_t k = 0; k < header_key_count; ++k) {
        ++line_number;
        const std::string_view line = take_line();
        const std::string prefix = "# " + std::string(header_keys[k]) + ": ";
        if (line.substr(0, prefix.size()) != prefix) {
            return "line " + std::to_string(line_number) + ": expected the header line \"" +
                   prefix + "...\"";
        }
        const std::string value(line.substr(prefix.size()));
        std::string* field = header_field(header, k);
        (field != nullptr ? *field : checksum) = value;
    }
    return "";
}

}  // namespace

std::string write_move_weights(const Move_weights& weights) {
    const std::string body = weights_body(weights);
    const Move_weights_header& h = weights.header;
    std::string text(title_line);
    text += "\n";
    const std::string values[] = {h.command, h.data, h.games,
                                  h.date,    h.fit,  "fnv1a64 " + hex(fnv1a(body), 16)};
    for (int32_t k = 0; k < header_key_count; ++k) {
        text += "# " + std::string(header_keys[k]) + ": " + values[k] + "\n";
    }
    return text + body;
}

bool read_move_weights(std::string_view text, Move_weights& weights, std::string& error) {
    weights = Move_weights{};
    std::string_view rest = text;
    int32_t line_number = 0;
    std::string checksum;
    error = read_header(rest, line_number, weights.header, checksum);
    if (!error.empty()) {
        return false;
    }
    if (checksum != "fnv1a64 " + hex(fnv1a(rest), 16)) {
        error = "line " + std::to_string(line_number) + ": the checksum does not match the lines";
        return false;
    }
    Body_seen seen;
    while (!rest.empty()) {
        ++line_number;
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        const std::string problem = read_body_line(line, weights, seen);
        if (!problem.empty()) {
            error = "line " + std::to_string(line_number) + ": " + problem;
            return false;
        }
    }
    error = check_complete(weights, seen);
    return error.empty();
}

Pattern_index build_pattern_index(const std::vector<std::pair<uint32_t, uint16_t>>& plain,
                                  const std::vector<std::pair<uint32_t, uint16_t>>& liberty,
                                  uint16_t rare_level) {
    Pattern_index index;
    index.plain.assign(65536, rare_level);
    for (const auto& [code, level] : plain) {
        for (int32_t s = 0; s < 8; ++s) {
            index.plain[transform_plain_pattern(code, s)] = level;
        }
    }
    // At most a quarter of the slots taken, so that a probe ends after a slot or two.
    uint32_t bits = 4;
    while ((size_t{1} << bits) < 32 * liberty.size()) {
        ++bits;
    }
    index.shift = 64 - bits;
    index.entries.assign(size_t{1} << bits, Pattern_index::empty_entry);
    const size_t mask = index.entries.size() - 1;
    for (const auto& [code, level] : liberty) {
        for (int32_t s = 0; s < 8; ++s) {
            const uint32_t image = transform_liberty_pattern(code, s);
            size_t slot = (image * 0x9E3779B97F4A7C15ULL) >> index.shift;
            // A symmetric pattern is its own image under some symmetries: one entry each.
            while (index.entries[slot] != Pattern_index::empty_entry &&
                   index.entries[slot] >> 16 != image) {
                slot = (slot + 1) & mask;
            }
            index.entries[slot] = uint64_t{image} << 16 | level;
            index.plain[plain_of_liberty_pattern(image)] |= Pattern_index::refined_flag;
        }
    }
    return index;
}

Shape_index build_shape_index(const std::vector<Shape_weight>& shapes) {
    Shape_index index;
    uint32_t bits = 4;
    while ((size_t{1} << bits) < 32 * shapes.size()) {
        ++bits;
    }
    index.shift = 64 - bits;
    index.keys.assign(size_t{1} << bits, 0);
    index.levels.assign(size_t{1} << bits, 0);
    const size_t mask = index.keys.size() - 1;
    for (size_t i = 0; i < shapes.size(); ++i) {
        for (int32_t s = 0; s < 8; ++s) {
            const uint64_t hash =
                shape_hash(transform_shape(shapes[i].cells, shapes[i].size, s), shapes[i].size);
            size_t slot = hash >> index.shift;
            while (index.keys[slot] != 0 && index.keys[slot] != hash) {
                slot = (slot + 1) & mask;
            }
            index.keys[slot] = hash;
            index.levels[slot] = static_cast<uint16_t>(i + 1);
        }
    }
    return index;
}

Move_gammas make_move_gammas(Move_weights weights) {
    Move_gammas gammas;
    std::vector<std::pair<uint32_t, uint16_t>> plain;
    std::vector<std::pair<uint32_t, uint16_t>> liberty;
    gammas.pattern_gammas.push_back(weights.rare_pattern);
    for (const auto& [code, gamma] : weights.plain) {
        plain.emplace_back(code, static_cast<uint16_t>(gammas.pattern_gammas.size()));
        gammas.pattern_gammas.push_back(gamma);
    }
    for (const auto& [code, gamma] : weights.liberty) {
        liberty.emplace_back(code, static_cast<uint16_t>(gammas.pattern_gammas.size()));
        gammas.pattern_gammas.push_back(gamma);
    }
    gammas.index = build_pattern_index(plain, liberty, 0);
    gammas.shape_index = build_shape_index(weights.shapes);
    gammas.shape_gammas.push_back(1.0F);
    for (const Shape_weight& shape : weights.shapes) {
        gammas.shape_gammas.push_back(shape.gamma);
    }
    gammas.weights = std::move(weights);
    return gammas;
}

std::string_view builtin_move_weights_text() {
    return std::string_view(reinterpret_cast<const char*>(move_weights_text),
                            move_weights_text_size);
}

const Move_gammas& move_gammas() {
    static const Move_gammas gammas = [] {
        Move_weights weights;
        std::string error;
        if (!read_move_weights(builtin_move_weights_text(), weights, error)) {
            std::fprintf(stderr, "The built-in move weights do not read: %s\n", error.c_str());
            std::abort();
        }
        return make_move_gammas(std::move(weights));
    }();
    return gammas;
}

float feature_gamma(const Move_weights& weights, const Move_features& features) {
    float gamma = 1.0F;
    for (int32_t g = 0; g < feature_groups; ++g) {
        gamma *= weights.groups[g][features.levels[g]];
    }
    return gamma;
}

float move_gamma(const Move_gammas& gammas, const Group_board& board, Move_scratch& scratch,
                 int32_t p, int32_t colour, const Move_context& context) {
    const Move_features features = move_features(board, scratch, p, colour, context);
    const uint16_t level =
        pattern_level(gammas.index, features.liberty_pattern, features.plain_pattern);
    return gammas.pattern_gammas[level] *
           gammas.shape_gammas[shape_level(gammas.shape_index, features.shape_hashes)] *
           feature_gamma(gammas.weights, features);
}

void move_gammas_of(const Move_gammas& gammas, const Group_board& board, Move_scratch& scratch,
                    int32_t colour, const Move_context& context, const int32_t* points,
                    int32_t count, float* gammas_out) {
    for (int32_t k = 0; k < count; ++k) {
        gammas_out[k] = move_gamma(gammas, board, scratch, points[k], colour, context);
    }
}

}  // namespace mcts_ai
