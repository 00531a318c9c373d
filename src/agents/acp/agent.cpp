/*
 * Turns an agent's settings into a startable command; with isolation, a value already in env wins.
 */
#include "agents/acp/agent.hpp"

namespace vesk_core::acp {

Command AgentCommand::spawn(const std::filesystem::path& folder) const {
    Command command{program, args, env, folder};
    if (isolated)
        command.env.try_emplace("ENABLE_CLAUDEAI_MCP_SERVERS", "false");
    return command;
}

} // namespace vesk_core::acp
