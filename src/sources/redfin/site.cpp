/*
 * Builds the site's addresses and recognises links to its homes. Site keeps only the base address:
 * home_path reduces a link to a path, and url joins a path to the base. filter_path writes a
 * query's criteria as one path segment, using the keyword that site_keyword picks; the code that
 * checks the results asks site_keyword again to learn which one was sent.
 */
#include "sources/redfin/site.hpp"

#include "sources/criteria.hpp"
#include "support/url.hpp"

#include <cmath>

namespace vesk_core::sources::redfin {
namespace {

constexpr std::string_view real_site = "https://www.redfin.com";

constexpr std::pair<std::string_view, std::string_view> type_filters[] = {
    {"house", "house"}, {"condo", "condo+co-op"},        {"townhouse", "townhouse"},
    {"land", "land"},   {"multi_family", "multifamily"}, {"manufactured", "manufactured"},
};

// Empty text gives false, so a missing number or keyword doesn't pass.
bool consists_of(std::string_view text, std::string_view characters) {
    return !text.empty() && text.find_first_not_of(characters) == std::string_view::npos;
}

std::string_view without_www(std::string_view host) {
    return host.starts_with("www.") ? host.substr(4) : host;
}

} // namespace

// A blank setting falls back to the real site. Slashes at the end are trimmed because every path
// brings its own.
Site::Site(const OptionalText& base_url)
    : base_url_(trim_any(non_blank(base_url).value_or(std::string(real_site)), "/")) {}

OptionalText Site::home_path(std::string_view link) const {
    auto site = WebAddress::parse(base_url_);
    // An address bar often gives its text away without the scheme.
    auto address = WebAddress::parse(link);
    if (!address)
        address = WebAddress::parse(fmt::format("https://{}", link));
    if (!site || !address || without_www(address->host) != without_www(site->host) ||
        address->port != site->port)
        return std::nullopt;

    // STATE/City/Street-ZIP[/unit-206]/home/NUMBER
    auto path = trim_any(address->path, "/");
    auto parts = split(path, '/');
    // The shortest form has five parts, and a unit makes six. The size is tested first, which
    // keeps the index from the end within bounds.
    if (parts.size() < 5 || parts.end()[-2] != "home" || !consists_of(parts.back(), "0123456789"))
        return std::nullopt;
    return fmt::format("/{}", path);
}

// Takes the first keyword made of lower-case letters alone: "pool" qualifies, while "3-car" and
// "wood floors" don't and are left to the check of the descriptions.
OptionalText site_keyword(const Query& query) {
    // One token that the site does not understand makes it drop every filter.
    for (const auto& keyword : keywords_of(query))
        if (consists_of(keyword, "abcdefghijklmnopqrstuvwxyz"))
            return keyword;
    return std::nullopt;
}

std::string filter_path(const Query& query) {
    std::vector<std::string> filters;
    // A missing limit and a limit of zero are both left out of the path.
    auto add = [&](std::string_view name, auto limit, std::string_view unit = "") {
        if (limit && *limit > 0)
            filters.push_back(fmt::format("{}={}{}", name, *limit, unit));
    };

    // A type that isn't in the table adds no filter, so the site sends every type and the results
    // are narrowed afterwards.
    for (auto [type, filter] : type_filters)
        if (lower(trim(query.property_type.value_or(""))) == type)
            filters.push_back(fmt::format("property-type={}", filter));
    add("min-price", query.price_min);
    add("max-price", query.price_max);
    add("min-beds", query.beds_min);
    // Rounded down to half baths: 1.75 * 2 = 3.5, floored to 3, gives 1.5. Rounding up could hide
    // homes that qualify, while the extra ones are removed later. No limit becomes 0, which add
    // leaves out.
    add("min-baths", std::optional(std::floor(query.baths_min.value_or(0) * 2) / 2));
    add("min-sqft", query.sqft_min, "-sqft");
    add("max-sqft", query.sqft_max, "-sqft");
    add("min-year-built", query.year_built_min);
    add("min-lot-size", query.lot_sqft_min, "-sqft");
    // Not passed through add, because a limit of 0 has a meaning here: homes without dues.
    if (query.hoa_max)
        filters.push_back(fmt::format("hoa={}", *query.hoa_max));
    if (auto keyword = site_keyword(query))
        filters.push_back("remarks=" + *keyword);
    return filters.empty() ? "" : "/filter/" + join(filters, ",");
}

} // namespace vesk_core::sources::redfin
