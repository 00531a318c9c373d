/*
 * Checks the text that research_prompt() builds, by looking for fragments instead of the whole.
 * The fragments often span the seam between two sections, so they also show that nothing stands
 * between them. The inputs carry braces, quotes and the word "buyer" to prove that a user's text
 * passes through unchanged.
 */
#include "agents/prompt.hpp"
#include "harness/expect.hpp"

namespace vesk_core::agents {
namespace {

using Kind = Focus::Kind;

TEST(ResearchPrompt, LeavesOutTheSectionsThatHaveNothingToSay) {
    // The braces must not be taken for a placeholder, and an ask of nothing but white space counts
    // as none.
    auto prompt = research_prompt({.document = "# {Home}", .ask = " \n "});
    EXPECT_THAT(prompt,
                StartsWith("You're helping a home buyer do due diligence on a property they're tracking in "
                           "Vesk. Research it on the web and write a report.\n\n<home>\n# {Home}\n</home>"
                           "\n\n\nRead the buyer's notes"));
    EXPECT_THAT(prompt, HasSubstr("when they're public.\n\nRules:\n- Cite a source"));
    EXPECT_THAT(prompt, EndsWith("each also recorded with `add_question`.\n"));
}

TEST(ResearchPrompt, SaysWhatEachKindOfRunIsAbout) {
    // A question without `who` loses the whole bracket, so "Roof?" is followed directly by the
    // blank line. The quotes in a topic's title are not escaped.
    const std::pair<Focus, std::vector<std::string>> cases[] = {
        {{Kind::follow_up}, {"Vesk. This is a follow-up", "in Markdown:\n\n## What's new\n"}},
        {{Kind::question, {.id = 7, .text = "Roof?", .who = "HOA"}},
         {"The question (#7): Roof? (who could answer: HOA)\n\nFind", "(id 7)", "\n## Answer\n"}},
        {{Kind::question, {.id = 7, .text = "Roof?"}}, {"Roof?\n\nFind"}},
        {{Kind::reply, {}, R"(The "A" list)", "Post\n"},
         {R"(home's topics, "The "A" list": the)", "<topic>\nPost\n</topic>", "options side by side"}},
        {{Kind::project_reply, {}, "Areas", "Post\n"},
         {R"(own topics, "Areas": the)", "(or their agent)", "<project>\nDoc\n</project>",
          "to compare homes"}},
    };
    for (const auto& [focus, parts] : cases)
        for (const auto& part : parts)
            EXPECT_THAT(research_prompt({.document = "Doc", .focus = focus}), HasSubstr(part));
}

TEST(ResearchPrompt, CallsASellerTheOwnerButRewordsNothingOfTheirs) {
    for (auto kind : {Kind::research, Kind::follow_up, Kind::question, Kind::reply, Kind::project_reply}) {
        auto prompt =
            research_prompt({.document = "my buyer",
                             .files = "- /files/my buyer-report.pdf\n",
                             .ask = "Is my buyer\nserious?",
                             .focus = {kind, {.text = "my buyer", .who = "my buyer"}, "my buyer", "my buyer"},
                             .role = Role::selling,
                             .playbook = Playbook{.name = "Design", .body = "\nAsk the buyer {}.\n"}});
        // Every line of the ask gets its own "> ", so a second line can't pass for the prompt's
        // own text.
        EXPECT_THAT(prompt,
                    HasSubstr("/files/my buyer-report.pdf\n\nThe owner asked for this run specifically:"
                              "\n\n> Is my buyer\n> serious?\n"));
        // A playbook's "buyer" does become "owner", unlike the user's words; its outer line breaks
        // are trimmed and its braces kept.
        EXPECT_THAT(prompt, HasSubstr("<playbook>\nAsk the owner {}.\n</playbook>\n\nRules:"));
        EXPECT_THAT(prompt, Not(HasSubstr("my owner")));
        // Once each "my buyer" of the inputs is cut out, a "buyer" still left would come from the
        // prompt's own wording.
        EXPECT_THAT(replace_all(prompt, "my buyer", ""), Not(HasSubstr("buyer")));
    }
}

} // namespace
} // namespace vesk_core::agents
