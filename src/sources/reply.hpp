// What command and HTTP sources answer to a search.
#pragma once

#include "sources/listing_source.hpp"

namespace vesk_core::sources {

inline constexpr std::size_t largest_reply = 64 << 20;

// A list of listings, or an object with "listings" and "warnings". A listing that cannot be read becomes a
// warning, and the others stand.
Result<SearchReply> parse_reply(std::string_view text);

} // namespace vesk_core::sources
