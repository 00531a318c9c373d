/*
 * Turns source ids into display names for the Markdown export.
 */
#include "app/markdown.hpp"

namespace vesk_app_lib {

SourceName source_names(AppState& state) {
    // The function owns its copy of the list, so later changes to the sources don't reach it.
    return [list = state.sources.copy()](const std::string& id) {
        for (const auto& configured : list)
            if (configured.source->id() == id)
                return std::string(configured.source->name());
        return id;
    };
}

Result<std::string> markdown_with(AppState& state, std::string_view key, const MarkdownView& view) {
    auto names = source_names(state);
    return state.db.lock()->export_markdown_with(key, view, names);
}

} // namespace vesk_app_lib
