#include "analysis/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mcts_ai {
namespace {

// Texts the reader takes, and the line the writer makes of each.
struct Round_trip {
    std::string text;
    std::string written;
};

TEST(Json, ReadsAndWritesBackValues) {
    const std::vector<Round_trip> cases = {
        {"null", "null"},
        {" true ", "true"},
        {"false", "false"},
        {"0", "0"},
        {"-12", "-12"},
        {"9223372036854775807", "9223372036854775807"},
        {"1.5", "1.5"},
        {"-0.25e2", "-25"},
        {"1E400", ""},
        {"\"a\\\"b\\\\c\\/d\\n\\t\\u00e9\"", "\"a\\\"b\\\\c/d\\n\\t\xc3\xa9\""},
        {"\"\\ud83d\\ude00\"", "\"\xf0\x9f\x98\x80\""},
        {"\"\\u0001\"", "\"\\u0001\""},
        {"[1, [2, {}], []]", "[1,[2,{}],[]]"},
        {"{\"b\": 1, \"a\": {\"c\": [true]}}", "{\"b\":1,\"a\":{\"c\":[true]}}"},
    };
    for (const Round_trip& c : cases) {
        const Json_read read = read_json(c.text);
        if (c.written.empty()) {
            EXPECT_FALSE(read.value) << c.text;
            continue;
        }
        ASSERT_TRUE(read.value) << c.text << ": " << read.error;
        EXPECT_EQ(json_text(*read.value), c.written) << c.text;
    }
}

TEST(Json, RefusesWhatIsNotJson) {
    const std::vector<std::string> refused = {
        "",
        "nul",
        "01",
        "1.",
        ".5",
        "+1",
        "1e",
        "[1,]",
        "[1 2]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{a:1}",
        "{\"a\":1,\"a\":2}",
        "\"open",
        "\"tab\there\"",
        "\"\\x\"",
        "\"\\ud800\"",
        "\"\\udc00\"",
        "\"\\ud800\\u0041\"",
        "\"\xff\"",
        "\"\xc0\xaf\"",
        "\"\xed\xa0\x80\"",
        "\"\xe2\x82\"",
        "1 2",
        "[] x",
        "NaN",
        std::string(max_json_depth + 2, '['),
    };
    for (const std::string& text : refused) {
        const Json_read read = read_json(text);
        EXPECT_FALSE(read.value) << text;
        EXPECT_FALSE(read.error.empty()) << text;
    }
    EXPECT_TRUE(
        read_json(std::string(max_json_depth, '[') + std::string(max_json_depth, ']')).value);
}

TEST(Json, KeepsWholeNumbersApartFromReals) {
    const Json_value whole = *read_json("42").value;
    EXPECT_TRUE(whole.integral);
    EXPECT_EQ(whole.integer, 42);
    EXPECT_FALSE(read_json("42.0").value->integral);
    EXPECT_FALSE(read_json("4e1").value->integral);
    // Beyond 64 bits a whole number is still a number, but no integer.
    const Json_value huge = *read_json("123456789012345678901234").value;
    EXPECT_FALSE(huge.integral);
    EXPECT_DOUBLE_EQ(huge.number, 1.2345678901234568e23);
}

TEST(Json, WritesRealsWithTheirDecimals) {
    EXPECT_EQ(json_text(json_real(0.123456789, 6)), "0.123457");
    EXPECT_EQ(json_text(json_real(0.5, 6)), "0.5");
    EXPECT_EQ(json_text(json_real(2.0, 3)), "2");
    EXPECT_EQ(json_text(json_real(-0.00001, 3)), "0");
    EXPECT_EQ(json_text(json_real(0.1)), "0.1");
    EXPECT_EQ(json_text(json_real(1.0 / 0.0, 3)), "null");
    Json_value object = json_object();
    set_member(object, "x", json_integer(1));
    set_member(object, "y", json_string("\x7f"));
    set_member(object, "x", json_bool(false));
    EXPECT_EQ(json_text(object), "{\"x\":false,\"y\":\"\\u007f\"}");
    ASSERT_NE(find_member(object, "y"), nullptr);
    EXPECT_EQ(find_member(object, "z"), nullptr);
}

}  // namespace
}  // namespace mcts_ai
