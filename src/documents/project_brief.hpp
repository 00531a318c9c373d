// A project, its homes and its notes as Markdown, for agents.
#pragma once

#include "documents/posts.hpp"

namespace vesk_core {

std::string project_markdown(const Project& project, const std::vector<Tracked>& homes, const Research& notes,
                             Reports reports);

} // namespace vesk_core
