// The page's commands, group by group. Each group has a file of its own in this folder.
#pragma once

#include "app/commands/row.hpp"

namespace vesk_app_lib {

CommandRows file_commands();
CommandRows research_browser_commands();
CommandRows tool_commands();

inline constexpr std::array command_groups{
    file_commands,
    research_browser_commands,
    tool_commands,
};

} // namespace vesk_app_lib
