/*
 * Runs the command backend against real child processes, such as one-line sh scripts, and checks
 * which listings, warnings, errors and setup replies come back. Tests add entries through the
 * shared fixture, then call the source directly or go through run_search, search::run,
 * fetch_details or run_setup, which add time limits, stopping and error reporting. A script that
 * has to leave evidence writes it under VESK_SOURCE_DATA, and the test reads it back from the
 * folder named after the source's id. Secrets reach the programs through "env" and must come out
 * masked.
 */
#include "fixtures.hpp"
#include "harness/folders.hpp"
#include "harness/processes.hpp"
#include "sources/requests.hpp"

namespace vesk_core::sources {
namespace {

using CommandSourceTest = WithSources;

// The program that runs is the first js block of docs/sources.md, so editing that block changes
// this test. It needs node, and the block must answer a search up to 500,000 with just the home at
// 12 Elm St.
TEST_F(CommandSourceTest, TheDocumentedExampleSearchesAndFetchesDetails) {
    auto guide = must(read_file(source_tree() / "docs/sources.md"));
    // The 6 is the length of the opening fence with its newline, so start is the first character
    // of the program itself. The next search begins there and finds the closing fence.
    auto start = guide.find("```js\n") + 6;
    folder.write("homes.js", guide.substr(start, guide.find("```", start) - start));
    // The entry's argument refers to this folder as ${plugins}. The variable therefore comes
    // before the entry and stays in scope while both the search and the details request run the
    // program.
    ScopedVariable plugins("VESK_PLUGINS", folder.path().native());
    auto& source =
        add({{"id", "mine"}, {"backend", "command"}, {"command", "node"}, {"args", {"${plugins}/homes.js"}}});

    auto found = must(source.search({.price_max = 500'000}, {})).listings;
    // This is an ASSERT because the next statement reads found[0].
    ASSERT_THAT(each(found, &Listing::address), ElementsAre("12 Elm St"));
    EXPECT_EQ(must(fetch_details(db, sources, "mine", found[0], {})).details["remarks"], "New roof in 2021.");
}

// An id of ".." used as a plain folder name would lead out of the sources folder. Each dot is
// written as %2E instead, so the data folder stays beneath it.
TEST_F(CommandSourceTest, GetsItsVariablesAndAFolderOfItsOwn) {
    auto entry = shell_entry("..", R"(echo "$KEY" > "$VESK_SOURCE_DATA/seen"; echo [])");
    entry["env"] = {{"KEY", "value"}};
    must(add(entry).search({}, {}));
    EXPECT_EQ(must(read_file(folder / "sources/%2E%2E/seen")), "value\n");
}

// A bad listing costs only itself. Warnings count listings from 1: the second has a text where a
// price belongs and the third has no id, so 1 and 4 remain. The program's own warning comes before
// the ones added while reading.
TEST_F(CommandSourceTest, AnUnreadableListingIsAWarningAndTheOthersStand) {
    auto& source = add(shell_entry("a", R"(echo '{"warnings": ["partial"],
        "listings": [{"id": "1"}, {"id": "2", "price": "cheap"}, {"title": "nameless"}, {"id": "4"}]}')"));
    auto reply = must(source.search({}, {}));
    EXPECT_THAT(each(reply.listings, &Listing::id), ElementsAre("1", "4"));
    EXPECT_THAT(reply.warnings, ElementsAre("partial", StartsWith("skipped listing 2: `price`"),
                                            StartsWith("skipped listing 3: it has neither")));
}

TEST_F(CommandSourceTest, EachMisbehavingProgramGivesItsErrorWhileTheOthersRowsArrive) {
    // Each case is an id, a script and the start of the expected error. The limit of 67108864
    // bytes is 64 * 1024 * 1024. "shouts" fills stderr far beyond a pipe's capacity, so it reaches
    // its exit only if stderr is drained while it runs. "lies" prints a valid empty array, yet its
    // exit status decides.
    const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
        {"floods", "yes", "`sh` failed: it printed more than 67108864 bytes"},
        {"shouts", "yes no | head -c 20000000 >&2; exit 1",
         "`sh` exited with exit status: 1: no\nno\nno\nno\nno"},
        {"deaf", "exit 3", "`sh` exited with exit status: 3"},
        {"rubbish", "echo '<html>'", "response is not valid JSON: "},
        {"shapeless", "echo {}", "response must be an array of listings"},
        {"lies", "echo []; exit 1", "`sh` exited with exit status: 1"},
    };
    for (auto [id, script, error] : cases)
        add(shell_entry(id, script));
    // This one fails at starting the program, where the sh cases fail after a successful start.
    add({{"id", "missing"}, {"backend", "command"}, {"command", "/no/such/program"}});
    add(shell_entry("good", R"(echo '[{"id": "1"}]')"));

    // More than a pipe holds, and none of them reads it.
    std::map<std::string, search::SourceOutcome, std::less<>> outcomes;
    // The keywords come to 1,048,576 characters. Outcomes arrive in whatever order the programs
    // finish, so they are filed by id rather than compared by position.
    for (auto& outcome : run_search({.query = {.keywords = std::string(1 << 20, 'x')}}))
        outcomes[outcome.source_id] = outcome;

    for (auto [id, script, error] : cases)
        EXPECT_THAT(outcomes[std::string(id)].error.value_or(""), StartsWith(std::string(error))) << id;
    EXPECT_THAT(outcomes["missing"].error.value_or(""), StartsWith("`/no/such/program` failed: "));
    // A listing with an id but no address gets a key made of its source and that id.
    EXPECT_THAT(each(outcomes["good"].rows, &ResultRow::key), ElementsAre("src:good:1"));
}

// The shell starts a sleep in the background, writes down its process id and waits for it. With a
// limit of 600 seconds, only the stop request can end this within the test's time.
TEST_F(CommandSourceTest, AHungProgramDelaysNobodyAndDiesWithItsChildren) {
    add(shell_entry("hangs", R"(sleep 600 & echo $! > "$VESK_SOURCE_DATA/child"; wait)", 600));
    add(shell_entry("good", "echo []"));
    // Gives nothing until the file holds a number, which lets eventually poll it.
    auto child = [&] { return parse_integer(trim(read_file(folder / "sources/hangs/child").value_or(""))); };

    // The hung one is stopped only once the other has been reported.
    std::stop_source stop;
    std::vector<std::string> order;
    // Called for "good" first. It waits until the sleeping child's id is on disk before stopping
    // the run, since a stop sent earlier could kill the shell before there was a child to check.
    // The second call, for "hangs", repeats the request without effect.
    search::Listener listener{[&](const auto& outcome) {
                                  order.push_back(outcome.source_id);
                                  EXPECT_TRUE(eventually(child));
                                  stop.request_stop();
                              },
                              [] {}};
    must(search::run(db, sources, {}, listener, stop.get_token()));

    EXPECT_THAT(order, ElementsAre("good", "hangs"));
    // The id is that of the shell's child, so killing the shell alone would not pass. Polling
    // allows for a short delay before the process is gone.
    EXPECT_TRUE(eventually([&] { return !is_running(*child()); }));
}

// A limit of 0 is raised to 1 second instead of failing at once or waiting forever. Searches and
// details requests both keep to it, with different messages.
TEST_F(CommandSourceTest, ATimeLimitOfZeroIsOneSecond) {
    add(shell_entry("slow", "sleep 600", 0));
    EXPECT_EQ(run_search().at(0).error, "slow timed out after 1s");
    EXPECT_EQ(error_of(fetch_details(db, sources, "slow", home(1), {})), "slow timed out fetching details");
}

TEST_F(CommandSourceTest, SetUpPassesOnTheRequestTheProgressAndTheStatusButNoSecret) {
    // The script reads one line of request, reports progress on stderr and picks its reply by a
    // word in the request. With none of the words it echoes the request, which shows exactly what
    // was passed on.
    auto entry = shell_entry("a", R"(read -r request; printf 'one\nusing %s\n' "$KEY" >&2
        case $request in *list*) echo [];; *junk*) echo junk;; *fail*) exit 2;; *) echo "$request";; esac)");
    // The entry is disabled, yet its setup runs below.
    entry.update({{"setup", true}, {"enabled", false}, {"env", {{"KEY", "hunter2"}}}});
    add(entry);
    add(shell_entry("plain", "echo {}"));
    std::vector<std::string> lines;
    auto run = [&](std::string_view id, const SetupRequest& request) {
        // The callback gets each progress line as it is read. The list is never cleared, so it is
        // compared only after the first run.
        return run_setup(sources, id, request, [&](auto line) { lines.emplace_back(line); }, {});
    };

    // Fields left unset are omitted from the request, not sent as null.
    EXPECT_EQ(to_json_text(must(run("a", {}))), R"({"action":"setup"})");
    EXPECT_THAT(lines, ElementsAre("one", "using •••"));
    // The value of run is passed on as a string, even though it happens to be valid JSON.
    EXPECT_EQ(to_json_text(must(run("a", {.input = "text", .run = "{}"}))),
              R"({"action":"setup","input":"text","run":"{}"})");
    // An array is a valid reply to a search but not to a setup.
    EXPECT_EQ(error_of(run("a", {.run = "list"})), "setup response must be a JSON object");
    EXPECT_THAT(error_of(run("a", {.run = "junk"})), StartsWith("setup response is not valid JSON: "));
    // On failure the progress lines end up in the error, so the secret has to be masked there too.
    EXPECT_EQ(error_of(run("a", {.run = "fail"})), "`sh` exited with exit status: 2: one\nusing •••");
    EXPECT_EQ(error_of(run("plain", {})), R"(source "plain" has no setup)");
}

} // namespace
} // namespace vesk_core::sources
