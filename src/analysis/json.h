// JSON values as the analysis engine reads its queries and writes its responses: a strict reader
// of one JSON text (RFC 8259) with bounds on its depth, and a writer of one line.
//
// Objects keep their members in the order read or added, so that an echoed query reads as it
// was sent. Strings hold UTF-8; the reader refuses text that is not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mcts_ai {

enum class Json_kind { null, boolean, number, string, array, object };

struct Json_member;

// One JSON value. Only the fields of its kind mean anything.
struct Json_value {
    Json_kind kind = Json_kind::null;
    bool boolean = false;
    double number = 0.0;
    // True when the number was written as a whole number without a fraction or exponent and
    // fits in 64 bits (then `integer` holds it exactly), or was made from an integer.
    bool integral = false;
    int64_t integer = 0;
    // Decimals the writer keeps for a number that is not integral; -1: as many as it takes to
    // read back the same double.
    int32_t decimals = -1;
    std::string text;                  // a string's
    std::vector<Json_value> items;     // an array's
    std::vector<Json_member> members;  // an object's, in order
};

// One member of an object: its name and value.
struct Json_member {
    std::string name;
    Json_value value;
};

// The deepest nesting of arrays and objects the reader takes: far beyond any query, and a bound
// on the reader's stack whatever it is given.
constexpr int32_t max_json_depth = 64;

// What reading a JSON text gave: the value, or why it is not one and the byte offset there.
struct Json_read {
    std::optional<Json_value> value;
    std::string error;
    std::size_t offset = 0;
};

// Reads `text` as one JSON value with nothing but white space around it; refuses invalid JSON
// (a trailing comma, a leading zero, a control character in a string, a lone surrogate),
// invalid UTF-8, nesting deeper than max_json_depth and an object with a repeated member name.
// Cost: O(length of text).
Json_read read_json(std::string_view text);

// Value makers, for building responses.
Json_value json_null();
Json_value json_bool(bool value);
Json_value json_integer(int64_t value);
// A real written with at most `decimals` decimals (trailing zeros dropped), or as many as
// reading it back takes when decimals is -1. A value that is not finite is written null.
Json_value json_real(double value, int32_t decimals = -1);
Json_value json_string(std::string_view text);
Json_value json_array();
Json_value json_object();

// Appends `value` to `array` (an array). Cost: amortised O(1).
void add_item(Json_value& array, Json_value value);

// Adds the member `name` to `object` (an object) after the others, or replaces the value of the
// member of that name. Cost: O(members).
void set_member(Json_value& object, std::string_view name, Json_value value);

// The value of the member `name` of `object`, or null when it is no object or has no such
// member. Cost: O(members).
const Json_value* find_member(const Json_value& object, std::string_view name);

// Appends `value` as JSON text on one line, without spaces: strings escaped (control
// characters, quote and backslash; other UTF-8 as it is), numbers as json_real says. Cost:
// O(size of the value's text).
void write_json(std::string& out, const Json_value& value);

// Answers write_json's text of `value`. Cost: as write_json.
std::string json_text(const Json_value& value);

}  // namespace mcts_ai
