#include "agents/acp/run.hpp"
#include "agents/stand_in.hpp"
#include "harness/no_namespaces.hpp"
#include "support/keeper.hpp"

namespace vesk_core::acp {
namespace {

using testing::AllOf;
using testing::Contains;

// One run, with its events as JSON and a user who reacts to them.
struct Watched {
    // The event is recorded before the reaction to it is sent, so `events` keeps the order in
    // which the run reported them. A message reading exactly "Stop me." makes the user cancel,
    // which scripts use to choose the moment.
    Result<Outcome> run(const Assignment& assignment, const std::stop_token& stop = {}) {
        auto on_event = [&](const Event& event) {
            events.push_back(std::visit([](const auto& record) { return to_json_text(record); }, event));
            if (const auto* permission = std::get_if<Permission>(&event))
                on_permission(*permission);
            if (const auto* message = std::get_if<Message>(&event); message && message->text == "Stop me.")
                controls.send(Cancel{});
        };
        return acp::run(assignment, on_event, controls, stop);
    }

    Result<Outcome> run(const StandIn& agent) { return run({agent.command, agent.folder.path()}); }

    Channel<Control> controls;
    std::function<void(const Permission&)> on_permission = [this](const Permission& asked) {
        controls.send(Answer{asked.request, std::nullopt});
    };
    std::vector<std::string> events;
};

std::string status(std::string text) {
    return to_json_text(Status{std::move(text)});
}

struct ExampleAgent : testing::Test, Watched {
    Result<Outcome> run() {
        // The path of the example becomes $0 and that of the small crypto script $1. `tee` keeps a
        // copy of all that the run sends in the file `sent`, which the tests read afterwards.
        auto example = source_tree() / "node_modules/@agentclientprotocol/sdk/dist/examples/agent.js";
        // It expects the global `crypto`, which Debian's Node.js 18 does not have.
        auto crypto = folder.write("crypto.cjs", "globalThis.crypto ||= require('node:crypto').webcrypto;");
        AgentCommand command{
            "Example", "sh", {"-c", R"(tee sent | node --require "$1" "$0")", example, crypto}};
        return Watched::run(
            {command, folder.path(), {}, {{"vesk", "/bin/vesk", {"mcp"}, {{"A", "b"}}}}, "Go."});
    }

    TempDir folder;
};

TEST_F(ExampleAgent, RunsToItsReportWithAPermissionGiven) {
    on_permission = [&](const Permission& asked) {
        // An answer to a request that was never made must be passed over. Were it applied to the
        // open one, the change would be rejected and the report would differ.
        controls.send(Answer{"p7", "reject"});
        controls.send(Answer{asked.request, "allow"});
    };
    auto outcome = must(run());
    EXPECT_THAT(outcome.report, StartsWith("Perfect! I've successfully updated"));
    EXPECT_EQ(outcome.stop_reason, "end_turn");
    EXPECT_EQ(outcome.tool_calls, 2);
    // The update named only the status, so kind and title are null and not filled in from the
    // call's start.
    EXPECT_THAT(events,
                Contains(R"({"id":"call_1","kind":null,"status":"completed","title":null,"type":"tool"})"));
    EXPECT_THAT(events,
                Contains(R"({"detail":"/home/user/project/config.json","kind":"edit","options":[)"
                         R"({"id":"allow","kind":"allow_once","name":"Allow this change"},)"
                         R"({"id":"reject","kind":"reject_once","name":"Skip this change"}],"request":"p1",)"
                         R"("title":"Modifying critical configuration file","type":"permission"})"));
    EXPECT_EQ(checked_messages(folder / "sent"),
              "InitializeRequest NewSessionRequest PromptRequest RequestPermissionResponse");
}

TEST_F(ExampleAgent, IsStoppedWhileItWaitsForPermission) {
    // The second Cancel must change nothing: "Stopping…" is reported once.
    on_permission = [&](const Permission&) {
        controls.send(Cancel{});
        controls.send(Cancel{});
    };
    EXPECT_TRUE(must(run()).cancelled());
    EXPECT_THAT(events, Contains(status("Stopping…")).Times(1));
    EXPECT_THAT(events, Contains(R"({"request":"p1","type":"permission_done"})"));
    // The agent hears of the cancellation first, and then still gets a response to its open
    // request, so it isn't left waiting for one.
    EXPECT_THAT(checked_messages(folder / "sent"), EndsWith("CancelNotification RequestPermissionResponse"));
}

struct AgentRun : testing::Test, Watched {};

TEST_F(AgentRun, ReportsProgressInOrderAndPassesOverWhatItDoesNotKnow) {
    // The first lines are no protocol messages: one holds a byte that isn't UTF-8, the other is
    // JSON but no object. Later come an update of a kind that gives no event, and a request that
    // the run doesn't serve, which must be refused with -32601, JSON-RPC's code for an unknown
    // method.
    StandIn agent(R"(
        start: (agent) => { agent.fs.writeSync(1, Buffer.from("Welcome \xff\n[1]\n", "latin1")) },
        turn: async (agent) => {
            agent.think("Hm.");
            agent.plan({ "Read": "completed" });
            agent.say("First.");
            agent.say("Too long to read. ".repeat(100));
            agent.update("available_commands_update", { availableCommands: [] });
            agent.tool("Search");
            const { error } = await agent.request("fs/read_text_file", {});
            agent.say(` ${error.code} `);
            agent.update("tool_call_update", { toolCallId: "call-1", title: "Searched" });
            return "max_tokens";
        })");
    // The long text has 18 times 100, so 1800 characters, which is over the limit of 1000. It
    // appears in no event, while "First." before it does.
    auto outcome =
        must(run({.agent = agent.command, .folder = agent.folder.path(), .longest_message = 1000}));
    // The report is the last message, trimmed, though its event keeps the spaces. The tool update
    // that follows it doesn't take its place.
    EXPECT_EQ(outcome.report, "-32601");
    EXPECT_EQ(outcome.stop_reason, "max_tokens");
    EXPECT_THAT(
        events,
        ElementsAre(status("Starting Sam…"), status("Researching…"), R"({"text":"Hm.","type":"thought"})",
                    R"({"entries":[{"content":"Read","status":"completed"}],"type":"plan"})",
                    R"({"text":"First.","type":"message"})",
                    R"({"id":"call-1","kind":"other","status":"completed","title":"Search","type":"tool"})",
                    R"({"text":" -32601 ","type":"message"})", HasSubstr("Searched")));
    EXPECT_THAT(checked_messages(agent.log()), EndsWith("PromptRequest Error"));
}

TEST_F(AgentRun, OpensTheSessionAndSelectsWhatIsOffered) {
    // The model "big" lies inside a group of options, so the search must go into groups. The
    // agent's one message tells its working folder and a variable of its environment.
    StandIn agent(R"(
        answers: { "session/new": {
            sessionId: "s",
            modes: { availableModes: [{ id: "auto" }] },
            configOptions: [{ id: "m", category: "model", options: [{ group: "g", options: [{ value: "big" }] }] }],
        } },
        turn: (agent) => agent.say(`${process.cwd()} ${process.env.ENABLE_CLAUDEAI_MCP_SERVERS}`))");
    Assignment assignment{
        agent.command, agent.folder.path(), {"/files"}, {{"vesk", "v", {"mcp"}, {{"A", "b"}}}}};
    assignment.agent.mode = "auto";
    assignment.agent.model = "big";
    // The " false" is the variable's value, which the run sets for an isolated agent.
    EXPECT_EQ(must(run(assignment)).report, agent.folder.path().native() + " false");
    EXPECT_EQ(
        to_json_text(agent.received("session/new")),
        R"([{"_meta":{"claudeCode":{"options":{"settingSources":[],"strictMcpConfig":true}}},)"
        R"("additionalDirectories":["/files"],"cwd":")" +
            agent.folder.path().native() +
            R"(","mcpServers":[{"args":["mcp"],"command":"v","env":[{"name":"A","value":"b"}],"name":"vesk"}]}])");
    // Mode and model are set after the session is opened and before the prompt, so that the whole
    // turn runs with them.
    EXPECT_EQ(checked_messages(agent.log()), "InitializeRequest NewSessionRequest SetSessionModeRequest "
                                             "SetSessionConfigOptionRequest PromptRequest");

    // A mode or model that isn't offered doesn't fail the run, which says so in a status and goes
    // on. Without isolation, neither the variable nor the metadata is set.
    assignment.agent.mode = "wild";
    assignment.agent.model = "tiny";
    assignment.agent.isolated = false;
    EXPECT_THAT(must(run(assignment)).report, Not(EndsWith("false")));
    EXPECT_FALSE(agent.received("session/new").back().contains("_meta"));
    EXPECT_THAT(events, Contains(status(R"(Sam has no mode "wild"; researching with its default…)")));
    EXPECT_THAT(events, Contains(status(R"(Sam has no model "tiny"; researching with its default…)")));
}

TEST_F(AgentRun, AllowsOnlyItsOwnToolsWithoutAsking) {
    // Of the nine calls, the first three name one of Vesk's own tools in the three accepted ways.
    // The other six go to the user: two would run a script in Blender, one is another server's,
    // one lacks the mark of an MCP call, one has a further part in its name, and one has only a
    // title that looks right.
    StandIn agent(R"(turn: async (agent) => {
        const codex = (server, tool, _meta = { is_mcp_tool_call: true }) =>
            ({ toolCallId: agent.tool("", { rawInput: { server, tool, arguments: { script: "x = 1" } }, _meta }) });
        const calls = [
            { name: "mcp__vesk__add_link" },
            { toolCallId: agent.tool("", { _meta: { claudeCode: { toolName: "mcp__vesk__get_home" } } }) },
            codex("vesk", "add_link"),
            { name: "mcp__vesk__blender" },
            codex("vesk", "blender"),
            codex("other", "add_link"),
            codex("vesk", "add_link", {}),
            { name: "mcp__vesk__other__add_link" },
            { name: "Bash", title: "mcp__vesk__add_link", rawInput: { command: ["rm", "-r", "x"] } },
        ];
        for (const call of calls) agent.say(`${await agent.permission(call)} `);
    })");
    // "allow" came without a question; "null" is the default user's reply, and so proof that the
    // user was asked.
    EXPECT_EQ(must(run(agent)).report, "allow allow allow null null null null null null");
    // What the user has to judge is shown as the detail: the script itself, or a command's words
    // joined by spaces.
    EXPECT_THAT(events,
                Contains(AllOf(StartsWith(R"({"detail":"x = 1")"), HasSubstr("run a script in Blender"))));
    EXPECT_THAT(events, Contains(StartsWith(R"({"detail":"rm -r x")")));
}

TEST_F(AgentRun, SaysWhyAnAgentFailed) {
    // The last script first writes 1 MiB to its error output, more than a pipe usually holds, so
    // the run must keep reading it. Nine lines that aren't blank follow, of which the last eight,
    // 2 to 9, are quoted. The half message on its output is dropped.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"(answers: { "session/new": () => { throw { code: -32000, message: "Authentication required" } } })",
         "Sam isn't signed in. Connect it in Settings."},
        {R"(turn: () => { throw { code: -32603, message: "Internal error", data: { details: "No credit" } } })",
         "Sam: Internal error: No credit"},
        {R"(answers: { initialize: { protocolVersion: 2 } })",
         "Sam speaks version 2 of the agent protocol, and Vesk speaks version 1"},
        {R"(turn: (agent) => {
                process.stderr.write(Buffer.alloc(1 << 20, 0xff));
                process.stderr.write("\n1\n2\n3\n\n4\n5\n6\n7\n8\n9");
                process.stdout.write('{"jsonrpc":"2.0","id":3,"res');
                return agent.exit(1);
            })",
         "Sam exited unexpectedly: 2\n3\n4\n5\n6\n7\n8\n9"},
    };
    for (const auto& [script, error] : cases)
        EXPECT_EQ(error_of(run(StandIn(script))), error);
    EXPECT_EQ(error_of(run({{"Sam", "/no/agent"}, "/"})),
              "couldn't run `/no/agent`: No such file or directory");
}

TEST_F(AgentRun, KeepsTheLastWordsOfAnAgentWhoseHelperHoldsItsErrorsAWhile) {
    TempDir folder;
    // The helper takes 2.5 seconds to go after SIGTERM and holds the agent's error output open all
    // that time. It writes `ready` only once its handler is set, and the agent waits for that file
    // before it fails.
    auto helper = R"(process.on("SIGTERM", () => setTimeout(process.exit, 2500));
        require("fs").writeFileSync("ready", "");
        setInterval(() => {}, 1000);)";
    auto script =
        R"(node -e "$0" >/dev/null & until [ -e ready ]; do sleep 0.01; done; echo "No credit left." >&2; exit 1)";
    Assignment crashing{.agent = {"Sam", "sh", {"-c", script, helper}}, .folder = folder.path()};
    // The agent's words must arrive although its error output hasn't closed when it exits.
    EXPECT_EQ(error_of(run(crashing)), "Sam exited unexpectedly: No credit left.");
}

TEST_F(AgentRun, SaysWhatItsAgentLeftThatCannotBeEnded) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can start a process that the keeper, run as nobody, may not signal";
    TempDir folder;
    // With this program the agent, run as nobody, starts a process of user 1, which a keeper run
    // as nobody has no right to signal.
    auto setuid = setuid_helper(folder.path());
    // A set-user-ID program gains nothing in a namespace of the user's.
    std::string error;
    without_namespaces([&] {
        AsUser nobody;
        // The loop waits until the process has become `sleep`; before that, the command line
        // reported would still be the helper program's.
        auto script = R"sh("$0" --reuid=1 --regid=1 --clear-groups sleep 30 & echo $! > helper
            until [ "$(cat /proc/$!/comm)" = sleep ]; do sleep 0.01; done)sh";
        Assignment leaving{.agent = {"Sam", "sh", {"-c", script, setuid}}, .folder = folder.path()};
        auto started = std::chrono::steady_clock::now();
        error = error_of(run(leaving));
        // The run must give up on a process that it can't end, and not wait out its 30 seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2 * keeper::longest_end);
    });
    // Read after AsUser is gone, so the test is root again and can also kill what was left.
    auto helper = parse_integer(trim(read_file(folder / "helper").value())).value();
    auto left = fmt::format("Sam left running what Vesk may not end: {} sleep 30", helper);
    EXPECT_THAT(events, Contains(status(left)));
    // With the run's outcome, for the home's page to show after the run.
    EXPECT_EQ(error, "Sam exited unexpectedly. " + left);
    ::kill(static_cast<pid_t>(helper), SIGKILL);
}

TEST_F(AgentRun, KeepsWhatItsAgentLeftWithARunThatWentWell) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can start a process that the keeper, run as nobody, may not signal";
    // The same leftover as in the test before, but from a turn that ends well. The shell's streams
    // are ignored, so the sleep holds none of the agent's open.
    StandIn agent(R"js(turn: async (agent) => {
        const { execFileSync } = await import("node:child_process");
        const leave = `"$0" --reuid=1 --regid=1 --clear-groups sleep 30 & echo $! > helper
            until [ "$(cat /proc/$!/comm)" = sleep ]; do sleep 0.01; done`;
        execFileSync("sh", ["-c", leave, process.env.SETUID], { stdio: "ignore" });
        agent.tool("Search");
        agent.say("Done.");
    })js");
    // The path goes through the environment, since the script is fixed text.
    agent.command.env["SETUID"] = setuid_helper(agent.folder.path());
    std::optional<Outcome> outcome;
    without_namespaces([&] {
        AsUser nobody;
        outcome = must(run(agent));
    });
    auto helper = parse_integer(trim(read_file(agent.folder / "helper").value())).value();
    EXPECT_EQ(outcome->report, "Done.");
    // What was left is told beside the report and doesn't turn a good run into an error.
    EXPECT_EQ(outcome->left, fmt::format("Sam left running what Vesk may not end: {} sleep 30", helper));
    ::kill(static_cast<pid_t>(helper), SIGKILL);
}

TEST_F(AgentRun, SaysWhenItLostTrackOfWhatItsAgentStarted) {
    // Where the keeper leads no namespace, the agent can kill it.
    without_namespaces([&] {
        TempDir folder;
        // Once the run has begun, so after its keeper said that it started it.
        auto script = R"(read -r request; sleep 1000 & echo $! > helper; kill -KILL $PPID; wait)";
        Assignment killing{.agent = {"Sam", "sh", {"-c", script}}, .folder = folder.path()};
        // With the keeper gone, nobody can tell what the agent started, so the run must say so and
        // not report a plain exit.
        EXPECT_EQ(error_of(run(killing)),
                  "Vesk lost track of what Sam started; some of it may still be running");
        ::kill(static_cast<pid_t>(parse_integer(trim(read_file(folder / "helper").value())).value()),
               SIGKILL);
    });
}

TEST_F(AgentRun, SaysThatAnAgentWhichClosedItsOutputDidNotExit) {
    // `exec` puts the sleep in the shell's place with both outputs closed. The run sees the output
    // end while the process lives on, which is a different error from an exit.
    Assignment closing{.agent = {"Sam", "sh", {"-c", "echo Gone. >&2; exec sleep 1000 >&- 2>&-"}},
                       .folder = "/"};
    EXPECT_EQ(error_of(run(closing)), "Sam closed its output without exiting: Gone.");
}

TEST_F(AgentRun, CarriesTenMegabytesEachWay) {
    StandIn agent("turn: (agent) => agent.say(agent.prompt)");
    std::string prompt(10 << 20, 'x');
    // Compared inside EXPECT_TRUE, so that a failure doesn't print two texts of 10 MiB.
    EXPECT_TRUE(must(run({agent.command, agent.folder.path(), {}, {}, prompt})).report == prompt);
}

// Cancels itself through Watched by its message, then ignores the cancellation and never ends its
// turn, so only killing it helps. Its detached sleep must go as well.
constexpr std::string_view stubborn = R"(ignoresCancel: true, turn: async (agent) => {
    await agent.detach("sleep", "1000");
    agent.say("Stop me.");
    await agent.hang();
})";

// Each leaves a helper running in a session of its own, and ends its turn when let.
constexpr std::string_view leaving_a_helper = R"(turn: async (agent) => {
    await agent.detach("sleep", "1000");
    agent.tool("Search");
    await agent.gate("end");
    agent.say("Done.");
})";

TEST_F(AgentRun, EndsWhatItsAgentStartedWithIt) {
    StandIn agent(leaving_a_helper);
    // Opened before the run, so the agent passes the gate without waiting.
    agent.open("end");
    EXPECT_EQ(must(run(agent)).report, "Done.");
    // The sleep was detached from the agent, so ending the agent alone would leave it behind.
    EXPECT_THAT(agent.running(), IsEmpty());
}

TEST_F(AgentRun, EndsOnlyWhatItsOwnAgentStarted) {
    // Two agents run at once, beside a process that the test itself started. Ending one run must
    // touch neither the other's processes nor the test's.
    StandIn ending(leaving_a_helper), going(leaving_a_helper);
    auto ours = must(Child::start({.program = "sleep", .args = {"1000"}}));
    // The second run has a Watched of its own, because events and controls must not be shared
    // between the threads.
    std::jthread other([&] { EXPECT_EQ(must(Watched().run(going)).report, "Done."); });
    // The two are the agent and its sleep. Only when both are there does the later count of 2 show
    // that they were spared.
    ASSERT_TRUE(eventually([&] { return going.running().size() == 2; }));

    ending.open("end");
    must(run(ending));
    EXPECT_THAT(ending.running(), IsEmpty());
    EXPECT_EQ(going.running().size(), 2);
    EXPECT_TRUE(is_running(ours.pid()));
    going.open("end");
    other.join();
    EXPECT_THAT(going.running(), IsEmpty());
}

TEST_F(AgentRun, KillsAnAgentThatIgnoresAStopAndKeepsWhatItWrote) {
    StandIn agent(stubborn);
    // The agent gets 50 ms to end its turn after the cancellation and is then killed. That still
    // gives an outcome, with the text written so far, and no error.
    auto outcome = must(run({.agent = agent.command, .folder = agent.folder.path(), .time_to_cancel = 50ms}));
    EXPECT_TRUE(outcome.cancelled());
    EXPECT_EQ(outcome.report, "Stop me.");
    EXPECT_TRUE(agent.is_gone());
}

TEST_F(AgentRun, EndsAtOnceWhenStoppedBeforeThePrompt) {
    // Waiting in the channel before the run starts. The agent is a plain `sleep` that never
    // answers, and the time to cancel is an hour, so the test would hang if the run waited for
    // either.
    controls.send(Cancel{});
    Assignment silent{.agent = {"Sam", "sleep", {"1000"}}, .folder = "/", .time_to_cancel = 1h};
    EXPECT_TRUE(must(run(silent)).cancelled());
    // No "Researching…" comes between the two: the prompt was never sent.
    EXPECT_THAT(events, ElementsAre(status("Starting Sam…"), status("Stopping…")));
}

TEST_F(AgentRun, LeavesNoProcessWhenItsTokenFires) {
    StandIn agent(stubborn);
    std::stop_source source;
    // Calls acp::run() directly, as this handler has to fire the token at the first message.
    // Unlike a Cancel, which gives an outcome, the token gives the error "stopped".
    auto on_event = [&](const Event& event) {
        std::holds_alternative<Message>(event) && source.request_stop();
    };
    EXPECT_EQ(
        error_of(acp::run({agent.command, agent.folder.path()}, on_event, controls, source.get_token())),
        "stopped");
    EXPECT_TRUE(agent.is_gone());
}

} // namespace
} // namespace vesk_core::acp
