// A home's attached files as Markdown, with the paths at which an agent can read them.
#pragma once

#include "model/paths.hpp"
#include "model/research.hpp"

namespace vesk_core::files {

// Empty when there are no files.
std::string for_agent(const Paths& paths, const std::vector<Attachment>& files);

} // namespace vesk_core::files
