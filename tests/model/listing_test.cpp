#include "harness/expect.hpp"
#include "model/home_key.hpp"
#include "model/listing.hpp"
#include "model/merged_view.hpp"

namespace vesk_core {
namespace {

Listing listing(std::string_view json) {
    return must(from_json_text<Listing>(json));
}

TEST(HomeKey, IsMadeFromTheAddressOrElseTheParcel) {
    const std::pair<Listing, const char*> cases[] = {
        {{.address = "123 North Main Street Apt 4B", .zip = "02139"}, "addr:123 N MAIN ST|4B|02139"},
        {{.address = "12 Elm St. #4b", .zip = " 55401-1234 "}, "addr:12 ELM ST|4B|55401"},
        {{.address = "12 Elm St Unit 4 B", .zip = "55401"}, "addr:12 ELM ST|4B|55401"},
        {{.address = "12 Elm St Apt", .zip = "55401"}, "addr:12 ELM ST APT||55401"},
        {{.address = "Apt 5, 12 Elm St", .zip = "55401"}, "addr:APT 5 12 ELM ST||55401"},
        {{.address = "12 Elm St # 3", .unit = "Suite 200 West", .zip = "55401"}, "addr:12 ELM ST|200W|55401"},
        {{.address = "12 Elm St # 3", .unit = "Apt", .zip = "55401"}, "addr:12 ELM ST|3|55401"},
        {{.address = "100 No Name Rd", .zip = "55401"}, "addr:100|NAMERD|55401"},
        {{.address = "12 Rue de l'Église", .zip = "55401"}, "addr:12 RUE DE L GLISE||55401"},
        {{.address = "77 Sunset Av", .state = " mn ", .zip = "5540", .parcel_id = "27-029-24.31a"},
         "parcel:MN:270292431A"},
        {{.zip = "55401", .parcel_id = "27-029-24.31a"}, "parcel:55401:270292431A"},
        {{.id = "7", .address = "77 Sunset Av", .zip = "5540"}, "src:web:7"},
        {{.address = "...", .zip = "55401"}, "src:web:"},
    };
    for (const auto& [home, key] : cases)
        EXPECT_EQ(home.key("web"), key);
}

TEST(Listing, DetailsAreSortedAndLeftOutWhenEmpty) {
    EXPECT_EQ(to_json_value(listing(R"({"id":"1","details":{}})")).size(), 27u);
    EXPECT_THAT(to_json_text(listing(R"({"details":{"b":{"z":1,"a":2.0},"a":1}})")),
                EndsWith(R"("details_available":false,"details":{"a":1,"b":{"a":2.0,"z":1}}})"));
}

TEST(Listing, ReadAgainItKeepsItsHomeAndGainsOnlyFactsAboutTheHouse) {
    auto before =
        listing(R"({"id":"1","address":"12 Elm St","zip":"55401","title":"Old","price":5,"status":"sold",
                              "beds":3,"sqft":900,"photo_url":"p","details":{"a":2,"b":3}})");
    auto again =
        listing(R"({"id":"2","address":"12 Elm","unit":"4","city":"Lakeview","sqft":950,"details":{"a":1}})");
    again.keep_identity_of(before);
    again.fill_facts_from(before);
    EXPECT_EQ(again, listing(R"({"id":"1","address":"12 Elm St","zip":"55401","city":"Lakeview","title":"Old",
                                 "beds":3,"sqft":950,"photo_url":"p","details":{"a":1,"b":3}})"));

    auto respelled = listing(R"({"address":"12 Elm Street","zip":"55401"})");
    respelled.keep_identity_of(before);
    EXPECT_EQ(respelled.address, "12 Elm Street");
}

TEST(MergedView, TheFirstListingWithAValueWins) {
    Listing listings[] = {listing(R"({"status":"","city":" ","baths":2.3,"details":{"a":null}})"),
                          listing(R"({"price":300000,"city":"Lakeview","baths":1,"details":{"a":1,"b":2}})")};
    auto view = research::merge_listings(listings);
    EXPECT_EQ(
        to_json_text(SortedJson{view["price"], view["status"], view["city"], view["baths"], view["details"]}),
        R"([300000,null," ",2.3,{"a":null,"b":2}])");
}

TEST(MergedView, NamesTheHome) {
    const std::pair<Listing, const char*> cases[] = {
        {{.address = "100 Main St", .unit = "4", .city = "Lakeview", .state = "MN", .zip = "55001"},
         "100 Main St #4, Lakeview, MN 55001"},
        {{.address = "100 Main St", .unit = "Ünit 5", .state = "MN"}, "100 Main St Ünit 5, MN"},
        {{.address = "100 Main St", .unit = "#4", .zip = "55001"}, "100 Main St #4, 55001"},
        {{.address = "  ", .unit = "4", .city = "Lakeview", .title = "Lake cabin"}, "Lake cabin, Lakeview"},
        {{}, "Home"},
    };
    for (const auto& [home, title] : cases)
        EXPECT_EQ(research::title_of(research::merge_listings({&home, 1})), title);
}

} // namespace
} // namespace vesk_core
