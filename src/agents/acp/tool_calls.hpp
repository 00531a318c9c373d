// The tool calls of one session, and what a request for permission is about. An agent says each thing about a
// call only once, so a request may carry little more than the call's id.
#pragma once

#include "agents/acp/events.hpp"
#include "support/json.hpp"

namespace vesk_core::acp {

class ToolCalls {
public:
    // Takes in a `tool_call` or `tool_call_update`, or the `toolCall` of a request for permission.
    void note(const Json& report);

    // These take the parameters of `session/request_permission`, once its call has been noted.
    Permission describe(const Json& request) const;
    // True for Vesk's own tools, but for `blender`, which runs whatever code it is given.
    bool needs_no_permission(const Json& request) const;

private:
    struct Call {
        std::string title;
        std::string kind;
        std::string detail;
        // Claude gives a server's tool one name, "mcp__server__tool"; Codex names the two apart.
        std::string name;
        std::string server;
        std::string tool;

        // Empty unless it is one of Vesk's own tools.
        std::string_view own_tool() const;
    };

    const Call& call_of(const Json& request) const;

    std::map<std::string, Call, std::less<>> calls_;
};

} // namespace vesk_core::acp
