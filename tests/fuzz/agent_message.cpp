// Everything an agent prints during a run: a real child process recites the input.
#include "agents/acp/probe.hpp"
#include "agents/acp/run.hpp"
#include "fuzz/fuzzer.hpp"
#include "harness/temp_dir.hpp"

void vesk_core::fuzz(std::string_view input) {
    static TempDir folder;
    acp::AgentCommand agent{
        .name = "Agent",
        .program = "sh",
        .args = {"-c", R"(cat "$0"; exec cat >/dev/null 2>&1)", folder.write("messages", input)},
        .mode = "plan",
        .model = "large"};
    auto on_event = [](const acp::Event& event) {
        std::visit([](const auto& each) { expect_valid_json(each); }, event);
    };
    Channel<acp::Control> controls;
    ignore(acp::run({.agent = agent, .folder = folder.path(), .prompt = "Go"}, on_event, controls, {}));

    for (auto line : split_lines(input))
        expect_valid_json(acp::auth_methods(member(parse_json(line).value_or(Json()), "result"), agent));
}
