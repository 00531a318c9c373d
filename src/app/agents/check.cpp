/*
 * Probes agents side by side and puts each outcome, with a hint where the user has to act, into a
 * record. An agent that can't be started for want of its package is recorded as not installed,
 * without a probe.
 */
#include "app/agents/check.hpp"

#include <glib.h>

namespace vesk_app_lib {
namespace {

// Vesk itself installs a managed agent and signs it in; for any other the user has to act.
OptionalText hint_for(const AgentCheck& check) {
    if (check.managed)
        return std::nullopt;
    if (!check.works)
        return fmt::format("Check the \"{}\" entry in agents.json.", check.id);
    if (!check.account)
        return fmt::format("Sign in with {}'s own tool.", check.name);
    return std::nullopt;
}

AgentCheck check_one_agent(const agents::AgentEntry& entry, const runtime::Runtime& runtime,
                           Checking& checking, const std::stop_token& stop) {
    auto command = entry.agent_command(runtime);
    // Only a missing package fails here, so an agent with its own command always counts as
    // installed.
    if (!command)
        return AgentCheck::of(entry, std::nullopt);
    // Held until this function returns, so it covers the whole probe. A stop during the wait gives
    // an installed agent with an error.
    auto held = checking.hold(entry.id, stop);
    if (!held)
        return AgentCheck::of(entry, acp::Probe{.error = "Stopped."});
    return AgentCheck::of(entry, acp::probe(*command, idle_folder(), stop));
}

} // namespace

AgentCheck AgentCheck::of(const agents::AgentEntry& entry, const std::optional<acp::Probe>& probe) {
    AgentCheck check{probe.value_or(acp::Probe()), entry.id, entry.name};
    check.managed = entry.package.has_value();
    check.installed = probe.has_value();
    // Comes last, because the hint depends on managed and on the probe's results.
    check.hint = hint_for(check);
    return check;
}

fs::path idle_folder() {
    return g_get_tmp_dir();
}

std::vector<AgentCheck> check_each_agent(const std::vector<agents::AgentEntry>& entries,
                                         const runtime::Runtime& runtime, Checking& checking,
                                         const std::stop_token& stop) {
    // Sized beforehand, so each task writes only its own slot, without a lock, and the results
    // keep the order of the entries.
    std::vector<AgentCheck> checks(entries.size());
    Tasks side_by_side;
    for (std::size_t index = 0; index < entries.size(); ++index)
        side_by_side.start([&, index](const std::stop_token&) {
            checks[index] = check_one_agent(entries[index], runtime, checking, stop);
        });
    // The tasks use this function's locals by reference, so they must all end before it returns.
    side_by_side.wait();
    return checks;
}

} // namespace vesk_app_lib
