// The stand-in agent of tests/peers/agent.js, playing a script that the test gives as the members of an
// object.
#pragma once

#include "agents/acp/agent.hpp"
#include "harness/expect.hpp"
#include "harness/folders.hpp"
#include "harness/processes.hpp"
#include "harness/temp_dir.hpp"
#include "support/json.hpp"

namespace vesk_core {

struct StandIn {
    explicit StandIn(std::string_view script)
        : command{.name = "Sam",
                  .program = "node",
                  .args = {source_tree() / "tests/peers/agent.js",
                           folder.write("script.mjs", fmt::format("export default {{{}}};", script))}} {}

    fs::path log() const { return folder / "script.mjs.log"; }

    // The parameters of each message of that method that it received.
    std::vector<Json> received(std::string_view method) const {
        std::vector<Json> found;
        auto lines = read_file(log()).value_or("");
        for (auto line : split_lines(lines))
            if (auto message = parse_json(line); message && text_of(member(*message, "method")) == method)
                found.push_back(member(*message, "params"));
        return found;
    }

    // Those of the processes it listed that are still running.
    std::vector<std::int64_t> running() const {
        std::vector<std::int64_t> pids;
        auto listed = read_file(folder / "script.mjs.pids").value_or("");
        for (auto line : split_lines(listed))
            if (auto pid = outer_number(line); pid != 0 && is_running(pid))
                pids.push_back(pid);
        return pids;
    }

    // Whether every process that it listed has ended, or soon does.
    bool is_gone() const {
        return eventually([&] { return running().empty(); });
    }

    // Lets it past `agent.gate(name)`.
    void open(std::string_view gate) const {
        must(write_file(folder / fmt::format("script.mjs.gate-{}", gate), ""));
    }

    TempDir folder;
    acp::AgentCommand command;
};

// Fails unless every line that a client sent fits the protocol's schema; gives the name of each one's type.
inline std::string checked_messages(const fs::path& log) {
    auto checked =
        must(run_command({"node", {source_tree() / "tests/peers/check-acp-messages.js", log}}, {}));
    EXPECT_TRUE(checked.status.success()) << checked.errors;
    return collapse_spaces(checked.output);
}

} // namespace vesk_core
