/*
 * Checks what happens to homes that a user adds by link: reading the page, recording the listing,
 * joining a project, rechecking later and fetching details. Two scripted sources, a and b, answer
 * from one shared map of pages, and a test changes that map to make the site appear to change.
 * Results are read back from the database as well as from the return values. The time is passed in
 * as a number of seconds, so the age of a listing is exact.
 */
#include "fixtures.hpp"
#include "model/research.hpp"
#include "sources/links.hpp"
#include "sources/requests.hpp"

namespace vesk_core::sources {
namespace {

struct LinksTest : WithSources {
    LinksTest() {
        // Both sources look in the same map at the moment of the call, so a test only has to
        // change pages. A link without an entry fails with "no page".
        for (auto* source : {&a, &b})
            source->on_page = [this](std::string_view url, const auto&) -> Result<Listing> {
                auto page = pages.find(std::string(url));
                return page == pages.end() ? Result<Listing>(fail("no page")) : page->second;
            };
    }

    Result<links::Added> add_link(const links::NewLink& link) {
        return links::add(db, sources, link, 100, {});
    }
    Id new_project(std::string_view name) {
        return must(db.lock()->create_project(name, Side::buying, 1)).id;
    }
    // Expects the home to be in a project already, since at(0) throws on an empty list.
    std::optional<Stage> stage_of(int number) {
        return must(db.lock()->memberships(key(number))).at(0).stage;
    }

    // A recheck takes them in the order of their numbers.
    void track(int number, std::string_view source, const Listing& listing, Seconds seen_at = 0) {
        must(db.lock()->observe_one(source, listing, seen_at));
        // Home 1 is tagged at 999, home 2 at 998 and so on, so a lower number means a later tag.
        // The tests of progress and of repeated failures depend on the order this gives.
        must(db.lock()->add_tag(key(number), "nice", 1000 - number));
    }

    links::Rechecked recheck(links::Scope scope = links::Scope::all, Seconds now = 2000) {
        auto note = [&](links::Progress step) {
            progress.push_back(fmt::format("{}/{}", step.done, step.total));
        };
        return must(links::recheck(db, sources, scope, now, note, {}));
    }

    // Tests reach these two as sources[0] and sources[1], so a must be declared before b.
    ScriptedSource& a = add_scripted("a");
    ScriptedSource& b = add_scripted("b");
    std::map<std::string, Listing> pages{{"link:1", home(1)}};
    std::vector<std::string> progress;
};

TEST_F(LinksTest, TheFirstEnabledSourceThatReadsALinkGetsIt) {
    // Spaces and line breaks around a pasted link are ignored.
    EXPECT_EQ(must(add_link({" link:1\n"})).source_id, "a");
    sources[0].enabled = false;
    EXPECT_EQ(must(add_link({"link:1"})).source_id, "b");
    // Source b accepts the link by its form but has no page for it, so its own error is returned.
    EXPECT_EQ(error_of(add_link({"link:2"})), "no page");

    // The mock source reads no links. The message names only enabled sources, so a is absent from
    // it.
    add({{"id", "samples"}, {"backend", "mock"}});
    EXPECT_THAT(error_of(add_link({"elsewhere"})),
                StartsWith("None of your sources (B, samples) reads that link."));
}

TEST_F(LinksTest, ASlowSourceTimesOut) {
    a.on_page = [](auto, const std::stop_token& stop) -> Result<Listing> {
        // Returns early when the token is stopped, so the test lasts about the 1 second that a
        // limit of 0 becomes.
        sleep_for(1h, stop);
        return stopped();
    };
    sources[0].timeout_secs = 0;
    EXPECT_EQ(error_of(add_link({"link:1"})), "A timed out after 1s");
}

// With no project yet, adding a home creates one called "Home search" and puts the home at the
// watching stage. The third call gives no stage and must not set toured back to watching.
TEST_F(LinksTest, AnAddedHomeJoinsAProjectAndKeepsItsStageUnlessGivenOne) {
    EXPECT_EQ(must(add_link({"link:1"})).row.key, key(1));
    EXPECT_THAT(each(must(db.lock()->projects()), &Project::name), ElementsAre("Home search"));
    EXPECT_EQ(stage_of(1), Stage::watching);
    must(add_link({"link:1", Stage::toured}));
    must(add_link({"link:1"}));
    EXPECT_EQ(stage_of(1), Stage::toured);
}

TEST_F(LinksTest, TheListingIsRecordedEvenWhenNoProjectCanBeChosen) {
    new_project("One");
    Id second = new_project("Two");
    // With two projects and none named, the call fails after the listing has been stored. That is
    // why the same home is no longer new on the next line.
    EXPECT_EQ(error_of(add_link({"link:1"})), "there are several projects; say which");
    EXPECT_FALSE(must(add_link({.url = "link:1", .project = second})).row.is_new);
}

TEST_F(LinksTest, ARecheckReportsWhatMovedAndKeepsEachHomeItself) {
    auto with_beds = home(1);
    with_beds.beds = 3;
    track(1, "a", with_beds);
    track(2, "a", home(2, std::nullopt));
    track(3, "a", home(3));
    track(3, "b", home(3));
    track(4, "removed", home(4));
    // The page for link:1 now shows 91 Elm St as sold, without beds. Home 2 has gained a price,
    // and home 3 has lost its own.
    pages = {{"link:1", home(91, 400'000, "sold")}, {"link:2", home(2)}, {"link:3", home(3, std::nullopt)}};

    auto result = recheck();
    // Home 3 counts once for each of its sources, which makes 4 checks. Home 4 came from a source
    // that is not in the list, so it counts under no_link.
    EXPECT_EQ(std::tie(result.checked, result.no_link), std::tuple(4u, 1u));
    // Home 1 is reported under its own address despite the 91 on the page. A price missing from
    // the page is not a change, so home 3 does not appear.
    EXPECT_THAT(
        result.changes,
        ElementsAre(links::Change{key(1), "1 Elm St, 55001", "a", "for_sale", "sold", 400'000, 400'000},
                    links::Change{key(2), "2 Elm St, 55001", "a", "for_sale", "for_sale", {}, 400'000}));
    EXPECT_THAT(progress, ElementsAre("0/4", "1/4", "2/4", "3/4", "4/4"));
    // The new status is stored, while the 3 beds that the page left out are kept.
    auto stored = must(db.lock()->snapshots(key(1))).at(0).listing;
    EXPECT_EQ(std::tie(stored.status, stored.beds), std::tuple("sold", 3));
}

// Twelve hours are 43,200 seconds. At that time home 1, seen at 0, is exactly old enough, while
// home 2, seen at 1, is one second short and is left alone.
TEST_F(LinksTest, AQuietRecheckReadsOnlyWhatIsTwelveHoursOld) {
    track(1, "a", home(1), 0);
    track(2, "a", home(2), 1);
    EXPECT_EQ(recheck(links::Scope::stale, 43'200), links::Rechecked{.checked = 1});
    EXPECT_THAT(a.opened, ElementsAre("link:1"));
}

// Home 1 fails, home 2 succeeds and resets the count, then 3 and 4 fail in a row. Home 5 is
// skipped although its page exists, which leaves 4 pages opened.
TEST_F(LinksTest, ASourceThatFailsTwiceInARowIsNotAskedAgain) {
    for (int number = 1; number <= 5; ++number)
        track(number, "a", home(number));
    pages = {{"link:2", home(2)}, {"link:5", home(5)}};
    EXPECT_THAT(recheck().errors, ElementsAre("1 Elm St, 55001: no page", StartsWith("3"), StartsWith("4"),
                                              "5 Elm St, 55001: skipped after A failed"));
    EXPECT_EQ(a.opened.size(), 4u);
}

TEST_F(LinksTest, DetailsAreRecordedOnlyForTheSameHomeFromAnEnabledSource) {
    auto fetch = [&](std::string_view id) { return fetch_details(db, sources, id, home(1), {}); };
    // Each round starts from the right home and changes one field to "9". A different address or
    // unit is enough to refuse the details, and so is a different id below.
    for (auto member : {&Listing::address, &Listing::unit}) {
        (pages[""] = home(1)).*member = "9";
        EXPECT_EQ(error_of(fetch("a")), "A returned details for a different listing");
    }
    (pages[""] = home(1)).id = "other";
    EXPECT_EQ(error_of(fetch("a")), "A returned details for a different listing");
    // None of the refused answers may leave a trace in the database.
    EXPECT_THAT(must(db.lock()->snapshots(key(1))), IsEmpty());

    // A new price does not make it a different home, so this answer is accepted and stored.
    pages[""] = home(1, 350'000);
    sources[1].enabled = false;
    EXPECT_EQ(error_of(fetch("b")), R"(source "b" is not enabled)");
    auto fuller = must(fetch("a"));
    EXPECT_EQ(fuller, must(db.lock()->snapshots(key(1))).at(0).listing);
}

} // namespace
} // namespace vesk_core::sources
