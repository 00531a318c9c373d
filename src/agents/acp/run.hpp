// One session with an agent: one prompt, from starting its process to its final message.
#pragma once

#include "agents/acp/agent.hpp"
#include "agents/acp/connection.hpp"
#include "agents/acp/events.hpp"
#include "support/channel.hpp"
#include "support/tasks.hpp"

namespace vesk_core::acp {

struct Assignment {
    AgentCommand agent;
    std::filesystem::path folder;
    std::vector<std::filesystem::path> extra_folders;
    std::vector<McpServer> servers;
    std::string prompt;
    // An agent that has not ended this long after a Cancel is killed.
    Duration time_to_cancel = std::chrono::seconds(10);
    // A longer line of the agent's is passed over.
    std::size_t longest_message = Connection::longest_message;
};

struct Outcome {
    std::string report; // what the agent wrote after its last tool call
    std::string stop_reason;
    std::size_t tool_calls = 0;
    OptionalText left; // what the agent left running that Vesk may not end, or lost track of

    bool cancelled() const { return stop_reason == "cancelled"; }
};

using OnEvent = std::function<void(const Event&)>;

// Events are reported on the calling thread. A Cancel asks the agent to stop and gives what it has by then;
// the token kills it at once and gives an error.
Result<Outcome> run(const Assignment& assignment, const OnEvent& on_event, Channel<Control>& controls,
                    const std::stop_token& stop);
// The same with an agent that is running already; `assignment.agent` only names it. Without controls, only
// the token ends it early.
Result<Outcome> run_with(Peer& agent, const Assignment& assignment, const OnEvent& on_event,
                         Channel<Control>* controls, const std::stop_token& stop);

} // namespace vesk_core::acp
