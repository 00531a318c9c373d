// The tool server's end of the bridge to the application's research browser.
#pragma once

#include "browse/protocol.hpp"

#include <stop_token>

namespace vesk_core::browse {

// How a research run tells its tool server where the bridge is, and which run it serves.
inline constexpr const char* address_variable = "VESK_BROWSE";
inline constexpr const char* token_variable = "VESK_BROWSE_TOKEN";

struct Client {
    std::string addr;
    std::string token;

    // None unless both variables are set.
    static std::optional<Client> from_env();

    // One exchange on a connection of its own. An error that the application reports is a reply too.
    Result<Reply> call(Action action, const std::stop_token& stop = {}) const;
};

} // namespace vesk_core::browse
