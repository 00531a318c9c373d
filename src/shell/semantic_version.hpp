// Versions such as "1.4.0" and "2.0.0-beta.1", in the order of Semantic Versioning.
#pragma once

#include "support/result.hpp"

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace vesk_core::shell {

// The members stand in the order in which they count.
struct SemanticVersion {
    std::array<std::int64_t, 3> numbers{};
    bool is_final = true;
    std::vector<std::variant<std::int64_t, std::string>> pre_release; // a number comes before any word

    static Result<SemanticVersion> parse(std::string_view text);
    auto operator<=>(const SemanticVersion&) const = default;
};

} // namespace vesk_core::shell
