/*
 * Checks the source of made-up sample homes, which has to behave like a real one while needing no
 * network. Every call goes to a new MockSource, so equal results can only come from equal queries.
 * The tests compare whole lists, including their order, and check that each criterion selects from
 * the same homes rather than producing new ones.
 */
#include "harness/expect.hpp"
#include "sources/mock_source.hpp"

#include <set>

namespace vesk_core::sources {
namespace {

std::vector<Listing> samples(const Query& query) {
    return must(MockSource("sample", "Samples").search(query, {})).listings;
}

// The same place gives the same homes even if its name has a stray space or the state is in other
// letter case. Homes for another place share no key with them, so samples of two places can be
// stored side by side.
TEST(MockSource, APlaceAlwaysHasTheSameLabelledHomes) {
    auto homes = samples({.city = "Boulder", .state = "co", .radius_miles = 25});
    EXPECT_EQ(homes, samples({.city = " Boulder", .state = "CO", .radius_miles = 25}));

    std::set<std::string> keys;
    for (const auto& home : homes) {
        keys.insert(home.key("sample"));
        EXPECT_EQ(home.city, "Boulder");
        EXPECT_THAT(home.title, StartsWith("Sample"));
    }
    // A repeated key would shrink the set, so equal sizes mean that no two homes are the same.
    EXPECT_EQ(keys.size(), homes.size());
    for (const auto& home : samples({.zip = "55001"})) {
        EXPECT_EQ(home.zip, "55001");
        EXPECT_FALSE(keys.contains(home.key("sample")));
    }
}

TEST(MockSource, EveryCriterionPicksFromTheSameHomes) {
    // Each query is paired with a separate statement of what it should select. An empty optional
    // compares as less than any value, so a home without a price would pass the upper price limit
    // here and fail the lower one.
    const std::pair<Query, bool (*)(const Listing&)> cases[] = {
        {{.radius_miles = 2}, [](const Listing& home) { return home.distance_miles <= 2; }},
        {{.price_min = 500'000}, [](const Listing& home) { return home.price >= 500'000u; }},
        {{.price_max = 500'000}, [](const Listing& home) { return home.price <= 500'000u; }},
        {{.beds_min = 4}, [](const Listing& home) { return home.beds >= 4; }},
        {{.baths_min = 2.5}, [](const Listing& home) { return home.baths >= 2.5; }},
        {{.sqft_min = 2000}, [](const Listing& home) { return home.sqft >= 2000u; }},
        {{.sqft_max = 2000}, [](const Listing& home) { return home.sqft <= 2000u; }},
        {{.lot_sqft_min = 9000}, [](const Listing& home) { return home.lot_sqft >= 9000u; }},
        {{.year_built_min = 1990}, [](const Listing& home) { return home.year_built >= 1990; }},
        {{.property_type = "condo"}, [](const Listing& home) { return home.property_type == "condo"; }},
        {{.hoa_max = 0}, [](const Listing& home) { return !home.hoa_monthly; }},
        {{.keywords = "Garage, house"},
         [](const Listing& home) { return contains(home.title, "garage") && contains(home.title, "house"); }},
    };
    auto all = samples({});
    for (auto [query, wanted] : cases) {
        SCOPED_TRACE(to_json_text(query));
        std::vector<Listing> expected;
        std::ranges::copy_if(all, std::back_inserter(expected), wanted);
        // A case that selects nothing or everything would prove nothing, so every criterion has to
        // split the samples.
        EXPECT_TRUE(!expected.empty() && expected.size() < all.size());
        EXPECT_EQ(samples(query), expected);
    }
    // A query without a radius still has a limit on distance: asking for 20 miles gives more
    // homes.
    EXPECT_GT(samples({.radius_miles = 20}).size(), all.size());
}

} // namespace
} // namespace vesk_core::sources
