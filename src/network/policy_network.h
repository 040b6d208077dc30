// The policy network: a stack of zero-padded convolutions from the input planes of
// policy_input.h to one logit a point, so that one set of weights runs on every board size. Its
// weights are a text file in this folder, policy_weights.txt, made by
// tools/learn/train_policy.py and compiled into the library, so that nothing is read at run time.
//
// The text: header lines "# key: value" (command, data, games, date, architecture, training),
// then "policy-network 1", "planes P", "layers L", and for each layer "layer SIZE INPUTS
// OUTPUTS relu|linear" followed by its SIZE x SIZE weights (by output, then input, row, column)
// and its OUTPUTS biases, whitespace-separated. The first layer takes the P planes, each layer
// the outputs of the one before, and the last has one output, the logits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "network/policy_input.h"
#include "rules/group_board.h"

namespace mcts_ai {

// One convolution: `size` odd, weights by output, input, row, column; ReLU after it or not.
struct Policy_layer {
    int32_t size = 1;
    int32_t inputs = 0;
    int32_t outputs = 0;
    bool relu = true;
    std::vector<float> weights;
    std::vector<float> bias;
};

struct Policy_network {
    std::vector<std::pair<std::string, std::string>> header;  // the "# key: value" lines
    std::vector<Policy_layer> layers;
    int32_t widest = 0;   // the most outputs of a layer
    int32_t padding = 0;  // the largest half size of a layer
};

// Reads the weights text into `network`; false with `error` when it is not of that form (the
// layers must chain from the planes of policy_input.h to one output). Cost: O(text).
bool read_policy_network(std::string_view text, Policy_network& network, std::string& error);

// The network compiled in, read once on first use (thread-safe). Cost: O(1) after the first.
const Policy_network& builtin_policy_network();

// The multiply-adds of one evaluation on a board of side n. Cost: O(layers).
int64_t policy_multiply_adds(const Policy_network& network, int32_t n);

// The storage of evaluations, grown to the largest board and network met and then reused, so
// that an evaluation allocates nothing once warm. One per thread.
struct Policy_scratch {
    std::vector<float> planes;  // two activation buffers of `widest` padded planes each
    std::vector<float> mask;    // 1 on the board's points of a padded plane, 0 on the padding
    std::vector<uint8_t> points;
    int32_t side = 0;  // the side the mask is made for
    int32_t padding = 0;
};

// The logits of the position `input` (its side n >= 1), one a point in point order, into
// `logits` (room for n*n). Cost: policy_multiply_adds(network, n), in loops over whole padded
// rows that the compiler vectorises.
void policy_logits(const Policy_network& network, const Policy_input& input,
                   Policy_scratch& scratch, float* logits);

// The network's probabilities for `colour` to move on `board`, with the last move, the
// second-last and the ko point (-1 for none): a softmax of the logits over the legal points
// (encode_policy_points's legal bit), 0 elsewhere, into `probabilities` (room for the board's
// area). Cost: encode_policy_points and policy_logits.
void policy_probabilities(const Policy_network& network, const Group_board& board, int32_t colour,
                          int32_t last_move, int32_t second_last_move, int32_t ko_point,
                          Policy_scratch& scratch, float* probabilities);

}  // namespace mcts_ai
