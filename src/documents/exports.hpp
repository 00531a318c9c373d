// The documents that the user copies to share with other people: a home in short, and one topic.
#pragma once

#include "documents/home_markdown.hpp"

namespace vesk_core::exports {

// The price, the facts, the concerns and what has been learned; no posts, to-dos, files or runs.
std::string summary(std::string_view key, const Research& record, std::span<const Snapshot> snapshots,
                    const SourceName& source_name);

// The topic's posts, and all that was raised or filed in it.
std::string topic(const Thread& topic, const Research& record, std::span<const Snapshot> snapshots);

} // namespace vesk_core::exports
