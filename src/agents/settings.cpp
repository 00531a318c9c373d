/*
 * Reads agents.json, creating it from the built-in defaults when it is missing, and turns its
 * entries into commands that can be started. Loading first rewrites npx entries to packages and
 * then checks each entry, so agent_command() can count on having either a package or a command.
 */
#include "agents/settings.hpp"

#include "embedded/resources.hpp"
#include "support/json.hpp"

#include <set>

namespace vesk_core::agents {
namespace {

// Earlier versions started the two adapters through npx.
void adopt_npx_adapter(AgentEntry& entry) {
    // Args of "-y" and "@agentclientprotocol/codex-acp" qualify. With a version added to the name,
    // the lookup finds nothing and the entry stays an npx command.
    bool through_npx = entry.command == "npx" && entry.args.size() == 2 && entry.args[0] == "-y";
    if (entry.package || !through_npx || !runtime::pinned_version(entry.args[1]))
        return;
    entry.package = entry.args[1];
    entry.command.clear();
    entry.args.clear();
}

Result<> check(const AgentEntry& entry) {
    // The two are equal only when exactly one is given. Both together, or neither, fail.
    if (entry.package.has_value() != entry.command.empty())
        return fail(R"(agent "{}" needs either a "package" or a "command")", entry.id);
    // Starting with Vesk's own name makes an entry that reuses it fail as a duplicate.
    std::set<std::string_view> servers{acp::own_server};
    for (const auto& server : entry.mcp_servers)
        if (!servers.insert(server.name).second)
            return fail(R"(agent "{}" has two MCP servers named "{}" ("vesk" is Vesk's own))", entry.id,
                        server.name);
    return {};
}

Result<AgentsFile> load(const fs::path& path) {
    auto file = TRY(from_json_text<AgentsFile>(TRY(read_text_file(path))));
    // These views point into file.agents, so the loop must not change an id or resize the list.
    std::set<std::string_view> ids;
    for (auto& entry : file.agents) {
        adopt_npx_adapter(entry);
        if (!ids.insert(entry.id).second)
            return fail(R"(duplicate agent id "{}")", entry.id);
        TRY(check(entry));
    }
    return file;
}

} // namespace

Result<AgentsFile> AgentsFile::load_or_init(const fs::path& path) {
    if (!path_exists(path)) {
        TRY(create_folder(path.parent_path()).context(path.parent_path().native()));
        // The user may put API keys into it. One that they write meanwhile is theirs to keep.
        auto defaults = trim_end(embedded::resources::agents_json());
        TRY(write_new_file(path, defaults).context(path.native()));
    }
    return load(path).context(path.native());
}

std::vector<AgentEntry> AgentsFile::enabled() const {
    auto kept = agents;
    std::erase_if(kept, [](const AgentEntry& entry) { return !entry.enabled; });
    return kept;
}

const AgentEntry* AgentsFile::find(std::string_view id) const {
    auto found = std::ranges::find(agents, id, &AgentEntry::id);
    // The pointer leads into agents, and holds only while this object lives and its list is
    // unchanged.
    return found == agents.end() ? nullptr : &*found;
}

Result<acp::AgentCommand> AgentEntry::agent_command(const runtime::Runtime& runtime) const {
    acp::AgentCommand start{name, command, args, env, mode, model, isolated};
    if (package) {
        auto installed = runtime.command(*package);
        if (!installed)
            return fail("{} isn't set up on this computer yet. Connect it in Settings.", name);
        start.program = installed->node;
        // The script goes before the entry's own arguments, which Node.js then hands on to it.
        start.args.insert(start.args.begin(), installed->script);
        // A PATH set in the entry wins, as try_emplace() leaves an existing key alone.
        start.env.try_emplace("PATH", runtime.path_env());
    }
    return start;
}

} // namespace vesk_core::agents
