/*
 * Calls the tools through two servers over one database and checks what they answer and what they
 * store. Tests that use `all` pick a home by its key, while `bound` works on the first home only.
 * The fixture's `db` is another connection to the same file: it sets the homes up and reads back
 * what the tools wrote. Each test has a fresh database, so numbers like F1 and #1 are known
 * beforehand.
 */
#include "harness/test_home.hpp"
#include "mcp/server.hpp"

#include <sys/stat.h>

namespace vesk_core::mcp {
namespace {

// Two homes, a server for all of them, and one that is bound to the first and works in its research topic.
struct Tools : testing::Test, TestHome {
    // The order of these members matters: adding a home needs the project, the topic needs the
    // home, and `bound` needs all three.
    Id project = must(db.create_project("Move", Side::buying, 1)).id;
    std::string home = add_home("12 Alder St", 450'000);
    std::string other = add_home("9 Birch St", 600'000);
    Id topic = must(db.research_thread(home, 1));
    Server all{.db = must(Db::open(paths.database())), .paths = paths};
    Server bound{must(Db::open(paths.database())), paths, home, "claude", topic, project};

    // Everything is stored at time 1, which later shows as `seen_at` and tells whether
    // `updated_at` has moved.
    std::string add_home(const std::string& address, Price price) {
        auto key = must(db.observe_one(
                            "mls", {.id = address, .address = address, .zip = "98028", .price = price}, 1))
                       .key;
        must(db.add_home(project, key, Stage::toured, 1));
        return key;
    }

    // A failure begins with "! ".
    static std::string call(Server& server, std::string_view tool, std::string_view arguments = "{}") {
        // Malformed JSON fails the test here and never reaches the tool.
        auto result = server.call(tool, must(parse_json(arguments)));
        return result ? *result : "! " + result.error();
    }

    fs::path put_in_folder(std::string_view name, std::string_view bytes) {
        return folder.write(paths.research_dir(home) / name, bytes);
    }
};

TEST_F(Tools, FileWhatTheyAddUnderTheRunsTopicAndAuthor) {
    // The spaces around the address are trimmed before it is stored, and of the sources below only
    // the text "x" is kept, not the number 1.
    call(bound, "add_link", R"({"url": " http://county/1 ", "label": "Assessor"})");
    call(bound, "record_finding", R"({"topic":"hoa","severity":"low","summary":"Dues","sources":[1,"x"]})");
    EXPECT_EQ(call(bound, "add_question", R"({"text": "A sump pump?"})"), "Open question #1: A sump pump?");
    // The same question in other capitals is not added again: the reply gives the first one's
    // number and wording.
    EXPECT_EQ(call(bound, "add_question", R"({"text": "a SUMP pump?"})"), "Open question #1: A sump pump?");
    call(bound, "answer_question", R"({"id": 1, "answer": "Yes"})");

    auto record = must(db.research(home));
    EXPECT_EQ(record.links.at(0).url, "http://county/1");
    EXPECT_EQ(record.links.at(0).thread_id, topic);
    EXPECT_THAT(record.findings.at(0).sources, ElementsAre("x"));
    EXPECT_EQ(record.findings.at(0).thread_id, topic);
    EXPECT_EQ(record.findings.at(0).author, "claude");
    EXPECT_EQ(record.questions.at(0).thread_id, topic);
    EXPECT_EQ(record.questions.at(0).answered_by, "claude");
}

TEST_F(Tools, UpdateOnlyWhatIsGivenOfAFinding) {
    // A single text for `sources` becomes a list of one.
    call(bound, "record_finding",
         R"({"topic": "hoa", "severity": "low", "summary": "Dues", "details": "High", "sources": "x"})");
    EXPECT_EQ(call(bound, "update_finding", R"({"id": 1, "summary": "Fees"})"), "Finding F1 [low] Fees");
    EXPECT_EQ(must(db.finding(1)).details, "High");
    EXPECT_THAT(must(db.finding(1)).sources, ElementsAre("x"));

    // Unlike a field left out, a blank text or a null clears what was stored.
    call(bound, "update_finding", R"({"id": 1, "details": "  ", "sources": null})");
    EXPECT_EQ(must(db.finding(1)).details, std::nullopt);
    EXPECT_THAT(must(db.finding(1)).sources, IsEmpty());
}

TEST_F(Tools, OfABoundServerNeitherReadNorChangeAnotherHome) {
    // These become finding 1 and question 1 of the other home. Their numbers hold for the whole
    // database, so `bound` can name them without a key and has to check whose they are.
    call(all, "record_finding", R"({"key": "birch", "topic": "hoa", "severity": "low", "summary": "Dues"})");
    call(all, "add_question", R"({"key": "birch", "text": "Roof?"})");
    auto before = must(db.research(other));

    // The key is passed over, not refused: the answer is about the server's own home.
    EXPECT_THAT(call(bound, "get_home", R"({"key": "birch"})"), Not(HasSubstr("Birch")));
    call(bound, "add_link", R"({"key": "birch", "url": "http://a"})");
    EXPECT_EQ(call(bound, "update_finding", R"({"id": 1, "summary": "x"})"),
              "! F1 isn't a finding about this home");
    EXPECT_EQ(call(bound, "answer_question", R"({"id": 1, "answer": "x"})"),
              "! question #1 is about a different home");
    // Tools that reach beyond one home don't exist for a bound server, whatever the arguments.
    EXPECT_EQ(call(bound, "add_note", R"({"key": "birch", "text": "x"})"), "! unknown tool: add_note");
    EXPECT_EQ(call(bound, "list_tracked"), "! unknown tool: list_tracked");
    // This also covers the add_link call above, whose reply isn't looked at.
    EXPECT_EQ(must(db.research(other)), before);
}

TEST_F(Tools, SayWhatIsMissing) {
    // To-dos and questions share their numbering, so this takes #1 and answer_question finds a
    // to-do there.
    call(bound, "add_todo", R"({"text": "Get a quote"})");
    // A value of the wrong kind counts as missing: 12 for a text, blanks for an address, 3.0 for a
    // whole number. With several fields missing, the reply names one: severity, though the summary
    // is absent too. The last two tools are unknown because this server is bound to no home.
    const std::array<std::string_view, 3> cases[] = {
        {"get_home", R"({"key": 12})", R"(! missing "key")"},
        {"add_link", R"({"key": "alder", "url": "   "})", R"(! missing "url")"},
        {"record_finding", R"({"key": "alder", "topic": "hoa"})", R"(! missing "severity")"},
        {"update_finding", R"({"id": 3.0})", R"(! missing "id" (the finding's number))"},
        {"update_finding", R"({"id": 3})", "! no finding F3"},
        {"answer_question", R"({"id": 1})", "! #1 is a to-do, not a question; the buyer marks it done"},
        {"attach_file", "{}", "! unknown tool: attach_file"},
        {"browser_back", "{}", "! unknown tool: browser_back"},
    };
    for (auto [tool, arguments, error] : cases)
        EXPECT_EQ(call(all, tool, arguments), error);
}

TEST_F(Tools, ListTheTrackedHomesAndPostInTheirTopics) {
    // Without a topic the note goes to one called Notes.
    EXPECT_EQ(call(all, "add_note", R"({"key": "alder", "text": "a"})"), "Saved note in Notes");
    EXPECT_EQ(call(all, "add_note", R"({"key": "alder", "text": "b", "topic": "Roof"})"),
              "Saved note in Roof");
    // Topics match whatever their capitals, and the reply keeps the first spelling, Roof.
    EXPECT_EQ(call(all, "add_note", R"({"key": "alder", "text": "c", "topic": "ROOF"})"),
              "Saved note in Roof");
    // The three notes are counted across both topics. The expected text stops within the first
    // home's entry, so it says nothing about the second.
    EXPECT_THAT(call(all, "list_tracked"), StartsWith(R"([
  {
    "key": "addr:12 ALDER ST||98028",
    "notes": 3,
    "price": 450000,
    "projects": [
      "Move"
    ],
    "stage": "toured",
    "tags": [],
    "title": "12 Alder St)"));
}

TEST_F(Tools, ShowAHomeWithItsFilesAndHistory) {
    put_in_folder("plans/a.svg", "<svg/>");
    // A path with ".." is fine as long as it ends up inside the folder; only its last part, a.svg,
    // becomes the name.
    EXPECT_EQ(call(bound, "attach_file", R"({"path": "plans/../plans/a.svg"})"),
              "Attached a.svg (6 bytes); it's shown with your reply.");
    auto file = must(db.research(home)).files.at(0);
    EXPECT_EQ(file.thread_id, topic);
    // The history closes the whole text, so matching the end pins both sections and their order.
    // Price and time are those that `add_home` stored.
    EXPECT_THAT(call(bound, "get_home"), EndsWith("\n## Attached files\n\n- a.svg (6 bytes): `" +
                                                  paths.attachment(file).native() + R"(`

## Price and status history (per source, oldest first)

[
  {
    "source": "mls",
    "price": 450000,
    "status": null,
    "seen_at": 1
  }
]
)"));
}

// The name holds a right-to-left mark, which is dropped, and a newline, which becomes a space.
// Kept as it was, the newline would make get_home's list of files show a second entry, deed.pdf,
// that doesn't exist.
TEST_F(Tools, AttachUnderANameThatWritesNoLinesOfItsOwn) {
    put_in_folder("plan.svg", "<svg/>");
    EXPECT_EQ(call(bound, "attach_file",
                   R"json({"path": "plan.svg", "name": "plan\u202egvs.exe\n- deed.pdf (2 KB)"})json"),
              "Attached plangvs.exe - deed.pdf (2 KB) (6 bytes); it's shown with your reply.");
    EXPECT_THAT(call(bound, "get_home"), Not(HasSubstr("\n- deed.pdf")));
}

TEST_F(Tools, AttachOnlyRegularFilesOfTheWorkingFolder) {
    auto work = put_in_folder("plan.svg", "<svg/>").parent_path();
    // The folder's name with a 2 after it: comparing the paths as plain text would take this
    // neighbour for something inside.
    auto beside = folder.write(work.native() + "2/secret", "x");
    // The link lies in the folder but leads out of it, and where it leads is what counts.
    fs::create_symlink(beside, work / "link");
    // Opening a pipe to read waits for a writer, and none comes here, so it has to be refused
    // without such a wait.
    mkfifo((work / "pipe").c_str(), 0600);
    // Sets the size to 2^40 bytes, far over the limit, without writing them.
    fs::resize_file(put_in_folder("huge", ""), 1ull << 40);

    // The `s` suffix keeps what follows a NUL, so the tool gets the whole name. The 300 letters
    // pass the other checks and fail only in the file system, whose names usually end at 255
    // bytes.
    const std::pair<Json, std::string> cases[] = {
        {{{"path", beside}}, "isn't in your working folder"},
        {{{"path", "../../vesk.sqlite3"}}, "isn't in your working folder"},
        {{{"path", "link"}}, "isn't in your working folder"},
        {{{"path", "missing"}}, work.native() + "/missing: No such file or directory"},
        {{{"path", "pipe"}}, "isn't a file"},
        {{{"path", "huge"}}, "files up to 200.0 MB can be attached"},
        {{{"path", "plan.svg\0.png"s}}, "isn't a usable file name"},
        {{{"path", "plan.svg"}, {"name", "a\0b"s}}, "isn't a usable file name"},
        {{{"path", "plan.svg"}, {"name", std::string(300, 'n')}}, "File name too long"},
    };
    for (const auto& [arguments, error] : cases)
        EXPECT_THAT(error_of(bound.call("attach_file", arguments)), HasSubstr(error));
    // No failure may leave a trace: no record, no newer time than the fixture's 1, and not even
    // the folder for attachments.
    auto record = must(db.research(home));
    EXPECT_THAT(record.files, IsEmpty());
    EXPECT_EQ(record.updated_at, 1);
    EXPECT_FALSE(path_exists(paths.files_dir(home)));
}

} // namespace
} // namespace vesk_core::mcp
