#include "analysis/json.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <unordered_set>

namespace mcts_ai {

namespace {

// The reader's position in the text and the first error it met.
struct Json_reader {
    std::string_view text;
    std::size_t at = 0;
    std::string error;
};

// Records the error at the current offset; answers nothing, for the caller to pass on.
std::optional<Json_value> fail(Json_reader& reader, std::string message) {
    if (reader.error.empty()) {
        reader.error = std::move(message);
    }
    return std::nullopt;
}

// Moves past JSON's white space: space, tab, line feed, carriage return.
void skip_space(Json_reader& reader) {
    while (reader.at < reader.text.size()) {
        const char c = reader.text[reader.at];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            return;
        }
        ++reader.at;
    }
}

// True when the text is read to its end.
bool at_end(const Json_reader& reader) {
    return reader.at >= reader.text.size();
}

// The next character, or NUL at the end (which no JSON token starts with).
char peek(const Json_reader& reader) {
    return at_end(reader) ? '\0' : reader.text[reader.at];
}

// Consumes `word` when the text goes on with it.
bool take_word(Json_reader& reader, std::string_view word) {
    if (reader.text.substr(reader.at, word.size()) != word) {
        return false;
    }
    reader.at += word.size();
    return true;
}

// Appends the code point as UTF-8.
void append_utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads the four hex digits of a \u escape; nothing when they are not four hex digits.
std::optional<uint32_t> read_hex4(Json_reader& reader) {
    if (reader.text.size() - reader.at < 4) {
        return std::nullopt;
    }
    uint32_t code = 0;
    for (int k = 0; k < 4; ++k) {
        const char c = reader.text[reader.at++];
        const uint32_t digit = c >= '0' && c <= '9'   ? static_cast<uint32_t>(c - '0')
                               : c >= 'a' && c <= 'f' ? static_cast<uint32_t>(c - 'a' + 10)
                               : c >= 'A' && c <= 'F' ? static_cast<uint32_t>(c - 'A' + 10)
                                                      : 16U;
        if (digit > 15) {
            return std::nullopt;
        }
        code = code * 16 + digit;
    }
    return code;
}

// Reads a \u escape (the backslash and 'u' consumed), joining a surrogate pair; false for a lone
// surrogate or bad digits.
bool read_unicode_escape(Json_reader& reader, std::string& out) {
    const std::optional<uint32_t> first = read_hex4(reader);
    if (!first || (*first >= 0xDC00 && *first < 0xE000)) {
        return false;
    }
    uint32_t code = *first;
    if (code >= 0xD800 && code < 0xDC00) {
        if (!take_word(reader, "\\u")) {
            return false;
        }
        const std::optional<uint32_t> second = read_hex4(reader);
        if (!second || *second < 0xDC00 || *second >= 0xE000) {
            return false;
        }
        code = 0x10000 + ((code - 0xD800) << 10) + (*second - 0xDC00);
    }
    append_utf8(out, code);
    return true;
}

// The length of the UTF-8 sequence starting at `at`, or 0 when it is not a valid one (an
// overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t utf8_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(text[at + k]); };
    const uint8_t lead = byte(0);
    std::size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07U;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0U) != 0x80U) {
            return 0;
        }
        code = (code << 6) | (byte(k) & 0x3FU);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code < 0xE000;
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

// Reads an escape after its backslash into `out`; false for an unknown one.
bool read_escape(Json_reader& reader, std::string& out) {
    if (at_end(reader)) {
        return false;
    }
    const char c = reader.text[reader.at++];
    switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            return read_unicode_escape(reader, out);
        default:
            return false;
    }
}

// Reads a string from its opening quote.
std::optional<std::string> read_string(Json_reader& reader) {
    ++reader.at;
    std::string out;
    while (!at_end(reader)) {
        const char c = reader.text[reader.at];
        const auto byte = static_cast<uint8_t>(c);
        if (c == '"') {
            ++reader.at;
            return out;
        }
        if (byte < 0x20) {
            fail(reader, "a control character in a string");
            return std::nullopt;
        }
        if (c == '\\') {
            ++reader.at;
            if (!read_escape(reader, out)) {
                fail(reader, "a bad escape in a string");
                return std::nullopt;
            }
            continue;
        }
        if (byte < 0x80) {
            out += c;
            ++reader.at;
            continue;
        }
        const std::size_t length = utf8_length(reader.text, reader.at);
        if (length == 0) {
            fail(reader, "text that is not UTF-8");
            return std::nullopt;
        }
        out.append(reader.text.substr(reader.at, length));
        reader.at += length;
    }
    fail(reader, "a string without its closing quote");
    return std::nullopt;
}

// Consumes a run of digits; answers how many.
std::size_t take_digits(Json_reader& reader) {
    const std::size_t start = reader.at;
    while (!at_end(reader) && peek(reader) >= '0' && peek(reader) <= '9') {
        ++reader.at;
    }
    return reader.at - start;
}

// Reads a number by JSON's grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
std::optional<Json_value> read_number(Json_reader& reader) {
    const std::size_t start = reader.at;
    if (peek(reader) == '-') {
        ++reader.at;
    }
    const std::size_t whole_start = reader.at;
    const std::size_t whole = take_digits(reader);
    if (whole == 0 || (whole > 1 && reader.text[whole_start] == '0')) {
        return fail(reader, "a malformed number");
    }
    bool plain = true;
    if (peek(reader) == '.') {
        ++reader.at;
        plain = false;
        if (take_digits(reader) == 0) {
            return fail(reader, "a malformed number");
        }
    }
    if (peek(reader) == 'e' || peek(reader) == 'E') {
        ++reader.at;
        plain = false;
        if (peek(reader) == '+' || peek(reader) == '-') {
            ++reader.at;
        }
        if (take_digits(reader) == 0) {
            return fail(reader, "a malformed number");
        }
    }
    const std::string_view literal = reader.text.substr(start, reader.at - start);
    Json_value value;
    value.kind = Json_kind::number;
    const char* first = literal.data();
    const char* last = literal.data() + literal.size();
    const std::from_chars_result real = std::from_chars(first, last, value.number);
    if (real.ec != std::errc() || !std::isfinite(value.number)) {
        return fail(reader, "a number out of range");
    }
    if (plain) {
        const std::from_chars_result whole_number = std::from_chars(first, last, value.integer);
        value.integral = whole_number.ec == std::errc() && whole_number.ptr == last;
    }
    return value;
}

std::optional<Json_value> read_value(Json_reader& reader, int32_t depth);

// Reads an array from its opening bracket.
std::optional<Json_value> read_array(Json_reader& reader, int32_t depth) {
    ++reader.at;
    Json_value array = json_array();
    skip_space(reader);
    if (peek(reader) == ']') {
        ++reader.at;
        return array;
    }
    for (;;) {
        std::optional<Json_value> item = read_value(reader, depth + 1);
        if (!item) {
            return std::nullopt;
        }
        array.items.push_back(std::move(*item));
        skip_space(reader);
        const char c = peek(reader);
        ++reader.at;
        if (c == ']') {
            return array;
        }
        if (c != ',') {
            --reader.at;
            return fail(reader, "an array without ',' or ']' after an item");
        }
    }
}

// Reads an object from its opening brace.
std::optional<Json_value> read_object(Json_reader& reader, int32_t depth) {
    ++reader.at;
    Json_value object = json_object();
    // The names so far, so that a repeated one is found at the cost of a hash however many
    // members a hostile object has.
    std::unordered_set<std::string> names;
    skip_space(reader);
    if (peek(reader) == '}') {
        ++reader.at;
        return object;
    }
    for (;;) {
        skip_space(reader);
        if (peek(reader) != '"') {
            return fail(reader, "an object member without a quoted name");
        }
        std::optional<std::string> name = read_string(reader);
        if (!name) {
            return std::nullopt;
        }
        if (!names.insert(*name).second) {
            return fail(reader, "the member name \"" + *name + "\" twice in an object");
        }
        skip_space(reader);
        if (peek(reader) != ':') {
            return fail(reader, "an object member without ':' after its name");
        }
        ++reader.at;
        std::optional<Json_value> value = read_value(reader, depth + 1);
        if (!value) {
            return std::nullopt;
        }
        object.members.push_back(Json_member{std::move(*name), std::move(*value)});
        skip_space(reader);
        const char c = peek(reader);
        ++reader.at;
        if (c == '}') {
            return object;
        }
        if (c != ',') {
            --reader.at;
            return fail(reader, "an object without ',' or '}' after a member");
        }
    }
}

// Reads any value at nesting `depth`.
std::optional<Json_value> read_value(Json_reader& reader, int32_t depth) {
    if (depth > max_json_depth) {
        return fail(reader,
                    "arrays and objects nested deeper than " + std::to_string(max_json_depth));
    }
    skip_space(reader);
    const char c = peek(reader);
    if (c == '{') {
        return read_object(reader, depth);
    }
    if (c == '[') {
        return read_array(reader, depth);
    }
    if (c == '"') {
        std::optional<std::string> text = read_string(reader);
        return text ? std::optional<Json_value>(json_string(*text)) : std::nullopt;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
        return read_number(reader);
    }
    if (take_word(reader, "true")) {
        return json_bool(true);
    }
    if (take_word(reader, "false")) {
        return json_bool(false);
    }
    if (take_word(reader, "null")) {
        return json_null();
    }
    return fail(reader, at_end(reader) ? "the end of the text where a value was due"
                                       : "a character that starts no value");
}

// Appends a string's JSON text, quoted and escaped.
void write_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    out += '"';
}

// Appends a number's text as json_real describes.
void write_number(std::string& out, const Json_value& value) {
    char text[64];
    if (value.integral) {
        const std::to_chars_result written = std::to_chars(text, text + sizeof text, value.integer);
        out.append(text, written.ptr);
        return;
    }
    if (!std::isfinite(value.number)) {
        out += "null";
        return;
    }
    const std::to_chars_result written =
        value.decimals < 0 ? std::to_chars(text, text + sizeof text, value.number)
                           : std::to_chars(text, text + sizeof text, value.number,
                                           std::chars_format::fixed, value.decimals);
    std::string_view number(text, static_cast<std::size_t>(written.ptr - text));
    if (value.decimals >= 0 && number.find('.') != std::string_view::npos) {
        while (number.back() == '0') {
            number.remove_suffix(1);
        }
        if (number.back() == '.') {
            number.remove_suffix(1);
        }
    }
    // Rounding may leave "-0", which reads back as a zero anyway.
    out += number == "-0" ? std::string_view("0") : number;
}

}  // namespace

Json_read read_json(std::string_view text) {
    Json_reader reader{text, 0, {}};
    Json_read read;
    read.value = read_value(reader, 0);
    if (read.value) {
        skip_space(reader);
        if (!at_end(reader)) {
            read.value.reset();
            fail(reader, "text after the value");
        }
    }
    if (!read.value) {
        read.error = reader.error;
        read.offset = reader.at;
    }
    return read;
}

Json_value json_null() {
    return Json_value{};
}

Json_value json_bool(bool value) {
    Json_value json;
    json.kind = Json_kind::boolean;
    json.boolean = value;
    return json;
}

Json_value json_integer(int64_t value) {
    Json_value json;
    json.kind = Json_kind::number;
    json.integral = true;
    json.integer = value;
    json.number = static_cast<double>(value);
    return json;
}

Json_value json_real(double value, int32_t decimals) {
    Json_value json;
    json.kind = Json_kind::number;
    json.number = value;
    json.decimals = decimals;
    return json;
}

Json_value json_string(std::string_view text) {
    Json_value json;
    json.kind = Json_kind::string;
    json.text = std::string(text);
    return json;
}

Json_value json_array() {
    Json_value json;
    json.kind = Json_kind::array;
    return json;
}

Json_value json_object() {
    Json_value json;
    json.kind = Json_kind::object;
    return json;
}

void add_item(Json_value& array, Json_value value) {
    array.items.push_back(std::move(value));
}

void set_member(Json_value& object, std::string_view name, Json_value value) {
    for (auto& member : object.members) {
        if (member.name == name) {
            member.value = std::move(value);
            return;
        }
    }
    object.members.push_back(Json_member{std::string(name), std::move(value)});
}

const Json_value* find_member(const Json_value& object, std::string_view name) {
    if (object.kind != Json_kind::object) {
        return nullptr;
    }
    for (const auto& member : object.members) {
        if (member.name == name) {
            return &member.value;
        }
    }
    return nullptr;
}

void write_json(std::string& out, const Json_value& value) {
    switch (value.kind) {
        case Json_kind::null:
            out += "null";
            return;
        case Json_kind::boolean:
            out += value.boolean ? "true" : "false";
            return;
        case Json_kind::number:
            write_number(out, value);
            return;
        case Json_kind::string:
            write_string(out, value.text);
            return;
        case Json_kind::array:
            out += '[';
            for (std::size_t k = 0; k < value.items.size(); ++k) {
                if (k > 0) {
                    out += ',';
                }
                write_json(out, value.items[k]);
            }
            out += ']';
            return;
        case Json_kind::object:
            out += '{';
            for (std::size_t k = 0; k < value.members.size(); ++k) {
                if (k > 0) {
                    out += ',';
                }
                write_string(out, value.members[k].name);
                out += ':';
                write_json(out, value.members[k].value);
            }
            out += '}';
            return;
    }
}

std::string json_text(const Json_value& value) {
    std::string out;
    write_json(out, value);
    return out;
}

}  // namespace mcts_ai
