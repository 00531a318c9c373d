/*
 * Feeds the tool server request lines and command-line options and checks its replies and what it
 * gets bound to. Servers are opened with VESK_HOME set to the fixture's folder, so they find there
 * what the test stored through `db`.
 */
#include "harness/processes.hpp"
#include "harness/test_home.hpp"
#include "mcp/server.hpp"

namespace vesk_core::mcp {
namespace {

// TestHome is a base, so its folder exists before the variable that names it is set.
struct ToolServer : testing::Test, TestHome {
    ScopedVariable home{"VESK_HOME", folder.path()};

    static Result<Server> open(const std::vector<std::string>& arguments) { return Server::open(arguments); }
};

TEST_F(ToolServer, AnswersRequestsAndNothingElse) {
    auto server = must(open({}));
    // Having an id is what earns a reply, even a null one; without it, or in an array, a ping gets
    // none, shown as "null". A method that isn't text counts as an empty name.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"id":7,"method":"ping"})", R"({"id":7,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":"a","method":5})",
         R"({"error":{"code":-32601,"message":"method not found: "},"id":"a","jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"tools/call"})",
         R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"unknown tool: ","type":"text"}],)"
         R"("isError":true}})"},
        {R"({"method":"ping"})", "null"},
        {R"([{"id":1,"method":"ping"}])", "null"},
    };
    for (auto [line, reply] : cases)
        EXPECT_EQ(to_json_text(server.handle_line(line)), reply);

    // A version given as text comes back unchanged, however old; anything else, like 5, gets the
    // server's own.
    auto version_for = [&](std::string_view asked) {
        auto line =
            fmt::format(R"({{"id":1,"method":"initialize","params":{{"protocolVersion":{}}}}})", asked);
        return server.handle_line(line).value()["result"]["protocolVersion"];
    };
    EXPECT_EQ(version_for(R"("1999-01-01")"), "1999-01-01");
    EXPECT_EQ(version_for("5"), "2025-06-18");
}

TEST_F(ToolServer, TakesTheFirstOfEachOption) {
    // The second --thread is never parsed, or its "x" would be an error. --author has no value
    // after it, so the author stays "mcp".
    auto server = must(open({"mcp", "--thread", "+12", "--thread", "x", "--other", "--author"}));
    EXPECT_EQ(server.thread, 12);
    EXPECT_EQ(server.author, "mcp");
    EXPECT_EQ(error_of(open({"--thread", "12x"})), R"(--thread takes a topic's id, not "12x")");
    EXPECT_EQ(error_of(open({"--project", ""})), R"(--project takes a project's id, not "")");
}

TEST_F(ToolServer, IsBoundToAHomeOrToTheNotesOfAProject) {
    // The first project in a fresh database gets number 1, which "project:1" below relies on.
    must(db.create_project("Move", Side::buying, 1));
    auto key = must(db.observe_one("mls", {.id = "1", .address = "12 Alder St", .zip = "98028"}, 1)).key;
    auto topic = std::to_string(must(db.research_thread(key, 1)));

    // Part of the address is enough to find the home.
    EXPECT_EQ(must(open({"--listing", "alder", "--thread", topic})).listing, key);
    EXPECT_THAT(must(must(open({"--listing", "project:1"})).call("get_home", {})),
                StartsWith("## The project: Move (buying)"));
    EXPECT_EQ(error_of(open({"--listing", "project:2"})), "no project 2");
    // The topic was made for the home, so a server bound to the project's notes can't take it.
    EXPECT_EQ(error_of(open({"--listing", "project:1", "--thread", topic})),
              "topic " + topic + " is about a different home");
}

} // namespace
} // namespace vesk_core::mcp
