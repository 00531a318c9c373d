/*
 * Builds a whole new source list from the settings and puts it in place of the live one.
 */
#include "app/source_list.hpp"

namespace vesk_app_lib {

void use_sources(AppState& state, const sources::SourcesFile& file) {
    auto list = sources::build_with(file, state.paths.sources_dir(), state.browser);
    // Building is done by now, so the lock covers only the swap. The old list is destroyed after
    // the lock has ended.
    state.sources.lock()->swap(list);
}

Result<> reload_source_list(AppState& state) {
    use_sources(state, TRY(sources::SourcesFile::load_or_init(state.paths.sources_file())));
    return {};
}

} // namespace vesk_app_lib
