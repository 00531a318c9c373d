// The listing on one home's own page.
#pragma once

#include "model/listing.hpp"
#include "sources/redfin/page_state.hpp"

namespace vesk_core::sources::redfin {

// The address is the one the page was read from; it ends in the home's number.
Result<Listing> read_home_page(const PageState& page, const std::string& url);

} // namespace vesk_core::sources::redfin
