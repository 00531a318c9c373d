/*
 * Builds the prompt by filling a frame text with the home or project document and with sections
 * chosen by the kind of run. Each piece goes through the same two steps: "buyer" is reworded for a
 * seller, then the placeholders are filled. Sections with nothing to say become empty strings, so
 * the frame can name all of them every time.
 */
#include "agents/prompt.hpp"

#include "embedded/resources.hpp"

namespace vesk_core::agents {
namespace {

namespace texts = embedded::resources;

struct FocusTexts {
    std::string_view heading;
    std::string_view instructions;
    std::string_view report;
};

// The texts come back unfilled: "{topic}" and the like are left for about_focus(). Research leaves
// the switch for the return at the end, where a kind without a case of its own would also land.
FocusTexts texts_for(Focus::Kind kind) {
    switch (kind) {
    case Focus::Kind::research:
        break;
    case Focus::Kind::follow_up:
        return {"This is a follow-up: the home has been researched before.", texts::prompts_follow_up_md(),
                texts::prompts_follow_up_report_md()};
    case Focus::Kind::question:
        return {"This run is about one question only.", texts::prompts_question_md(),
                texts::prompts_question_report_md()};
    case Focus::Kind::reply:
        return {
            "This run is a reply in one of the home's topics, \"{topic}\": the buyer asked something there.",
            texts::prompts_reply_md(), texts::prompts_reply_report_md()};
    case Focus::Kind::project_reply:
        return {"This run is a reply in one of the project's own topics, \"{topic}\": the buyer asked "
                "something about the project as a whole.",
                texts::prompts_project_reply_md(), texts::prompts_project_reply_report_md()};
    }
    return {"Research it on the web and write a report.", texts::prompts_research_md(),
            texts::prompts_research_report_md()};
}

class PromptWriter {
public:
    explicit PromptWriter(const Briefing& briefing) : briefing_(briefing) {}

    std::string prompt() const {
        auto [heading, instructions, report] = texts_for(briefing_.focus.kind);
        // The sections are complete before they go into the frame. They go in as values, so braces
        // in a document or a post are not read as placeholders.
        return fill(texts::prompts_frame_md(), fmt::arg("role", addressed(role())),
                    fmt::arg("heading", about_focus(heading)),
                    fmt::arg("tag", on_project() ? "project" : "home"),
                    fmt::arg("document", briefing_.document), fmt::arg("files", files()),
                    fmt::arg("ask", ask()), fmt::arg("focus", about_focus(instructions)),
                    fmt::arg("playbook", playbook()), fmt::arg("report", about_focus(report)));
    }

private:
    bool on_project() const { return briefing_.focus.kind == Focus::Kind::project_reply; }

    // Our texts and the playbooks are written for a buyer. What is filled into them is never reworded.
    std::string addressed(std::string_view text) const {
        // Replaces plain substrings, so "buyer's" becomes "owner's" and "home buyer" becomes "home
        // owner". A placeholder with "buyer" in its name would be renamed too, and then not be
        // found.
        return briefing_.role == Role::selling ? replace_all(text, "buyer", "owner") : std::string(text);
    }

    template <class... Values>
    std::string fill(std::string_view text, const Values&... values) const {
        // The texts are known only at run time, so fmt can't check them while compiling. A
        // placeholder without a matching argument throws, and a literal brace in a text must be
        // doubled.
        return fmt::format(fmt::runtime(addressed(text)), values...);
    }

    std::string_view role() const {
        // Comes before the role, because a project holds several homes and a seller's text speaks
        // of one.
        if (on_project())
            return "You're helping a home buyer (or their agent) with a project in Vesk: homes they're "
                   "considering, and what they're looking for.";
        if (briefing_.role == Role::selling)
            return "You're helping a homeowner get ready to sell their own home, which they're tracking in "
                   "Vesk: what research on it would turn up (for the seller's disclosure, and to fix or "
                   "explain ahead of time), what to do before listing, and what it's worth.";
        return "You're helping a home buyer do due diligence on a property they're tracking in Vesk.";
    }

    std::string about_focus(std::string_view text) const {
        // The names bind by position, so they must follow the order of Focus's fields. All values
        // are passed for every kind; fmt ignores the ones that a text doesn't use.
        const auto& [kind, question, topic, posts] = briefing_.focus;
        auto who = question.who ? fmt::format(" (who could answer: {})", *question.who) : "";
        return fill(trim_end(text), fmt::arg("id", question.id), fmt::arg("question", question.text),
                    fmt::arg("who", who), fmt::arg("topic", topic), fmt::arg("posts", posts));
    }

    std::string files() const {
        if (briefing_.files.empty())
            return "";
        // The newline in front belongs to this section, so the frame gets no stray blank line when
        // there are no files.
        return fill(
            "\nThe buyer attached these files (quotes, reports, disclosures, and so on). Read each one "
            "with your file reading tool before you start; they're often the best source there is. "
            "Don't change or move them.\n\n{}",
            trim_end(briefing_.files));
    }

    std::string ask() const {
        auto ask = non_blank(briefing_.ask);
        if (!ask)
            return "";
        // Every line needs its own mark to stay within the quote: "a\nb" becomes "> a\n> b". The
        // buyer's words are a value here, so they keep their wording.
        return fill("\nThe buyer asked for this run specifically:\n\n> {}\n",
                    replace_all(*ask, "\n", "\n> "));
    }

    std::string playbook() const {
        const auto& playbook = briefing_.playbook;
        if (!playbook)
            return "";
        // Values are not reworded by fill(), so the name and body are addressed here. Being
        // values, they may contain braces.
        return fill("\nThe buyer's playbook for this kind of topic ({}). Follow it; it overrides the general "
                    "rules below where they differ:\n\n<playbook>\n{}\n</playbook>\n",
                    addressed(playbook->name), addressed(trim(playbook->body)));
    }

    // Not a copy: the briefing must outlive the writer.
    const Briefing& briefing_;
};

} // namespace

std::string research_prompt(const Briefing& briefing) {
    return PromptWriter(briefing).prompt();
}

} // namespace vesk_core::agents
