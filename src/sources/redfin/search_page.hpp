// The homes of a search page, and the look-up that leads from a city's name to its page.
#pragma once

#include "sources/listing_source.hpp"
#include "sources/redfin/page_state.hpp"
#include "sources/redfin/site.hpp"

namespace vesk_core::sources::redfin {

// A ZIP code or a city.
struct Region {
    std::string path;
    std::string name; // as the site spells it

    VESK_RECORD(Region, path, name)
};

// The city among the look-up's suggestions; none when the state has no such city.
Result<std::optional<Region>> read_city(const Json& reply, std::string_view city, std::string_view state);

// Every home that the page embeds, the nearby ones included.
Result<SearchReply> read_search_page(const PageState& page, const Site& site);

// Applies every criterion again, since the site adds nearby homes and can drop its filters without a word,
// and warns about what it could not do.
void apply_criteria(SearchReply& reply, const Query& query, const Region& region, const PageState& page);

} // namespace vesk_core::sources::redfin
