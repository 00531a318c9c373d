#include "agents/acp/probe.hpp"
#include "agents/acp/sign_in.hpp"
#include "agents/stand_in.hpp"

namespace vesk_core::acp {
namespace {

using Words = std::vector<std::string>;

// An agent that reads the request, prints these lines and goes on with the given shell command.
Probe probe_of(std::string_view lines, std::string_view then = "", const ProbeLimits& limits = {}) {
    // The lines arrive as $0 and not inside the script, so their quotes need no escaping. With no
    // further command the agent exits right after printing.
    auto script = fmt::format(R"(read request; printf '%s\n' "$0"; {})", then);
    return probe({"Sam", "sh", {"-c", script, std::string(lines)}}, "/", {}, limits);
}

std::string status_update(std::string_view status) {
    return fmt::format(R"({{"method":"_auth/status_update","params":{{"authStatus":{}}}}})", status) + '\n';
}

TEST(Probe, TellsWhoAnsweredAndWhoIsSignedIn) {
    const std::string answer = R"({"id":1,"result":{}})"
                               "\n";
    // An expected text reads agent, account, signed_out, with "-" for what wasn't told. A title
    // wins over a name, a kind without a label reads "signed in", and an account stands against
    // "none" in whichever order the two arrive, before the answer or after it.
    const std::pair<std::string, std::string_view> cases[] = {
        {"Welcome!\n" + answer, "- - false"},
        {R"({"id":1,"result":{"agentInfo":{"name":"n","title":"Sam","version":"2"}}})", "Sam 2 - false"},
        {R"({"id":1,"result":{"agentInfo":{"name":"n"},"agentCapabilities":{"_meta":{"authStatus":{"kind":"apiKey"}}}}})",
         "n signed in false"},
        {answer + status_update(R"({"kind":"none"})"), "- - true"},
        {answer + status_update(R"({"kind":"none"})") + status_update(R"({"kind":"account","label":"pat"})"),
         "- pat false"},
        {status_update(R"({"kind":"account","label":"pat"})") + status_update(R"({"kind":"none"})") + answer,
         "- pat false"},
        // A provider of the agent's own, and credentials that live outside it, as the pinned adapters say.
        {answer + status_update(R"({"kind":"gateway","label":"Custom model gateway","detail":"local"})"),
         "- Custom model gateway false"},
        {answer + status_update(R"({"kind":"external","label":"AWS Bedrock"})"), "- AWS Bedrock false"},
    };
    for (const auto& [lines, expected] : cases) {
        auto found = probe_of(lines);
        EXPECT_TRUE(found.works && !found.error) << lines;
        EXPECT_EQ(
            fmt::format("{} {} {}", found.agent.value_or("-"), found.account.value_or("-"), found.signed_out),
            expected);
    }
    // This agent answers, says nothing of an account and stays alive. The probe must stop waiting
    // for the status after 10 ms and still count the agent as working.
    EXPECT_TRUE(probe_of(answer, "sleep 1000", {.sign_in_state = 10ms}).works);
}

TEST(Probe, SaysWhyAnAgentDoesNotWork) {
    EXPECT_EQ(probe_of(R"({"id":1,"error":{"message":"Too old"}})").error, "Too old");
    EXPECT_EQ(probe_of(R"({"id":1,"error":{}})").error, "initialize failed");
    // The id "1" is a string and the request's is a number, so this is no answer, and the agent
    // then exits.
    EXPECT_EQ(probe_of(R"({"id":"1","result":{}})").error, "`sh` exited without answering");
    // A message with a method is a request of the agent's, even under the id that the probe waits
    // for. The wait lasts 100 ms here; the wording is fixed.
    EXPECT_EQ(probe_of(R"({"id":1,"method":"ask"})", "sleep 1000", {.answer = 100ms}).error,
              "`sh` didn't answer within 2 minutes");
    EXPECT_EQ(probe({"Sam", "/no/agent"}, "/", {}).error,
              "couldn't run `/no/agent`: No such file or directory");
}

TEST(Probe, ReadsTheWaysToSignIn) {
    auto result = must(parse_json(R"({"authMethods":[
        {"id":"a","name":"A","type":"terminal","args":["x"],"_meta":{"terminal-auth":{"command":"c","args":["y"]}}},
        {"id":"b","name":"B","description":"Bee","type":"terminal","args":["x"]},
        {"id":"c","name":"C","_meta":{"api-key":{}}}, 7]})"));
    // For "a" the command in its metadata replaces the agent's, and the method's own "x" is
    // dropped. For "b" there is none, so "x" follows the agent's command and arguments. "c" takes
    // a key and has no command. The 7 is no object and is passed over.
    EXPECT_THAT(auth_methods(result, {"Sam", "sam", {"acp"}}),
                ElementsAre(AuthMethod{"a", "A", {}, Words{"c", "y"}},
                            AuthMethod{"b", "B", "Bee", Words{"sam", "acp", "x"}},
                            AuthMethod{"c", "C", {}, {}, true}));
}

struct SignIn : testing::Test {
    Result<> run(const Words& login, const std::stop_token& stop = {}) {
        // Each link reported also fires on_first_link, which matters only to a test that passes
        // its token to run().
        auto on_link = [&](std::string_view link) {
            links.emplace_back(link);
            on_first_link.request_stop();
        };
        return sign_in({.name = "Sam", .env = {{"WHO", "pat"}}}, folder.path(), login, on_link, stop);
    }

    std::int64_t noted_pid() { return *parse_integer(trim(must(read_file(folder / "pid")))); }

    TempDir folder;
    Words links;
    std::stop_source on_first_link;
};

TEST_F(SignIn, ReportsTheFirstLinkAndLeavesTheBrowserOpen) {
    // The background sleep stands for the browser and inherits the output, so sign_in() must not
    // wait for that to close. `cat` ends only if the input does. The byte \377 is not valid UTF-8,
    // the bracket after the link is not part of it, and the second link is not reported.
    must(run({"sh", "-c", R"j(sleep 1000 & echo $! >pid; cat
                              printf '\377 (see https://a.example/%s?b=c) or\nhttps://other\n' $WHO >&2)j"}));
    EXPECT_THAT(links, ElementsAre("https://a.example/pat?b=c"));
    EXPECT_TRUE(is_running(noted_pid()));
    kill(noted_pid(), SIGKILL);
}

TEST_F(SignIn, SaysWhyItFailed) {
    EXPECT_EQ(error_of(run({})), "Sam gave an empty sign-in command");
    EXPECT_EQ(error_of(run({"/no/login"})), "couldn't start Sam's sign-in: No such file or directory");
    EXPECT_EQ(error_of(run({"false"})), "Sam's sign-in didn't finish");
    // Of the output, the last five lines that aren't blank are quoted: 3 to 7 out of 1 to 7.
    EXPECT_EQ(error_of(run({"sh", "-c", "seq 7; echo; false"})),
              "Sam's sign-in didn't finish: 3\n4\n5\n6\n7");
}

TEST_F(SignIn, IsKilledByAStop) {
    // The script notes its id before it prints the link, and the link fires the stop, so the file
    // is there when the test reads it.
    EXPECT_FALSE(run({"sh", "-c", "echo $$ >pid; echo https://a; sleep 1000"}, on_first_link.get_token()));
    EXPECT_FALSE(is_running(noted_pid()));
}

TEST(Authenticate, AsksTheAgentAndPassesOnItsRefusal) {
    StandIn agent(R"(answers: { authenticate: ({ methodId }) => {
        if (methodId !== "good") throw { code: -32602, message: "No such way" };
        return {};
    } })");
    must(authenticate(agent.command, "/", "good", {}));
    EXPECT_EQ(checked_messages(agent.log()), "InitializeRequest AuthenticateRequest");
    // The agent's refusal comes back as the reason, and after both calls its process must be gone.
    EXPECT_EQ(error_of(authenticate(agent.command, "/", "bad", {})),
              "Sam's sign-in didn't finish: No such way");
    EXPECT_TRUE(agent.is_gone());
}

} // namespace
} // namespace vesk_core::acp
