/*
 * Builds the requests that open a session and choose its mode and model, but sends none of them.
 * `new_session` looks at the agent's capabilities to decide what to include. `select_mode` and
 * `select_model` search what the session offers and give a request only if the wanted value is
 * there.
 */
#include "agents/acp/session_setup.hpp"

#include "support/files.hpp"

namespace vesk_core::acp {
namespace {

Json server_json(const McpServer& server) {
    auto env = Json::array();
    for (const auto& [name, value] : server.env)
        env.push_back({{"name", name}, {"value", value}});
    return {{"name", server.name}, {"command", server.command}, {"args", server.args}, {"env", env}};
}

// The values may stand in groups.
bool offers(const Json& choices, std::string_view value) {
    return std::ranges::any_of(items_of(choices), [&](const Json& choice) {
        // A choice without the value is searched for nested ones, so `a` is found in [{value: a}]
        // and in [{options: [{value: a}]}].
        return member_as<std::string>(choice, "value") == value || offers(member(choice, "options"), value);
    });
}

std::optional<Request> select_option(const Json& session, std::string_view category, std::string_view value) {
    // The category finds the option, but the request names it by its own id. One of the right
    // category that lacks the value is passed over for the next.
    for (const auto& option : items_of(member(session, "configOptions")))
        if (text_of(member(option, "category")) == category && offers(member(option, "options"), value))
            return Request{"session/set_config_option",
                           {{"sessionId", member(session, "sessionId")},
                            {"configId", member(option, "id")},
                            {"value", value}}};
    return std::nullopt;
}

} // namespace

Request new_session(const Assignment& assignment, const Json& initialized) {
    Json params{{"cwd", absolute_path(assignment.folder).native()}, {"mcpServers", Json::array()}};
    for (const auto& server : assignment.servers)
        params["mcpServers"].push_back(server_json(server));

    const auto& capabilities = member(member(initialized, "agentCapabilities"), "sessionCapabilities");
    // Being present is enough, even as an empty object. For other agents the extra folders are
    // left out without an error.
    if (!member(capabilities, "additionalDirectories").is_null())
        for (const auto& folder : assignment.extra_folders)
            params["additionalDirectories"].push_back(absolute_path(folder).native());

    // Asks for a session without the user's own settings files and with no MCP servers but those
    // listed above.
    if (assignment.agent.isolated)
        params["_meta"]["claudeCode"]["options"] = {{"settingSources", Json::array()},
                                                    {"strictMcpConfig", true}};
    return {"session/new", std::move(params)};
}

std::optional<Request> select_mode(const Json& session, std::string_view mode) {
    for (const auto& offered : items_of(member(member(session, "modes"), "availableModes")))
        if (text_of(member(offered, "id")) == mode)
            return Request{"session/set_mode",
                           {{"sessionId", member(session, "sessionId")}, {"modeId", mode}}};
    // A mode that isn't listed under `modes` may still be offered as a configuration option.
    return select_option(session, "mode", mode);
}

std::optional<Request> select_model(const Json& session, std::string_view model) {
    return select_option(session, "model", model);
}

} // namespace vesk_core::acp
