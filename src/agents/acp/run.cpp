/*
 * Takes one prompt through an agent and gathers its final report. `run` starts the process, and
 * `run_with` gives the connection to a `Session`, whose `converse` sends `initialize`,
 * `session/new`, the choice of mode and model, and `session/prompt`, in that order. Each goes
 * through `call`, which also handles the agent's updates, its requests and the user's controls
 * until the answer comes. A second thread passes the controls on and shares `cancelled_` and
 * `give_up_` with the first.
 */
#include "agents/acp/run.hpp"

#include "agents/acp/connection.hpp"
#include "agents/acp/session_setup.hpp"
#include "agents/acp/tool_calls.hpp"

namespace vesk_core::acp {
namespace {

constexpr int authentication_required = -32000;

// No option means that the request was cancelled, not decided. Option `a1` gives the outcome
// `selected` with `optionId` `a1`.
Json permission_outcome(const OptionalText& option) {
    if (!option)
        return {{"outcome", {{"outcome", "cancelled"}}}};
    return {{"outcome", {{"outcome", "selected"}, {"optionId", *option}}}};
}

Plan plan_of(const Json& update) {
    Plan plan;
    for (const auto& entry : items_of(member(update, "entries")))
        plan.entries.push_back(
            {std::string(text_of(member(entry, "content"))), std::string(text_of(member(entry, "status")))});
    return plan;
}

// Serves a single run. It keeps references to the assignment, the agent and the callback, so all
// three must outlive it.
class Session {
public:
    Session(const Assignment& assignment, Peer& agent, const OnEvent& on_event)
        : assignment_(assignment), name_(assignment.agent.name), on_event_(on_event), agent_(agent) {}

    Result<Outcome> run(Channel<Control>* controls, const std::stop_token& stop) {
        // `give_up_` gathers the reasons to end early: the caller's token, a time to cancel that
        // ran out, and a Cancel before the prompt. The calls to the agent therefore need just one
        // token.
        std::stop_callback give_up_on_stop(stop, [this] { give_up_.request_stop(); });
        std::optional<std::jthread> relay;
        // On return the jthread is asked to stop and is joined, which also cuts short a time to
        // cancel that is still running.
        if (controls)
            relay.emplace([&](const std::stop_token& ended) { relay_controls(*controls, ended); });

        auto stop_reason = converse();
        // The relay still runs during this hang-up, so a time to cancel that runs out now can
        // still fire the token.
        auto left = left_running(agent_.hang_up(given_up()));
        if (left)
            on_event_(Status{*left});
        // However an agent that was told to stop ends, it has stopped.
        if (cancelled_)
            stop_reason = "cancelled";
        // The check keeps the sentence about what was left from standing twice in one message.
        if (!stop_reason)
            return Failure(left && !contains(stop_reason.error(), *left)
                               ? fmt::format("{}. {}", stop_reason.error(), *left)
                               : stop_reason.error());
        return Outcome{std::string(trim(report_)), *stop_reason, calls_made_, std::move(left)};
    }

private:
    std::stop_token given_up() const { return give_up_.get_token(); }

    OptionalText left_running(const Leftovers& left) const {
        if (left.lost_track)
            return lost_track_of(name_);
        if (!left.processes.empty())
            return fmt::format("{} left running what Vesk may not end: {}", name_,
                               join(left.processes, "; "));
        return std::nullopt;
    }

    // Has a thread of its own, so that the time to cancel runs even while the agent is not reading.
    void relay_controls(Channel<Control>& controls, const std::stop_token& ended) {
        while (auto control = controls.receive(ended)) {
            bool cancels = std::holds_alternative<Cancel>(*control);
            // Set before the Cancel is passed on, so that it is true when `obey` closes the open
            // permission requests. Otherwise the last of them would announce "Researching…" after
            // "Stopping…".
            if (cancels)
                cancelled_ = true;
            agent_.interject(std::move(*control));
            if (cancels) {
                // By default, an agent that is still busy 10 seconds after the Cancel is given up
                // on. A run that ends sooner fires `ended`, which wakes this thread.
                if (sleep_for(assignment_.time_to_cancel, ended))
                    give_up_.request_stop();
                return;
            }
        }
    }

    // Gives the stop reason.
    Result<std::string> converse() {
        on_event_(Status{fmt::format("Starting {}…", name_)});
        auto initialized = TRY(call({"initialize", initialize_params()}));
        // A missing version, or one that isn't a number, is let through.
        if (const auto& version = member(initialized, "protocolVersion"); version.is_number() && version != 1)
            return fail("{} speaks version {} of the agent protocol, and Vesk speaks version 1", name_,
                        to_json_text(version));

        auto session = TRY(call(new_session(assignment_, initialized)));
        if (!member(session, "sessionId").is_string())
            return fail("{} didn't open a session", name_);
        on_event_(Status{"Researching…"});
        // Mode and model are chosen before the prompt goes out, so that the whole prompt runs
        // under them.
        if (const auto& mode = assignment_.agent.mode)
            choose("mode", *mode, select_mode(session, *mode));
        if (const auto& model = assignment_.agent.model)
            choose("model", *model, select_model(session, *model));
        // `choose` doesn't pass failures on, so a stop that came during it has to be caught here,
        // before the prompt is sent.
        if (give_up_.stop_requested())
            return stopped();

        // Tells `obey` that a Cancel now goes to the agent as `session/cancel`. It must be set
        // before the call, because controls are obeyed inside it.
        prompted_session_ = member(session, "sessionId");
        Json text{{"type", "text"}, {"text", assignment_.prompt}};
        Json params{{"sessionId", prompted_session_}, {"prompt", Json::array({std::move(text)})}};
        auto answer = TRY(call({"session/prompt", std::move(params)}));
        // An agent that answers without a stop reason counts as having ended its turn.
        return member_as<std::string>(answer, "stopReason").value_or("end_turn");
    }

    // The run is worth more than the choice, so it goes on without it.
    void choose(std::string_view what, std::string_view choice, std::optional<Request> request) {
        // No request means that the session doesn't offer the choice; a failed call means that the
        // agent refused it. A call that failed because the run is being given up isn't reported as
        // a refusal.
        if (!request)
            on_event_(Status{fmt::format("{} has no {} {}; researching with its default…", name_, what,
                                         in_quotes(choice))});
        else if (!call(std::move(*request)) && !give_up_.stop_requested())
            on_event_(Status{fmt::format("{} refused the {} {}; researching with its default…", name_, what,
                                         in_quotes(choice))});
    }

    // Sends a request, and attends to everything else until its answer comes.
    Result<Json> call(Request request) {
        auto id = agent_.request(request.method, std::move(request.params), given_up());
        if (!id)
            return agent_.ended_early(name_, given_up());
        while (auto incoming = agent_.receive(given_up())) {
            // Controls arrive in the same queue as the agent's messages, so `waiting_`, `report_`
            // and `tool_calls_` are touched by one thread and need no lock.
            if (const auto* control = std::get_if<Control>(&*incoming))
                std::visit([this](const auto& wish) { obey(wish); }, *control);
            else if (const auto& message = std::get<Json>(*incoming); is_answer(message, *id))
                return result_of(message);
            else
                attend_to(message);
        }
        return agent_.ended_early(name_, given_up());
    }

    Result<Json> result_of(const Json& answer) const {
        const auto& error = member(answer, "error");
        if (error.is_null())
            return member(answer, "result");
        // This code gets Vesk's own text, which tells the user where to go, in place of the
        // agent's message.
        if (member(error, "code") == authentication_required)
            return fail("{} isn't signed in. Connect it in Settings.", name_);
        return fail("{}: {}", name_, error_text(error));
    }

    void attend_to(const Json& message) {
        auto method = text_of(member(message, "method"));
        const auto& params = member(message, "params");
        // Other notifications can be dropped, but an unknown request has to be refused, since the
        // agent may be waiting for its answer.
        if (!is_request(message)) {
            if (method == "session/update")
                report_update(member(params, "update"));
        } else if (method == "session/request_permission") {
            ask_permission(member(message, "id"), params);
        } else {
            ignore(agent_.refuse(member(message, "id"), given_up()));
        }
    }

    void report_update(const Json& update) {
        auto kind = text_of(member(update, "sessionUpdate"));
        std::string text(text_of(member(member(update, "content"), "text")));
        if (kind == "agent_message_chunk" && !text.empty()) {
            report_ += text;
            on_event_(Message{std::move(text)});
        } else if (kind == "agent_thought_chunk" && !text.empty()) {
            on_event_(Thought{std::move(text)});
        } else if (kind == "tool_call") {
            ++calls_made_;
            // Keeps just the text after the last tool call: "a", a tool call and then "b" give the
            // report "b". A `tool_call_update` doesn't clear it, so a late status can't wipe the
            // final message.
            report_.clear();
            report_tool(update);
        } else if (kind == "tool_call_update") {
            report_tool(update);
        } else if (kind == "plan") {
            on_event_(plan_of(update));
        }
    }

    void report_tool(const Json& update) {
        // An update may leave out the title or the kind. The event then goes without them, while
        // `tool_calls_` keeps the earlier values for a permission request.
        tool_calls_.note(update);
        on_event_(Tool{.id = std::string(text_of(member(update, "toolCallId"))),
                       .title = member_as<std::string>(update, "title"),
                       .kind = member_as<std::string>(update, "kind"),
                       .status = member_as<std::string>(update, "status")});
    }

    void ask_permission(const Json& id, const Json& request) {
        // After a Cancel the relay reads no more controls, so no answer from the user could reach
        // this request.
        if (cancelled_)
            return answer_permission(id, std::nullopt);
        // Noted first, because `describe` and `needs_no_permission` look the call up by its id,
        // and the agent may not have reported it before.
        tool_calls_.note(member(request, "toolCall"));
        auto permission = tool_calls_.describe(request);
        auto once = std::ranges::find(permission.options, "allow_once", &PermissionOption::kind);
        // Vesk gives this permission by itself just as `allow_once`, so nothing lasting is
        // granted. If the agent doesn't offer that option, the user is asked.
        if (once != permission.options.end() && tool_calls_.needs_no_permission(request))
            return answer_permission(id, once->id);

        // The user's side sees an id made here, `p1`, `p2` and so on. `waiting_` leads from it
        // back to the agent's own id, whichever JSON type that has.
        permission.request = fmt::format("p{}", ++permissions_asked_);
        waiting_.emplace(permission.request, id);
        // The status line shows in places where the request does not.
        on_event_(Status{"Waiting for your permission…"});
        on_event_(permission);
    }

    // A failure to write means that the agent has gone, which the end of its output tells.
    void answer_permission(const Json& id, const OptionalText& option) {
        ignore(agent_.answer(id, permission_outcome(option), given_up()));
    }

    void obey(const Answer& answer) {
        // Taking the entry out in the same step means that a second answer, or one to an unknown
        // request, does nothing.
        if (auto waiting = waiting_.extract(answer.request)) {
            answer_permission(waiting.mapped(), answer.option);
            on_event_(PermissionDone{answer.request});
            // While another request is open, the status goes on saying that Vesk waits.
            if (waiting_.empty() && !cancelled_)
                on_event_(Status{"Researching…"});
        }
    }

    void obey(Cancel) {
        on_event_(Status{"Stopping…"});
        // Before the prompt there is no work to wind up.
        if (prompted_session_.is_null())
            give_up_.request_stop();
        else
            ignore(agent_.notify("session/cancel", {{"sessionId", prompted_session_}}, given_up()));
        // The agent may be held up by these requests and couldn't end its turn without an answer.
        // Each pass takes one entry out, so the loop ends.
        while (!waiting_.empty())
            obey(Answer{waiting_.begin()->first, std::nullopt});
    }

    const Assignment& assignment_;
    const std::string& name_;
    const OnEvent& on_event_;
    Peer& agent_;
    std::stop_source give_up_;
    // Written by the relay's thread and read by the session's, hence atomic.
    std::atomic<bool> cancelled_ = false;

    Json prompted_session_;
    std::string report_;
    std::size_t calls_made_ = 0;
    ToolCalls tool_calls_;
    int permissions_asked_ = 0;
    std::map<std::string, Json> waiting_; // the agent's id of each request that the user has yet to answer
};

} // namespace

Result<Outcome> run(const Assignment& assignment, const OnEvent& on_event, Channel<Control>& controls,
                    const std::stop_token& stop) {
    Connection agent(TRY(Connection::start_agent(assignment.agent, assignment.folder)),
                     assignment.longest_message);
    return run_with(agent, assignment, on_event, &controls, stop);
}

Result<Outcome> run_with(Peer& agent, const Assignment& assignment, const OnEvent& on_event,
                         Channel<Control>* controls, const std::stop_token& stop) {
    return Session(assignment, agent, on_event).run(controls, stop);
}

} // namespace vesk_core::acp
