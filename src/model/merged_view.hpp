// A home as one thing: the listings of all its sources merged into one JSON object.
#pragma once

#include "model/listing.hpp"

#include <span>

namespace vesk_core::research {

// Each fact comes from the first listing that has a value for it.
SortedJson merge_listings(std::span<const Listing> listings);
SortedJson merged(std::span<const Snapshot> snapshots);

// "100 Main St #4, Lakeview, MN 55001": how a home is named everywhere.
std::string title_of(const SortedJson& view);
// The title of the merged snapshots; the key when there are none.
std::string title_or_key(std::span<const Snapshot> snapshots, std::string_view key);

std::optional<Price> lowest_price(std::span<const Snapshot> snapshots);

} // namespace vesk_core::research
