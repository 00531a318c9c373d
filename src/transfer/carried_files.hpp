// Which of the files beside the database go into a bundle.
#pragma once

#include "transfer/bundle.hpp"

namespace vesk_core::transfer {

// Whether a bundle carries sources.json and agents.json, which can hold API keys.
enum class Configuration { left_out, included };

// Follows links. A folder that is there but cannot be listed is an error: the bundle would be incomplete.
Result<std::vector<CarriedFile>> carried_files(const Paths& paths, Configuration configuration);

} // namespace vesk_core::transfer
