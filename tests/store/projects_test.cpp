/*
 * Exercises projects, the homes in them and the research seen through them, using a database from
 * the test home. Times are small integers passed in by hand, so order and "changed at" values are
 * predictable. Several tests also count on ids being handed out from 1 in order of creation.
 */
#include "harness/test_home.hpp"

namespace vesk_core {
namespace {

struct Projects : testing::Test, TestHome {
    Id project(std::string_view name, Side side = Side::buying) {
        return must(db.create_project(name, side, 1)).id;
    }
};

TEST_F(Projects, NamesAreCleanedLimitedAndUnique) {
    // Outer blanks go, and each inner run of blanks becomes one space.
    EXPECT_EQ(must(db.project(project("  Lake \t house "))).name, "Lake house");
    EXPECT_EQ(error_of(db.create_project("LAKE house", Side::both, 1)),
              "there's already a project called \"LAKE house\"");
    // A project may take its own name in another case, so the uniqueness check has to skip the
    // project being changed.
    EXPECT_EQ(must(db.update_project(1, "LAKE HOUSE", Side::both, 2)).side, Side::both);
    // 80 times "é" is 160 bytes in UTF-8, so the limit counts characters. This becomes project 2,
    // as the refused creation above used up no id.
    EXPECT_TRUE(db.create_project(replace_all(std::string(80, 'e'), "e", "é"), Side::both, 1));
    EXPECT_EQ(error_of(db.update_project(2, "lake house", Side::both, 2)),
              "there's already a project called \"lake house\"");
    EXPECT_EQ(error_of(db.create_project(std::string(81, 'e'), Side::both, 1)),
              "the project's name is longer than 80 characters");
    // The missing project is reported before the empty name.
    EXPECT_EQ(error_of(db.update_project(9, "", Side::both, 1)), "no project 9");
}

TEST_F(Projects, AHomeJoinsOnTheProjectsSideAndKeepsOnlyAStageThatFitsItsRole) {
    auto selling = project("Sale", Side::selling);
    must(db.add_home(selling, "h", {}, 2));
    // Adding a home again changes nothing: the stage and the time 2 of the first call stay, not
    // sold and 3.
    must(db.add_home(selling, "h", Stage::sold, 3));
    EXPECT_THAT(must(db.memberships("h")),
                ElementsAre(Membership{selling, "Sale", Stage::prepping, Role::selling, 2}));

    // Setting the same role keeps the stage, while the switch to buying drops prepping, which
    // belongs to selling.
    EXPECT_EQ(must(db.set_role_in(selling, "h", Role::selling, 4)).stage, Stage::prepping);
    EXPECT_EQ(must(db.set_role_in(selling, "h", Role::buying, 5)).stage, std::nullopt);
    // Setting a stage on a home outside the project adds it, here with no stage.
    EXPECT_EQ(must(db.set_stage_in(selling, "new", {}, 6)).stage, std::nullopt);
    EXPECT_THAT(each(must(db.project_homes(selling)), &Tracked::key), ElementsAre("new", "h"));
    EXPECT_EQ(error_of(db.add_home(selling, "project:3", {}, 1)), "that's a project's notes, not a home");
}

TEST_F(Projects, WithoutANamedProjectTheOnlySensibleOneIsUsed) {
    EXPECT_EQ(error_of(db.sole_project({})), "there are no projects yet; create one first");
    // Asking for the sole project creates none, but setting a stage does, under a default name.
    EXPECT_EQ(must(db.set_stage("h", Stage::toured, 1)).projects.at(0).name, "Home search");
    auto second = project("Second");
    // Two projects exist by now, but "h" is in just one, so the target is clear. "other" is in
    // neither, so the next call has to refuse.
    EXPECT_EQ(must(db.set_role("h", Role::selling, 2)).role, Role::selling);
    EXPECT_EQ(error_of(db.set_stage("other", Stage::toured, 2)), "there are several projects; say which");
    must(db.add_home(second, "h", {}, 3));
    EXPECT_EQ(error_of(db.sole_project("h")), "that home is in 2 projects (Second, Home search); say which");
}

TEST_F(Projects, ATypedHomeGetsTheKeyThatASearchWouldGiveIt) {
    auto id = project("P");
    auto key = must(db.add_typed_home(
        id, {.address = " 12 Main St ", .unit = "Apt 4", .city = " ", .state = "mn", .zip = "55405-1234"},
        1));
    // The key has the street in capitals, the unit without "Apt" and the first five digits of the
    // ZIP code.
    EXPECT_EQ(key, "addr:12 MAIN ST|4|55405");
    // The listing keeps the typed wording and full ZIP code, only trimmed and with the state in
    // capitals. The blank city counts as not given.
    EXPECT_EQ(must(db.project_homes(id)).at(0).snapshots.at(0).listing,
              (Listing{.id = "12 main st|apt 4|55405",
                       .address = "12 Main St",
                       .unit = "Apt 4",
                       .state = "MN",
                       .zip = "55405-1234"}));
    EXPECT_EQ(error_of(db.add_typed_home(id, {.zip = "55405"}, 1)), "enter the street address");
    EXPECT_EQ(error_of(db.add_typed_home(id, {.address = "a", .zip = "5540A"}, 1)),
              "\"5540A\" isn't a ZIP code");
}

TEST_F(Projects, EachSeesItsOwnWorkTheSharedWorkAndEveryFinding) {
    auto mine = project("Mine"), theirs = project("Theirs", Side::selling);
    auto hidden = must(db.create_thread("h", theirs, "Theirs", "", 1)).id;
    auto own = must(db.create_thread("h", mine, "Mine", "", 1)).id;
    // Each pass labels its items with the thread id: "1" for the other project's topic, "2" for
    // our own, "0" for no topic.
    for (std::optional<Id> thread : {std::optional(hidden), {own}, {}}) {
        auto label = std::to_string(thread.value_or(0));
        must(db.add_post("h", thread, label, "you", 2));
        must(db.add_link_in("h", thread, "https://a.example", label, 2));
        // All three questions name the other project. The thread decides where there is one, so
        // "2" still shows in ours, while "0" has only the project to go by and stays hidden.
        must(db.set_question_origin(must(db.add_question("h", label, {}, "you", 2)).id, {thread}, theirs));
        must(db.set_finding_origin(must(db.record_finding("h", {"hoa", "low", label}, "you", 2)).id,
                                   {thread}));
    }

    auto view = must(db.research_for("h", mine));

    EXPECT_THAT(each(view.threads, &Thread::name), ElementsAre("Mine", "Notes"));
    EXPECT_THAT(each(view.notes, &Note::body), ElementsAre("2", "0"));
    EXPECT_THAT(each(view.links, &Link::label), ElementsAre("2", "0"));
    EXPECT_THAT(each(view.questions, &Question::text), ElementsAre("2"));
    // Findings are about the home itself, so no project hides them.
    EXPECT_EQ(view.findings.size(), 3u);
    EXPECT_EQ(must(db.research_for("h", theirs)).role, Role::selling);
    EXPECT_EQ(must(db.research("h")).notes.size(), 3u);
}

TEST_F(Projects, ADeletedProjectLeavesNothingForTheNextToInherit) {
    auto id = project("Old");
    auto notes = projects::notes_key(id);
    must(db.add_post(notes, {}, "private", "you", 1));
    must(db.add_tag(notes, "old", 1));
    // The update leaves an earlier version in the history, which the deletion must also clear.
    must(db.update_finding(must(db.record_finding(notes, {"hoa", "low", "old"}, "you", 1)).id,
                           {.severity = "high"}, "you", 2));
    must(db.add_home(id, "h", {}, 1));
    must(db.create_thread("h", id, "Old work", "", 1));
    EXPECT_EQ(error_of(db.delete_project(id)),
              "Old still has 1 home and 0 saved searches; remove them first");

    must(db.remove_home(id, "h", 2));
    must(db.delete_project(id));

    EXPECT_EQ(must(db.research(notes)), Research{.key = notes});
    // A new finding or project may get a freed id, and rows left behind under that id would then
    // show up as its own.
    EXPECT_THAT(must(db.record_finding("h", {"hoa", "low", "new"}, "you", 3)).history, IsEmpty());
    EXPECT_THAT(must(db.research_for("h", project("New"))).threads, IsEmpty());
}

} // namespace
} // namespace vesk_core
