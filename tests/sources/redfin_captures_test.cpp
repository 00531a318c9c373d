// Pages saved from the real site. They are not ours to keep, so VESK_SITE_CAPTURES names their folder.
#include "harness/expect.hpp"
#include "harness/folders.hpp"
#include "sources/redfin/home_page.hpp"
#include "sources/redfin/search_page.hpp"
#include "support/files.hpp"

#include <set>

namespace vesk_core::sources::redfin {
namespace {

// Without the saved pages these tests are skipped, not failed, so a passing run does not show that
// they ran.
struct RedfinCaptures : testing::Test {
    void SetUp() override {
        if (!is_folder(folder))
            GTEST_SKIP() << "no saved pages of the listing site in " << folder << "; set VESK_SITE_CAPTURES";
    }

    std::string text(const char* name) { return must(read_file(folder / name)); }
    // Fails the test if the page holds no readable state, since value() throws on an empty result.
    PageState state(const char* name) { return read_state(text(name)).value(); }

    // Without the variable, the pages are looked for in a shared folder beside the source tree.
    fs::path folder = environment_variable("VESK_SITE_CAPTURES")
                          .value_or(source_tree().parent_path() / "shared/reference/listing-site");
};

// The counts and values here belong to one saved page. Replacing that page means working them out
// again.
TEST_F(RedfinCaptures, TheSearchPage) {
    auto page = state("search-page-98109.html");
    auto reply = must(read_search_page(page, Site()));
    ASSERT_EQ(reply.listings.size(), 127u);

    std::set<std::string> keys;
    for (const auto& home : reply.listings) {
        // Collecting the keys in a set shows that none of the 127 homes is taken for another.
        keys.insert(home.key("redfin"));
        EXPECT_TRUE(home.price && home.latitude && home.property_type && home.photo_url) << home.title;
        // Links given out by a search must be ones that the site's own check accepts, or they
        // could not be opened later.
        EXPECT_TRUE(Site().home_path(*home.url)) << *home.url;
    }
    EXPECT_EQ(keys.size(), 127u);
    EXPECT_EQ(std::ranges::count(reply.listings, "pending", &Listing::status), 2);

    const auto& first = reply.listings.front();
    // The key holds the address in capitals, the unit and the ZIP code, separated by bars.
    EXPECT_EQ(first.key("redfin"), "addr:1800 TAYLOR AVE N|206|98109");
    EXPECT_EQ(std::tie(first.price, first.beds, first.sqft, first.hoa_monthly, first.property_type),
              std::tuple(350'000u, 2, 798u, 855u, "condo"));

    // Works on the reply in place. Four of the 127 homes do not meet the criterion and are dropped
    // without a warning.
    apply_criteria(reply, {.zip = "98109"}, {}, page);
    EXPECT_EQ(reply.listings.size(), 123u);
    EXPECT_THAT(reply.warnings, IsEmpty());
}

TEST_F(RedfinCaptures, AnActiveAndASoldHome) {
    auto active = must(read_home_page(state("home-active-los-angeles-ca.html"), "/home/6618580"));
    // The home has no unit, so nothing stands between the two bars.
    EXPECT_EQ(active.key("redfin"), "addr:7841 STEWART AVE||90045");
    EXPECT_EQ(std::tie(active.status, active.price, active.baths, active.hoa_monthly, active.parcel_id),
              std::tuple("for_sale", 3'849'000u, 4.5, 3u, "4112021016"));
    EXPECT_THAT(text_of(active.details["remarks"]), StartsWith("Some homes are built"));

    auto sold = must(read_home_page(state("home-sold-kenmore-wa.html"), "/home/282664"));
    EXPECT_EQ(std::tie(sold.status, sold.price, sold.tax_annual, sold.mls_id, sold.property_type),
              std::tuple("sold", 1'150'000u, 11'382u, "2398635", "house"));
    EXPECT_EQ(sold.details["price_history"][0], "2025-09-04 Sold $1,150,000");
    EXPECT_THAT(*sold.photo_url, EndsWith("/2398635_0.jpg"));
}

TEST_F(RedfinCaptures, TheBareReplies) {
    Json entries;
    auto replies = must(parse_json(text("home-active-austin-tx-trimmed.json")));
    // The file maps paths to bare replies. Each is stored again as text inside an entry, the
    // nesting that a whole page has, so the normal page reader can be used on it.
    for (const auto& [path, reply] : replies.items())
        entries[path]["res"]["text"] = to_json_text(reply);
    // The doubled braces come out of fmt as single ones, leaving an assignment of the state as in
    // a real page.
    auto page = read_state(fmt::format(
        R"(__reactServerState.InitialContext = {{"ReactServerAgent.cache": {{"dataCache": {}}}}})",
        to_json_text(entries)));
    auto home = must(read_home_page(page.value(), "/home/32797952"));
    EXPECT_EQ(std::tie(home.price, home.tax_annual), std::tuple(650'000u, 11'189u));

    EXPECT_THAT(must(read_search_page({.search = read_reply(text("gis-empty.json"))}, Site())).listings,
                IsEmpty());
    // The first reply has no match and the second is for a ZIP code. Neither names the city, and
    // both must give an empty result rather than an error.
    for (const char* name : {"autocomplete-no-match.json", "autocomplete-zip-78704.json"})
        EXPECT_FALSE(must(read_city(read_reply(text(name)), "Austin", "TX"))) << name;
}

} // namespace
} // namespace vesk_core::sources::redfin
