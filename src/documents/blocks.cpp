/*
 * Builds the pieces of Markdown that an exported document is put together from: a headline, fact
 * lines, list items and escaped text. A detail that a listing lacks is left out, not shown as
 * blank: the small readers return none and their callers skip the entry. The pieces carry no line
 * feed at their end, so whoever joins them sets the spacing, and finish closes the whole.
 */
#include "documents/blocks.hpp"

#include "model/wording.hpp"

namespace vesk_core::exports {
namespace {

using research::dollars;
using research::grouped;
using research::spaced;

// Both the choice and the order of the details that facts shows; others in the listing are passed
// over.
constexpr auto shown_details = word_list("bike_score", "cooling", "flood_factor", "garage", "heating",
                                         "parking", "schools", "transit_score", "walk_score");

// Takes only a JSON integer that isn't negative. A fraction, a text such as "3" or a null gives
// none, and the entry is left out.
std::optional<std::uint64_t> whole_number(const SortedJson& view, std::string_view name) {
    const auto& value = member(view, name);
    return value.is_number_unsigned() ? std::optional(value.get<std::uint64_t>()) : std::nullopt;
}

OptionalText words_of(const SortedJson& view, std::string_view name) {
    auto text = trim(text_of(member(view, name)));
    return text.empty() ? std::nullopt : OptionalText(spaced(text));
}

// Takes the first snapshot that has a price, so the span must come newest first. Later ones serve
// only when those before them have none.
OptionalText newest_price(std::span<const Snapshot> snapshots) {
    for (const auto& snapshot : snapshots) {
        if (auto price = snapshot.listing.price) {
            auto before = snapshot.prev_price;
            // A missing earlier price compares as less than any price, so it never counts as a
            // drop and is never read. 450,000 after 475,000 gets the remark; a rise gets none.
            return fmt::format("**{}**{}", dollars(*price),
                               before > price ? fmt::format(" (down from {})", dollars(*before)) : "");
        }
    }
    return std::nullopt;
}

} // namespace

OptionalText headline(const SortedJson& view, std::span<const Snapshot> snapshots) {
    std::vector<std::string> parts;
    if (auto price = newest_price(snapshots))
        parts.push_back(*price);
    if (auto beds = whole_number(view, "beds"))
        parts.push_back(fmt::format("{} {}", *beds, *beds == 1 ? "bed" : "beds"));
    // Baths may be a fraction, as in 2.5, so any number will do here, while beds must be whole.
    // The comparison is by value, so 1.0 reads "bath" too.
    if (const auto& baths = member(view, "baths"); baths.is_number())
        parts.push_back(fmt::format("{} {}", baths.get<double>(), baths == 1 ? "bath" : "baths"));
    if (auto area = whole_number(view, "sqft"))
        parts.push_back(fmt::format("{} sqft", grouped(*area)));
    if (auto year = whole_number(view, "year_built"))
        parts.push_back(fmt::format("built {}", *year));
    return parts.empty() ? std::nullopt : OptionalText(join(parts, " · "));
}

std::vector<std::string> facts(const SortedJson& view) {
    std::vector<std::string> list;
    if (auto type = words_of(view, "property_type"))
        list.push_back(fmt::format("Type: {}", *type));
    if (auto lot = whole_number(view, "lot_sqft"))
        list.push_back(fmt::format("Lot: {} sqft", grouped(*lot)));
    // Zero is a known answer and says so; unknown dues add no line at all.
    if (auto dues = whole_number(view, "hoa_monthly"))
        list.push_back(*dues == 0 ? "HOA: none" : fmt::format("HOA: {} / month", dollars(*dues)));
    if (auto taxes = whole_number(view, "tax_annual"))
        list.push_back(fmt::format("Taxes: {} / year", dollars(*taxes)));
    if (auto number = words_of(view, "mls_id"))
        list.push_back(fmt::format("MLS #: {}", *number));
    if (auto broker = words_of(view, "broker"))
        list.push_back(fmt::format("Listed by: {}", *broker));

    const auto& details = member(view, "details");
    for (auto name : shown_details)
        if (details.contains(name))
            list.push_back(fmt::format("{}: {}", spaced(name), research::text(member(details, name))));
    return list;
}

std::string finding(const Finding& finding, const OptionalText& label) {
    auto item = label ? fmt::format("- **{}:** {}", *label, finding.summary) : "- " + finding.summary;
    // The line feed is put in front before the replacement, so the first line of the details is
    // indented like the others. The two spaces keep them all inside the list item.
    if (auto details = non_blank(finding.details))
        item += replace_all('\n' + *details, "\n", "\n  ");
    if (!finding.sources.empty())
        item += fmt::format("\n  Sources: {}", join(finding.sources, ", "));
    return item;
}

std::string link(const Link& link) {
    // Without a label the address stands as its own text.
    return fmt::format("- [{}]({})", link.label.value_or(link.url), link.url);
}

std::string source_note(const Question& question) {
    return question.source ? fmt::format(" (source: {})", *question.source) : "";
}

// Puts a backslash before what Markdown would act on. The characters in `at_start` matter only as
// the very first, so the text should be a single line. The colon and the at sign are there because
// addresses can turn into links by themselves.
std::string plain_text(std::string_view text) {
    constexpr std::string_view anywhere = "\\`*_[]<>&|~:@";
    constexpr std::string_view at_start = "-+#=";
    // The length of the run of digits at the start, or the whole size if there is nothing else. In
    // "12. Oak" it is 2, so the dot at index 2 is escaped and the text doesn't become a numbered
    // list; a dot with no digits before it is left alone.
    auto digits = std::min(text.find_first_not_of("0123456789"), text.size());
    std::string escaped;
    for (std::size_t at = 0; at < text.size(); ++at) {
        char c = text[at];
        bool marks_list = digits > 0 && at == digits && (c == '.' || c == ')');
        // "www." begins an autolink as "http:" does.
        bool ends_www = c == '.' && at >= 3 && ascii_lower(text.substr(at - 3, 3)) == "www";
        if (anywhere.find(c) != anywhere.npos || (at == 0 && at_start.find(c) != at_start.npos) ||
            marks_list || ends_www)
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string code_span(std::string_view text) {
    // Longer than any run of backticks inside, and apart from one at either end.
    std::size_t longest = 0;
    // Steps from one run of backticks to the next and keeps the longest length. For a``b that is
    // 2, so the fence gets three.
    for (std::size_t at = 0; (at = text.find('`', at)) != text.npos;) {
        auto end = std::min(text.find_first_not_of('`', at), text.size());
        longest = std::max(longest, end - at);
        at = end;
    }
    std::string fence(longest + 1, '`');
    // A backtick at either end would join the fence. The space goes on both sides, because
    // Markdown strips one from each only when both are there.
    auto pad = text.starts_with('`') || text.ends_with('`') ? " " : "";
    return fmt::format("{}{}{}{}{}", fence, pad, text, pad, fence);
}

std::string finish(std::string_view document) {
    return fmt::format("{}\n", trim_end(document));
}

std::string capitalized(std::string_view text) {
    // Takes a whole character, so that a first letter of several bytes isn't split. An empty text
    // stays empty.
    auto first = first_characters(text, 1);
    return upper(first).append(text.substr(first.size()));
}

// The position in SEVERITIES, for sorting or comparing; none for a word that isn't in the list.
std::optional<std::size_t> rank(std::string_view severity) {
    auto found = std::ranges::find(SEVERITIES, severity);
    return found == SEVERITIES.end() ? std::nullopt : std::optional<std::size_t>(found - SEVERITIES.begin());
}

} // namespace vesk_core::exports
