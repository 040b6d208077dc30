#include "engine_fakes.h"

#include <gtest/gtest.h>

namespace mcts_ai::host_test {

void forbid_searches(Gtp_engine& engine) {
    const Move_generator refuse = [](Game_engine&, const Game_record&, int32_t,
                                     const Engine_settings&) {
        ADD_FAILURE() << "a move was generated";
        return Engine_report{};
    };
    engine.generate = refuse;
    engine.generate_cleanup = refuse;
    engine.dead_stones = [](Game_engine&, const Game_record&, const Engine_settings&) {
        ADD_FAILURE() << "dead stones were searched for";
        return std::vector<int32_t>();
    };
}

}  // namespace mcts_ai::host_test
