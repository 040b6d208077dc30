/*
 * Gives the reference a random stream of its own on each thread and passes it to the library's
 * generator, so its draws leave other streams alone.
 */
#include "reference/reference.h"

namespace mcts_ai::reference {

namespace {
thread_local Random_stream stream;
}  // namespace

Random_stream& random_stream() {
    return stream;
}

float random_draw() {
    return mcts_ai::random_draw(stream);
}

int32_t random_index(int32_t k) {
    return mcts_ai::random_index(stream, k);
}

}  // namespace mcts_ai::reference
