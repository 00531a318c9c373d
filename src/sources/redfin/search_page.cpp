/*
 * Turns a search's reply into listings, holds them against the query again, and picks a city's
 * region from the look-up's suggestions. read_search_page builds the SearchReply with its first
 * warnings; apply_criteria then removes listings from that same reply and adds warnings of its
 * own. It needs the page state as well, because what the site did with the filters decides which
 * keywords are still to be checked. read_home stores the description under the detail that
 * keywords_left_for looks up.
 */
#include "sources/redfin/search_page.hpp"

#include "model/home_key.hpp"
#include "sources/criteria.hpp"
#include "sources/redfin/facts.hpp"

namespace vesk_core::sources::redfin {
namespace {

constexpr std::string_view photo_site = "https://ssl.cdn-redfin.com";
constexpr std::size_t full_page = 350;
// A search page cuts descriptions near 700 characters.
constexpr std::size_t shortest_cut_description = 650;
// Not "remarks": that is the whole description, which a later search must not replace with its opening.
constexpr const char* description_detail = "redfin_description";

// Both names pass through normalize_street and then have "SAINT " shortened, so "SAINT PAUL" and
// "ST PAUL" count as the same city.
bool same_name(std::string_view one, std::string_view other) {
    auto plain = [](std::string_view name) { return replace_all(normalize_street(name), "SAINT ", "ST "); };
    return plain(one) == plain(other);
}

// "/city/30818/TX/Austin".
bool is_city_in(const Json& row, std::string_view state) {
    // The leading slash makes the first part empty, so the example splits into five parts with the
    // state at index 3. The comparison is exact, so the state must come in capitals, as region_for
    // makes it.
    auto parts = split(text_of(member(row, "url")), '/');
    return parts.size() == 5 && parts[0].empty() && parts[1] == "city" && parts[3] == state;
}

OptionalText photo_of(const Json& home) {
    const auto& alternate = member(home, "alternatePhotosInfo");
    const auto& positions = items_of(member(alternate, "positionSpec"));
    // A group code with a position is preferred. Otherwise the address is put together from the
    // listing service, the MLS number and the photo's version.
    if (auto group = text_in(member(alternate, "groupCode")); group && !positions.empty())
        return fmt::format("{}/system_files/media/{}/genDesktopMapHomeCardUrl/item_{}.jpg", photo_site,
                           *group, to_json_text(positions.front()));

    auto listing_service = text_in(member(home, "dataSourceId"));
    auto mls = text_in(member(home, "mlsId"));
    // "0:2,1-11:0" says that the first photo is at version 2.
    auto ranges = text_in(member(home, "photos")).value_or("");
    // The first range "0:2" splits into "0" and "2", and the last part is the version. With
    // service 9 and MLS number 1234567 the path ends in "/photo/9/bigphoto/567/1234567_2.jpg". A
    // missing range doesn't split in two and gives no photo.
    auto first = split(split(ranges, ',').front(), ':');
    if (!listing_service || !mls || first.size() != 2)
        return std::nullopt;
    return fmt::format("{}/photo/{}/bigphoto/{}/{}_{}.jpg", photo_site, *listing_service,
                       last_characters(*mls, 3), *mls, first.back());
}

std::optional<Listing> read_home(const Json& home, const Site& site) {
    auto id = text_in(member(home, "propertyId"));
    auto path = text_of(member(home, "url"));
    // The path is joined straight to the site's base address, so it has to start with a slash. A
    // home skipped here is counted as unread by read_search_page.
    if (!id || !path.starts_with('/'))
        return std::nullopt;

    Listing listing{.id = *id, .url = site.url(path)};
    read_shared_facts(listing, home);
    set_street(listing, text_in(member(home, "streetLine")), text_in(member(home, "unitNumber")));
    listing.mls_id = text_in(member(home, "mlsId"));
    listing.price = number_in<Price>(member(home, "price"));
    listing.status = status_of(member(home, "searchStatus"), text_of(member(home, "mlsStatus")));
    listing.property_type = property_type_of(member(home, "uiPropertyType"), member(home, "propertyType"));
    listing.days_on_market = number_in<std::uint32_t>(member(home, "dom"));
    listing.hoa_monthly = number_in<Price>(member(home, "hoa"));
    listing.broker = text_in(dig(home, "listingBroker", "name"));
    listing.photo_url = photo_of(home);
    if (auto description = prose_in(member(home, "listingRemarks")))
        listing.details[description_detail] = *description;
    return listing;
}

// The site has read the whole description, and we only its opening.
std::vector<std::string> keywords_left_for(const Listing& listing, const Query& query,
                                           const PageState& page) {
    auto keywords = keywords_of(query);
    auto description = listing.details.find(description_detail);
    // A description of 300 characters is taken as complete, so every keyword is looked for in it.
    // One of 700 may be cut, and a missing one tells nothing; for those the site's word is taken
    // for the keyword it searched.
    bool seen_whole = description != listing.details.end() &&
                      text_of(description->second).size() < shortest_cut_description;
    // When the page doesn't say whether it filtered, that counts as not filtered, and every
    // keyword stays. If no keyword was sent, site_keyword gives none, which equals no string, and
    // nothing is erased.
    if (page.filtered == true && !seen_whole)
        std::erase(keywords, site_keyword(query));
    return keywords;
}

// With a radius, the homes that the site counts as nearby are welcome.
void keep_to_place(SearchReply& reply, const Query& query, const Region& region) {
    // Just one of the three branches applies, with the radius before the ZIP and the ZIP before
    // the city. The last one removes listings inside its own condition and warns only when the
    // count isn't zero.
    if (query.radius_miles > 0u) {
        reply.warnings.push_back(fmt::format(
            "Redfin can't search by radius; these are the homes in {} and those it counts as nearby.",
            region.name));
    } else if (auto zip = five_digit_zip(query.zip)) {
        std::erase_if(reply.listings, [&](const Listing& home) { return five_digit_zip(home.zip) != zip; });
    } else if (auto count = std::erase_if(reply.listings, [&](const Listing& home) {
                   // A listing that names no city counts as being in the region and stays.
                   return !same_name(home.city.value_or(region.name), region.name);
               })) {
        // A large city's districts can have postal names of their own.
        reply.warnings.push_back(fmt::format(
            "Left out {} with an address outside {}; set a radius to include them.", count, region.name));
    }
}

} // namespace

Result<std::optional<Region>> read_city(const Json& reply, std::string_view city, std::string_view state) {
    const auto& payload = *TRY(payload_of(reply));
    if (!member(payload, "sections").is_array())
        return unrecognised();
    auto region_of = [](const Json& row) {
        return std::optional(
            Region{std::string(text_of(member(row, "url"))), std::string(text_of(member(row, "name")))});
    };

    // The first row with the right state and name wins, over all sections.
    for (const auto& section : member(payload, "sections"))
        for (const auto& row : items_of(member(section, "rows")))
            if (is_city_in(row, state) && same_name(text_of(member(row, "name")), city))
                return region_of(row);
    // The exact match is accepted on its state alone, without comparing names, and is therefore
    // asked only after no row has matched.
    const auto& exact = member(payload, "exactMatch");
    return is_city_in(exact, state) ? region_of(exact) : std::nullopt;
}

Result<SearchReply> read_search_page(const PageState& page, const Site& site) {
    const auto& homes = member(*TRY(payload_of(page.search)), "homes");
    if (!homes.is_array())
        return unrecognised();

    SearchReply reply;
    for (const auto& home : homes)
        if (auto listing = read_home(home, site))
            reply.listings.push_back(std::move(*listing));
    // An empty list of homes is a valid result, but a list in which not one home could be read
    // means that the page's shape has changed.
    if (reply.listings.empty() && !homes.empty())
        return unrecognised();
    // Each home gives at most one listing, so the difference can't go below zero: 40 homes and 38
    // listings warn about 2. This has to be counted before apply_criteria removes any.
    if (auto unread = homes.size() - reply.listings.size())
        reply.warnings.push_back(fmt::format("Couldn't read {} of the {} homes.", unread, homes.size()));
    if (homes.size() >= full_page)
        reply.warnings.push_back(fmt::format(
            "Redfin shows at most {} homes for a search, so some may be missing. Narrow the search.",
            full_page));
    return reply;
}

void apply_criteria(SearchReply& reply, const Query& query, const Region& region, const PageState& page) {
    // Runs before keep_to_place, so that its count of homes left out covers only those that met
    // the other criteria.
    std::erase_if(reply.listings, [&](const Listing& home) {
        return !meets_limits(home, query) || !mentions_all(home, keywords_left_for(home, query, page));
    });
    keep_to_place(reply, query, region);

    // No warning when the page doesn't say whether it filtered, or when the query gave the site
    // nothing to filter by.
    if (page.filtered == false && !filter_path(query).empty())
        reply.warnings.emplace_back("Redfin ignored the filters, so Vesk applied them to the homes it sent.");
    // The site is sent one keyword at most. For "pool" and "garage", in that order, a filtered
    // page leaves "garage" to warn about, and an unfiltered one leaves both.
    auto others = keywords_of(query);
    if (page.filtered == true)
        std::erase(others, site_keyword(query));
    if (!others.empty())
        reply.warnings.push_back(
            fmt::format("Redfin didn't search for {}; only the opening of each description was checked.",
                        join(others, ", ")));
}

} // namespace vesk_core::sources::redfin
