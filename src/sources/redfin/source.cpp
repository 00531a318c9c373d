/*
 * Runs searches and opens homes' links by loading, reading and caching the site's pages. search
 * and read_home both go through read_page, each handing it a function that turns a page's state
 * into its result. Cities have a cache of their own, used by look_up. When a page can't be read,
 * explain words the error and stores the address of a robot check in check_at_, which the set-up
 * shows and the next readable page clears.
 */
#include "sources/redfin/source.hpp"

#include "model/home_key.hpp"
#include "sources/redfin/home_page.hpp"
#include "support/url.hpp"

namespace vesk_core::sources::redfin {

Source::Source(const SourceEntry& entry, const fs::path& folder, std::shared_ptr<PageLoader> loader)
    : ListingSource(entry.id, entry.name), site_(entry.base_url), cache_(folder), loader_(std::move(loader)) {
}

template <class Read>
std::invoke_result_t<Read, PageState> Source::read_page(const std::string& url, Age age,
                                                        const std::stop_token& stop, Read read) {
    // Only a request for recent data looks in the cache. A fresh one always loads the page, but
    // still stores it for later requests.
    if (auto cached = age == Age::recent ? cache_.page(url) : std::nullopt)
        return read(*cached);

    auto page = TRY(load(url, stop));
    auto state = page.status == 200 ? read_state(page.body) : std::nullopt;
    if (!state)
        return explain(page);
    // A page with readable state shows that no check stands in the way any more, even if reading
    // its facts fails below.
    check_at_.lock()->reset();
    auto value = TRY(read(*state));
    // Kept only after a successful read, so that an unreadable page isn't served again from the
    // cache. The state is stored rather than the result, so another query with the same address
    // still has its own criteria applied.
    cache_.keep_page(url, *state);
    return value;
}

Result<SearchReply> Source::search(const Query& query, const std::stop_token& stop) {
    auto region = TRY(region_for(query, stop));
    // ZIP 78704 with a highest price of 500000 gives the path
    // "/zipcode/78704/filter/max-price=500000".
    auto url = site_.url(region.path + filter_path(query));
    return read_page(url, Age::recent, stop, [&](const PageState& page) {
        auto reply = read_search_page(page, site_);
        if (reply)
            apply_criteria(*reply, query, region, page);
        return reply;
    });
}

bool Source::opens_link(std::string_view url) const {
    return site_.home_path(url).has_value();
}

Result<Listing> Source::open_link(std::string_view url, const std::stop_token& stop) {
    return read_home(url, Age::fresh, stop);
}

Result<Listing> Source::fetch_details(const Listing& listing, const std::stop_token& stop) {
    // A listing without an address passes a blank link, which read_home refuses with an error.
    auto fuller = TRY(read_home(listing.url.value_or(""), Age::recent, stop));
    fuller.keep_identity_of(listing);
    fuller.fill_facts_from(listing);
    return fuller;
}

Result<Listing> Source::read_home(std::string_view link, Age age, const std::stop_token& stop) {
    auto path = site_.home_path(link);
    if (!path)
        return fail("that is not the address of a home's page on Redfin");
    auto url = site_.url(*path);
    return read_page(url, age, stop, [&](const PageState& page) { return read_home_page(page, url); });
}

Result<Region> Source::region_for(const Query& query, const std::stop_token& stop) {
    if (auto zip = five_digit_zip(query.zip))
        return Region{"/zipcode/" + *zip, *zip};
    // A ZIP that can't be used is an error even when a city is given as well, instead of quietly
    // searching somewhere else.
    if (auto zip = non_blank(query.zip))
        return fail("{} is not a five-digit ZIP code", in_quotes(*zip));

    auto city = collapse_spaces(query.city.value_or(""));
    // Capitals are needed because the state is compared exactly with the one in the site's paths.
    auto state = ascii_upper(trim(query.state.value_or("")));
    if (city.empty() || state.size() != 2)
        return fail("Redfin needs a ZIP code, or a city and its state's two letters");
    return look_up(city, state, stop);
}

Result<Region> Source::look_up(const std::string& city, const std::string& state,
                               const std::stop_token& stop) {
    // The city is put in lower case so that "Austin" and "austin" give the same address, which is
    // also the key in the cache.
    auto location = percent_encode(lower(city) + ", " + state);
    auto url = site_.url(fmt::format("/stingray/do/location-autocomplete?location={}&v=2", location));
    if (auto known = cache_.city(url))
        return *known;

    auto page = TRY(load(url, stop));
    auto reply = page.status == 200 ? read_reply(page.body) : Json();
    // ZIP searches need no look-up, hence the hint. A reply that carries an error code isn't null
    // and is reported by read_city.
    if (reply.is_null())
        return fail("{} A search by ZIP code may still work.", explain(page).value());
    auto region = TRY(read_city(reply, city, state));
    if (!region)
        return fail("Redfin knows no city {} in {}. Check the spelling, or search by ZIP code.",
                    in_quotes(city), state);
    // Only a city that was found is kept; an unknown name is asked for again each time.
    cache_.keep_city(url, *region);
    return *region;
}

Result<LoadedPage> Source::load(const std::string& url, const std::stop_token& stop) {
    return loader_->load(url, stop).context("couldn't reach Redfin");
}

Failure Source::explain(const LoadedPage& page) {
    // Refusals are looked for before the plain status, since some are known by the page's text and
    // can come with any status, 200 included.
    auto refusal = refusal_in(page);
    if (refusal == Refusal::rate_limit)
        return fail("Redfin is limiting how often this computer may ask. Wait a while, then try again.");
    if (refusal == Refusal::blocked)
        return fail("Redfin blocked the request. Try again later.");
    if (refusal == Refusal::robot_check) {
        *check_at_.lock() = page.url;
        return fail("Redfin wants to check that you are not a robot. {}", loader_->refusal_advice());
    }
    if (page.status == 404)
        return fail("Redfin has no such page. Check the link or the place.");
    if (page.status != 200)
        return fail("Redfin answered with HTTP status {}. Try again later.", page.status);
    // What is left is a page with status 200 that held no readable state.
    return unrecognised();
}

} // namespace vesk_core::sources::redfin
