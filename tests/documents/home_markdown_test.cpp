/*
 * Checks the Markdown that research agents are given about a home, one of its topics, its files
 * and a whole project. Most tests start from full_home, a record with something in nearly every
 * section, and compare the text made from it. A change to that record therefore shows up in
 * several expectations at once. The last test swaps in awkward file names and follows them through
 * each document that prints them.
 */
#include "documents/file_list.hpp"
#include "documents/home_markdown.hpp"
#include "documents/project_brief.hpp"
#include "harness/expect.hpp"

namespace vesk_core {
namespace {

// As a time, this is the start of 1970-01-02, so entries at 0 and at day show different dates.
constexpr Seconds day = 86400;

// Holds entries that must show beside ones that must not: an empty topic, a dismissed finding and
// a dropped question.
Tracked full_home() {
    // 2.3 has no exact float value, so the document must round it to print "2.3".
    Listing newer{.address = "12 Elm St",
                  .zip = "55401",
                  .price = 450000,
                  .baths = 2.3f,
                  .sqft = 1800,
                  .status = "for_sale",
                  .url = "https://a.example"};
    // Supplies the dues and the roof type that the newer listing lacks. Its blank title must not
    // count as one.
    Listing older{.title = " ", .price = 439000, .hoa_monthly = 1200, .details = {{"roof_type", "flat"}}};
    // The second finding was changed by someone else on a later day, which adds the "updated"
    // part. The second run has no outcome and so reads as running. The file belongs to topic 1 and
    // post 2, so the home's file list and the topic's post both name it.
    Research record{
        .key = "h",
        .role = Role::selling,
        .stage = Stage::under_contract,
        .tags = {"lake", "quiet"},
        .threads = {{.id = 1, .name = "Roof"}, {.id = 2, .name = "Empty"}},
        .notes = {{1, "Old?\n# Or new?", "you", 0, 1}, {2, "# Report\nShort.\n## Long", "Claude", day, 1}},
        .links = {{1, "https://b.example", "County", 0, 1}},
        .files = {{1, "h", "deed.pdf", 1536, 0, 1, 2}},
        .findings =
            {{.id = 1, .topic = "hoa", .severity = "low", .summary = "Dues", .author = "you"},
             {2, "h", "hoa", "high", "Lawsuit", "One\nTwo", {"a", "b"}, "Claude", "Codex", false, 0, day, 1},
             {.id = 3, .topic = "permits", .severity = "high", .summary = "Wrong", .dismissed = true}},
        .questions =
            {{.id = 1,
              .kind = "question",
              .text = "Age?",
              .who = "seller",
              .status = "open",
              .author = "you",
              .thread_id = 1},
             {.id = 2, .kind = "todo", .text = "Call", .who = "me", .status = "open", .author = "you"},
             {.id = 3, .kind = "todo", .text = "Tour", .status = "done"},
             {.id = 4,
              .text = "Well?",
              .status = "answered",
              .answer = "No",
              .source = "county",
              .author = "Claude"},
             {.id = 5, .text = "Never mind", .status = "dropped"}},
        .runs = {{.agent = "Claude", .kind = RunKind::follow_up, .ask = "Roof", .outcome = "done"},
                 {.agent = "Codex", .kind = RunKind::reply, .thread_id = 1}},
    };
    return {"h", {}, record, {{"web", newer, day}, {"feed", older, 0}}};
}

std::string document(const Tracked& home, const MarkdownView& view = {}) {
    return research::markdown(home.key, home.research, home.snapshots, view,
                              [](auto& id) { return upper(id); });
}

TEST(HomeMarkdown, HoldsEverythingThatStands) {
    // With short_reports, Claude's report stops before its "## Long" heading, while the user's own
    // post stays whole despite the heading in it. Within a topic the high finding F2 comes before
    // the low F1, against their order in the record.
    EXPECT_EQ(document(full_home(), {.short_reports = true}), R"(# 12 Elm St, 55401

**Role:** selling (the user's own home) · **Stage:** under contract · **Tags:** lake, quiet

## Listed on

- [WEB](https://a.example): $450,000 (seen 1970-01-02)
- FEED: $439,000 (seen 1970-01-01)

## Facts

- Status: for sale
- Baths: 2.3
- Sqft: 1,800
- HOA / month: $1,200
- roof type: flat

## Topics

What the user is working on for this home, each a thread of posts from them and research agents.

### Roof

**1970-01-01 · you**

Old?
# Or new?

**1970-01-02 · Claude**

# Report
Short.

## Findings

**HOA**

- F2 [high] Lawsuit (sources: a, b; Claude, 1970-01-01, updated 1970-01-02 by Codex; in Roof)
  One
  Two
- F1 [low] Dues (you, 1970-01-01)

## Open questions

- #1: Age? (ask: seller; added by you, 1970-01-01; in Roof)

## To-dos

- #2: Call (who: me; added by you, 1970-01-01)

## Done

- #3: Tour (1970-01-01)

## Answered questions

- #4: Well? → No (source: county; Claude, 1970-01-01)

## Research runs

- 1970-01-01 · Claude · follow up (asked: Roof) · done
- 1970-01-01 · Codex · reply in Roof · running

## Links

- [County](https://b.example) (in Roof)

## Files

- deed.pdf (2 KB, added 1970-01-01; in Roof)
)");
}

TEST(HomeMarkdown, LeavesOutWhatIsEmptyOrQuotedElsewhere) {
    EXPECT_EQ(document({.key = "h"}), "# h\n");
    // The topic being replied in keeps its heading, but its posts give way to a pointer. The match
    // runs on to "## Findings" to prove that no post follows.
    EXPECT_THAT(
        document(full_home(), {.reply_thread = 1}),
        HasSubstr(
            "### Roof\n\n(The topic this run replies in: its posts are below, in full.)\n\n## Findings"));
}

TEST(TopicMarkdown, QuotesPostsWithTheirFilesAndWhatWasRaised) {
    auto record = full_home().research;
    // Here the report is whole, "## Long" included. Only items tied to topic 1 are listed as
    // raised, so the finding F1 and the to-do, which have no topic, are missing.
    EXPECT_THAT(topic_markdown(record, 1), EndsWith(R"(**Post 2 · 1970-01-02 · Claude**

# Report
Short.
## Long

Attached (in the home's files, above): deed.pdf

Raised in this topic:

- #1 [question · open] Age?
- F2 [high] Lawsuit
)"));
    EXPECT_EQ(files::for_agent({"/c", "/d"}, record.files),
              "## Attached files\n\n- deed.pdf (2 KB): `/d/files/h/1/deed.pdf`\n");
}

TEST(ProjectBrief, HasALinePerHomeAndTheNotes) {
    Research notes{.threads = {{.id = 1, .name = "Budget"}, {.id = 2, .name = "Empty"}},
                   .notes = {{1, "500k", "you", 0, 1}}};
    // The home's line takes the feed's 439000, not the web's 450000. Its one concern is the high
    // finding, as the low and the dismissed ones don't count, and its open items are one question
    // and one to-do. A home without an address goes by its key, and the empty notes topic gets no
    // heading.
    EXPECT_EQ(project_markdown({.name = "Move", .side = Side::both}, {full_home(), {.key = "bare"}}, notes,
                               Reports::whole),
              R"(## The project: Move (both)

Its homes (stage, price, concerns, open items):

- 12 Elm St, 55401 (h): under contract, $439000, 1 concerns, 2 open items
- bare (bare): no stage, no price, 0 concerns, 0 open items

### Project notes: Budget

**1970-01-01 · you**

500k

)");
}

// A name is shown as it stands, wherever Vesk writes it into Markdown, and so is a path.
TEST(FileNames, AreNoMarkdownNorHtml) {
    // Some characters are escaped only where they would mean something: a dash, plus or "12." at
    // the start could open a list, but later in the name they stay. The colon, the @ and the dot
    // after www are escaped because some Markdown readers turn such text into links.
    const std::pair<std::string, std::string> names[] = {
        {"- **bold** [open](mailto:x@y.z).pdf", R"(\- \*\*bold\*\* \[open\](mailto\:x\@y.z).pdf)"},
        {"<b>&amp;<!-- x --> ~a~ |b| _c_ `d`", R"(\<b\>\&amp;\<!-- x --\> \~a\~ \|b\| \_c\_ \`d\`)"},
        {"# 12. www.example.com back\\slash", R"(\# 12. www\.example.com back\\slash)"},
        {"12. plan", R"(12\. plan)"},
        {"+ 1) x", R"(\+ 1) x)"},
    };
    auto home = full_home();
    for (const auto& [name, shown] : names) {
        // The file keeps its topic and post, so one name can be checked in the home's list, under
        // the post and in the attached files.
        home.research.files = {{1, "h", name, 1536, 0, 1, 2}};
        EXPECT_THAT(document(home), EndsWith("\n- " + shown + " (2 KB, added 1970-01-01; in Roof)\n"));
        EXPECT_THAT(topic_markdown(home.research, 1),
                    HasSubstr("\nAttached (in the home's files, above): " + shown + "\n"));
        EXPECT_THAT(files::for_agent({"/c", "/d"}, home.research.files),
                    StartsWith("## Attached files\n\n- " + shown + " (2 KB): `"));
    }
    // The path as it stands, in a code span that no backtick inside it ends.
    for (const auto& [name, path] :
         {std::pair{"a.pdf", "`/d/files/h/1/a.pdf`"}, {"``a` b``", "``` /d/files/h/1/``a` b`` ```"}}) {
        // The second name contains pairs of backticks, so its span is fenced with three. The
        // spaces inside keep the fence apart from the text, and Markdown drops them when it shows
        // the path.
        home.research.files = {{1, "h", name, 1536, 0, 1, 2}};
        EXPECT_THAT(files::for_agent({"/c", "/d"}, home.research.files),
                    EndsWith(fmt::format("(2 KB): {}\n", path)));
    }
}

} // namespace
} // namespace vesk_core
