// Turning the user's request into a research run that is going.
#pragma once

#include "app/research/subject.hpp"

namespace vesk_app_lib {

// Returns once the run is recorded; the page hears the rest through "research-event" and "research-done".
Result<> start_research(AppState& state, ResearchRequest request);

} // namespace vesk_app_lib
