/*
 * Runs a saved search against two scripted sources and checks what its watch then reports: which
 * homes are new, changed or gone, and how many of those are still unseen. A test scripts the
 * answers and runs the search through run_with, then reads the watch with changes and count or
 * clears it with mark_seen. The state lives in the database and builds up from call to call, so
 * the order of runs matters: the first answered run is the baseline that later ones are compared
 * with.
 */
#include "fixtures.hpp"
#include "model/project.hpp"
#include "model/watch.hpp"

namespace vesk_core::sources {
namespace {

struct SavedSearchTest : WithSources {
    // None for a source that fails.
    using Answer = std::optional<std::vector<Listing>>;

    // Leaving out from_b makes b succeed with no homes, which can turn homes into gone ones. To
    // make b fail instead, pass std::nullopt.
    void run_with(Answer from_a, Answer from_b = std::vector<Listing>()) {
        for (auto [source, answer] : {std::pair(&a, from_a), std::pair(&b, from_b)})
            source->on_search = [answer = answer] {
                return answer ? Result<SearchReply>(SearchReply{*answer}) : fail("down");
            };
        run_search({.saved_id = saved});
    }

    watch::Changes changes() { return must(db.lock()->watch_changes(saved)); }
    std::uint64_t count() { return must(db.lock()->watch_change_count(saved)); }
    void mark_seen() { must(db.lock()->mark_watch_seen(saved, unix_now())); }

    ScriptedSource& a = add_scripted("a");
    ScriptedSource& b = add_scripted("b");
    Id project = must(db.lock()->create_project("Move", Side::buying, 1)).id;
    // Must stay below project, because members are initialised in order and the search is saved
    // into that project.
    Id saved = must(db.lock()->save_search("All", {}, project, 1));
};

TEST_F(SavedSearchTest, OnlyEnabledSourcesAreAskedAndTheirRowsRecorded) {
    a.on_search = [] { return SearchReply{{home(1)}, {"careful"}}; };
    sources[1].enabled = false;
    auto outcome = run_search({.id = 7}).at(0);

    EXPECT_EQ(std::tie(outcome.search_id, outcome.source_id, outcome.source_name), std::tuple(7u, "a", "A"));
    EXPECT_THAT(outcome.warnings, ElementsAre("careful"));
    EXPECT_TRUE(outcome.rows.at(0).is_new);
    EXPECT_FALSE(run_search().at(0).rows.at(0).is_new);
    // The runs above named no saved search, so the watch of the saved one has not moved.
    EXPECT_FALSE(changes().last_run_at);
}

TEST_F(SavedSearchTest, TheFirstRunThatAnySourceAnswersIsTheBaseline) {
    run_with(std::nullopt, std::nullopt);
    EXPECT_FALSE(changes().last_run_at);
    run_with({{home(1)}}, {{home(2)}});
    EXPECT_TRUE(changes().last_run_at);
    EXPECT_EQ(count(), 0u);
    EXPECT_EQ(error_of(db.lock()->watch_changes(99)), "no saved search with id 99");
}

TEST_F(SavedSearchTest, NewChangedAndGoneHomesLastUntilMarkedSeen) {
    run_with({{home(1), home(2), home(3), home(4)}}, {{home(4, 390'000)}});
    // The same answer comes twice, to show that a second run neither repeats nor loses what the
    // first found. b now answers with nothing, so home 4 is missing from both sources.
    for (int run = 0; run < 2; ++run)
        run_with({{home(1, 380'000), home(2, 400'000, "pending"), home(3), home(5)}});

    EXPECT_THAT(changes().changes,
                ElementsAre(watch::Change{.key = key(1), .price_from = 400'000, .price_to = 380'000},
                            watch::Change{.key = key(2), .status_from = "for_sale", .status_to = "pending"},
                            watch::Change{.key = key(5), .new_ = true}));
    ASSERT_EQ(changes().gone.size(), 1u);
    auto gone = changes().gone[0];
    // The price is the 390,000 that b gave for home 4.
    EXPECT_EQ(std::tie(gone.key, gone.title, gone.price), std::tuple(key(4), "4 Elm St, 55001", 390'000u));
    EXPECT_THAT(gone.sources, ElementsAre("a", "b"));
    EXPECT_EQ(gone.listing["address"], "4 Elm St");
    EXPECT_TRUE(gone.since && gone.unseen);
    // Three changes and one gone home make 4.
    EXPECT_EQ(count(), 4u);

    mark_seen();
    EXPECT_EQ(count(), 0u);
    // Being seen does not take a gone home off the list; it only clears its unseen mark.
    EXPECT_THAT(each(changes().gone, &watch::GoneListing::unseen), ElementsAre(false));
}

TEST_F(SavedSearchTest, AHomeIsNotGoneWhileItsSourceFailsOrAnotherHasIt) {
    run_with({{home(1), home(2)}}, {{home(2, 410'000), home(3)}});
    // a has dropped home 2 and b fails, so b's earlier rows still count and keep home 2 from being
    // gone. Home 3 moves from b's price to 399,000 at a, which is a difference between sources and
    // no change.
    run_with({{home(1), home(3, 399'000)}}, std::nullopt);
    EXPECT_THAT(changes().gone, IsEmpty());
    // Nor is it a change that two sources disagree.
    EXPECT_EQ(count(), 0u);
}

TEST_F(SavedSearchTest, AReturningHomeIsNewOnlyIfItsGoingWasSeen) {
    run_with({{home(1), home(2)}});
    run_with({{home(2)}});
    mark_seen();
    // Now home 2 goes as well. Home 1 was marked seen as gone, so only home 2 is unseen.
    run_with(std::vector<Listing>());
    EXPECT_EQ(std::ranges::count(changes().gone, true, &watch::GoneListing::unseen), 1);

    // Both come back. Home 1 is new again because its going was seen; home 2 simply drops off the
    // gone list.
    run_with({{home(1), home(2)}});
    EXPECT_THAT(changes().changes, ElementsAre(watch::Change{.key = key(1), .new_ = true}));
    EXPECT_THAT(changes().gone, IsEmpty());
}

TEST_F(SavedSearchTest, GoneHomesComeLatestFirstAndThoseWithoutATimeLast) {
    // Writes a run straight to the watch, without asking a source, so that its time can be chosen.
    auto record = [&](std::vector<watch::Row> rows, Seconds now) {
        must(db.lock()->record_watch(saved, {{"a"}, std::move(rows)}, now));
    };
    record({{"a", "x"}, {"a", "y"}, {"a", "z"}}, 10);
    record({{"a", "z"}}, 20);
    record({}, 30);
    // Without this row x is still known to be gone, but not since when. y went at 20 and z at 30,
    // which gives the order z, y, x.
    must(db.lock()->sql().run("DELETE FROM watch_gone WHERE key = 'x'"));
    EXPECT_THAT(each(changes().gone, &watch::GoneListing::title), ElementsAre("z", "y", "x"));
    EXPECT_THAT(each(changes().gone, &watch::GoneListing::since), ElementsAre(30, 20, std::nullopt));
}

TEST_F(SavedSearchTest, ARunIsDroppedWhenItsSearchChangedMeanwhile) {
    sources.pop_back();
    // The query is edited while the source is answering, so the rows that come back belong to the
    // old query and must not become the baseline of the new one.
    a.on_search = [&] {
        must(db.lock()->update_search(saved, "All", {.zip = "55002"}));
        return SearchReply{{home(1)}};
    };
    run_search({.saved_id = saved});
    EXPECT_FALSE(changes().last_run_at);
}

} // namespace
} // namespace vesk_core::sources
