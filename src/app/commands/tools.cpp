// The commands about what agents have to work with: Blender and the playbooks.
#include "app/commands/groups.hpp"
#include "app/shorten_home.hpp"
#include "mcp/blender.hpp"
#include "shell/opener.hpp"
#include "store/playbooks.hpp"

namespace vesk_app_lib {
namespace {

// `tools_status` fills this by position. Description and name are both strings, so swapping them
// would compile and show each in the other's place.
struct PlaybookInfo {
    std::string description;
    std::vector<std::string> kinds;
    std::string name;

    VESK_RECORD(PlaybookInfo, description, kinds, name)
};

struct ToolsStatus {
    OptionalText blender;
    std::vector<PlaybookInfo> playbooks;
    std::string playbooks_dir;

    VESK_RECORD(ToolsStatus, blender, playbooks, playbooks_dir)
};

// The paths are shortened for showing. `open_playbooks` takes the full folder from the state and
// does not need them back from the page.
Result<ToolsStatus> tools_status(AppState& state) {
    ToolsStatus status{.playbooks_dir = shorten_home(state.paths.playbooks_dir())};
    // Playbooks that fail to load fail the whole command.
    for (const auto& playbook : TRY(playbooks::load(state.paths)))
        status.playbooks.push_back({playbook.description, playbook.kinds, playbook.name});
    // Not finding Blender is no error: the field stays empty.
    if (auto program = blender::find())
        status.blender = shorten_home(*program);
    return status;
}

Result<> open_playbooks(AppState& state) {
    // Loading creates the folder on first use.
    TRY(playbooks::load(state.paths));
    auto folder = state.paths.playbooks_dir();
    // The context puts the full path in front of the opener's own error.
    return shell::open_path(folder).context(fmt::format("could not open {}", folder.native()));
}

} // namespace

CommandRows tool_commands() {
    return {
        sync("tools_status", tools_status),
        sync("open_playbooks", open_playbooks),
    };
}

} // namespace vesk_app_lib
