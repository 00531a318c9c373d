/*
 * Keeps what the agent has reported about each tool call, by its id, and uses it to judge
 * permission requests. `note` merges a report into the record, `describe` turns the record into
 * what the user is shown, and `needs_no_permission` tells whether the user has to be asked. The
 * last two don't read the call's details from the request itself, so it has to be noted first.
 */
#include "agents/acp/tool_calls.hpp"

#include "agents/acp/agent.hpp"

namespace vesk_core::acp {
namespace {

// A field that is missing or isn't text keeps its earlier value, so partial reports add up.
void update(std::string& known, const Json& reported) {
    if (reported.is_string())
        known = text_of(reported);
}

// What the user must see to decide, uncut: the end of a command matters as much as its start.
std::string detail_of(const Json& input) {
    // The order matters: an input with both `command` and `path` shows the command.
    for (const auto* name : {"command", "script", "url", "file_path", "path"}) {
        if (auto text = member_as<std::string>(input, name))
            return *text;
        // A command may come as a list of words: [`git`, `status`] is shown as `git status`.
        if (auto words = member_as<std::vector<std::string>>(input, name))
            return join(*words, " ");
    }
    return input.is_object() && !input.empty() ? to_json_text(input) : std::string(text_of(input));
}

std::string paths_of(const Json& locations) {
    std::vector<std::string_view> paths;
    for (const auto& location : items_of(locations))
        paths.push_back(text_of(member(location, "path")));
    return join(paths, "\n");
}

// The tool of "mcp__vesk__tool"; empty for other names, such as those of a server called "vesk__other".
std::string_view own_tool_in(std::string_view name) {
    auto prefix = fmt::format("mcp__{}__", own_server);
    if (!name.starts_with(prefix))
        return {};
    name.remove_prefix(prefix.size());
    // A leading underscore points to another server too: tool `tool` of a server called `vesk_` is
    // `mcp__vesk___tool`, which leaves `_tool` here.
    return name.starts_with('_') || contains(name, "__") ? "" : name;
}

} // namespace

std::string_view ToolCalls::Call::own_tool() const {
    return server == own_server ? tool : own_tool_in(name);
}

void ToolCalls::note(const Json& report) {
    auto& call = calls_[std::string(text_of(member(report, "toolCallId")))];
    const auto& meta = member(report, "_meta");
    const auto& input = member(report, "rawInput");
    update(call.title, member(report, "title"));
    update(call.kind, member(report, "kind"));
    update(call.name, member(member(meta, "claudeCode"), "toolName"));
    // Comes after the name in `_meta`, so it wins when a report has both.
    update(call.name, member(report, "name"));

    // Without this mark, "server" and "tool" could be arguments that the model made up.
    bool on_server = member(meta, "is_mcp_tool_call") == true;
    if (on_server) {
        update(call.server, member(input, "server"));
        update(call.tool, member(input, "tool"));
    }
    // Paths stand in only until an input says more, and a later report without input doesn't wipe
    // a known detail.
    if (auto detail = detail_of(on_server ? member(input, "arguments") : input); !detail.empty())
        call.detail = std::move(detail);
    else if (call.detail.empty())
        call.detail = paths_of(member(report, "locations"));
}

// The blank call is static because a reference to it is returned. Its empty fields name no tool of
// Vesk's, so a request for an unknown call goes to the user.
const ToolCalls::Call& ToolCalls::call_of(const Json& request) const {
    static const Call unknown;
    auto found = calls_.find(text_of(member(member(request, "toolCall"), "toolCallId")));
    return found == calls_.end() ? unknown : found->second;
}

Permission ToolCalls::describe(const Json& request) const {
    const auto& call = call_of(request);
    Permission permission{.title = call.title, .kind = call.kind, .detail = call.detail};
    // The agents' own title for it is "mcp__vesk__blender".
    if (call.own_tool() == "blender")
        permission.title = "run a script in Blender";
    for (const auto& option : items_of(member(request, "options")))
        permission.options.push_back({.id = std::string(text_of(member(option, "optionId"))),
                                      .name = std::string(text_of(member(option, "name"))),
                                      .kind = std::string(text_of(member(option, "kind")))});
    return permission;
}

bool ToolCalls::needs_no_permission(const Json& request) const {
    auto tool = call_of(request).own_tool();
    // An empty name means a tool that isn't Vesk's own. `blender` is its own but runs a script, so
    // the user still decides.
    return !tool.empty() && tool != "blender";
}

} // namespace vesk_core::acp
