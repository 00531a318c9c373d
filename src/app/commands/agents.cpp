// The commands that list, check and connect the agents of agents.json.
#include "app/agents/connect.hpp"
#include "app/commands/groups.hpp"

namespace vesk_app_lib {
namespace {

// An agent as list_agents reports it, from the configuration and the runtime alone. Nothing is
// started to fill it in, unlike AgentCheck.
struct AgentInfo {
    std::string id;
    std::string name;
    bool installed = false;

    VESK_RECORD(AgentInfo, id, name, installed)
};

struct AgentList {
    std::vector<AgentInfo> agents;
    fs::path config_path;
    std::vector<RunningRun> running;

    VESK_RECORD(AgentList, agents, config_path, running)
};

// The payload of the agent-connect event. It carries the agent's id because several agents can be
// connecting at once.
struct AgentConnect {
    std::string agent_id;
    std::string text;
    OptionalText link;

    VESK_RECORD(AgentConnect, agent_id, text, link)
};

Result<AgentList> list_agents(AppState& state) {
    AgentList list{.config_path = state.paths.agents_file(), .running = state.runs.list()};
    // An agent without a package isn't ours to install, so it counts as installed here without a
    // look at the disk.
    for (const auto& entry : TRY(agents::AgentsFile::load_or_init(list.config_path)).enabled())
        list.agents.push_back(
            {entry.id, entry.name, !entry.package || state.runtime.installed(*entry.package)});
    // The page asks when it has been loaded afresh, and has then forgotten what the agents are waiting for.
    state.runs.repeat_permission_requests();
    // The bridge is optional state, so its events are repeated only where there is one.
    if (state.bridge)
        state.bridge->repeat_events();
    return list;
}

Result<std::vector<AgentCheck>> check_agents(AppState& state, const std::stop_token& stop) {
    auto file = TRY(agents::AgentsFile::load_or_init(state.paths.agents_file()));
    return check_each_agent(file.enabled(), state.runtime, state.checking, stop);
}

// Runs one connection from registration to result. It registers under the agent's id so that
// cancel_connect can reach it, waits until it has the agent to itself, and then hands over to
// connect_one_agent.
Result<AgentCheck> connect_agent(AppState& state, const std::string& agent_id, const OptionalText& method_id,
                                 const std::stop_token& quitting) {
    auto file = TRY(agents::AgentsFile::load_or_init(state.paths.agents_file()));
    const auto* entry = file.find(agent_id);
    if (!entry)
        return fail("no agent {} in agents.json", in_quotes(agent_id));

    // Copies of a stop source share one state, so the copy that begin stores stops this connection
    // too.
    std::stop_source connection;
    if (!state.connecting.begin(agent_id, connection))
        return fail("{} is already being connected", entry->name);
    // Quitting the application and cancelling on the page both end in this one source, whose token
    // is all that the steps below watch.
    std::stop_callback stop_on_quit(quitting, [&] { connection.request_stop(); });

    auto progress = [&](std::string_view text, const OptionalText& link) {
        // After a cancel the same agent may already be connecting again, and late progress from
        // this run would show up as the new one's.
        if (!connection.stop_requested())
            shell::emit("agent-connect", AgentConnect{agent_id, std::string(text), link});
    };
    // Its sign-in starts the agent as its check does, and not while a check has it running.
    if (state.checking.busy(agent_id))
        progress(fmt::format("Waiting for Settings to finish checking {}…", entry->name), std::nullopt);
    // The hold lasts until this function returns, a little longer than the registration. A
    // connection begun in between is accepted and waits here for its turn.
    auto held = state.checking.hold_alone(agent_id, connection.get_token());
    auto check = held
                     ? connect_one_agent({*entry, method_id}, state.runtime, progress, connection.get_token())
                     : Result<AgentCheck>(stopped());
    // The result is kept in a variable rather than returned early, so that failures pass through
    // here as well. An entry left behind would make begin refuse this agent from then on.
    state.connecting.end(connection);
    // The page knows a stop by this text.
    return connection.stop_requested() ? fail("Stopped.") : check;
}

// Cancelling an agent that isn't being connected does nothing and still succeeds. It returns
// without waiting for the connection to wind down.
Result<> cancel_connect(AppState& state, const std::string& agent_id) {
    state.connecting.cancel(agent_id);
    return {};
}

} // namespace

CommandRows agent_commands() {
    constexpr auto agent_id = arg<std::string>("agentId");
    return {
        sync("list_agents", list_agents),
        task("check_agents", check_agents),
        task("connect_agent", connect_agent, agent_id, arg<OptionalText>("methodId")),
        sync("cancel_connect", cancel_connect, agent_id),
    };
}

} // namespace vesk_app_lib
