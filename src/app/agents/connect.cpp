/*
 * Connects one agent: it installs the agent's package if there is one, probes the agent, signs the
 * user in unless that can be skipped, then probes again. Progress texts go to the caller's
 * callback throughout, and a failing step ends the run with its error. One stop token reaches the
 * install, both probes and the sign-in.
 */
#include "app/agents/connect.hpp"

#include "agents/acp/sign_in.hpp"

namespace vesk_app_lib {
namespace {

using namespace std::chrono_literals;

Result<acp::AuthMethod> choose_method(const ConnectRequest& request, const acp::Probe& probe) {
    // The first match wins, in the order the agent lists its methods. A requested id is matched
    // whether or not it needs an API key; with no request, methods that need a key are passed
    // over.
    for (const auto& method : probe.auth_methods)
        if (request.method ? method.id == request.method : !method.api_key)
            return method;
    return fail("{} doesn't offer a way to sign in that Vesk can use", request.entry.name);
}

Result<> sign_in_with(const acp::AuthMethod& method, const acp::AgentCommand& command, Duration time,
                      const ConnectProgress& progress, const std::stop_token& stop) {
    auto text =
        fmt::format("Sign in with {} in your browser. This finishes when you're done there.", method.name);
    progress(text, std::nullopt);
    auto on_link = [&](std::string_view link) { progress(text, std::string(link)); };

    // The token handed to the sign-in also ends it when time runs out, so the failure alone
    // doesn't tell which happened; expired() does.
    TimeLimit limit(time, stop);
    auto signed_in = method.login
                         ? acp::sign_in(command, idle_folder(), *method.login, on_link, limit.token())
                         : acp::authenticate(command, idle_folder(), method.id, limit.token());
    if (!signed_in && limit.expired())
        return fail("{}'s sign-in didn't finish within {} minutes", command.name, time / 1min);
    return signed_in;
}

} // namespace

Result<AgentCheck> connect_one_agent(const ConnectRequest& request, const runtime::Runtime& runtime,
                                     const ConnectProgress& progress, const std::stop_token& stop) {
    const auto& entry = request.entry;
    auto report = [&](std::string_view text) { progress(text, std::nullopt); };
    // Comes before agent_command, which is resolved against the runtime that the install has just
    // filled.
    if (entry.package)
        TRY(runtime.install(*entry.package, report, stop));

    auto command = TRY(entry.agent_command(runtime));
    auto check = [&] {
        report(fmt::format("Checking {}…", entry.name));
        return AgentCheck::of(entry, acp::probe(command, idle_folder(), stop));
    };
    auto before = check();
    if (!before.works)
        return Failure(non_blank(before.error).value_or(fmt::format("{} didn't start", entry.name)));
    // A requested method skips this exit, so a user who is signed in can still sign in another
    // way.
    if (before.account && !request.method)
        return before;

    auto method = TRY(choose_method(request, before));
    TRY(sign_in_with(method, command, request.time_to_sign_in, progress, stop));
    // The earlier probe predates the sign-in, so the account has to be read again.
    return check();
}

} // namespace vesk_app_lib
