// The small pieces of Markdown that documents are put together from.
#pragma once

#include "model/research.hpp"

#include <span>

namespace vesk_core {

// A heading over a line per item; an item whose line is empty is left out, and so is a heading over nothing.
template <class Items, class Line>
std::string list_under(std::string_view heading, const Items& items, Line&& line_of) {
    std::string lines;
    for (const auto& item : items)
        if (const std::string& line = line_of(item); !line.empty())
            lines += line + '\n';
    return lines.empty() ? "" : fmt::format("{}\n\n{}\n", heading, lines);
}

namespace exports {

// "**$450,000** · 3 beds · 2 baths · 1,800 sqft · built 1978", or as much of it as is known.
OptionalText headline(const SortedJson& view, std::span<const Snapshot> snapshots);
// The facts of a merged listing that matter to a buyer, such as "Lot: 7,200 sqft".
std::vector<std::string> facts(const SortedJson& view);

// List items, without the line feed at their end.
std::string finding(const Finding& finding, const OptionalText& label);
std::string link(const Link& link);
// " (source: ...)" for an answer that has one.
std::string source_note(const Question& question);

// Text that Markdown and HTML show as it stands, such as a file's name that holds "**" or "<b>": a backslash
// before each character that would begin emphasis, a link, an autolink, markup or an entity, and before what
// would make a list or a heading of it at the start of a line.
std::string plain_text(std::string_view text);
// Text that is read as it stands, a path say, in a code span.
std::string code_span(std::string_view text);

// The document with exactly one line feed at its end.
std::string finish(std::string_view document);

std::string capitalized(std::string_view text);
// The place among SEVERITIES. One that this version does not know has none, so it sorts first and is seen.
std::optional<std::size_t> rank(std::string_view severity);

} // namespace exports
} // namespace vesk_core
