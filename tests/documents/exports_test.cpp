/*
 * Compares the two documents made for people outside the app with their whole expected text.
 * summary merges the listings and keeps to what the other side may know, while topic gathers
 * everything that belongs to one thread. The records deliberately mix entries that should show
 * with ones that should not, so a filter that fails changes the text. Order, blank lines and
 * plurals are part of what is checked.
 */
#include "documents/blocks.hpp"
#include "documents/exports.hpp"
#include "harness/expect.hpp"

namespace vesk_core::exports {
namespace {

std::string summary_of(const Research& record, const std::vector<Snapshot>& snapshots) {
    return summary("key", record, snapshots, upper);
}

TEST(SummaryExport, HoldsWhatTheOtherSideShouldKnow) {
    // Zero dues are a known fact and show as "none", whereas the blank broker is left out. The
    // title loses its outer spaces, and codes such as single_family are written as words.
    Listing listing{.address = "1 Oak St",
                    .title = " Bright. ",
                    .price = 450'000,
                    .beds = 3,
                    .baths = 2.5,
                    .sqft = 1800,
                    .lot_sqft = 7200,
                    .year_built = 1978,
                    .property_type = " single_family ",
                    .status = "under_contract",
                    .days_on_market = 1,
                    .hoa_monthly = 0,
                    .tax_annual = 5100,
                    .broker = " ",
                    .url = "https://a.test/1",
                    .details = {{"walk_score", 70}, {"flood_factor", "very_low"}, {"roof", "tile"}}};
    // Facts are merged across the sources: the MLS number comes from "you", the rest from "site".
    // The last value of "site" is its earlier price, which gives "down from $460,000". "copy"
    // repeats the same listing and URL, so it isn't named as another place.
    std::vector<Snapshot> snapshots = {
        {"you", {.mls_id = "X1"}}, {"site", listing, 0, 460'000}, {"copy", listing}};
    // The note must not appear, nor the dismissed finding, the dropped question or the to-do. High
    // and medium findings become concerns. Info and the unknown severity "odd" go under "Also good
    // to know", with the unknown one first. Details of only white space add no line.
    Research record{
        .notes = {{.body = "Private"}},
        .links = {{.url = "https://b.test"}, {.url = "https://c.test", .label = "Permit"}},
        .findings = {{.topic = "hoa", .severity = "medium", .summary = "Dues rise"},
                     {.topic = "other", .severity = "high", .summary = "Smell", .details = " \n"},
                     {.topic = "records",
                      .severity = "high",
                      .summary = "Lien",
                      .details = "Filed\n2019\n\n",
                      .sources = {"a", "b"}},
                     {.topic = "hoa", .severity = "info", .summary = "Pool"},
                     {.topic = "hoa", .severity = "odd", .summary = "Unknown"},
                     {.topic = "hoa", .severity = "high", .summary = "Wrong", .dismissed = true}},
        .questions = {{.text = "Roof?", .status = "answered", .answer = "2015", .source = "seller"},
                      {.text = "Well?", .status = "open"},
                      {.text = "Fence?", .status = "dropped"},
                      {.kind = "todo", .text = "Call", .status = "open"}},
    };
    // Two spaces before a line break make Markdown break the line there, so they must stay. Of the
    // extra details only the flood factor and walk score are shown; "roof" is not.
    EXPECT_EQ(summary_of(record, snapshots),
              "# 1 Oak St\n\n"
              "**$450,000** (down from $460,000) · 3 beds · 2.5 baths · 1,800 sqft · built 1978  \n"
              "Under contract · 1 day on market · listed on YOU, [SITE](https://a.test/1)\n\n"
              "Bright.\n\n"
              "## Details\n\n- Type: single family\n- Lot: 7,200 sqft\n- HOA: none\n- Taxes: $5,100 / year\n"
              "- MLS #: X1\n- flood factor: very low\n- walk score: 70\n\n"
              "## Concerns\n\n- **Serious:** Lien\n  Filed\n  2019\n  Sources: a, b\n- **Serious:** Smell\n"
              "- **Worth a look:** Dues rise\n\n"
              "## Also good to know\n\n- Unknown\n- Pool\n\n"
              "## What we've learned\n\n- **Roof?** 2015 (source: seller)\n\n"
              "## Still finding out\n\n- Well?\n\n"
              "## Links\n\n- [https://b.test](https://b.test)\n- [Permit](https://c.test)\n");
}

TEST(SummaryExport, LeavesOutWhatIsNotKnown) {
    // Without a listing the key is the title; a listing without an address gives "Home" instead.
    EXPECT_EQ(summary_of({}, {}), "# key\n");
    // The price rose from 4 to 5, and only a drop is mentioned.
    EXPECT_EQ(summary_of({}, {{"site", {.price = 5, .beds = 1, .baths = 1, .hoa_monthly = 1200}, 0, 4}}),
              "# Home\n\n**$5** · 1 bed · 1 bath  \nlisted on SITE\n\n## Details\n\n- HOA: $1,200 / month\n");
    // The first letter takes two bytes, so capitalizing by bytes would miss it.
    EXPECT_EQ(capitalized("état"), "État");
}

TEST(TopicExport, HoldsWhatWasPostedRaisedAndFiledThere) {
    // With no listing the key stands below the title, and with one the address takes its place, as
    // the last check shows.
    Thread roof{.id = 1, .key = "project:3", .name = "Roof"};
    // Entries of thread 1 are kept, with one exception: b.jpg is filed in thread 2 but belongs to
    // note 7, so it is shown with that post. The time 86,399 is the last second of the first day.
    // A question marked answered but without an answer counts as open.
    Research record{
        .notes = {{7, "  Leaks.\n\n", "you", 86'399, 1}, {8, "Elsewhere", "you", 0, 2}},
        .links = {{.url = "https://a.test", .thread_id = 1}, {.url = "https://b.test"}},
        .files = {{.name = "a.jpg", .thread_id = 1, .note_id = 7},
                  {.name = "b.jpg", .thread_id = 2, .note_id = 7},
                  {.name = "bid.pdf", .size = 1025, .thread_id = 1}},
        .findings = {{.severity = "low", .summary = "Moss", .thread_id = 1},
                     {.severity = "high", .summary = "Rot", .thread_id = 1},
                     {.severity = "high", .summary = "Wrong", .dismissed = true, .thread_id = 1},
                     {.severity = "high", .summary = "Elsewhere", .thread_id = 2}},
        .questions =
            {{.kind = "todo", .text = "Call", .who = "Sam", .status = "done", .thread_id = 1},
             {.kind = "todo", .text = "Pay", .status = "open", .thread_id = 1},
             {.text = "Age?", .status = "answered", .answer = "9", .source = "permit", .thread_id = 1},
             {.text = "Cost?", .status = "answered", .thread_id = 1},
             {.text = "Colour?", .status = "dropped", .thread_id = 1}},
    };
    // The post keeps its leading spaces, which can matter in Markdown, and loses its trailing
    // blank lines. Findings are sorted from high to low, and the size rounds up, so 1,025 bytes
    // are 2 KB.
    EXPECT_EQ(topic(roof, record, {}),
              "# Roof\n\nproject:3\n\n"
              "**1970-01-01 · you**\n\n  Leaks.\n\nAttached: a.jpg, b.jpg\n\n"
              "## Findings\n\n- **High:** Rot\n- **Low:** Moss\n\n"
              "## Questions\n\n- Age? → 9 (source: permit)\n- Cost? (open)\n\n"
              "## To-dos\n\n- [x] Call (Sam)\n- [ ] Pay\n\n"
              "## Files and links\n\n- bid.pdf (2 KB)\n- [https://a.test](https://a.test)\n");
    std::vector<Snapshot> listed = {{"site", {.address = "1 Oak St"}}};
    EXPECT_EQ(topic(roof, {}, listed), "# Roof\n\n1 Oak St\n");
}

} // namespace
} // namespace vesk_core::exports
