// Whether a listing meets a query. The place is left to the source, which alone knows what lies in it.
#pragma once

#include "model/listing.hpp"

namespace vesk_core::sources {

// Price, rooms, sizes, year, type and HOA fee. What the listing does not say counts as zero.
bool meets_limits(const Listing& listing, const Query& query);

// In lower case; commas and white space part them.
std::vector<std::string> keywords_of(const Query& query);
// Whether the listing's title, address or details hold every one of the keywords.
bool mentions_all(const Listing& listing, const std::vector<std::string>& keywords);

} // namespace vesk_core::sources
