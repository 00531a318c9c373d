// The command behind "Copy as Markdown".
#include "app/markdown.hpp"

#include "app/commands/groups.hpp"

namespace vesk_app_lib {
namespace {

// The choices are tried in a fixed order. A given thread is exported whatever the other arguments
// say, so even an unknown view passes then.
Result<std::string> export_markdown(AppState& state, const std::string& key, OptionalId project,
                                    const OptionalText& view, OptionalId thread) {
    if (thread)
        return state.db.lock()->export_topic(*thread);
    // No view at all means the same as "full".
    if (!view || view == "full")
        return markdown_with(state, key, {.project = project});
    if (view != "summary")
        return fail("unknown export view {}", in_quotes(*view));
    // The names are gathered first, so the lock taken below is held just for the export.
    auto names = source_names(state);
    return state.db.lock()->export_summary(key, project, names);
}

} // namespace

CommandRows markdown_commands() {
    return {
        sync("export_markdown", export_markdown, arg<std::string>("key"), project_arg,
             arg<OptionalText>("view"), arg<OptionalId>("thread")),
    };
}

} // namespace vesk_app_lib
