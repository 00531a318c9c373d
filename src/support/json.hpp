// JSON text and values, to and from records (record.hpp), lists, maps, optionals and plain values.
//
// Reading is strict about types, bounded in depth and never throws. Writing cannot fail: bytes that are not
// UTF-8 become U+FFFD. Use these functions, not the library's own parse, dump, get and at, which throw.
#pragma once

#include "support/record.hpp"
#include "support/result.hpp"
#include "support/text.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <limits>
#include <map>
#include <vector>

namespace vesk_core {

// Members stay in the order in which they were added or read.
using Json = nlohmann::ordered_json;
// Members stand in the byte order of their names, at every depth.
using SortedJson = nlohmann::json;

template <class T>
concept JsonValue = std::same_as<T, Json> || std::same_as<T, SortedJson>;

// What becomes of a member that an object names twice. Kept, it fails the reading of a record.
enum class Duplicates { last_wins, keep };

Result<Json> parse_json(std::string_view text, Duplicates duplicates = Duplicates::last_wins);

// JavaScript writes half a surrogate pair, as cutting a text can leave, as an escape that stands for no
// character and fails the reading. In the text returned, each such escape is that of U+FFFD.
std::string without_lone_surrogates(std::string json_text);

// The member, or null when the value is no object or lacks it; safe to chain over outside input.
template <JsonValue J>
const J& member(const J& value, std::string_view name) {
    static const J null;
    auto found = value.find(name);
    return found == value.end() ? null : *found;
}

// The text of a string; empty for every other value.
template <JsonValue J>
std::string_view text_of(const J& value) {
    return value.is_string() ? std::string_view(value.template get_ref<const std::string&>()) : "";
}

// The items of an array; none for every other value.
const Json::array_t& items_of(const Json& value);

namespace detail {

template <class T>
concept TextMap = requires(T map) {
    map.begin()->second;
    std::string_view(map.begin()->first);
};

void write_string(std::string& out, std::string_view text);
void write_number(std::string& out, std::int64_t number);
void write_number(std::string& out, std::uint64_t number);
void write_number(std::string& out, float number);
void write_number(std::string& out, double number);
void write_value(std::string& out, const Json& value);
void write_value(std::string& out, const SortedJson& value);
// Ends an array or object whose items were each written with a comma after them.
void close_list(std::string& out, char bracket);
std::string indented(std::string_view compact);
SortedJson sorted(const Json& value);
Failure wrong_type(const Json& value, std::string_view expected);

template <class T>
void write_json(std::string& out, const T& value);

template <Record R, class T>
bool is_left_out(std::string_view name, const T& value) {
    if constexpr (!requires { R::left_out_when_empty; })
        return false;
    else if constexpr (is_optional<T>)
        return !value && is_one_of(name, R::left_out_when_empty);
    else if constexpr (requires { value.empty(); })
        return value.empty() && is_one_of(name, R::left_out_when_empty);
    else
        return false;
}

template <Record R>
void write_record(std::string& out, const R& record) {
    out += '{';
    each_field(record, [&](std::size_t index, const auto& value) {
        if (is_left_out<R>(R::field_names[index], value))
            return;
        out += '"';
        out.append(R::field_names[index]).append("\":");
        write_json(out, value);
        out += ',';
    });
    close_list(out, '}');
}

template <class List>
void write_list(std::string& out, const List& list) {
    constexpr std::size_t sample = 32, most_reserved = 64 << 20;
    std::size_t start = out.size(), written = 0;
    out += '[';
    for (const auto& item : list) {
        write_json(out, item);
        out += ',';
        // Growing step by step to many megabytes would cost more than all the writing.
        if (++written == sample)
            out.reserve(start +
                        std::min((out.size() - start) / sample * std::size(list) * 3 / 2, most_reserved));
    }
    close_list(out, ']');
}

template <class T>
void write_json(std::string& out, const T& value) {
    if constexpr (JsonValue<T>) {
        write_value(out, value);
    } else if constexpr (Record<T>) {
        write_record(out, value);
    } else if constexpr (Worded<T>) {
        write_string(out, word(value));
    } else if constexpr (std::is_null_pointer_v<T>) {
        out += "null";
    } else if constexpr (is_optional<T>) {
        value ? write_json(out, *value) : write_json(out, nullptr);
    } else if constexpr (std::same_as<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::floating_point<T>) {
        write_number(out, value);
    } else if constexpr (std::integral<T>) {
        write_number(out, std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>{value});
    } else if constexpr (std::same_as<T, std::filesystem::path>) {
        write_string(out, value.native());
    } else if constexpr (std::convertible_to<T, std::string_view>) {
        write_string(out, value);
    } else if constexpr (TextMap<T>) {
        out += '{';
        for (const auto& [name, item] : value) {
            write_string(out, name);
            out += ':';
            write_json(out, item);
            out += ',';
        }
        close_list(out, '}');
    } else {
        write_list(out, value);
    }
}

template <class T>
Result<> read_json(const Json& json, T& value);

template <Record R>
Result<> read_record(const Json& json, R& record) {
    if (!json.is_object())
        return wrong_type(json, fmt::format("struct {}", R::record_name));

    constexpr auto& names = R::field_names;
    std::array<const Json*, names.size()> given{};
    for (const auto& [name, item] : json.get_ref<const Json::object_t&>()) {
        std::size_t index = std::ranges::find(names, name) - names.begin();
        if (index < names.size() && std::exchange(given[index], &item))
            return fail("duplicate field `{}`", name);
    }

    Result<> outcome;
    each_field(record, [&](std::size_t index, auto& value) {
        if (outcome && given[index]) {
            if (auto read = read_json(*given[index], value); !read)
                outcome = fail("`{}`: {}", names[index], read.error());
        } else if constexpr (requires { R::required; }) {
            if (outcome && is_one_of(names[index], R::required))
                outcome = fail("missing field `{}`", names[index]);
        }
    });
    return outcome;
}

template <std::integral T>
Result<> read_integer(const Json& json, T& value) {
    bool fits = json.is_number_unsigned()
                    ? std::in_range<T>(json.get<std::uint64_t>())
                    : json.is_number_integer() && std::in_range<T>(json.get<std::int64_t>());
    if (!fits)
        return wrong_type(json, fmt::format("an integer from {} to {}", std::numeric_limits<T>::min(),
                                            std::numeric_limits<T>::max()));
    value = json.get<T>();
    return {};
}

template <class T>
Result<> read_json(const Json& json, T& value) {
    if constexpr (std::same_as<T, Json>) {
        value = json;
    } else if constexpr (std::same_as<T, SortedJson>) {
        value = sorted(json);
    } else if constexpr (Record<T>) {
        return read_record(json, value);
    } else if constexpr (Worded<T>) {
        auto found = from_word<T>(text_of(json));
        if (!found)
            return wrong_type(json, "one of " + join(words(T{}), ", "));
        value = *found;
    } else if constexpr (is_optional<T>) {
        if (!json.is_null())
            return read_json(json, value.emplace());
        value.reset();
    } else if constexpr (std::same_as<T, bool>) {
        if (!json.is_boolean())
            return wrong_type(json, "true or false");
        value = json.get<bool>();
    } else if constexpr (std::floating_point<T>) {
        if (!json.is_number())
            return wrong_type(json, "a number");
        value = static_cast<T>(json.get<double>());
    } else if constexpr (std::integral<T>) {
        return read_integer(json, value);
    } else if constexpr (std::same_as<T, std::string> || std::same_as<T, std::filesystem::path>) {
        if (!json.is_string())
            return wrong_type(json, "a string");
        value = text_of(json);
    } else if constexpr (TextMap<T>) {
        if (!json.is_object())
            return wrong_type(json, "an object");
        value.clear();
        for (const auto& [name, item] : json.get_ref<const Json::object_t&>())
            TRY(read_json(item, value[name]));
    } else {
        if (!json.is_array())
            return wrong_type(json, "an array");
        value.clear();
        for (const auto& item : json)
            TRY(read_json(item, value.emplace_back()));
    }
    return {};
}

} // namespace detail

// Compact, with floating-point numbers in the shortest form that reads back the same.
template <class T>
std::string to_json_text(const T& value) {
    std::string out;
    detail::write_json(out, value);
    return out;
}

// Indented by two spaces, with no line feed at the end.
template <class T>
std::string to_pretty_json(const T& value) {
    return detail::indented(to_json_text(value));
}

// What reading the value's text would give, so a float keeps its shortest form.
template <class T>
Json to_json_value(const T& value) {
    return parse_json(to_json_text(value)).value_or(Json());
}

// A member that a record's object lacks keeps its default; members of other names are ignored.
template <class T>
Result<T> from_json_value(const Json& json) {
    T value{};
    TRY(detail::read_json(json, value));
    return value;
}

template <class T>
Result<T> from_json_text(std::string_view text) {
    return from_json_value<T>(TRY(parse_json(text, Record<T> ? Duplicates::keep : Duplicates::last_wins)));
}

// The member as a T; none when it is missing or of another type.
template <class T>
std::optional<T> member_as(const Json& json, std::string_view name) {
    return from_json_value<T>(member(json, name)).to_optional();
}

} // namespace vesk_core
