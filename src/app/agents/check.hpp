// What Settings shows about an agent: whether it is installed, works and is signed in, and what to do if not.
#pragma once

#include "agents/acp/probe.hpp"
#include "agents/settings.hpp"
#include "app/agents/checking.hpp"
#include "app/core.hpp"

namespace vesk_app_lib {

struct AgentCheck : acp::Probe {
    std::string id;
    std::string name;
    bool managed = false; // Vesk installs it
    bool installed = false;
    OptionalText hint;

    VESK_RECORD(AgentCheck, id, name, managed, installed, works, agent, account, signed_out, auth_methods,
                error, hint)

    // An agent that is not installed has no probe.
    static AgentCheck of(const agents::AgentEntry& entry, const std::optional<acp::Probe>& probe);
};

// Where an agent is started when it has no work to do.
fs::path idle_folder();

// Checks them side by side, and reports in the order given.
std::vector<AgentCheck> check_each_agent(const std::vector<agents::AgentEntry>& entries,
                                         const runtime::Runtime& runtime, Checking& checking,
                                         const std::stop_token& stop);

} // namespace vesk_app_lib
