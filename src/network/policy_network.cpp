#include "network/policy_network.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>

namespace mcts_ai {

extern const unsigned char policy_weights_text[];
extern const size_t policy_weights_text_size;

namespace {

// Reads a finite real number that is the whole of `token`. Why a stream and not from_chars: the
// WebAssembly build's C++ library has no from_chars for floating point. The classic locale keeps
// the decimal point a point whatever the host set.
template <typename Real>
bool parse_real(std::string_view token, Real& value) {
    std::istringstream in{std::string(token)};
    in.imbue(std::locale::classic());
    in >> value;
    return !in.fail() && in.peek() == std::char_traits<char>::eof() && std::isfinite(value);
}

// Reads the text a token at a time.
struct Token_reader {
    std::string_view text;
    size_t at = 0;

    // The next whitespace-separated token, empty at the end; "# ..." lines are skipped.
    std::string_view next() {
        while (at < text.size()) {
            const char c = text[at];
            if (c == '#' && (at == 0 || text[at - 1] == '\n')) {
                const size_t end = text.find('\n', at);
                at = end == std::string_view::npos ? text.size() : end;
            } else if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
                ++at;
            } else {
                break;
            }
        }
        const size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\n' && text[at] != '\t' &&
               text[at] != '\r') {
            ++at;
        }
        return text.substr(start, at - start);
    }

    template <typename Number>
    bool number(Number& value) {
        const std::string_view token = next();
        if (token.empty()) {
            return false;
        }
        if constexpr (std::is_floating_point_v<Number>) {
            return parse_real(token, value);
        } else {
            const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
            return result.ec == std::errc() && result.ptr == token.data() + token.size();
        }
    }

    bool word(std::string_view expected) { return next() == expected; }
};

// The "# key: value" lines at the top of `text`.
std::vector<std::pair<std::string, std::string>> header_lines(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> lines;
    size_t at = 0;
    while (at < text.size() && text[at] == '#') {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at + 1, end - at - 1);
        const size_t colon = line.find(": ");
        if (colon != std::string_view::npos) {
            const size_t key = line.find_first_not_of(' ');
            lines.emplace_back(std::string(line.substr(key, colon - key)),
                               std::string(line.substr(colon + 2)));
        }
        at = end + 1;
    }
    return lines;
}

// Reads one layer after its "layer" word; false when it is malformed.
bool read_layer(Token_reader& reader, Policy_layer& layer) {
    std::string_view kind;
    if (!reader.number(layer.size) || !reader.number(layer.inputs) ||
        !reader.number(layer.outputs) || layer.size < 1 || layer.size > 7 || layer.size % 2 == 0 ||
        layer.inputs < 1 || layer.outputs < 1) {
        return false;
    }
    kind = reader.next();
    if (kind != "relu" && kind != "linear") {
        return false;
    }
    layer.relu = kind == "relu";
    layer.weights.resize(static_cast<size_t>(layer.outputs) * layer.inputs * layer.size *
                         layer.size);
    layer.bias.resize(static_cast<size_t>(layer.outputs));
    for (float& w : layer.weights) {
        if (!reader.number(w)) {
            return false;
        }
    }
    for (float& b : layer.bias) {
        if (!reader.number(b)) {
            return false;
        }
    }
    return true;
}

// Adds to dst[p], for p in [begin, end), the K x K convolution of the padded plane `src` (rows
// of `width`) with the kernel `weights`. Why whole padded rows: one long loop over contiguous
// floats, which the compiler vectorises; the padding columns it also writes are cleared after.
template <int K>
void add_convolution(const float* weights, const float* src, float* dst, int32_t width,
                     int32_t begin, int32_t end) {
    constexpr int radius = K / 2;
    int32_t offsets[K * K];
    for (int t = 0; t < K * K; ++t) {
        offsets[t] = (t / K - radius) * width + (t % K - radius);
    }
    for (int32_t p = begin; p < end; ++p) {
        float sum = 0.0F;
        for (int t = 0; t < K * K; ++t) {
            sum += weights[t] * src[p + offsets[t]];
        }
        dst[p] += sum;
    }
}

// One layer from the planes at `in` to those at `out`, each `plane` floats apart, with ReLU
// when the layer has it, the padding left at zero by `mask`.
void apply_layer(const Policy_layer& layer, const float* in, float* out, const float* mask,
                 int32_t width, int32_t plane, int32_t begin, int32_t end) {
    const int32_t taps = layer.size * layer.size;
    const float floor = layer.relu ? 0.0F : -INFINITY;
    for (int32_t o = 0; o < layer.outputs; ++o) {
        float* dst = out + static_cast<ptrdiff_t>(o) * plane;
        std::fill(dst + begin, dst + end, layer.bias[static_cast<size_t>(o)]);
        for (int32_t i = 0; i < layer.inputs; ++i) {
            const float* w =
                layer.weights.data() + (static_cast<ptrdiff_t>(o) * layer.inputs + i) * taps;
            const float* src = in + static_cast<ptrdiff_t>(i) * plane;
            switch (layer.size) {
                case 1:
                    add_convolution<1>(w, src, dst, width, begin, end);
                    break;
                case 3:
                    add_convolution<3>(w, src, dst, width, begin, end);
                    break;
                case 5:
                    add_convolution<5>(w, src, dst, width, begin, end);
                    break;
                default:
                    add_convolution<7>(w, src, dst, width, begin, end);
                    break;
            }
        }
        for (int32_t p = begin; p < end; ++p) {
            dst[p] = std::max(dst[p], floor) * mask[p];
        }
    }
}

// Where a padded plane of side n with `pad` zero rows and columns around the board keeps its
// values: point p at (p / n + pad) * width + p % n + pad, `plane` floats in all, the layers
// computing [begin, end). Why rows of n + pad and not n + 2 * pad: the zero columns right of a
// row are also those left of the next, so that fewer padding points are computed (97 where
// 113 were on 9x9); `pad` floats past the bottom padding rows keep the last point's reads
// inside the plane.
struct Plane_layout {
    int32_t n = 0;
    int32_t pad = 0;
    int32_t width = 0;
    int32_t plane = 0;
    int32_t begin = 0;
    int32_t end = 0;

    int32_t at(int32_t p) const { return (p / n + pad) * width + p % n + pad; }
};

// The layout of side n's planes with padding `pad`. Cost: O(1).
Plane_layout plane_layout(int32_t n, int32_t pad) {
    const int32_t width = n + pad;
    return Plane_layout{n,
                        pad,
                        width,
                        (n + 2 * pad) * width + pad,
                        pad * width + pad,
                        (pad + n - 1) * width + pad + n};
}

// Sizes the scratch for side n and `network`, zeroing it when the side changes (the padding
// outside [begin, end) is never written, so it stays zero).
void prepare_scratch(const Policy_network& network, int32_t n, Policy_scratch& scratch) {
    const int32_t pad = network.padding;
    const Plane_layout layout = plane_layout(n, pad);
    const size_t plane = static_cast<size_t>(layout.plane);
    const size_t planes = static_cast<size_t>(std::max(network.widest, policy_planes));
    if (scratch.side == n && scratch.padding == pad &&
        scratch.planes.size() >= 2 * planes * plane) {
        return;
    }
    scratch.planes.assign(2 * planes * plane, 0.0F);
    scratch.mask.assign(plane, 0.0F);
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            scratch.mask[static_cast<size_t>(layout.at(y * n + x))] = 1.0F;
        }
    }
    scratch.side = n;
    scratch.padding = pad;
}

// Writes the input planes of `input` into the padded planes at `planes`.
void fill_planes(const Policy_input& input, const Plane_layout& layout, float* planes) {
    const int32_t n = input.n;
    const ptrdiff_t plane = layout.plane;
    for (int32_t k = 0; k < policy_planes; ++k) {
        std::fill(planes + k * plane + layout.begin, planes + k * plane + layout.end, 0.0F);
    }
    const auto at = [&](int32_t k, int32_t p) -> float& {
        return planes[k * plane + layout.at(p)];
    };
    for (int32_t p = 0; p < n * n; ++p) {
        const uint8_t code = input.points[p];
        for (int32_t k = 0; k < policy_point_planes; ++k) {
            at(k, p) = policy_point_plane(code, k) ? 1.0F : 0.0F;
        }
        at(policy_planes - 1, p) = 1.0F;
    }
    const int32_t points[3] = {input.last_move, input.second_last_move, input.ko_point};
    for (int32_t k = 0; k < 3; ++k) {
        if (points[k] >= 0 && points[k] < n * n) {
            at(policy_point_planes + k, points[k]) = 1.0F;
        }
    }
}

}  // namespace

bool read_policy_network(std::string_view text, Policy_network& network, std::string& error) {
    network = Policy_network{};
    network.header = header_lines(text);
    Token_reader reader{text};
    int32_t version = 0;
    int32_t planes = 0;
    int32_t layers = 0;
    if (!reader.word("policy-network") || !reader.number(version) || version != 1 ||
        !reader.word("planes") || !reader.number(planes) || !reader.word("layers") ||
        !reader.number(layers) || layers < 1 || layers > 64) {
        error = "not a policy network of version 1";
        return false;
    }
    if (planes != policy_planes) {
        error = "the network takes " + std::to_string(planes) + " planes, not " +
                std::to_string(policy_planes);
        return false;
    }
    int32_t inputs = planes;
    for (int32_t k = 0; k < layers; ++k) {
        Policy_layer layer;
        if (!reader.word("layer") || !read_layer(reader, layer) || layer.inputs != inputs) {
            error = "layer " + std::to_string(k + 1) + " is malformed or does not chain";
            return false;
        }
        inputs = layer.outputs;
        network.widest = std::max(network.widest, layer.outputs);
        network.padding = std::max(network.padding, layer.size / 2);
        network.layers.push_back(std::move(layer));
    }
    if (inputs != 1 || !reader.next().empty()) {
        error = "the last layer must give one logit a point, and nothing may follow it";
        return false;
    }
    return true;
}

const Policy_network& builtin_policy_network() {
    static const Policy_network network = [] {
        Policy_network read;
        std::string error;
        const std::string_view text(reinterpret_cast<const char*>(policy_weights_text),
                                    policy_weights_text_size);
        if (!read_policy_network(text, read, error)) {
            std::fprintf(stderr, "The built-in policy network does not read: %s\n", error.c_str());
            std::abort();
        }
        return read;
    }();
    return network;
}

int64_t policy_multiply_adds(const Policy_network& network, int32_t n) {
    int64_t per_point = 0;
    for (const Policy_layer& layer : network.layers) {
        per_point += static_cast<int64_t>(layer.inputs) * layer.outputs * layer.size * layer.size;
    }
    return per_point * n * n;
}

void policy_logits(const Policy_network& network, const Policy_input& input,
                   Policy_scratch& scratch, float* logits) {
    const int32_t n = input.n;
    const Plane_layout layout = plane_layout(n, network.padding);
    prepare_scratch(network, n, scratch);
    const size_t half = scratch.planes.size() / 2;
    float* in = scratch.planes.data();
    float* out = in + half;
    fill_planes(input, layout, in);
    for (const Policy_layer& layer : network.layers) {
        apply_layer(layer, in, out, scratch.mask.data(), layout.width, layout.plane, layout.begin,
                    layout.end);
        std::swap(in, out);
    }
    for (int32_t p = 0; p < n * n; ++p) {
        logits[p] = in[layout.at(p)];
    }
}

void policy_probabilities(const Policy_network& network, const Group_board& board, int32_t colour,
                          int32_t last_move, int32_t second_last_move, int32_t ko_point,
                          Policy_scratch& scratch, float* probabilities) {
    const int32_t area = board.geometry->area;
    scratch.points.resize(static_cast<size_t>(area));
    encode_policy_points(board, colour, ko_point, scratch.points.data());
    const Policy_input input{board.geometry->n, scratch.points.data(), last_move, second_last_move,
                             ko_point};
    policy_logits(network, input, scratch, probabilities);
    float top = -INFINITY;
    for (int32_t p = 0; p < area; ++p) {
        if ((scratch.points[static_cast<size_t>(p)] & policy_legal) != 0) {
            top = std::max(top, probabilities[p]);
        }
    }
    double total = 0.0;
    for (int32_t p = 0; p < area; ++p) {
        const bool legal = (scratch.points[static_cast<size_t>(p)] & policy_legal) != 0;
        probabilities[p] = legal ? std::exp(probabilities[p] - top) : 0.0F;
        total += probabilities[p];
    }
    const float scale = total > 0.0 ? static_cast<float>(1.0 / total) : 0.0F;
    for (int32_t p = 0; p < area; ++p) {
        probabilities[p] *= scale;
    }
}

}  // namespace mcts_ai
