// The addresses of the listing site.
#pragma once

#include "model/listing.hpp"

namespace vesk_core::sources::redfin {

class Site {
public:
    explicit Site(const OptionalText& base_url = std::nullopt);

    // The path starts with a slash.
    std::string url(std::string_view path) const { return base_url_ + std::string(path); }
    // The path of a link to one home's page on this site; none for every other link.
    OptionalText home_path(std::string_view link) const;

private:
    std::string base_url_;
};

// What follows a region's path in a search, such as "/filter/max-price=500000,min-beds=3"; empty when the
// site can apply none of the criteria. It may let through more than was asked for, never less.
std::string filter_path(const Query& query);

// The one keyword that the site is asked to look for.
OptionalText site_keyword(const Query& query);

} // namespace vesk_core::sources::redfin
