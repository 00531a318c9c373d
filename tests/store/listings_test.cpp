/*
 * Checks how reports of homes are stored and found again, and how saved searches keep their watch.
 * Observing a home gives it a key made from its address, adds to its history if something changed,
 * and keeps a snapshot for each source, from which the next report takes the previous price and
 * missing details. Other tests look up keys by words and edit a search's query, some of them
 * changing tables directly to bring about damage or failure.
 */
#include "harness/test_home.hpp"

namespace vesk_core {
namespace {

struct Listings : testing::Test, TestHome {
    static Listing home(std::string address, std::optional<Price> price = {}) {
        return {.address = std::move(address), .zip = "55401", .price = price};
    }
};

TEST_F(Listings, OnlyChangesAreRecordedAndThePreviousPriceIsTheLastDifferentOne) {
    struct Report {
        std::optional<Price> price, previous;
    };
    Seconds now = 100;
    // Six reports, one second apart. The one without a price has no previous price either, and it
    // is skipped over afterwards: the next 5 looks back to 4, and so does its repeat.
    for (auto [price, previous] : {Report{5, {}}, {5, {}}, {4, 5}, {{}, {}}, {5, 4}, {5, 4}}) {
        auto row = must(db.observe_one("web", home("1 Elm St", price), now));
        EXPECT_EQ(row.prev_price, previous) << now;
        // Moves the clock on as well, after the report and the message above have used it.
        EXPECT_EQ(row.is_new, now++ == 100);
        EXPECT_EQ(row.first_seen, 100);
    }
    auto other = must(db.observe_one("other", home("1 Elm Street", 9), 200));
    // The address leads to the same home, but a previous price counts only within one source.
    EXPECT_EQ(other.prev_price, std::nullopt);
    // The repeated prices and the missing one added nothing.
    EXPECT_THAT(each(must(db.history(other.key)), &Observation::price), ElementsAre(5, 4, 5, 9));
    EXPECT_THAT(each(must(db.snapshots(other.key)), &Snapshot::prev_price), ElementsAre(std::nullopt, 4));
}

TEST_F(Listings, AReportKeepsTheDetailsOfTheLastUnlessThatIsDamaged) {
    auto detailed = home("1 Elm St");
    detailed.photo_url = "photo";
    // Both reports come in one call, and the second already takes its photo from the first.
    auto rows = must(db.observe("web", {detailed, home("1 Elm St")}, 1));
    EXPECT_EQ(rows[1].listing.photo_url, "photo");
    EXPECT_FALSE(rows[1].is_new);

    // No longer valid JSON. Such a snapshot is left out instead of causing an error, and the next
    // report starts without its details.
    must(db.sql().script("UPDATE snapshots SET listing_json = '{'"));
    EXPECT_THAT(must(db.snapshots(rows[0].key)), IsEmpty());
    EXPECT_EQ(must(db.observe_one("web", home("1 Elm St"), 2)).listing.photo_url, std::nullopt);
}

TEST_F(Listings, AFailureLeavesNoTraceOfTheReport) {
    // Lets the first home in and refuses the second, so the empty table below shows that the whole
    // batch was undone.
    must(db.sql().script("CREATE TRIGGER t BEFORE INSERT ON observations WHEN new.price = 2 "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_EQ(error_of(db.observe("web", {home("1 Elm St", 1), home("2 Elm St", 2)}, 1)),
              "database: refused");
    EXPECT_EQ(must(db.sql().one<int>("SELECT COUNT(*) FROM listings")), 0);
}

TEST_F(Listings, WordsOfAnAddressResolveToOneKey) {
    // Makes nine homes, numbered 11 to 99. The message for "elm" names eight of them and counts
    // the rest.
    for (int number = 1; number <= 9; ++number)
        must(db.observe_one("web", home(fmt::format("{} Elm St", number * 11)), 1));
    // Research under a listing's own key must not count as a second match.
    must(db.touch("addr:11 ELM ST||55401", 1));
    // This key is also the start of a longer one; given in full, it must win over matching by
    // words.
    must(db.touch("addr:11", 1));
    must(db.touch("project:3", 1));

    EXPECT_EQ(must(db.resolve_key(" elm 11 ")), "addr:11 ELM ST||55401");
    EXPECT_EQ(must(db.resolve_key("addr:11")), "addr:11");
    EXPECT_THAT(error_of(db.resolve_key("elm")), StartsWith("\"elm\" matches 9 listings: addr:11 ELM"));
    EXPECT_THAT(error_of(db.resolve_key("elm")), EndsWith("addr:88 ELM ST||55401 and 1 more"));
    EXPECT_THAT(error_of(db.resolve_key("project:3")), StartsWith("no listing matches \"project:3\""));
    EXPECT_EQ(error_of(db.resolve_key(" ")), "no listing given");
}

TEST_F(Listings, ASavedSearchKeepsItsWatchUntilItsQueryChanges) {
    auto project = must(db.create_project("P", Side::buying, 1)).id;
    EXPECT_EQ(error_of(db.save_search("x", {}, 9, 1)), "no project 9");
    // 2.3 has no exact float form. The stored query must still equal the same 2.3f later, or a
    // mere rename would look like a new query.
    auto id = must(db.save_search("B", {.baths_min = 2.3f}, project, 1));
    must(db.save_search("a", {}, project, 1));
    // This one row makes the project report one change. Renaming the search keeps it, and a
    // different query clears it.
    must(db.sql().run("INSERT INTO watch_rows VALUES (?1, 'baseline', 'web', 'k', 1, NULL)", id));

    must(db.update_search(id, "C", {.baths_min = 2.3f}));
    EXPECT_THAT(each(must(db.saved_searches_in(project)), &SavedSearch::name), ElementsAre("a", "C"));
    EXPECT_EQ(must(db.project(project)).changes, 1u);

    must(db.update_search(id, "C", {.baths_min = 3}));
    EXPECT_EQ(must(db.project(project)).changes, 0u);
    EXPECT_EQ(must(db.saved_searches_in({})).at(1).query.baths_min, 3);

    must(db.delete_search(id));
    EXPECT_EQ(error_of(db.update_search(id, "C", {})), "no saved search with id 1");
}

} // namespace
} // namespace vesk_core
