// Web addresses.
#pragma once

#include "support/text.hpp"

namespace vesk_core {

// An http or https address, taken apart. Path and query keep their escapes.
struct WebAddress {
    std::string host; // in lower case
    int port = -1;    // -1 for the scheme's own
    std::string path;
    std::string query;

    static std::optional<WebAddress> parse(std::string_view url);
};

// Leaves only ASCII letters, digits and "-._~" as they are.
std::string percent_encode(std::string_view text);

} // namespace vesk_core
