// The two ways of signing an agent in. Both wait for the user, so neither has a time limit of its own.
#pragma once

#include "agents/acp/agent.hpp"

namespace vesk_core::acp {

using OnLink = std::function<void(std::string_view)>;

// Runs an AuthMethod's `login`. The first address that it prints is reported, from another thread.
Result<> sign_in(const AgentCommand& command, const std::filesystem::path& folder,
                 const std::vector<std::string>& login, const OnLink& on_link, const std::stop_token& stop);

// Asks the agent itself to sign in with that method.
Result<> authenticate(const AgentCommand& command, const std::filesystem::path& folder,
                      std::string_view method, const std::stop_token& stop);

} // namespace vesk_core::acp
