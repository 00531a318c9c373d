// Connecting an agent: installing it when it is ours to install, and signing the user in.
#pragma once

#include "app/agents/check.hpp"

namespace vesk_app_lib {

// Told what is happening, and the address at which to sign in once that is known.
using ConnectProgress = std::function<void(std::string_view text, const OptionalText& link)>;

struct ConnectRequest {
    agents::AgentEntry entry;
    // The way to sign in. With none, an agent that is signed in stays as it is.
    OptionalText method;
    Duration time_to_sign_in = std::chrono::minutes(10);
};

// Can be stopped at any step: the next connection clears or reuses whatever was left.
Result<AgentCheck> connect_one_agent(const ConnectRequest& request, const runtime::Runtime& runtime,
                                     const ConnectProgress& progress, const std::stop_token& stop);

} // namespace vesk_app_lib
