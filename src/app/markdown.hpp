// A home's documents, with the listing sources shown by the names that the user gave them.
#pragma once

#include "app/state.hpp"
#include "documents/home_markdown.hpp"

namespace vesk_app_lib {

// By the sources as they are configured now; one that has been removed is shown by its id.
SourceName source_names(AppState& state);

Result<std::string> markdown_with(AppState& state, std::string_view key, const MarkdownView& view);

} // namespace vesk_app_lib
