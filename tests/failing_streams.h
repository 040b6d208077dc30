// Stream buffers that fail as real streams do, for tests of programs that must tell a failed
// read or write from the end of their input.
#pragma once

#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

namespace mcts_ai::stream_test {

// A stream buffer that serves its text and then fails, as a read from a directory does: the
// stream catches the failure and sets its bad bit.
struct Failing_input : std::streambuf {
    std::string text;
    explicit Failing_input(std::string served) : text(std::move(served)) {
        setg(text.data(), text.data(), text.data() + text.size());
    }
    int_type underflow() override { throw std::runtime_error("read failed"); }
};

// A stream buffer that takes `room` bytes and then refuses more, as a full device does.
struct Full_output : std::streambuf {
    std::string taken;
    std::size_t room = 0;
    explicit Full_output(std::size_t bytes) : room(bytes) {}
    int_type overflow(int_type c) override {
        if (c == traits_type::eof() || taken.size() >= room) {
            return traits_type::eof();
        }
        taken += traits_type::to_char_type(c);
        return c;
    }
};

}  // namespace mcts_ai::stream_test
