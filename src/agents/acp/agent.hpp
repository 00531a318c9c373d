// How an agent is started, and the tool servers that it is handed. The folder acp/ is the client's side of
// the Agent Client Protocol.
#pragma once

#include "support/process.hpp"
#include "support/text.hpp"

namespace vesk_core::acp {

// The name under which every session gets Vesk's own tool server.
inline constexpr std::string_view own_server = "vesk";

struct AgentCommand {
    std::string name; // for messages
    std::string program;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    OptionalText mode;
    OptionalText model;
    // Keeps the agent apart from the settings and tool servers that the user gave it for other work.
    bool isolated = true;

    // The process to start.
    Command spawn(const std::filesystem::path& folder) const;
};

struct McpServer {
    std::string name;
    std::string command;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
};

} // namespace vesk_core::acp
