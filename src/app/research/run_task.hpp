// A research run that has been started: the agent's work, the posting of its report and the record of its
// end.
#pragma once

#include "agents/acp/run.hpp"
#include "app/state.hpp"

namespace vesk_app_lib {

struct RunContext {
    Id id = 0;
    std::string key;
    std::optional<Id> project;
    Id thread = 0;
    std::string agent_id;
    Seconds started_at = 0;
    // Of the record as the run's project sees it.
    std::int64_t links_at_start = 0;
    std::int64_t files_at_start = 0;

    acp::Assignment assignment;
    Duration time_limit = std::chrono::minutes(60);
    RunningRuns::Controls controls;
    OptionalText browser_token;
};

// Takes the run out of AppState::runs and ends with "research-done". A run that the token cuts short stays
// open in the database, and the next start-up marks it as interrupted.
void run_task(AppState& state, const RunContext& run, const std::stop_token& quitting);

// From here on the run's token opens nothing.
void close_browser(AppState& state, const RunContext& run);

} // namespace vesk_app_lib
