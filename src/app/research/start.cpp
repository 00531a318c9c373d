/*
 * Takes a request through checks and preparation to a background task. One RunContext is filled in
 * step by step: the gathered subject gives it its topic and prompt, equip_agent adds folders, tool
 * servers and the agent's command, and enter_run adds the control channel and the database id.
 * Later steps read what earlier ones set, so their order matters. The task starts only when all of
 * them have succeeded, and it then owns the context.
 */
#include "app/research/start.hpp"

#include "agents/settings.hpp"
#include "app/own_path.hpp"
#include "app/research/run_task.hpp"
#include "browse/client.hpp"

namespace vesk_app_lib {
namespace {

// Longer than a tool may wait for the user or for Blender.
constexpr Duration tool_time_limit = std::chrono::minutes(12);

// An agent that is switched off fails with the same message as one that isn't listed. The entry is
// returned as a copy because the file it was found in is local to this function.
Result<agents::AgentEntry> enabled_agent(const Paths& paths, std::string_view id) {
    auto file = TRY(agents::AgentsFile::load_or_init(paths.agents_file()));
    const auto* entry = file.find(id);
    if (!entry || !entry->enabled)
        return fail("no enabled agent {} in agents.json", in_quotes(id));
    return *entry;
}

// This same program, as the tool server of this one run.
acp::McpServer own_tool_server(const AppState& state, const fs::path& program, const RunContext& run) {
    acp::McpServer server{std::string(acp::own_server), program};
    server.args = {
        "mcp", "--listing", run.key, "--author", run.agent_id, "--thread", std::to_string(run.thread)};
    if (run.project)
        server.args.insert(server.args.end(), {"--project", std::to_string(*run.project)});
    // It must find the same database and the same Blender, and some agents pass on little of their
    // environment.
    if (auto home = environment_variable("VESK_HOME"))
        server.env.emplace_back("VESK_HOME", absolute_path(*home));
    for (const auto* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "VESK_BLENDER"})
        if (auto value = environment_variable(name))
            server.env.emplace_back(name, *value);
    // The token is there only when equip_agent found a bridge and registered the run with it, so
    // the bridge can be used here without a test of its own.
    if (run.browser_token) {
        server.env.emplace_back(browse::address_variable, state.bridge->addr());
        server.env.emplace_back(browse::token_variable, *run.browser_token);
    }
    return server;
}

// Everything but the prompt.
Result<> equip_agent(AppState& state, const agents::AgentEntry& entry, RunContext& run) {
    auto& assignment = run.assignment;
    assignment.folder = state.paths.research_dir(run.key);
    assignment.extra_folders = {state.paths.files_dir(run.key)};
    for (const auto& folder : {assignment.extra_folders.front(), assignment.folder})
        TRY(create_folder(folder).context(folder.native()));

    auto program = TRY(own_path());
    // Has to come before own_tool_server, which copies the token into the server's environment. If
    // a later step fails, start_research calls close_browser.
    if (state.bridge)
        run.browser_token = TRY(state.bridge->register_run(run.key, run.thread, run.project));
    assignment.servers = {own_tool_server(state, program, run)};
    for (const auto& server : entry.mcp_servers)
        assignment.servers.push_back(server.server());

    assignment.agent = TRY(entry.agent_command(state.runtime));
    // A value in Vesk's own environment is left to rule, and try_emplace keeps one that the
    // agent's command already sets. The number written is a count in Duration's own unit, so a
    // change of that type would change what the agent reads.
    if (!environment_variable("MCP_TOOL_TIMEOUT"))
        assignment.agent.env.try_emplace("MCP_TOOL_TIMEOUT", std::to_string(tool_time_limit.count()));
    return {};
}

// The live map comes first, since it is what refuses a second run on the same home, and a refused
// run should leave no record in the database.
Result<> enter_run(AppState& state, const RunStart& start, RunContext& run) {
    run.controls = TRY(state.runs.add(run.key, run.thread));
    auto recorded = state.db.lock()->start_run(run.key, start, run.started_at);
    // Without this the home would count as being researched with no run to end it. The database
    // lock ended with the statement above, so it isn't held while the map takes its own.
    if (!recorded)
        state.runs.remove(run.key);
    run.id = TRY(recorded);
    return {};
}

} // namespace

Result<> start_research(AppState& state, ResearchRequest request) {
    auto entry = TRY(enabled_agent(state.paths, request.agent_id));
    // A notes key names its own project, which replaces whatever project the request gave. Without
    // a topic to reply to, such a request is turned down before anything is gathered.
    if (auto project = projects::of_notes_key(request.key)) {
        if (!request.reply)
            return fail("research runs are on a home; in a project's notes, ask in a topic");
        request.project = project;
    }

    auto now = unix_now();
    auto subject = TRY(gather_subject(state, request, now));
    // The counts come from the record as it was before the agent started, so nothing that this run
    // adds is in them.
    RunContext run{.key = request.key,
                   .project = request.project,
                   .thread = subject.topic.id,
                   .agent_id = entry.id,
                   .started_at = now,
                   .links_at_start = std::ssize(subject.record.links),
                   .files_at_start = std::ssize(subject.record.files)};
    run.assignment.prompt = agents::research_prompt(subject.briefing);

    auto ready = equip_agent(state, entry, run);
    if (ready)
        ready = enter_run(state, {entry.id, subject.kind, request.ask, request.question, run.thread}, run);
    // Both kinds of failure end here, because the browser may have been registered before the step
    // that failed. The map needs no care: enter_run has already taken back its entry if recording
    // failed.
    if (!ready) {
        close_browser(state, run);
        return ready;
    }
    // The task refers to the state but owns the run. That holds at shutdown because tasks is the
    // last member of AppState and so is destroyed first.
    state.tasks.start(
        [&state, run = std::move(run)](const std::stop_token& stop) { run_task(state, run, stop); });
    return {};
}

} // namespace vesk_app_lib
