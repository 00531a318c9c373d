// The rule for every short text that people type: not empty, and not longer than its limit.
#pragma once

#include "support/result.hpp"
#include "support/text.hpp"

namespace vesk_core {

// `what` names the text in the error, and `advice` follows the one about length.
inline Result<std::string> check_length(std::string_view text, std::string_view what,
                                        std::size_t most_characters, std::string_view advice = "") {
    if (text.empty())
        return fail("{} is empty", what);
    if (count_characters(text) > most_characters)
        return fail("{} is longer than {} characters{}", what, most_characters, advice);
    return std::string(text);
}

} // namespace vesk_core
