// agents.json: the agents that can research homes. Every operation reads it afresh, so an edit by hand takes
// effect at once.
#pragma once

#include "agents/acp/agent.hpp"
#include "agents/runtime.hpp"
#include "support/record.hpp"

namespace vesk_core::agents {

// A tool server that the agent gets besides Vesk's own.
struct McpEntry {
    std::string name;
    std::string command;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;

    VESK_RECORD(McpEntry, name, command, args, env)
    static constexpr auto required = word_list("name", "command");

    acp::McpServer server() const { return {name, command, args, {env.begin(), env.end()}}; }
};

struct AgentEntry {
    std::string id; // the author of what it records
    std::string name;
    // One of the two: an npm package that Vesk installs, or a program that the user did.
    OptionalText package;
    std::string command;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    OptionalText mode;
    OptionalText model;
    bool enabled = true;
    bool isolated = true;
    std::vector<McpEntry> mcp_servers;

    VESK_RECORD(AgentEntry, id, name, package, command, args, env, mode, model, enabled, isolated,
                mcp_servers)
    static constexpr auto required = word_list("id", "name");

    Result<acp::AgentCommand> agent_command(const runtime::Runtime& runtime) const;
};

struct AgentsFile {
    std::vector<AgentEntry> agents;

    VESK_RECORD(AgentsFile, agents)
    static constexpr auto required = word_list("agents");

    // Writes the file, with Claude and Codex in it, only when it is missing.
    static Result<AgentsFile> load_or_init(const fs::path& path);

    std::vector<AgentEntry> enabled() const;
    // Null when there is none.
    const AgentEntry* find(std::string_view id) const;
};

} // namespace vesk_core::agents
