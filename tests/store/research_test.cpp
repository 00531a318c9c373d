/*
 * Tests what is kept about a home: tags, links, topics, posts, runs, findings and questions. Most
 * calls clean their input, store it under the home's key and return the new state, which the tests
 * compare or read again through home(). Many cases turn on how records refer to each other, as
 * when a post or topic goes away while things raised in it stay.
 */
#include "harness/test_home.hpp"

namespace vesk_core {
namespace {

struct Records : testing::Test, TestHome {
    // Reads the database anew on each call, so it reflects the changes made just before.
    Research home() { return must(db.research("h")); }
};

TEST_F(Records, AHomeIsTrackedWhileAnythingIsKeptAboutIt) {
    // Tags are stored in lower case with blanks collapsed, so the second call finds the same tag
    // and adds none.
    must(db.add_tag("h", "  Big   YARD ", 1));
    EXPECT_THAT(must(db.add_tag("h", "big yard", 2)).tags, ElementsAre("big yard"));
    must(db.add_tag("later", "x", 3));
    // Project notes can have tags too, but they are no home and must stay out of the tracked list.
    must(db.add_tag("project:1", "x", 4));
    EXPECT_THAT(each(must(db.tracked()), &Tracked::key), ElementsAre("later", "h"));

    // This was the last thing kept about "h", so it stops being tracked.
    must(db.remove_tag("h", "BIG yard", 5));
    EXPECT_THAT(each(must(db.tracked()), &Tracked::key), ElementsAre("later"));
    EXPECT_EQ(error_of(db.add_tag("h", " ", 1)), "tag is empty");
    EXPECT_EQ(error_of(db.add_tag("h", std::string(41, 'x'), 1)), "tag is longer than 40 characters");
}

TEST_F(Records, StagesAndRolesFromBeforeProjectsAreReadLeniently) {
    // Plain SQL is needed here, as the typed calls accept only known stages and roles. Case, outer
    // blanks and the hyphen are forgiven, and unknown words read as the defaults instead of
    // failing.
    must(db.sql().script(
        "INSERT INTO research VALUES ('h', ' Under-Contract', 1, 1, 'SELLING '), ('odd', 'x', 1, 1, 'y')"));
    EXPECT_EQ(home().stage, Stage::under_contract);
    EXPECT_EQ(home().role, Role::selling);
    EXPECT_EQ(must(db.research("odd")), (Research{.key = "odd", .updated_at = 1}));
}

TEST_F(Records, LinksAreWebAddresses) {
    // The scheme may be in capitals and is kept as typed, and a blank label counts as none.
    EXPECT_THAT(must(db.add_link_in("h", {}, " HTTP://a.example ", " ", 1)).links,
                ElementsAre(Link{.id = 1, .url = "HTTP://a.example", .created_at = 1}));
    // These lack a host, contain a no-break space, use another scheme or have none.
    for (auto url : {"https://", "https://a\u00A0b", "javascript:alert(1)", "a.example"})
        EXPECT_THAT(error_of(db.add_link_in("h", {}, url, {}, 1)), StartsWith("link must start with")) << url;
    auto elsewhere = must(db.research_thread("other", 1));
    EXPECT_EQ(error_of(db.add_link_in("h", elsewhere, "https://a", {}, 1)),
              "topic 1 is about a different home");
    EXPECT_THAT(must(db.delete_link(1, 2)).links, IsEmpty());
    // Deleting twice is an error, not a silent success.
    EXPECT_EQ(error_of(db.delete_link(1, 2)), "no link with id 1");
}

TEST_F(Records, TopicNamesAreUniqueAmongThoseShownTogether) {
    // The kind keeps only the letters, in lower case. The "?" further down leaves nothing, so that
    // topic becomes "general".
    EXPECT_EQ(must(db.create_thread("h", {}, " Kitchen ", " Due Diligence! ", 1)).kind, "duediligence");
    // A topic without a project shows in every project, so its name is taken for project 2 as
    // well.
    for (auto project : {std::optional<Id>(), {2}})
        EXPECT_EQ(error_of(db.create_thread("h", project, "kitchen", "", 1)),
                  "this home already has a topic called \"kitchen\"");
    must(db.create_thread("h", 2, "Roof", "", 1));
    // Projects 2 and 3 may both have a "Roof", since the two are not shown together.
    auto roof = must(db.create_thread("h", 3, "Roof", "?", 1));
    EXPECT_EQ(roof.kind, "general");
    must(db.create_thread("h", 3, "Yard", "", 1));
    EXPECT_THAT(error_of(db.rename_thread(roof.id, "YARD", 2)), HasSubstr("already has a topic"));
    // The project is taken from the key of its notes, although none is passed.
    EXPECT_EQ(must(db.create_thread("project:7", {}, "Budget", "", 1)).project_id, 7);
}

TEST_F(Records, APostIsNewsUntilItsTopicIsOpened) {
    // Posting without a topic creates "Notes", and a blank author becomes "you".
    auto post = must(db.add_post("h", {}, " Hello ", " ", 10));
    EXPECT_EQ(post, (Note{1, "Hello", "you", 10, 1}));
    must(db.add_post("h", {}, "Again", "Claude", 20));
    // The topic dates from the first post at 10, its latest post is at 20, and the final 0 means
    // it has not been opened.
    EXPECT_THAT(home().threads, ElementsAre(Thread{1, "h", "Notes", "notes", 10, 20, 0}));
    must(db.mark_thread_seen(1, 30));
    // An earlier time must not move the mark back, or posts already seen would be news again.
    EXPECT_EQ(must(db.mark_thread_seen(1, 25)).seen_at, 30);
    EXPECT_EQ(error_of(db.add_post("h", {}, " ", "you", 1)), "the post is empty");
    EXPECT_EQ(error_of(db.delete_thread(1, 40)), "Notes has 2 posts; delete them first");
}

TEST_F(Records, WhatWasRaisedInATopicOutlivesItsLastPost) {
    auto project = must(db.create_project("P", Side::buying, 1)).id;
    auto post = must(db.add_post("h", {}, "Hello", "you", 1));
    Origin origin{post.thread_id, post.id};
    must(db.attach_bytes(paths, "h", origin, "a.txt", "a", 1));
    must(db.add_link_in("h", origin.thread, "https://a.example", {}, 1));
    must(db.set_question_origin(must(db.add_question("h", "Why?", {}, "you", 1)).id, origin, {}));
    must(db.set_finding_origin(must(db.record_finding("h", {"hoa", "low", "Dues"}, "you", 1)).id, origin));

    // This was the only post, so its topic goes with it. What was raised there has to lose its
    // references to both, or it would point at missing rows and drop out of the project's view.
    must(db.delete_note(post.id, 2));

    auto view = must(db.research_for("h", project));
    EXPECT_THAT(view.threads, IsEmpty());
    EXPECT_EQ(view.files.at(0).note_id, std::nullopt);
    EXPECT_EQ(view.links.size(), 1u);
    EXPECT_EQ(view.questions.at(0).note_id, std::nullopt);
    EXPECT_EQ(view.findings.at(0).thread_id, std::nullopt);
}

TEST_F(Records, AReportIsCreditedWithWhatItsRunRaised) {
    auto thread = must(db.research_thread("h", 1));
    auto run = must(db.start_run("h", {.agent = "Claude", .ask = " ", .thread = thread}, 10));
    // Only "mine" meets both conditions: "earlier" is from 9, before the run began at 10, and the
    // last has another author. An item from the very moment of the start counts.
    for (auto [text, author, at] :
         {std::tuple{"earlier", "Claude", 9}, {"mine", "Claude", 10}, {"the user's", "you", 11}})
        must(db.set_question_origin(must(db.add_question("h", text, {}, author, at)).id, {thread}, {}));
    // Files are attached without an author, so topic and time alone link this one to the report.
    must(db.attach_bytes(paths, "h", {thread}, "deed.pdf", "a", 11));
    auto report = must(db.add_post("h", thread, "Report", "Claude", 12)).id;

    must(db.credit_to_post("h", thread, "Claude", 10, report));
    must(db.finish_run(run, {.outcome = "done", .note_id = report}, 12));

    EXPECT_THAT(each(home().questions, &Question::note_id), ElementsAre(std::nullopt, report, std::nullopt));
    EXPECT_EQ(home().files.at(0).note_id, report);

    // The run keeps its topic, and does not take whichever post gets the id next for its report.
    auto record = must(db.delete_note(report, 13));
    // Deleting the last post would normally remove the topic, but a run still refers to it.
    EXPECT_EQ(record.threads.size(), 1u);
    EXPECT_EQ(record.runs.at(0).note_id, std::nullopt);
}

TEST_F(Records, OnlyRunsStillGoingAreClosedAsInterrupted) {
    must(db.finish_run(must(db.start_run("h", {.agent = "Claude"}, 1)), {.outcome = "done"}, 2));
    must(db.start_run("h", {.agent = "Claude", .kind = RunKind::follow_up}, 3));
    must(db.close_interrupted_runs());
    EXPECT_THAT(each(home().runs, &Run::outcome), ElementsAre("done", "interrupted"));
    // The real end of an interrupted run is unknown, so it gets its start time, 3.
    EXPECT_THAT(each(home().runs, &Run::finished_at), ElementsAre(2, 3));
}

TEST_F(Records, AFindingIsRecordedOnceAndKeepsWhatItSaidBefore) {
    // Words are trimmed, topic and severity put in lower case, and the blank entry in the list is
    // dropped.
    auto first = must(db.record_finding(
        "h", {"Permits ", "HIGH", "No  permit", " For the deck ", {" a ", " "}}, "Claude", 1));
    // Topic and summary identify a finding, whatever their case. The repeat returns the old one
    // and ignores the new severity.
    EXPECT_EQ(must(db.record_finding("h", {"permits", "low", "no permit"}, "you", 2)), first);
    // An update that changes nothing adds no history and does not touch the name of the last
    // editor.
    EXPECT_EQ(must(db.update_finding(first.id, {.severity = "high"}, "Codex", 3)), first);

    // Fields not given stay as they are, while a blank text clears the details.
    auto updated = must(db.update_finding(first.id, {.severity = "low", .details = " "}, "Codex", 4));

    EXPECT_EQ(updated.details, std::nullopt);
    EXPECT_EQ(updated.updated_by, "Codex");
    EXPECT_THAT(updated.history,
                ElementsAre(FindingVersion{"high", "No permit", "For the deck", {"a"}, "Claude", 1}));
    EXPECT_TRUE(must(db.dismiss_finding(first.id, true, 5)).dismissed);
    // Dismissing is not a change of wording, so it adds no version.
    EXPECT_EQ(home().findings.at(0).history.size(), 1u);
}

TEST_F(Records, AFindingsWordsAreChecked) {
    EXPECT_THAT(error_of(db.record_finding("h", {"Roof", "low", "x"}, "you", 1)),
                StartsWith("unknown topic \"Roof\"; use one of records, permits,"));
    EXPECT_EQ(error_of(db.record_finding("h", {"hoa", "", "x"}, "you", 1)),
              "unknown severity \"\"; use one of high, medium, low, info");
    EXPECT_EQ(error_of(db.record_finding("h", {"hoa", "low", std::string(301, 'x')}, "you", 1)),
              "the summary is longer than 300 characters; put the rest in details");
    EXPECT_EQ(error_of(db.update_finding(9, {}, "you", 1)), "no finding F9");
}

TEST_F(Records, QuestionsAreAnsweredAndToDosDone) {
    auto question = must(db.add_question("h", " Roof age? ", " ", "you", 1));
    // While a question is open, asking it again in any case returns the first one, without the new
    // details.
    EXPECT_EQ(must(db.add_question("h", "ROOF AGE?", "seller", "Claude", 2)), question);
    // To-dos are compared apart from questions, so the same text gets its own id, 2.
    auto todo = must(db.add_todo("h", "Roof age?", {}, "you", 2));

    EXPECT_EQ(error_of(db.answer_question(todo.id, "2010", {}, "you", 3)),
              "#2 is a to-do: mark it done instead");
    // The allowed statuses depend on the kind: "done" is for to-dos, and the same word succeeds on
    // one below.
    EXPECT_EQ(error_of(db.set_question_status(question.id, "done", 3)),
              "a question can be set to open, dropped, not \"done\"");
    EXPECT_EQ(error_of(db.add_todo("h", std::string(501, 'x'), {}, "you", 3)),
              "to-do is longer than 500 characters");
    EXPECT_EQ(must(db.set_question_status(todo.id, "done", 3)).status, "done");
    EXPECT_EQ(must(db.answer_question(question.id, "2010", {}, "you", 3)).status, "answered");

    // An answered question no longer counts as a duplicate, so asking again creates a new one.
    EXPECT_NE(must(db.add_question("h", "Roof age?", {}, "you", 4)).id, question.id);
    // Reopening keeps the old answer.
    EXPECT_EQ(must(db.set_question_status(question.id, "open", 5)).answer, "2010");
}

} // namespace
} // namespace vesk_core
