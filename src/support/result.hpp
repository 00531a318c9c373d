// Errors are values: whatever can fail returns its result or a text that a person can read.
#pragma once

#include <fmt/format.h>
#include <tl/expected.hpp>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vesk_core {

using Failure = tl::unexpected<std::string>;

template <class... Args>
[[nodiscard]] Failure fail(fmt::format_string<Args...> format, Args&&... args) {
    return Failure(fmt::format(format, std::forward<Args>(args)...));
}

template <class T = void>
class [[nodiscard]] Result : public tl::expected<T, std::string> {
public:
    using tl::expected<T, std::string>::expected;

    // The value of a result that is known to hold one.
    T take() && {
        if constexpr (!std::is_void_v<T>)
            return std::move(**this);
    }

    // The value, or none in place of an error.
    auto to_optional() && { return *this ? std::optional<T>(std::move(**this)) : std::nullopt; }

    // The same result, an error reading "<what>: <error>".
    Result context(std::string_view what) && {
        if (!*this)
            return fail("{}: {}", what, this->error());
        return std::move(*this);
    }
};

// Prints a problem that no caller can be told of.
template <class... Args>
void warn(fmt::format_string<Args...> format, Args&&... args) {
    auto line = "vesk: " + fmt::format(format, std::forward<Args>(args)...) + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Says that a failure is of no consequence here.
template <class T>
void ignore(const Result<T>&) {}

} // namespace vesk_core

// The value of a Result; on an error, returns that error from the enclosing function. Keep it out of
// braced initialisers: the members built before it would not be destroyed.
#define TRY(...)                                                                                             \
    ({                                                                                                       \
        auto try_result = (__VA_ARGS__);                                                                     \
        if (!try_result)                                                                                     \
            return ::vesk_core::Failure(std::move(try_result.error()));                                      \
        std::move(try_result).take();                                                                        \
    })
