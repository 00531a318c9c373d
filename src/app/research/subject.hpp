// What a research run is to be about, gathered from the database for its prompt.
#pragma once

#include "agents/prompt.hpp"
#include "app/state.hpp"

namespace vesk_app_lib {

// A question comes before a reply, and a reply before a follow-up.
struct ResearchRequest {
    std::string key; // of a home, or of a project's notes
    std::string agent_id;
    OptionalText ask;
    bool follow_up = false;
    std::optional<Id> question;
    std::optional<Id> reply; // the topic
    std::optional<Id> project;
};

struct Subject {
    Research record; // as the request's project sees it
    Thread topic;    // that the run posts to
    RunKind kind = RunKind::research;
    agents::Briefing briefing;
};

// Adds the home to the project, and creates its research topic when that is needed.
Result<Subject> gather_subject(AppState& state, const ResearchRequest& request, Seconds now);

} // namespace vesk_app_lib
