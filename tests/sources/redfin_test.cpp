/*
 * Tests the listing site's backend against a local server that plays the site. Helpers build
 * search pages and home pages in the site's nested form, serve sets what the server answers next,
 * and the source under test reads it through a real HTTP loader. The server's record of paths and
 * arrival times shows what was asked, how often and how far apart. Pages are cached in the
 * fixture's folder, so tests that need a new request either change the path, open a link or make
 * the cached file older.
 */
#include "fixtures.hpp"
#include "harness/http_server.hpp"
#include "sources/redfin/site.hpp"

namespace vesk_core::sources::redfin {
namespace {

constexpr auto home_path = "/MN/Lakeview/12-Elm-St-55001/unit-4B/home/7";
// The server compares the path exactly, so this also fixes how a look-up is written: city in small
// letters, state in capitals, space and comma percent-encoded.
constexpr auto look_up_path = "/stingray/do/location-autocomplete?location=saint%20paul%2C%20MN&v=2";

Json json(std::string_view text) {
    return must(parse_json(text));
}

// Each reply starts with "{}&&", which is not JSON and has to be skipped before parsing.
std::string reply_with(const Json& payload) {
    return "{}&&" + to_json_text(Json{{"resultCode", 0}, {"payload", payload}});
}

// Like the real ones, it mentions the firewall and the state elsewhere, and holds a cookie.
std::string page_with(const std::map<std::string, Json>& payloads) {
    // The cookie is here so that the cache test can look for "crumbs" in the stored file.
    Json entries{{"/stingray/corvair/v2/userData", {{"res", {{"set-cookie", "RF_BROWSER_ID=crumbs"}}}}}};
    for (const auto& [path, payload] : payloads)
        entries[path]["res"]["text"] = reply_with(payload);
    auto state = to_json_text(Json{{"ReactServerAgent.cache", {{"dataCache", entries}}}});
    return fmt::format("<script src='//awswaf.com/challenge.js'></script>"
                       "<script>if (root.__reactServerState.InitialContext == null) {{}}\n"
                       "root.__reactServerState.InitialContext = {};}}(this));</script>",
                       replace_all(state, "/", "\\u002F"));
}

// Changes replace whole top-level fields: giving the price as 900'000 removes the object with
// "value" in it. The quote and the closing brace in the remarks are there to upset a reader that
// counts braces without regard to strings.
Json found_home(int id, const Json& changes = Json::object()) {
    auto home = json(R"({"streetLine": {"value": "12 Elm St #4B"}, "unitNumber": {"value": "#4B"},
        "city": "St. Paul", "state": "MN", "zip": "55001", "price": {"value": 400000}, "beds": 2, "baths": 1.5,
        "lotSize": {"level": 1}, "hoa": {"value": 300}, "searchStatus": 1, "mlsStatus": "Active",
        "uiPropertyType": 2, "mlsId": {"value": "654321"}, "dataSourceId": 9, "photos": {"value": "0:A,1-5:0"},
        "listingRemarks": "Has a \"garage\" } &amp; a porch."})");
    home.update({{"propertyId", id}, {"url", home_path}});
    home.update(changes);
    return home;
}

// The echoed part of the region path tells the reader whether the site applied the filters.
// Passing an empty one plays a site that ignored them.
std::string search_page(const std::vector<Json>& homes, std::string_view echoed = "&f=filters") {
    return page_with({{fmt::format("/stingray/api/region?al=1{}", echoed), Json()},
                      {"/stingray/api/gis?al=1", {{"homes", homes}}},
                      {"/stingray/api/gis-aggregates?al=1", Json()}});
}

// The page itself does not give the home's id, so that has to come from the link or from the
// listing already known. Changes apply to the summary at the top of the page.
std::string home_page(const Json& changes = Json::object()) {
    auto summary = json(R"({"streetAddress": {"assembledAddress": "12 Elm St Unit 4B", "unitType": "Unit",
        "unitValue": "4B"}, "city": "St. Paul", "state": "MN", "zip": "55001", "searchStatus": 1, "propertyType": 3,
        "status": {"displayValue": "Active"}, "priceInfo": {"amount": 390000, "label": "Price"}, "apn": "01 23",
        "primaryPhotoUrl": "https://photos.example/1.jpg"})");
    summary.update(changes);
    return page_with({
        {"/stingray/api/home/details/aboveTheFold", {{"addressSectionInfo", summary}}},
        {"/stingray/api/home/details/mainHouseInfoPanelInfo", json(R"({"mainHouseInfo": {
            "marketingRemarks": [{"marketingRemark": "Chef&#39;s kitchen &mdash; R&D&#x21;"}],
            "selectedAmenities": [{"header": "HOA Dues", "content": "$1,200/year"},
                                  {"header": "View", "content": "Lake"}]}})")},
        {"/stingray/api/v1/home/details/belowTheFold", json(R"({
            "publicRecordsInfo": {"taxInfo": {"taxesDue": 4321.6}}, "propertyHistoryInfo": {"events": [
                {"eventDate": 1714550400000, "eventDescription": "Pending"},
                {"eventDate": 1535353200000, "eventDescription": "Sold (MLS) ", "price": 250000},
                {"eventDate": 1535353200000, "eventDescription": "Sold (Public Records) ", "price": 250000}]}})")},
        {"/stingray/api/v1/home/details/belowTheFold/riskFactorData", Json()},
    });
}

struct RedfinTest : WithSources {
    struct Answer {
        std::string body;
        std::string status = "200 OK";
    };

    // Each call gives a source with a loader of its own, but all of them have the id "redfin" and
    // so share one data folder.
    ListingSource& new_source(Duration pause = 0ms) {
        return add({{"id", "redfin"}, {"backend", "redfin"}, {"base_url", site.url("/")}},
                   std::make_shared<HttpLoader>(pause));
    }
    // The answer stays in force for every path but the look-up until the next call.
    void serve(Answer next) { *answer.lock() = std::move(next); }
    SearchReply search(const Query& query) { return must(source.search(query, {})); }
    // The query and fragment are extras of the kind a copied link has, and must not matter.
    Result<Listing> open_home() { return source.open_link(site.url(home_path) + "?utm=1#photos", {}); }
    std::vector<std::string> paths() { return each(site.requests(), &HttpRequest::path); }
    std::vector<fs::path> cached_pages() { return must(list_folder(folder / "sources/redfin/pages")); }

    // The order of these members matters: the server's handler uses answer and arrivals, and the
    // source needs the server's address.
    Guarded<Answer> answer;
    Guarded<std::vector<std::chrono::steady_clock::time_point>> arrivals;
    HttpServer site{[this](const HttpRequest& request, HttpConnection& connection) {
        arrivals.lock()->push_back(std::chrono::steady_clock::now());
        if (request.path != look_up_path)
            return connection.reply(answer.copy().status, answer.copy().body);
        // Only the third row is right. The first has the name but lies in another state, and the
        // second is in the right state with a longer name.
        connection.reply("200 OK", reply_with(json(R"({"sections": [{"rows": [
            {"name": "St. Paul", "url": "/city/1/NE/St-Paul"}, {"name": "St. Paul Park", "url": "/city/2/MN/St-Paul-Park"},
            {"name": "St. Paul", "url": "/city/3/MN/St-Paul"}]}]})")));
    }};
    ListingSource& source = new_source();
};

TEST(RedfinSite, OpensOnlyLinksToItsOwnHomes) {
    for (auto link :
         {"https://www.redfin.com/WA/Kent/1-A-St-98030/home/5", "redfin.com/WA/Kent/1-A-St-98030/home/5/",
          "http://WWW.Redfin.com/WA/Kent/1-A-St-98030/home/5?x=1#y"})
        EXPECT_EQ(Site().home_path(link), "/WA/Kent/1-A-St-98030/home/5") << link;
    // Refused in turn: no address before the id, a building, an id that is not a number, a host
    // that merely ends in the site's name, a host hidden behind an @, another scheme and nothing
    // at all.
    for (auto link :
         {"https://www.redfin.com/home/5", "https://www.redfin.com/WA/Kent/Elms/building/5",
          "https://www.redfin.com/WA/Kent/1-A-St/home/five", "https://notredfin.com/WA/Kent/A/home/5",
          "https://www.redfin.com@evil.example/WA/Kent/A/home/5", "file:///WA/Kent/A/home/5", ""})
        EXPECT_FALSE(Site().home_path(link)) << link;
}

// A lower price of 0 limits nothing and is left out, while a fee of 0 is a real limit and stays.
// The 1.75 baths become 1.5, the looser value, and the exact criterion can still be applied to the
// results. Of the keywords only "pool" is sent, not the one with a slash.
TEST(RedfinSite, CriteriaBecomeOnlyFiltersThatTheSiteUnderstands) {
    Query query{.price_min = 0,
                .price_max = 500'000,
                .beds_min = 2,
                .baths_min = 1.75,
                .sqft_min = 750,
                .lot_sqft_min = 6000,
                .property_type = "multi_family",
                .hoa_max = 0,
                .keywords = "a/c, Pool"};
    EXPECT_EQ(filter_path(query),
              "/filter/property-type=multifamily,max-price=500000,min-beds=2,min-baths=1.5,"
              "min-sqft=750-sqft,min-lot-size=6000-sqft,hoa=0,remarks=pool");
}

TEST_F(RedfinTest, ASearchReadsTheHomesAndAppliesTheCriteriaAgain) {
    // Home 2 costs too much and home 3 has another ZIP code, though the page lists both. Home 4
    // stays and counts as pending because of its mlsStatus, even with the same searchStatus as
    // home 1.
    serve({search_page({found_home(1), found_home(2, {{"price", 900'000}}), found_home(3, {{"zip", "55002"}}),
                        found_home(4, {{"mlsStatus", "Active Under Contract"}})})});
    auto reply = search({.zip = "55001-1234", .price_max = 500'000});

    // The ZIP code is cut to its five digits for the path.
    EXPECT_THAT(paths(), ElementsAre("/zipcode/55001/filter/max-price=500000"));
    EXPECT_THAT(reply.warnings, IsEmpty());
    ASSERT_THAT(each(reply.listings, &Listing::status), ElementsAre("for_sale", "pending"));
    auto home = reply.listings[0];
    // The unit is taken off the street line and kept by itself. A lot size without a value stays
    // empty rather than becoming 0.
    EXPECT_EQ(std::tie(home.id, home.address, home.unit, home.property_type, home.lot_sqft, home.url),
              std::tuple("1", "12 Elm St", "#4B", "condo", std::optional<unsigned>(), site.url(home_path)));
    // Built from the home's fields: data source 9, then 321 as the last three digits of 654321,
    // then the whole number with the A from "0:A".
    EXPECT_THAT(*home.photo_url, EndsWith("/photo/9/bigphoto/321/654321_A.jpg"));
    EXPECT_EQ(home.details["redfin_description"], R"(Has a "garage" } & a porch.)");
}

TEST_F(RedfinTest, ASearchWarnsOfWhatTheSiteCouldNotDo) {
    // The empty object is the one home that can't be read. Home 2 lies in another ZIP code but is
    // kept, because the query asks for a radius.
    serve({search_page({found_home(1), found_home(2, {{"zip", "55002"}}), Json::object()}, "")});
    auto reply = search({.zip = "55001", .radius_miles = 5, .beds_min = 1});
    EXPECT_EQ(reply.listings.size(), 2u);
    EXPECT_THAT(reply.warnings, ElementsAre("Couldn't read 1 of the 3 homes.", HasSubstr("radius"),
                                            HasSubstr("ignored the filters")));

    // A page with 350 homes is full, so there may be more that it doesn't show, and the user is
    // told.
    serve({search_page(std::vector(350, found_home(1)))});
    EXPECT_THAT(search({.zip = "55001"}).warnings, ElementsAre(HasSubstr("at most 350 homes")));
}

TEST_F(RedfinTest, TheSitesKeywordIsTrustedOnlyWhereTheDescriptionWasCut) {
    // The 700 dots make a description long enough to count as cut. The site searched only for
    // "garage", so its word is taken for that one where the text is cut. Home 2 has a short text
    // without "garage" and is dropped. Home 3 has "porch" in view and is kept. Home 4 shows no
    // "porch", which nobody searched for, and is dropped.
    auto cut = std::string(700, '.');
    serve({search_page({found_home(1), found_home(2, {{"listingRemarks", "A porch."}}),
                        found_home(3, {{"listingRemarks", "A porch" + cut}}),
                        found_home(4, {{"listingRemarks", cut}})})});
    auto reply = search({.zip = "55001", .keywords = "garage porch"});
    EXPECT_THAT(each(reply.listings, &Listing::id), ElementsAre("1", "3"));
    EXPECT_THAT(reply.warnings, ElementsAre(HasSubstr("didn't search for porch")));
}

TEST_F(RedfinTest, ACityIsLookedUpOnceInItsOwnState) {
    serve({search_page({found_home(1), found_home(2, {{"city", "Roseville"}})})});
    // "Saint Paul" has to match the site's "St. Paul", both in the look-up and in the addresses of
    // the homes.
    auto reply = search({.city = "Saint Paul", .state = "mn"});
    EXPECT_THAT(each(reply.listings, &Listing::id), ElementsAre("1"));
    EXPECT_THAT(reply.warnings, ElementsAre(StartsWith("Left out 1 with an address outside St. Paul")));

    // A second source with other letter case makes no second look-up. The number of beds changes
    // the path, so the page cannot come from the cache and the request shows up in the list.
    must(new_source().search({.city = "saint paul", .state = "MN", .beds_min = 1}, {}));
    EXPECT_THAT(paths(),
                ElementsAre(look_up_path, "/city/3/MN/St-Paul", "/city/3/MN/St-Paul/filter/min-beds=1"));

    // The look-up for another city has a different path, so the server answers it with this empty
    // list.
    serve({reply_with({{"sections", Json::array()}})});
    EXPECT_THAT(error_of(source.search({.city = "Zzz", .state = "MN"}, {})),
                HasSubstr(R"(no city "Zzz" in MN)"));
    EXPECT_THAT(error_of(source.search({.city = "Duluth"}, {})),
                HasSubstr("needs a ZIP code, or a city and"));
    EXPECT_THAT(error_of(source.search({.zip = "../1"}, {})), HasSubstr("not a five-digit ZIP code"));
}

// The page wins where it has a value, so the price is 390,000 and not 400,000. It says nothing of
// beds, so the 2 from the search stay.
TEST_F(RedfinTest, DetailsComeFromTheHomesPageAndKeepWhatTheSearchKnew) {
    serve({search_page({found_home(7)})});
    auto found = search({.zip = "55001"}).listings.at(0);
    serve({home_page()});
    auto home = must(source.fetch_details(found, {}));

    // The tax of 4321.6 is rounded to 4322, and dues of $1,200 a year become 100 a month.
    EXPECT_EQ(std::tie(home.id, home.price, home.beds, home.parcel_id, home.tax_annual, home.hoa_monthly),
              std::tuple("7", 390'000u, 2, "01 23", 4322u, 100u));
    EXPECT_EQ(home.photo_url, "https://photos.example/1.jpg");
    EXPECT_EQ(home.details["remarks"], "Chef's kitchen — R&D!");
    // The dues are missing from the highlights because they were moved to a field of their own.
    EXPECT_EQ(to_json_text(home.details["highlights"]), R"({"View":"Lake"})");
    // The two sales have the same day and price, one from each record, and are listed once.
    EXPECT_EQ(to_json_text(home.details["price_history"]),
              R"(["2024-05-01 Pending","2018-08-27 Sold $250,000"])");
}

TEST_F(RedfinTest, AHomeHasOneKeyWhetherSearchedForOrOpened) {
    // The search's street line and unit, then the line, kind of unit and unit on the home's page.
    const std::array<const char*, 5> cases[] = {
        {"12 Elm St #4B", "#4B", "12 Elm St Unit 4B", "Unit", "4B"},
        {"12 Elm St Unit B-20", "Unit B-20", "12 Elm St", "", "B-20"},
        {"12 Elm St Spc 9", "Spc 9", "12 Elm St", "Spc", "9"},
        {"12 No Name Rd #3", "#3", "12 No Name Rd #3", "Unit", "3"},
        {"Undisclosed address", "", "", "", ""},
    };
    // Raising beds_min each time gives every search a new path, so no case is answered with the
    // page cached for the one before. The homes have 9 beds and meet all five limits.
    for (int beds = 0; auto [line, unit, own_line, own_kind, own_unit] : cases) {
        serve({search_page({found_home(7, {{"streetLine", line}, {"unitNumber", unit}, {"beds", 9}})})});
        auto found = search({.zip = "55001", .beds_min = ++beds}).listings.at(0);
        Json street{{"assembledAddress", own_line}, {"unitType", own_kind}, {"unitValue", own_unit}};
        serve({home_page({{"streetAddress", street}})});
        // If the keys differed, opening a home found by a search would store it a second time.
        // Where the address is undisclosed, both must still arrive at the same key.
        EXPECT_EQ(must(open_home()).key("redfin"), found.key("redfin"));
    }
}

TEST_F(RedfinTest, AnOldSalesPriceIsNotTakenForAnAskingPrice) {
    // The label decides as well as the code. The price of a home just sold is kept, while the
    // "Last Sold Price" of a home off the market is dropped.
    const std::tuple<int, const char*, const char*, std::optional<Price>> cases[] = {
        {4, "Sold Price", "sold", 5},
        {32, "Last Sold Price", "off_market", std::nullopt},
        {8, "Price", "coming_soon", 5},
        {128, "Price", "pending", 5},
    };
    for (auto [code, label, status, price] : cases) {
        serve({home_page({{"searchStatus", code}, {"priceInfo", {{"amount", 5}, {"label", label}}}})});
        auto home = must(open_home());
        EXPECT_EQ(std::tie(home.status, home.price), std::tuple(status, price));
    }
}

TEST_F(RedfinTest, PagesAreCachedBrieflyWithoutCookiesAndLinksAreReadAfresh) {
    serve({home_page()});
    auto home = must(open_home());
    serve({home_page({{"priceInfo", {{"amount", 1}}}})});
    // Details may come from the cached page, so the old price is still seen. Opening the link asks
    // the site again and finds the new one, which makes 2 requests in all.
    EXPECT_EQ(must(source.fetch_details(home, {})).price, 390'000u);
    EXPECT_EQ(must(open_home()).price, 1u);
    EXPECT_EQ(paths().size(), 2u);

    auto file = cached_pages().at(0);
    EXPECT_THAT(must(read_file(file)), Not(HasSubstr("crumbs")));
    // Three minutes is past the cache's limit, so the next request for details goes to the site.
    fs::last_write_time(file, fs::file_time_type::clock::now() - 3min);
    must(source.fetch_details(home, {}));
    EXPECT_EQ(paths().size(), 3u);

    // Old pages are removed when another page is fetched, even if nobody asks for the old ones
    // again.
    fs::last_write_time(file, fs::file_time_type::clock::now() - 3min);
    serve({search_page({})});
    EXPECT_THAT(search({.zip = "55001"}).listings, IsEmpty());
    EXPECT_FALSE(path_exists(file));
}

TEST_F(RedfinTest, PagesAreAskedForOneAtATimeWithAPauseBetween) {
    serve({home_page()});
    auto& paced = new_source(150ms);
    Tasks readers;
    // Opening a link skips the cache, so three readers of one link make three requests, and the
    // source has to space them out although they start together.
    for (int reader = 0; reader < 3; ++reader)
        readers.start([&](const auto& stop) { EXPECT_TRUE(paced.open_link(site.url(home_path), stop)); });
    readers.wait();

    auto times = arrivals.copy();
    EXPECT_GE(times.at(1) - times.at(0), 150ms);
    EXPECT_GE(times.at(2) - times.at(1), 150ms);

    // Waiting for one's turn can be given up.
    auto& slow = new_source(1h);
    // The first request of a new loader goes out at once. The second would have to wait an hour
    // and gives up after 10 ms, so it never reaches the server: 3 requests from above and 1 here.
    must(slow.open_link(site.url(home_path), {}));
    EXPECT_FALSE(slow.open_link(site.url(home_path), TimeLimit(10ms).token()));
    EXPECT_EQ(paths().size(), 4u);
}

TEST_F(RedfinTest, EveryRefusalIsAnErrorThatSaysSoAndIsNeitherRetriedNorCached) {
    // The refusals come in several forms: an error status, a success status with an empty body or
    // a challenge script, and pages whose state is missing, changed or cut off after 600
    // characters. Each needs a message that tells the user which it was.
    const std::pair<Answer, const char*> cases[] = {
        {{"<title>Human Verification</title>", "405 Not Allowed"}, "not a robot"},
        {{"", "202 Accepted"}, "not a robot"},
        {{"<script>window.gokuProps = {}</script>"}, "not a robot"},
        {{"Are You a Robot?", "429 Too Many Requests"}, "limiting how often"},
        {{"Request blocked", "403 Forbidden"}, "blocked the request"},
        {{"", "404 Not Found"}, "no such page"},
        {{"", "503 Unavailable"}, "HTTP status 503"},
        {{"<h1>Our new look</h1>"}, "doesn't recognise"},
        {{page_with({})}, "doesn't recognise"},
        {{search_page({{{"renamed", 1}}})}, "doesn't recognise"},
        {{search_page({found_home(1)}).substr(0, 600)}, "doesn't recognise"},
    };
    // Each refusal is met by a ZIP search, a city look-up and an opened link.
    for (const auto& [refusal, error] : cases) {
        serve(refusal);
        EXPECT_THAT(error_of(source.search({.zip = "55001"}, {})), HasSubstr(error));
        EXPECT_THAT(error_of(source.search({.city = "Duluth", .state = "MN"}, {})), HasSubstr(error));
        EXPECT_THAT(error_of(open_home()), HasSubstr(error));
    }
    // Exactly three requests per case: a retry would add to the count, and a cached refusal would
    // lower it.
    EXPECT_EQ(paths().size(), 3 * std::size(cases));

    // The replies are JSON text inside JSON, so the quote to be replaced has a backslash before
    // it.
    serve({replace_all(search_page({}), R"(resultCode\":0)", R"(resultCode\":1000)")});
    EXPECT_THAT(error_of(source.search({.zip = "55001"}, {})), HasSubstr("(code 1000)"));
    // The page arrives with status 200, and the missing home shows only in the code inside its
    // state.
    serve({page_with({{"/stingray/api/home/details/initialInfo", {{"responseCode", 404}}}})});
    EXPECT_THAT(error_of(open_home()), HasSubstr("no home at that address"));
}

} // namespace
} // namespace vesk_core::sources::redfin
