/*
 * Loads agents.json files and checks what becomes of their entries: the defaults for a missing
 * file, the conversion of npx commands to packages, and the errors for entries or files that can't
 * be used. The last test turns an entry into the command that starts its agent, using a runtime
 * folder laid out by hand.
 */
#include "agents/settings.hpp"
#include "harness/expect.hpp"
#include "harness/pipe_file.hpp"
#include "harness/processes.hpp"
#include "harness/temp_dir.hpp"

namespace vesk_core::agents {
namespace {

using testing::Pair;

struct AgentSettings : testing::Test {
    // The entries are the inside of the JSON array, so a test can pass several, separated by
    // commas, or leave out a field.
    Result<AgentsFile> load(std::string_view entries) {
        return AgentsFile::load_or_init(
            folder.write("agents.json", fmt::format(R"({{"agents":[{}]}})", entries)));
    }

    TempDir folder;
};

TEST_F(AgentSettings, AMissingFileIsCreatedForItsOwnerAlone) {
    // The "new" folder doesn't exist either, so loading has to create it along with the file.
    auto path = folder / "new/agents.json";
    auto file = must(AgentsFile::load_or_init(path));
    EXPECT_THAT(each(file.enabled(), &AgentEntry::id), ElementsAre("claude", "codex"));
    EXPECT_EQ(file.find("claude")->mode, "auto");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_THAT(must(read_file(path)), EndsWith("}"));
}

TEST_F(AgentSettings, AnAdapterStartedThroughNpxBecomesAPackage) {
    auto file = must(load(R"(
        {"id":"a","name":"A","command":"npx","args":["-y","@agentclientprotocol/codex-acp"]},
        {"id":"b","name":"B","command":"npx","args":["-y","@agentclientprotocol/codex-acp@1"],"package":null})"));
    // Comparing whole entries also shows that the command and its arguments are gone after the
    // conversion.
    EXPECT_EQ(file.agents[0], (AgentEntry{"a", "A", "@agentclientprotocol/codex-acp"}));
    // This entry names a version and has an explicit null package, and it keeps its npx command.
    EXPECT_EQ(file.agents[1].command, "npx");
}

TEST_F(AgentSettings, RefusesWhatIsAmbiguousOrIncomplete) {
    // In the duplicate case the second entry also lacks a command, so the repeated id is what gets
    // reported. In the last case one listed server is enough for a clash, since Vesk's own counts
    // as the other.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"id":"a"})", "missing field `name`"},
        {R"({"id":"a","name":"A"})", R"(agent "a" needs either a "package" or a "command")"},
        {R"({"id":"a","name":"A","command":"c","package":"p"})",
         R"(needs either a "package" or a "command")"},
        {R"({"id":"a","name":"A","command":"c"},{"id":"a","name":"B"})", R"(duplicate agent id "a")"},
        {R"({"id":"a","name":"A","command":"c","mcp_servers":[{"name":"vesk","command":"c"}]})",
         R"(agent "a" has two MCP servers named "vesk" ("vesk" is Vesk's own))"},
    };
    for (const auto& [entries, error] : cases) {
        EXPECT_THAT(error_of(load(entries)), StartsWith((folder / "agents.json").native() + ": "));
        EXPECT_THAT(error_of(load(entries)), EndsWith(std::string(error)));
    }
    // Opening a pipe for reading normally blocks until something opens it for writing, so the kind
    // of file has to be noticed without waiting.
    auto pipe = make_pipe(folder / "pipe/agents.json");
    EXPECT_EQ(error_of(read_promptly(pipe, [&] { return AgentsFile::load_or_init(pipe); })),
              pipe.native() + ": Not a regular file");
    auto huge = folder.write("huge/agents.json", "");
    // One byte over the limit: 16 << 20 is 16777216. Resizing gives the file that length without
    // writing its contents.
    fs::resize_file(huge, (16 << 20) + 1);
    EXPECT_EQ(error_of(AgentsFile::load_or_init(huge)), huge.native() + ": the file is larger than 16 MB");
}

TEST_F(AgentSettings, APackageRunsOnThePrivateNodeOnceInstalled) {
    // A fixed PATH lets the expected value at the end be spelled out exactly.
    ScopedVariable path("PATH", "/usr/bin");
    runtime::Runtime runtime({folder.path(), folder.path()});
    AgentEntry entry{.name = "Sam", .package = "sam@1", .args = {"--acp"}, .env = {{"KEY", "k"}}};
    EXPECT_EQ(error_of(entry.agent_command(runtime)),
              "Sam isn't set up on this computer yet. Connect it in Settings.");

    // These files are empty because the command is only put together here, not run.
    auto node = folder.write("runtime/node-v24.21.0/bin/node", "");
    auto script = folder.write("runtime/packages/sam@1/node_modules/sam/cli.js", "");
    folder.write("runtime/packages/sam@1/node_modules/sam/package.json", R"({"bin":"cli.js"})");
    folder.write("runtime/packages/sam@1/.quendrix-installed", "");
    auto command = must(entry.agent_command(runtime));
    EXPECT_EQ(command.program, node);
    EXPECT_THAT(command.args, ElementsAre(script, "--acp"));
    // The entry's own variables stay, and Node.js's folder goes ahead of the PATH that the process
    // had.
    EXPECT_THAT(command.env,
                ElementsAre(Pair("KEY", "k"), Pair("PATH", node.parent_path().native() + ":/usr/bin")));
}

} // namespace
} // namespace vesk_core::agents
