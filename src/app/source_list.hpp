// Replacing the live list of listing sources. Work that has copied the old list goes on with it.
#pragma once

#include "app/state.hpp"
#include "sources/sources_file.hpp"

namespace vesk_app_lib {

void use_sources(AppState& state, const sources::SourcesFile& file);

// From sources.json. When that cannot be read, the list stays as it is.
Result<> reload_source_list(AppState& state);

} // namespace vesk_app_lib
