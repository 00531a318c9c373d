#include "support/json.hpp"

#include <cmath>

namespace vesk_core::detail {
namespace {

bool is_plain(char byte) {
    auto code = static_cast<unsigned char>(byte);
    return code >= 0x20 && code < 0x80 && byte != '"' && byte != '\\';
}

void write_escape(std::string& out, char byte) {
    constexpr std::string_view escaped = "\"\\\b\f\n\r\t";
    constexpr std::string_view letters = "\"\\bfnrt";
    if (auto index = escaped.find(byte); index != std::string_view::npos)
        out.append({'\\', letters[index]});
    else
        out += fmt::format("\\u{:04x}", byte);
}

template <std::floating_point T>
void write_floating(std::string& out, T number) {
    if (!std::isfinite(number))
        return write_json(out, nullptr);
    auto digits = fmt::format("{}", number);
    out += digits;
    // A whole number stays recognisable as floating point.
    if (digits.find_first_of(".e") == std::string::npos)
        out += ".0";
}

template <JsonValue J>
void write_any(std::string& out, const J& value) {
    using Type = nlohmann::detail::value_t;
    switch (value.type()) {
    case Type::object:
        return write_json(out, value.template get_ref<const typename J::object_t&>());
    case Type::array:
        return write_json(out, value.template get_ref<const typename J::array_t&>());
    case Type::string:
        return write_string(out, text_of(value));
    case Type::boolean:
        return write_json(out, value.template get<bool>());
    case Type::number_integer:
        return write_number(out, value.template get<std::int64_t>());
    case Type::number_unsigned:
        return write_number(out, value.template get<std::uint64_t>());
    case Type::number_float:
        return write_number(out, value.template get<double>());
    default:
        return write_json(out, nullptr);
    }
}

// The length of the string literal that the text begins with.
std::size_t literal_size(std::string_view text) {
    std::size_t end = 1;
    while (text[end] != '"')
        end += text[end] == '\\' ? 2 : 1;
    return end + 1;
}

} // namespace

void write_string(std::string& out, std::string_view text) {
    out += '"';
    while (true) {
        auto plain = std::find_if_not(text.begin(), text.end(), [](char byte) { return is_plain(byte); });
        out.append(text.data(), plain - text.begin());
        text.remove_prefix(plain - text.begin());
        if (text.empty())
            break;
        auto character = first_character(text);
        if (character.code < 0x80)
            write_escape(out, text.front());
        else
            out += character.size > 1 ? text.substr(0, character.size) : "\uFFFD";
        text.remove_prefix(character.size);
    }
    out += '"';
}

void write_number(std::string& out, std::int64_t number) {
    fmt::format_int digits(number);
    out.append(digits.data(), digits.size());
}

void write_number(std::string& out, std::uint64_t number) {
    fmt::format_int digits(number);
    out.append(digits.data(), digits.size());
}

void write_number(std::string& out, float number) {
    write_floating(out, number);
}

void write_number(std::string& out, double number) {
    write_floating(out, number);
}

void write_value(std::string& out, const Json& value) {
    write_any(out, value);
}

void write_value(std::string& out, const SortedJson& value) {
    write_any(out, value);
}

void close_list(std::string& out, char bracket) {
    if (out.back() == ',')
        out.pop_back();
    out += bracket;
}

std::string indented(std::string_view compact) {
    std::string out;
    std::size_t depth = 0;
    auto new_line = [&] { out.append("\n").append(2 * depth, ' '); };
    while (!compact.empty()) {
        bool is_empty_list = compact.starts_with("{}") || compact.starts_with("[]");
        auto token = compact.substr(0, compact.front() == '"' ? literal_size(compact)
                                       : is_empty_list        ? 2
                                                              : 1);
        compact.remove_prefix(token.size());

        if (token == "}" || token == "]") {
            --depth;
            new_line();
        }
        out += token == ":" ? ": " : token;
        if (token == "{" || token == "[")
            ++depth;
        if (token == "{" || token == "[" || token == ",")
            new_line();
    }
    return out;
}

} // namespace vesk_core::detail
