// The commands that start a research run and steer it.
#include "app/commands/groups.hpp"
#include "app/research/start.hpp"

namespace vesk_app_lib {
namespace {

Result<> start(AppState& state, const std::string& key, const std::string& agent_id, const OptionalText& ask,
               std::optional<bool> follow_up, OptionalId question, OptionalId reply, OptionalId project) {
    // A missing `follow_up` counts as false. The braces fill the request by position, so their
    // order has to follow its fields.
    return start_research(state, {key, agent_id, ask, follow_up.value_or(false), question, reply, project});
}

// Steers a run through the same entry as `cancel_research`: the type of the message tells the two
// apart. A missing option is handed on, not refused.
Result<> answer_permission(AppState& state, const std::string& key, const std::string& request,
                           const OptionalText& option) {
    return state.runs.control(key, acp::Answer{request, option});
}

Result<> cancel_research(AppState& state, const std::string& key) {
    return state.runs.control(key, acp::Cancel{});
}

} // namespace

// Values reach the handler by position. In `start_research` the question, reply and project share
// one type, so swapping two of those arguments would still compile and send the wrong id.
CommandRows research_run_commands() {
    constexpr auto key = arg<std::string>("key");
    return {
        sync("start_research", start, key, arg<std::string>("agentId"), arg<OptionalText>("ask"),
             arg<std::optional<bool>>("followUp"), arg<OptionalId>("question"), arg<OptionalId>("reply"),
             project_arg),
        sync("answer_permission", answer_permission, key, arg<std::string>("request"),
             arg<OptionalText>("option")),
        sync("cancel_research", cancel_research, key),
    };
}

} // namespace vesk_app_lib
