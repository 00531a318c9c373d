#include "app/research/run_task.hpp"

#include "model/research.hpp"
#include "shell/shell.hpp"

namespace vesk_app_lib {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t characters_quoted = 400;

struct ResearchDone {
    OptionalText error;
    std::string key;
    bool ok = false;
    std::optional<Research> research;
    OptionalText stop_reason;
    Id thread = 0;

    VESK_RECORD(ResearchDone, error, key, ok, research, stop_reason, thread)
};

// Until Settings is done with the same agent, whose process would share the agent's state with this run's.
// False when the user stopped the run first.
Result<bool> wait_for_check(AppState& state, const RunContext& run, const std::stop_token& stop) {
    auto over = state.checking.over(run.agent_id);
    if (over.stop_requested())
        return true;
    state.runs.report(run.key, acp::Status{fmt::format("Waiting for Settings to finish checking {}…",
                                                       run.assignment.agent.name)});
    std::stop_source waiting;
    std::stop_callback when_over(over, [&] { waiting.request_stop(); });
    std::stop_callback when_stopped(stop, [&] { waiting.request_stop(); });
    // Before the agent has started, nothing can be asked of the user: a control can only be a stop.
    if (run.controls->receive(waiting.get_token()))
        return false;
    if (stop.stop_requested())
        return stopped();
    return true;
}

Result<acp::Outcome> run_agent(AppState& state, const RunContext& run, const std::stop_token& quitting) {
    TimeLimit limit(run.time_limit, quitting);
    auto on_event = [&](const acp::Event& event) { state.runs.report(run.key, event); };
    auto outcome = [&]() -> Result<acp::Outcome> {
        if (!TRY(wait_for_check(state, run, limit.token())))
            return acp::Outcome{.stop_reason = "cancelled"};
        return acp::run(run.assignment, on_event, *run.controls, limit.token());
    }();
    if (!outcome && limit.expired())
        return fail("stopped after {} minutes", run.time_limit / 1min);
    return outcome;
}

// Gives the post, or none for a run that was stopped before it wrote anything. An error is the run's failure.
Result<std::optional<Id>> post_report(Db& db, const RunContext& run, const Result<acp::Outcome>& ended) {
    auto outcome = TRY(ended);
    const auto& name = run.assignment.agent.name;
    if (outcome.tool_calls == 0 && !outcome.cancelled())
        return fail("{} didn't research anything: {}", name,
                    first_characters(outcome.report, characters_quoted));
    if (outcome.report.empty() && !outcome.cancelled())
        return fail("{} finished without a report ({})", name, outcome.stop_reason);
    if (outcome.report.empty())
        return std::nullopt;

    // A topic without posts can be deleted while the agent works, and an hour's report must not go with it.
    auto thread =
        db.check_thread(run.key, run.thread) ? run.thread : TRY(db.research_thread(run.key, unix_now()));
    auto post = TRY(db.add_post(run.key, thread, outcome.report, run.agent_id, unix_now()));
    if (auto credited = db.credit_to_post(run.key, thread, run.agent_id, run.started_at, post.id); !credited)
        warn("couldn't link run {}'s findings to its post: {}", run.id, credited.error());
    return post.id;
}

ResearchDone settle(Db& db, const RunContext& run, const Result<acp::Outcome>& outcome) {
    RunEnd end;
    // What the agent left running stays with the run, however well it went.
    if (auto post = post_report(db, run, outcome))
        end = {
            .outcome = outcome->cancelled() ? "stopped" : "done", .error = outcome->left, .note_id = *post};
    else
        end = {.outcome = "failed", .error = post.error()};

    if (auto record = db.research_for(run.key, run.project)) {
        end.links_added = std::max<std::int64_t>(0, std::ssize(record->links) - run.links_at_start);
        end.files_added = std::max<std::int64_t>(0, std::ssize(record->files) - run.files_at_start);
    }
    if (auto recorded = db.finish_run(run.id, end, unix_now()); !recorded)
        warn("couldn't record the end of research run {}: {}", run.id, recorded.error());

    ResearchDone done{.key = run.key, .thread = run.thread};
    if (end.outcome == "failed")
        done.error = end.error;
    done.ok = !done.error;
    if (auto record = db.research_for(run.key, run.project))
        done.research = std::move(*record);
    if (outcome)
        done.stop_reason = outcome->stop_reason;
    return done;
}

} // namespace

void run_task(AppState& state, const RunContext& run, const std::stop_token& quitting) {
    auto outcome = run_agent(state, run, quitting);
    state.runs.remove(run.key);
    close_browser(state, run);
    if (!outcome && quitting.stop_requested())
        return;
    auto done = settle(*state.db.lock(), run, outcome);
    shell::emit("research-done", done);
}

void close_browser(AppState& state, const RunContext& run) {
    if (run.browser_token)
        state.bridge->unregister(*run.browser_token);
}

} // namespace vesk_app_lib
