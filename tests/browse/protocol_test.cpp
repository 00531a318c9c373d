/*
 * Pins down the bridge's messages in both directions and the text an agent is given for a page.
 * The protocol tests write requests and replies as JSON lines, read them back and check the error
 * for each malformed one. The page tests fill a Snapshot by hand and compare for_agent's result,
 * including the dialogs and the points at which long pages are cut. Exact strings matter here,
 * since both the other end and the agent read them.
 */
#include "browse/protocol.hpp"
#include "harness/expect.hpp"

namespace vesk_core::browse {
namespace {

std::string request_with(std::string_view action) {
    return fmt::format(R"({{"token":"t","action":{}}})", action);
}

TEST(BridgeProtocol, WritesEveryMessageAsOneLineThatReadsBack) {
    // Covers the edges of the format: the largest 32-bit ref, a newline that must stay escaped so
    // that the message remains one line, and an absent name that is written as null.
    const std::pair<Action, std::string_view> actions[] = {
        {action::Open{"http://a"}, R"({"type":"open","url":"http://a"})"},
        {action::Snapshot{}, R"({"type":"snapshot"})"},
        {action::Click{4294967295}, R"({"type":"click","ref":4294967295})"},
        {action::Fill{0, "a\nb", true}, R"({"type":"fill","ref":0,"text":"a\nb","submit":true})"},
        {action::Back{}, R"({"type":"back"})"},
        {action::AskUser{"é"}, R"({"type":"ask_user","ask":"é"})"},
        {action::SaveFile{"http://a"}, R"({"type":"save_file","url":"http://a","name":null})"},
    };
    for (const auto& [action, json] : actions) {
        auto line = request_with(json) + '\n';
        // Checks writing on its own and then reading followed by writing, so a field lost on the
        // way in would show.
        EXPECT_EQ(to_line(Request{"t", action}), line);
        EXPECT_EQ(to_line(must(read_request(line))), line);
    }

    // Fields may come in any order, with "result" last here, and absent ones take defaults.
    // Writing puts them in a fixed order and spells the defaults out.
    EXPECT_EQ(
        to_line(must(read_reply(R"({"url":"u","elements":[{"ref":1,"kind":"link"}],"result":"page"})"))),
        R"({"result":"page","url":"u","title":"","text":"","elements":[{"ref":1,"kind":"link",)"
        R"("label":"","value":null,"options":[],"href":null,"checked":null,"disabled":false}],)"
        R"("blocked":null})"
        "\n");
}

TEST(BridgeProtocol, NamesWhatIsWrongWithAMessage) {
    // A value that isn't an object is reported like one without a type. Repeated fields are
    // refused rather than letting one win, and 4294967296 is the first ref too large for 32 bits.
    const std::pair<std::string_view, std::string_view> actions[] = {
        {R"({"url":"u"})", "missing field `type`"},
        {R"(7)", "missing field `type`"},
        {R"({"type":"jump"})",
         "`jump`, expected one of `open`, `snapshot`, `click`, `fill`, `back`, `ask_user`, `save_file`"},
        {R"({"type":"back","type":"open"})", "duplicate field `type`"},
        {R"({"type":"open","url":"a","url":"b"})", "duplicate field `url`"},
        {R"({"type":"fill","ref":1})", "missing field `text`"},
        {R"({"type":"click","ref":-1})", "`ref`"},
        {R"({"type":"click","ref":2.5})", "`ref`"},
        {R"({"type":"click","ref":4294967296})", "`ref`"},
    };
    for (auto [json, error] : actions)
        EXPECT_THAT(error_of(read_request(request_with(json))), HasSubstr(std::string(error)));
    // A title may be left out, as above, but may not be null.
    EXPECT_THAT(error_of(read_reply(R"({"result":"page","url":"u","title":null})")), HasSubstr("`title`"));
    // Text after the closing brace spoils the whole reply.
    EXPECT_FALSE(read_reply(R"({"result":"skipped","reason":"r"} more)"));
}

TEST(PageText, ShowsEachKindOfElement) {
    // Absent and empty differ for an element: the input with value "" shows = "", while the links
    // show no value at all. In the same way the checkbox says unchecked because checked is false,
    // not unset.
    Snapshot page{
        .url = "http://a/",
        .title = " Permits ",
        .text = "\nSearch\n",
        .elements = {{.ref = 1, .kind = "link", .href = "https://b/"},
                     {.ref = 2, .kind = "link", .label = "Say \"hi\"", .href = "mailto:a@b"},
                     {.ref = 3, .kind = "input[text]", .value = "", .disabled = true},
                     {.ref = 4, .kind = "select", .value = "A", .options = {"A", "B"}},
                     {.ref = 5, .kind = "checkbox", .checked = false}},
        .blocked = "a captcha",
    };
    EXPECT_EQ(page.for_agent(), R"(URL: http://a/
Title: Permits

This page may be showing a captcha. If it won't let you through, call browser_ask_user to have the buyer get past it.

## Text

Search

## Elements (use the number with browser_click or browser_fill)

[1] link → https://b/
[2] link "Say \"hi\""
[3] input[text] = "" (disabled)
[4] select = "A" (options: A | B)
[5] checkbox (unchecked)
)");
    // Text that is only white space counts as none, and the page then ends with advice on what
    // else to try.
    EXPECT_THAT(Snapshot{.text = " "}.for_agent(), EndsWith("or fetch the URL yourself.)\n"));
}

TEST(PageText, TellsOfThePagesDialogs) {
    // Each kind has its own outcome: an alert is closed, a confirm or prompt is cancelled and a
    // leave-page question is answered Leave. Line breaks in a message are escaped to keep each
    // dialog on one line.
    Snapshot page{
        .url = "http://a/",
        .text = "Hi",
        .dialogs = {
            {"alert", "Welcome!\nRead on"}, {"confirm", "Sure?"}, {"prompt", "Name"}, {"leave_page", ""}}};
    EXPECT_EQ(page.for_agent(), R"(URL: http://a/
Title: 

## Dialogs the page put up, answered at once

alert "Welcome!\nRead on" (closed)
confirm "Sure?" (answered Cancel)
prompt "Name" (answered Cancel)
leave-page question "" (answered Leave)

## Text

Hi
)");
    // Written only when there are some, so that a reply reads as before otherwise.
    auto written = to_line(Reply(page));
    EXPECT_THAT(written,
                EndsWith(R"("blocked":null,"dialogs":[{"kind":"alert","message":"Welcome!\nRead on"},)"
                         R"({"kind":"confirm","message":"Sure?"},{"kind":"prompt","message":"Name"},)"
                         R"({"kind":"leave_page","message":""}]})"
                         "\n"));
    EXPECT_EQ(std::get<Snapshot>(read_reply(written).value()).dialogs.size(), 4);
    EXPECT_THAT(to_line(Reply(Snapshot{.url = "http://a/"})), Not(HasSubstr("dialogs")));
}

TEST(PageText, TellsWhatTheWindowRefusedThePage) {
    // The last kind is unknown to for_agent, which then shows its name and message without
    // claiming an outcome.
    Snapshot page{.url = "http://a/",
                  .dialogs = {{"download", "http://a/deed.pdf"},
                              {"sign_in", "County clerk"},
                              {"print", ""},
                              {"file", ""},
                              {"all_storage", ""},
                              {"later", "Hi"}}};
    EXPECT_THAT(page.for_agent(), HasSubstr(R"(## Dialogs the page put up, answered at once

download of "http://a/deed.pdf" (refused: this window saves no files; save_file stores it in the home's files)
sign-in "County clerk" (not shown: the page asks for a user name and password; call browser_ask_user to have the buyer sign in)
print dialog (not shown: this window doesn't print)
file chooser (not shown: a page here can't be given a file)
what every site stored was removed, but their cookies: a site may keep 50 MB and all sites 300 MB. Their pages may have lost what they saved; open them again if they don't work
later "Hi"
)"));
}

TEST(PageText, IsBoundedWhateverThePage) {
    // Starts exactly at both limits, 300 elements and 20,000 characters. Each é takes two bytes,
    // so a limit counted in bytes would already cut this text.
    Snapshot page{.elements = std::vector<Element>(300, {.ref = 1, .kind = "link"})};
    for (int count = 0; count < 20'000; ++count)
        page.text += "é";
    EXPECT_THAT(page.for_agent(), Not(HasSubstr("…")));

    // One more character and one more element cross both limits. All listed elements have ref 1,
    // so the last line shown is "[1] link" and 301 is the one left out.
    page.text += "x";
    page.elements.push_back({.ref = 301, .kind = "link"});
    EXPECT_THAT(page.for_agent(), HasSubstr("é\n[… cut off after 20000 characters]\n"));
    EXPECT_THAT(page.for_agent(), EndsWith("[1] link\n[… 1 more not listed]\n"));

    // Choices count by characters, whatever their bytes: ten of 90 and their separators fit in 1,000.
    std::string choice;
    for (int count = 0; count < 90; ++count)
        choice += "é";
    // Ten choices take 10 × 90 + 9 × 3 = 927 characters. The eleventh would make 1,020, so it is
    // only counted.
    Snapshot list{.elements = {{.ref = 1, .kind = "select", .options = std::vector(11, choice)}}};
    EXPECT_THAT(list.for_agent(), EndsWith(fmt::format("{} | … 1 more)\n", choice)));
}

} // namespace
} // namespace vesk_core::browse
