// Everything known about one home as one Markdown document, for agents and for the full export.
#pragma once

#include "documents/posts.hpp"

#include <functional>
#include <span>

namespace vesk_core {

// The point of view of one reader.
struct MarkdownView {
    // The topic that the current run replies in; its posts are quoted elsewhere in the prompt.
    std::optional<Id> reply_thread;
    // Whose view of the record the caller loads.
    std::optional<Id> project;
    // Cuts the agents' posts down to their summaries.
    bool short_reports = false;
};

// The name under which a source's id is shown.
using SourceName = std::function<std::string(const std::string&)>;

namespace research {

std::string markdown(std::string_view key, const Research& record, std::span<const Snapshot> snapshots,
                     const MarkdownView& view, const SourceName& source_name);

// The findings on one of TOPICS that are not dismissed, the most serious first.
std::vector<Finding> findings_on(const Research& record, std::string_view topic);

} // namespace research
} // namespace vesk_core
