/*
 * Starts an agent, sends it `initialize` and turns the answer into a `Probe`. `probe` owns that
 * record and passes it by reference through `examine`, `initialize` and `listen`, so what was
 * learned before a failure stays in it beside the error. The sign-in state can come with the
 * answer or in an `_auth/status_update` message, and both go through `read_sign_in_state`.
 */
#include "agents/acp/probe.hpp"

#include "agents/acp/connection.hpp"

namespace vesk_core::acp {
namespace {

std::vector<std::string> command_line(std::string_view program, std::vector<std::string> args,
                                      const Json& more_args) {
    args.emplace(args.begin(), program);
    for (const auto& arg : items_of(more_args))
        args.emplace_back(text_of(arg));
    return args;
}

// The method's own `terminal-auth` command comes first, then the agent's command with further
// arguments for the type `terminal`. With program `agent`, its args `--acp` and the method's args
// `login`, the second gives `agent --acp login`.
std::optional<std::vector<std::string>> login_of(const Json& method, const AgentCommand& command) {
    if (const auto& own = member(member(method, "_meta"), "terminal-auth"); own.is_object()) {
        auto program = text_of(member(own, "command"));
        // An empty command line differs from none: it still counts as a login, and `sign_in` then
        // fails with a message.
        return program.empty() ? std::vector<std::string>() : command_line(program, {}, member(own, "args"));
    }
    if (text_of(member(method, "type")) == "terminal")
        return command_line(command.program, command.args, member(method, "args"));
    return std::nullopt;
}

// Beside an account and a key: a provider named in the agent's own settings ("gateway"), or one whose
// sign-in lives outside the agent, such as a cloud's credentials ("external"). The agent's runs work with
// each.
constexpr auto signed_in_kinds = word_list("apiKey", "account", "api_key", "gateway", "external");

void read_sign_in_state(const Json& status, Probe& found) {
    auto kind = member_as<std::string>(status, "kind");
    // A status without a kind says nothing, so what is known stays as it was.
    if (!kind)
        return;
    if (is_one_of(*kind, signed_in_kinds))
        found.account = member_as<std::string>(status, "label").value_or("signed in");
    // Worked out afresh for each status with a kind, so a later sign-in clears an earlier
    // `signed_out`.
    found.signed_out = !found.account;
}

void read_answer(const Json& result, const AgentCommand& command, Probe& found) {
    found.works = true;
    const auto& info = member(result, "agentInfo");
    // An agent without a title goes by its name. Without a version, the trim drops the space left
    // at the end.
    const auto& title = member(info, member(info, "title").is_string() ? "title" : "name");
    if (title.is_string())
        found.agent = trim(fmt::format("{} {}", text_of(title), text_of(member(info, "version"))));
    read_sign_in_state(member(member(member(result, "agentCapabilities"), "_meta"), "authStatus"), found);
    found.auth_methods = auth_methods(result, command);
}

// The next message, having noted what it says about the sign-in.
std::optional<Json> listen(Connection& agent, Probe& found, const std::stop_token& stop) {
    auto incoming = agent.receive(stop);
    if (!incoming)
        return std::nullopt;
    auto& message = std::get<Json>(*incoming);
    if (text_of(member(message, "method")) == "_auth/status_update")
        read_sign_in_state(member(member(message, "params"), "authStatus"), found);
    return std::optional<Json>(std::in_place, std::move(message));
}

Result<Json> initialize(Connection& agent, std::string_view program, Probe& found, const TimeLimit& limit) {
    auto id = agent.request("initialize", initialize_params(), limit.token());
    if (!id)
        return fail("`{}` exited right away", program);
    // Messages that come before the answer pass through `listen` too, so an early sign-in status
    // isn't lost.
    while (auto message = listen(agent, found, limit.token())) {
        if (!is_answer(*message, *id))
            continue;
        if (const auto& error = member(*message, "error"); !error.is_null())
            return Failure(member_as<std::string>(error, "message").value_or("initialize failed"));
        return member(*message, "result");
    }
    return limit.expired() ? fail("`{}` didn't answer within 2 minutes", program)
                           : fail("`{}` exited without answering", program);
}

Result<> examine(const AgentCommand& command, const std::filesystem::path& folder, Probe& found,
                 const std::stop_token& stop, const ProbeLimits& limits) {
    Connection agent(TRY(Connection::start_agent(command, folder)));
    auto result = TRY(initialize(agent, command.program, found, TimeLimit(limits.answer, stop)));
    read_answer(result, command, found);

    // `works` is already set, so silence about the sign-in during this time is no failure. An
    // account ends the wait at once. A signed-out status doesn't, since a later one may still name
    // an account.
    TimeLimit limit(limits.sign_in_state, stop);
    while (!found.account && listen(agent, found, limit.token())) {
    }
    return {};
}

} // namespace

std::vector<AuthMethod> auth_methods(const Json& result, const AgentCommand& command) {
    std::vector<AuthMethod> methods;
    // A method without a text id is left out, since `authenticate` has only the id to ask for it
    // by.
    for (const auto& method : items_of(member(result, "authMethods")))
        if (auto id = member_as<std::string>(method, "id"))
            methods.push_back({.id = *id,
                               .name = member_as<std::string>(method, "name").value_or(*id),
                               .description = member_as<std::string>(method, "description"),
                               .login = login_of(method, command),
                               .api_key = member(method, "_meta").contains("api-key")});
    return methods;
}

Probe probe(const AgentCommand& command, const std::filesystem::path& folder, const std::stop_token& stop,
            const ProbeLimits& limits) {
    Probe found;
    if (auto examined = examine(command, folder, found, stop, limits); !examined)
        found.error = examined.error();
    return found;
}

} // namespace vesk_core::acp
