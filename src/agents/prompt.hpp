// The one text that an agent is given for a research run. Its wording is in resources/prompts/.
#pragma once

#include "model/research.hpp"
#include "store/playbooks.hpp"

namespace vesk_core::agents {

// What a run is about.
struct Focus {
    enum class Kind { research, follow_up, question, reply, project_reply };

    Kind kind = Kind::research;
    // For a question.
    Question question;
    // For a reply: the topic's name, and its posts as Markdown.
    std::string topic;
    std::string posts;
};

struct Briefing {
    std::string document; // the home, or the project, as Markdown
    std::string files;
    OptionalText ask;
    Focus focus;
    Role role = Role::buying;
    std::optional<Playbook> playbook;
};

std::string research_prompt(const Briefing& briefing);

} // namespace vesk_core::agents
