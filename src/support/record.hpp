// Records and worded enumerations: plain types that say once what their members are called. JSON in both
// directions (json.hpp) and the reading of rows (sqlite.hpp) work from that.
//
//     struct Link {
//         Id id = 0;
//         std::string url;
//         VESK_RECORD(Link, id, url)
//     };
//
//     enum class Role { buying, selling };
//     constexpr auto words(Role) { return word_list("buying", "selling"); }
//
// A member named for a keyword takes a trailing underscore, which its outside name lacks. A record may add:
//
//     static constexpr auto required = word_list("id");       // reading fails without these members
//     static constexpr auto left_out_when_empty = word_list("details");
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

#define VESK_RECORD(Type, ...)                                                                               \
    [[maybe_unused]] static constexpr std::string_view record_name = #Type;                                  \
    static constexpr auto field_names =                                                                      \
        ::vesk_core::detail::split_names<::vesk_core::detail::count_names(#__VA_ARGS__)>(#__VA_ARGS__);      \
    auto fields() {                                                                                          \
        return std::tie(__VA_ARGS__);                                                                        \
    }                                                                                                        \
    auto fields() const {                                                                                    \
        return std::tie(__VA_ARGS__);                                                                        \
    }                                                                                                        \
    bool operator==(const Type&) const = default;

namespace vesk_core {

template <class... Words>
constexpr auto word_list(Words... words) {
    return std::array<std::string_view, sizeof...(Words)>{words...};
}

template <class Words>
constexpr bool is_one_of(std::string_view word, const Words& words) {
    return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

template <class T>
concept Record = requires {
    T::field_names;
};

template <class T>
concept Worded = std::is_enum_v<T> && requires(T value) {
    words(value);
};

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

// Calls `visit(index, member)` for each member in order.
template <class R, class Visit>
void each_field(R& record, Visit&& visit) {
    std::size_t index = 0;
    std::apply([&](auto&... member) { (visit(index++, member), ...); }, record.fields());
}

template <Worded E>
constexpr std::string_view word(E value) {
    return words(value)[static_cast<std::size_t>(value)];
}

// The value with exactly this word.
template <Worded E>
constexpr std::optional<E> from_word(std::string_view text) {
    auto all = words(E{});
    auto found = std::find(all.begin(), all.end(), text);
    return found == all.end() ? std::nullopt : std::optional(static_cast<E>(found - all.begin()));
}

namespace detail {

constexpr std::size_t count_names(std::string_view list) {
    return std::count(list.begin(), list.end(), ',') + 1;
}

template <std::size_t count>
constexpr auto split_names(std::string_view list) {
    std::array<std::string_view, count> names;
    for (auto& name : names) {
        list.remove_prefix(list.find_first_not_of(", "));
        name = list.substr(0, list.find_first_of(", "));
        list.remove_prefix(name.size());
        if (name.ends_with('_'))
            name.remove_suffix(1);
    }
    return names;
}

} // namespace detail
} // namespace vesk_core
