// Starting an agent just long enough to learn whether it works and who is signed in.
#pragma once

#include "agents/acp/agent.hpp"
#include "support/json.hpp"
#include "support/tasks.hpp"

namespace vesk_core::acp {

// One way to sign in.
struct AuthMethod {
    std::string id;
    std::string name;
    OptionalText description;
    // The command line for `sign_in`; a method without one goes through `authenticate`.
    std::optional<std::vector<std::string>> login;
    bool api_key = false;

    VESK_RECORD(AuthMethod, id, name, description, login, api_key)
};

struct Probe {
    bool works = false;
    OptionalText agent; // its title and version
    OptionalText account;
    bool signed_out = false; // with no account and without this, the agent did not say
    std::vector<AuthMethod> auth_methods;
    OptionalText error;

    bool operator==(const Probe&) const = default;
};

struct ProbeLimits {
    Duration answer = std::chrono::minutes(2);
    // Agents tell who is signed in a little after they have answered.
    Duration sign_in_state = std::chrono::seconds(5);
};

// The methods that an answer to `initialize` offers.
std::vector<AuthMethod> auth_methods(const Json& result, const AgentCommand& command);

Probe probe(const AgentCommand& command, const std::filesystem::path& folder, const std::stop_token& stop,
            const ProbeLimits& limits = {});

} // namespace vesk_core::acp
