/*
 * Merges listings into one JSON object and words a home's name from it. Both merging functions
 * feed their listings in order to the same helper, so the order given decides which source wins.
 * The title is then read from the merged view, so its parts may come from different sources.
 */
#include "model/merged_view.hpp"

namespace vesk_core::research {
namespace {

void merge_into(SortedJson& view, const Listing& listing) {
    auto facts = detail::sorted(to_json_value(listing));
    for (auto& [name, value] : facts.items()) {
        // Indexing adds a null entry for a new name, which the next test then fills.
        auto& held = view[name];
        // Only null and empty text give way; false and zero count as values. Details are the
        // exception: later listings add the names still lacking.
        if (held.is_null() || (held.is_string() && text_of(held).empty()))
            held = std::move(value);
        else if (name == "details")
            for (auto& [detail, detail_value] : value.items())
                held.emplace(detail, std::move(detail_value));
    }
}

std::string join_present(std::vector<std::string_view> pieces, std::string_view separator) {
    std::erase(pieces, "");
    return join(pieces, separator);
}

std::string street_line(std::string_view address, std::string_view unit) {
    if (unit.empty())
        return std::string(address);
    // Unit "4" gives "100 Main St #4", while "#4" and "Apt 4" are added as they stand.
    bool names_itself = unit.starts_with('#') || is_alphabetic(first_character(unit).code);
    return fmt::format("{} {}{}", address, names_itself ? "" : "#", unit);
}

} // namespace

SortedJson merge_listings(std::span<const Listing> listings) {
    auto view = SortedJson::object();
    for (const auto& listing : listings)
        merge_into(view, listing);
    return view;
}

SortedJson merged(std::span<const Snapshot> snapshots) {
    auto view = SortedJson::object();
    for (const auto& snapshot : snapshots)
        merge_into(view, snapshot.listing);
    return view;
}

std::string title_of(const SortedJson& view) {
    auto fact = [&](std::string_view name) { return trim(text_of(member(view, name))); };
    auto head =
        fact("address").empty() ? std::string(fact("title")) : street_line(fact("address"), fact("unit"));
    // Joined on its own first, so a missing state or ZIP leaves no stray space or comma.
    auto place = join_present({fact("state"), fact("zip")}, " ");
    return join_present({head.empty() ? "Home" : std::string_view(head), fact("city"), place}, ", ");
}

std::string title_or_key(std::span<const Snapshot> snapshots, std::string_view key) {
    return snapshots.empty() ? std::string(key) : title_of(merged(snapshots));
}

std::optional<Price> lowest_price(std::span<const Snapshot> snapshots) {
    std::optional<Price> lowest;
    // An empty optional compares below any price, so listings without one must be skipped.
    for (const auto& snapshot : snapshots)
        if (auto price = snapshot.listing.price; price && (!lowest || price < lowest))
            lowest = price;
    return lowest;
}

} // namespace vesk_core::research
