/*
 * Turns the JSON text of a source's answer into listings and warnings. The source's own warnings
 * are copied first, then each listing is read by itself, so a bad one costs only itself.
 */
#include "sources/reply.hpp"

#include "model/home_key.hpp"

namespace vesk_core::sources {
namespace {

constexpr std::size_t most_listings_warned_of = 10;

// Either an id or a home key is enough to tell a listing from the others.
Result<Listing> read_listing(const Json& json) {
    auto listing = TRY(from_json_value<Listing>(json));
    // All such listings would be recorded as one home.
    if (listing.id.empty() && !home_key(listing))
        return fail("it has neither an id nor an address with a ZIP code");
    return listing;
}

} // namespace

Result<SearchReply> parse_reply(std::string_view text) {
    auto json = TRY(parse_json(text, Duplicates::keep).context("response is not valid JSON"));
    const auto& listings = json.is_array() ? json : member(json, "listings");
    if (!listings.is_array())
        return fail("response must be an array of listings or an object with a \"listings\" array");

    SearchReply reply;
    for (const auto& warning : items_of(member(json, "warnings")))
        reply.warnings.emplace_back(warning.is_string() ? text_of(warning) : to_json_text(warning));

    std::size_t skipped = 0;
    // Read plus skipped gives the position counted from one: after 3 read and 1 skipped, a bad
    // fifth item raises `skipped` to 2 and is reported as listing 5.
    for (const auto& item : listings) {
        if (auto listing = read_listing(item))
            reply.listings.push_back(std::move(*listing));
        else if (++skipped <= most_listings_warned_of)
            reply.warnings.push_back(
                fmt::format("skipped listing {}: {}", reply.listings.size() + skipped, listing.error()));
    }
    // With 13 bad listings, ten are named and this adds "skipped 3 more".
    if (skipped > most_listings_warned_of)
        reply.warnings.push_back(fmt::format("skipped {} more", skipped - most_listings_warned_of));
    return reply;
}

} // namespace vesk_core::sources
