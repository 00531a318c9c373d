// The page's commands, group by group. Each group has a file of its own in this folder.
#pragma once

#include "app/commands/row.hpp"

namespace vesk_app_lib {

CommandRows agent_commands();
CommandRows backup_commands();
CommandRows research_run_commands();
CommandRows file_commands();
CommandRows finding_commands();
CommandRows markdown_commands();
CommandRows project_commands();
CommandRows research_browser_commands();
CommandRows saved_search_commands();
CommandRows tag_and_link_commands();
CommandRows source_commands();
CommandRows tool_commands();
CommandRows topic_commands();
CommandRows transfer_commands();
CommandRows update_commands();

// clang-format off
inline constexpr std::array command_groups{
    agent_commands,
    backup_commands,
    research_run_commands,
    file_commands,
    finding_commands,
    markdown_commands,
    project_commands,
    research_browser_commands,
    saved_search_commands,
    tag_and_link_commands,
    source_commands,
    tool_commands,
    topic_commands,
    transfer_commands,
    update_commands,
};
// clang-format on

} // namespace vesk_app_lib
