/*
 * Imports bundles into a computer that may already hold records and checks how the two are merged.
 * The fixture has two computers: a typical test fills `theirs`, exports it, imports the bundle
 * into `ours` and compares records, files and the counts of what was added. Where both sides
 * import from each other, the bundle of `ours` is written before its own import, so that it
 * carries the state from before the merge. Other tests first change a bundle with the sqlite3 tool
 * or byte by byte, then check what is refused or left out and that `ours` keeps what it had.
 */
#include "transfer/computer.hpp"

namespace vesk_core::transfer {
namespace {

using testing::ContainerEq;

class Import : public testing::Test {
protected:
    Result<Summary> import(const fs::path& bundle, const std::stop_token& stop = {}) {
        return import_all(ours.db, ours.paths, bundle, today, stop);
    }
    Lines leftovers() {
        auto names = files_below(ours.paths.data);
        std::erase_if(names, [](const std::string& name) { return !contains(name, ".part"); });
        return names;
    }

    Computer ours;
    Computer theirs;
};

TEST_F(Import, RestoresEverythingIntoAnEmptyHome) {
    theirs.fill("Oak", 100);
    theirs.fill("Elm", 200);
    theirs.attach("home", "large.bin", noise(1'000'003), 300);
    // The same name and bytes attached twice, a second apart, are two attachments, and both count
    // in the seven files below.
    for (Seconds now : {300, 301})
        must(theirs.db.lock()->attach_file(theirs.paths, "home", {}, theirs.folder.write("twice.txt", "same"),
                                           now));
    theirs.folder.write(theirs.paths.research_dir("home") / "empty", "");
    theirs.folder.write(theirs.paths.agents_file(), "secret");
    // A table that is added to Vesk has to be merged too, and filled here.
    for (const auto& table : theirs.query("SELECT name FROM sqlite_master WHERE type = 'table'"))
        EXPECT_THAT(theirs.records(), testing::Contains(StartsWith(table + ' ')));
    auto bundle = theirs.export_all();
    // The import has to manage without the right to write to its bundle, whose bytes are compared
    // again afterwards.
    fs::permissions(bundle, fs::perms::owner_read);
    auto bytes = must(read_file(bundle));

    auto summary = must(import(bundle));
    EXPECT_THAT(ours.content(), ContainerEq(theirs.content()));
    EXPECT_THAT(
        to_json_text(summary),
        EndsWith(fmt::format(R"("added":{{"tracked":3,"notes":4,"links":4,"files":7,"saved_searches":2,)"
                             R"("questions":4,"findings":4}},"backup":"{}/before-import-1767268800.vesk"}})",
                             ours.paths.backups_dir().native())));
    // The backup is a bundle too, written before the merge, so it has none of the four notes that
    // were added.
    EXPECT_EQ(must(inspect(*summary.backup)).notes, 0);
    EXPECT_EQ(fs::status(ours.paths.agents_file()).permissions(), fs::perms(0600));
    EXPECT_TRUE(must(file_holds(bundle, bytes)));
    EXPECT_THAT(leftovers(), IsEmpty());

    EXPECT_EQ(ours.import_from(bundle), Added());
    EXPECT_EQ(ours.import_from(ours.export_all()), Added());
    EXPECT_THAT(ours.content(), ContainerEq(theirs.content()));
}

TEST_F(Import, GivesNoProjectTheWorkOfADeletedOne) {
    auto deleted = must(ours.db.lock()->create_project("Deleted", Side::buying, 1)).id;
    must(ours.db.lock()->create_thread("home", deleted, "Old work", "", 1));
    // The topic stays behind with the id of the deleted project. If the imported project were
    // given that id, it would show the old topic as its own.
    must(ours.db.lock()->delete_project(deleted));
    must(theirs.db.lock()->create_project("New", Side::buying, 2));

    ours.import_from(theirs.export_all());

    auto imported = must(ours.db.lock()->projects()).at(0).id;
    EXPECT_THAT(must(ours.db.lock()->research_for("home", imported)).threads, IsEmpty());
}

TEST_F(Import, KeepsBothEditsOfAFinding) {
    for (auto* computer : {&ours, &theirs})
        must(computer->db.lock()->record_finding("home", {"hoa", "low", "Dues"}, "claude", 1));
    must(ours.db.lock()->update_finding(1, {.details = "Ours"}, "claude", 2));
    must(theirs.db.lock()->update_finding(1, {.details = "Theirs"}, "claude", 3));

    auto from_us = ours.export_all();
    ours.import_from(theirs.export_all());
    theirs.import_from(from_us);
    // The repeat must not put the superseded version into the history a second time.
    theirs.import_from(from_us);

    auto finding = must(ours.db.lock()->finding(1));
    // The edit at time 3 wins over the one at time 2, which goes into the history after the
    // original, whose details were unset.
    EXPECT_EQ(finding.details, "Theirs");
    EXPECT_THAT(each(finding.history, &FindingVersion::details), ElementsAre(std::nullopt, "Ours"));
    EXPECT_EQ(must(theirs.db.lock()->finding(1)), finding);
}

TEST_F(Import, MakesDivergedCopiesWithCrossedProjectIdsTheSame) {
    ours.fill("Oak", 100);
    ours.fill("Elm", 200);
    ours.fill("Ash", 300);
    // With the order reversed, Oak is project 1 in ours and 2 in theirs, and Elm the other way
    // round. The posts to project:1 below thus belong to different projects, and the budget that
    // theirs attaches to project:2 has to arrive at our project 1.
    theirs.fill("Elm", 200);
    theirs.fill("Oak", 100);
    theirs.fill("Fir", 400);
    must(ours.db.lock()->add_post("project:1", std::nullopt, "Ours, on Oak", "you", 500));
    must(theirs.db.lock()->add_post("project:1", std::nullopt, "Theirs, on Elm", "you", 600));
    must(ours.db.lock()->update_finding(1, {.summary = "Permit closed"}, "you", 700));
    must(theirs.db.lock()->answer_question(1, "Wind", std::nullopt, "you", 800));
    theirs.attach("project:2", "budget.csv", "1,2", 900);

    auto from_us = ours.export_all();
    // The fields follow the order of the summary's text: tracked, notes, links, files, saved
    // searches, questions, findings. Ours gains Fir's two notes and the post on Elm, which makes
    // 3, and Fir's two files and the budget, also 3. The edited finding and the answered question
    // exist on both sides, so they are updated but not counted.
    EXPECT_EQ(ours.import_from(theirs.export_all()), (Added{1, 3, 2, 3, 1, 2, 2}));
    EXPECT_EQ(theirs.import_from(from_us), (Added{1, 3, 2, 2, 1, 2, 2}));
    EXPECT_THAT(ours.content(), ContainerEq(theirs.content()));
    EXPECT_THAT(each(must(ours.db.lock()->project_notes(1)).files, &Attachment::name),
                ElementsAre("plan.pdf", "budget.csv"));
    // fill records two findings and two questions, so Oak's first finding is 1 in ours but 3 in
    // theirs, where Elm came first. For Elm's first question the sides are swapped.
    EXPECT_EQ(must(theirs.db.lock()->finding(3)).summary, "Permit closed");
    EXPECT_EQ(must(ours.db.lock()->question(3)).answer, "Wind");
}

TEST_F(Import, TakesTheWorkOfDeletedProjectsAgainAndAgain) {
    // The second topic came in with an earlier import, from a computer that had deleted its project 2.
    ours.run(R"(
        INSERT INTO projects VALUES (2, 'Ours', 'buying', 1, 1);
        INSERT INTO threads VALUES (1, 'a', 'Deleted here', 'general', 1, 1, 1, 3),
                                   (2, 'a', 'Deleted there', 'general', 1, 1, 1, -2);)");
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(ours.import_from(ours.export_all()), Added());
    // The project ids 3 and -2 of the topics name no project here, and -2 must not be taken for
    // our project 2.
    EXPECT_THAT(must(ours.db.lock()->research_for("a", 2)).threads, IsEmpty());
}

TEST_F(Import, LetsTheLaterChangeWin) {
    // Each home is named for how their time compares with ours, which is 5.
    ours.run(R"(
        INSERT INTO projects VALUES (1, 'Later', 'buying', 1, 5), (2, 'Equal', 'buying', 1, 5);
        INSERT INTO research VALUES ('later', 'toured', 3, 5, 'buying'), ('equal', 'toured', 3, 5, 'buying'),
            ('earlier', NULL, 3, 5, NULL), ('later, unset', 'toured', 3, 5, 'buying');
        INSERT INTO project_homes SELECT 1, key, stage, 'buying', created_at, updated_at FROM research;
        INSERT INTO listings VALUES ('a', 3, 5);
        INSERT INTO snapshots VALUES ('later', 's', 'ours', 5), ('equal', 's', 'ours', 5);
        INSERT INTO threads VALUES (1, 'a', 'Roof', 'general', 3, 5, 9, NULL);)");
    // Projects and topics are matched by name without regard to case, so LATER and ROOF meet Later
    // and Roof. Topic 77 does not exist, so its note has to come in without one.
    theirs.run(R"(
        INSERT INTO projects VALUES (1, 'LATER', 'selling', 0, 6), (2, 'equal', 'selling', 0, 5);
        INSERT INTO research VALUES ('later', 'sold', 2, 6, 'selling'), ('equal', 'sold', 4, 5, 'selling'),
            ('earlier', 'sold', 4, 4, 'selling'), ('later, unset', NULL, 4, 6, NULL);
        INSERT INTO project_homes SELECT 1, key, stage, 'selling', created_at, updated_at FROM research;
        INSERT INTO listings VALUES ('a', 2, 4);
        INSERT INTO snapshots VALUES ('later', 's', 'theirs', 6), ('equal', 's', 'theirs', 5);
        INSERT INTO threads VALUES (1, 'a', 'ROOF', 'design', 2, 6, 1, NULL);
        INSERT INTO notes VALUES (1, 'a', 'In a topic that is gone', 'you', 1, 77);)");
    ours.import_from(theirs.export_all());
    // The greater update time wins and a tie keeps ours, but a set value beats an unset one
    // whatever the times: `earlier` gains `sold` from time 4, and `later, unset` keeps `toured`
    // against time 6. Homes take the smaller creation time, as `later` goes from 3 to 2, while the
    // project Later stays at 1 although theirs says 0.
    EXPECT_THAT(ours.records(), ContainerEq(Lines{
                                    "listings 'a' 2 5",
                                    "notes NULL 'a' 'In a topic that is gone' 'you' 1 NULL",
                                    "project_homes 'Later' 'earlier' 'sold' 'buying' 3 5",
                                    "project_homes 'Later' 'equal' 'toured' 'buying' 3 5",
                                    "project_homes 'Later' 'later' 'sold' 'selling' 2 6",
                                    "project_homes 'Later' 'later, unset' 'toured' 'selling' 3 6",
                                    "projects NULL 'Equal' 'buying' 1 5",
                                    "projects NULL 'Later' 'selling' 1 6",
                                    "research 'earlier' 'sold' 3 5 'selling'",
                                    "research 'equal' 'toured' 3 5 'buying'",
                                    "research 'later' 'sold' 2 6 'selling'",
                                    "research 'later, unset' 'toured' 3 6 'buying'",
                                    "snapshots 'equal' 's' 'ours' 5",
                                    "snapshots 'later' 's' 'theirs' 6",
                                    "threads NULL 'a' 'Roof' 'general' 2 6 9 NULL",
                                }));
}

TEST_F(Import, TellsAttachmentsApartByTheirBytes) {
    auto scan = noise(600'000);
    ours.attach("home", "scan.png", scan, 1);
    // The two scans agree in name, size and time and differ in the last byte alone, so comparing
    // less than the whole file would take them for one.
    scan.back() ^= 1;
    theirs.attach("home", "scan.png", scan, 1);
    ours.attach("home", "same.txt", "same", 1);
    theirs.attach("home", "same.txt", "same", 2);
    // Our row is about to lose its file; the import puts the bytes back from theirs without adding
    // a row.
    auto lost = ours.paths.attachment(ours.attach("home", "lost.txt", "lost", 1));
    theirs.attach("home", "lost.txt", "lost", 1);
    fs::remove(lost);
    fs::remove(theirs.paths.attachment(theirs.attach("home", "without bytes.txt", "none", 1)));

    auto bundle = theirs.export_all();
    // The scan is the one file that counts: same.txt has the same bytes at another time, lost.txt
    // fills an existing row, and `without bytes.txt` has nothing to bring.
    EXPECT_EQ(ours.import_from(bundle).files, 1);
    EXPECT_EQ(ours.import_from(bundle).files, 0);
    EXPECT_TRUE(must(file_holds(ours.paths.attachment(must(ours.db.lock()->attachment(4))), scan)));
    EXPECT_EQ(must(read_file(lost)), "lost");
}

// Each has a folder of its own, so any name that the window takes is taken back, bytes and all.
TEST_F(Import, TakesBackEveryNameThatTheWindowTakes) {
    // The first string is the name that is picked, the second the name that is stored. Spaces at
    // the ends go but those inside stay, a tab or line separator becomes a space, an invalid byte
    // becomes U+FFFD, and the mark that reverses the text direction is dropped. The 251 letters
    // and `.pdf` make 255 bytes, the usual limit of a file system for one name.
    const std::pair<std::string, std::string> names[] = {
        {"back\\slash.pdf", "back\\slash.pdf"},
        {".hidden", ".hidden"},
        {".0123456789abcdef.part", ".0123456789abcdef.part"},
        {"  spaced   out .pdf ", "spaced   out .pdf"},
        {R"(quote"s 'and' `ticks`.pdf)", R"(quote"s 'and' `ticks`.pdf)"},
        {"- **bold** [open](mailto:x@y.z).pdf", "- **bold** [open](mailto:x@y.z).pdf"},
        {"<b>&amp;<i> <!-- x -->.html", "<b>&amp;<i> <!-- x -->.html"},
        {"line\u2028para\u2029tab\t.pdf", "line para tab .pdf"},
        {"bad \xff\xfe bytes.pdf", "bad \ufffd\ufffd bytes.pdf"},
        {std::string(251, 'n') + ".pdf", std::string(251, 'n') + ".pdf"},
        {"deed\u202efdp.exe", "deedfdp.exe"},
        {"...", "..."},
        {"日本 ünï.pdf", "日本 ünï.pdf"},
    };
    std::map<std::string, std::string> stored; // bytes by name
    Seconds now = 1;
    for (const auto& [given, name] : names) {
        auto bytes = fmt::format("the bytes of {}", now);
        auto path = theirs.folder.write(fs::path("picked") / given, bytes);
        auto home = must(theirs.db.lock()->attach_file(theirs.paths, "home", {}, path, ++now));
        EXPECT_EQ(home.files.back().name, name);
        stored[name] = bytes;
    }
    auto bundle = theirs.export_all();

    auto added = ours.import_from(bundle);
    EXPECT_EQ(added.files, std::size(names));
    EXPECT_THAT(added.left_out, IsEmpty());
    // The clean-up comes before the files are read, so the test would notice if it took a stored
    // name such as `.0123456789abcdef.part` for the leftover of a copy.
    must(ours.db.lock()->clear_left_files(ours.paths));
    std::map<std::string, std::string> imported;
    for (const auto& file : must(ours.db.lock()->research("home")).files)
        imported[file.name] = must(read_file(ours.paths.attachment(file)));
    EXPECT_THAT(imported, ContainerEq(stored));
}

TEST_F(Import, NamesEachFileThatItLeavesOut) {
    theirs.attach("home", "deed.pdf", "deed", 1);
    fs::remove(theirs.paths.attachment(theirs.attach("home", "lost.pdf", "lost", 2)));
    auto bundle = theirs.export_all();
    sqlite3_tool(bundle, R"(
        INSERT INTO files (id, key, name, size, created_at) VALUES (8, 'home', 'a/b', 1, 1), (9, 'home', '..', 1, 1);
        INSERT INTO bundle_files VALUES ('files/home/8/a/b', 'x'), ('files/home/9/..', 'x');)");

    auto summary = must(import(bundle));
    EXPECT_EQ(summary.added->files, 1);
    EXPECT_THAT(summary.added->left_out, ElementsAre("lost.pdf (the file doesn't hold it)",
                                                     "a/b (its name would lead out of its folder)",
                                                     ".. (its name would lead out of its folder)"));
    EXPECT_THAT(to_json_text(summary), HasSubstr(R"x("left_out":["lost.pdf (the file doesn't hold it)",)x"));
}

// An attach that was killed after its file was placed and before its row was in leaves a folder that a new
// id may name.
TEST_F(Import, ClearsTheFolderOfEachIdThatItUses) {
    // In an empty database the next attachment gets id 1, so its folder is the one that holds this
    // leftover.
    auto killed = ours.folder.write(ours.paths.files_dir("home") / "1/killed.pdf", "left");
    theirs.attach("home", "deed.pdf", "deed", 1);

    EXPECT_EQ(ours.import_from(theirs.export_all()).files, 1);
    EXPECT_EQ(ours.paths.attachment(must(ours.db.lock()->attachment(1))),
              ours.paths.files_dir("home") / "1/deed.pdf");
    EXPECT_THAT(files_below(ours.paths.files_root()), ElementsAre("home/1/deed.pdf"));
}

TEST_F(Import, TakesAnOlderBundleMadeWithTheStockTool) {
    auto bundle = theirs.folder / "old.quendrix";
    // This bundle has no tables for projects or topics, and its notes and files have no column
    // that refers to a topic. The file of the key a:b lies under a_b, since the colon is replaced
    // in paths.
    sqlite3_tool(bundle, R"(
        CREATE TABLE bundle_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
        CREATE TABLE bundle_files (path TEXT PRIMARY KEY, data BLOB NOT NULL);
        INSERT INTO bundle_meta VALUES ('format', '1');
        CREATE TABLE research (key TEXT PRIMARY KEY, stage TEXT, created_at INTEGER, updated_at INTEGER);
        CREATE TABLE notes (id INTEGER PRIMARY KEY, key TEXT, body TEXT, author TEXT, created_at INTEGER);
        CREATE TABLE files (id INTEGER PRIMARY KEY, key TEXT, name TEXT, size INTEGER, created_at INTEGER);
        INSERT INTO research VALUES ('a:b', 'toured', 1, 1);
        INSERT INTO notes VALUES (1, 'a:b', 'Before topics', 'you', 1);
        INSERT INTO files VALUES (7, 'a:b', 'deed.txt', 4, 1);
        INSERT INTO bundle_files VALUES ('files/a_b/7/deed.txt', 'deed');)");
    EXPECT_EQ(ours.import_from(bundle), (Added{.tracked = 1, .notes = 1, .files = 1}));
    auto home = must(ours.db.lock()->research("a:b"));
    // The import has to supply what the bundle lacks: a project for the home and, below, a topic
    // for its note.
    EXPECT_THAT(each(home.projects, &Membership::name), ElementsAre("Home search"));
    EXPECT_EQ(home.notes.at(0).thread_id, home.threads.at(0).id);
    EXPECT_EQ(must(read_file(ours.paths.attachment(home.files.at(0)))), "deed");
}

TEST_F(Import, WritesNothingOutsideItsFoldersAndReplacesNothing) {
    auto bundle = theirs.export_all();
    // The key `../..` becomes the folder `_____`, one underscore per character, and its attachment
    // is the one that is taken. Of the other paths `photos/a\b` alone comes in, as a backslash is
    // an ordinary character in a POSIX name. The rest climb out, hold a zero byte or an empty
    // part, fit no known place, pass through a link or would replace a file.
    sqlite3_tool(bundle, R"(
        INSERT INTO files (key, name, size, created_at) VALUES ('k', '../../../../x', 1, 1), ('k', 'x' || char(0), 1, 1),
                                                               ('../..', 'safe', 1, 1);
        INSERT INTO bundle_files SELECT column1, 'theirs' FROM (VALUES
            ('files/k/1/../../../../x'), ('files/k/2/x' || char(0)), ('files/_____/3/safe'), ('../x'), ('/x'),
            ('photos/../../x'), ('photos/a/b'), ('photos/a\b'), ('photos/x' || char(0) || 'y'), ('photos/'),
            ('playbooks/..'), ('research/x'), ('research/x/../y'), ('research/x//y'), ('config/backup.json'),
            ('research/home/link/x'), ('research/home/dangling'), ('photos/mine.jpg'), ('config/agents.json'));)");
    ours.folder.write(ours.paths.photos_dir() / "mine.jpg", "ours");
    ours.folder.write(ours.paths.agents_file(), "ours");
    fs::create_directories(ours.paths.research_dir("home"));
    TempDir outside;
    fs::create_symlink(outside.path(), ours.paths.research_dir("home") / "link");
    // Creating a file through a dangling link creates the link's target, which here would lie in
    // the outside folder.
    fs::create_symlink(outside / "x", ours.paths.research_dir("home") / "dangling");

    EXPECT_EQ(ours.import_from(bundle).files, 1);
    EXPECT_THAT(files_below(outside.path()), IsEmpty());
    EXPECT_THAT(files_below(ours.folder.path()),
                ElementsAre("config/agents.json", StartsWith("data/backups/"), "data/files/_____/1/safe",
                            "data/photos/a\\b", "data/photos/mine.jpg", "data/vesk.sqlite3", EndsWith("-shm"),
                            EndsWith("-wal")));
    EXPECT_EQ(must(read_file(ours.paths.photos_dir() / "mine.jpg")), "ours");
    EXPECT_EQ(must(read_file(ours.paths.agents_file())), "ours");
}

TEST_F(Import, ChangesNoRecordWhenItFailsOrIsStopped) {
    ours.fill("Oak", 100);
    theirs.fill("Elm", 200);
    auto bundle = theirs.export_all();
    auto before = ours.records();

    // Oak is project 1 here, so Elm arrives as project 2, and its research needs a folder where
    // this plain file stands.
    auto in_the_way = ours.folder.write(ours.paths.research_dir("project:2"), "a file");
    EXPECT_THAT(error_of(import(bundle)), StartsWith(in_the_way.native() + ": "));
    fs::remove(in_the_way);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(import(bundle, stop.get_token()));
    // One comparison covers both the failed import and the stopped one, as neither may change a
    // record.
    EXPECT_EQ(ours.records(), before);
    EXPECT_THAT(leftovers(), IsEmpty());

    // The import uses this name for its own temporary copy, so a bundle that lies here would be
    // overwritten by the copy of itself. The import refuses it, though inspect can still read it.
    auto at_temporary_name = ours.folder.write(ours.paths.data / "import.partial", must(read_file(bundle)));
    EXPECT_THAT(error_of(import(at_temporary_name)), HasSubstr("rename the file first"));
    EXPECT_TRUE(inspect(at_temporary_name));
    EXPECT_EQ(ours.import_from(bundle).notes, 2);
}

TEST_F(Import, RefusesRecordsThatWouldMakeAHomeUnreadable) {
    theirs.fill("Oak", 100);
    auto bundle = theirs.export_all();
    // SQLite accepts text in an INTEGER column, so the bad value enters the bundle without an
    // error and it is left to the import to find it.
    sqlite3_tool(bundle, "UPDATE notes SET created_at = 'yesterday'");
    EXPECT_EQ(error_of(import(bundle)),
              fmt::format("could not import {}: invalid value in column created_at", bundle.native()));
}

TEST_F(Import, SurvivesDamagedBundles) {
    theirs.fill("Oak", 100);
    auto bundle = theirs.export_all();
    auto bytes = must(read_file(bundle));
    std::size_t page_size = std::stoul(sqlite3_tool(bundle, "PRAGMA page_size"));
    // The cuts fall inside SQLite's 100-byte header, after the first page, halfway, before the
    // last page and before the last byte.
    for (auto size :
         {std::size_t{50}, page_size, bytes.size() / 2, bytes.size() - page_size, bytes.size() - 1})
        EXPECT_THAT(error_of(import(theirs.folder.write("cut.vesk", bytes.substr(0, size)))),
                    EndsWith("isn't a Vesk export"));

    // A page begins with its structure and ends with its rows. A changed letter in a text cannot be noticed.
    int refused = 0;
    for (std::size_t page = 1; page * page_size <= bytes.size(); ++page) {
        auto damaged = bytes;
        // Pages count from 1. An odd page is hit near its start and an even one near its end: with
        // pages of 4096 bytes, page 3 changes at 8192 + 3 = 8195 and page 2 at 8192 - 2 = 8190.
        // XOR with a nonzero value makes sure that the byte does change.
        damaged[page % 2 ? (page - 1) * page_size + page % 10 : page * page_size - page] ^= 0x55;
        // Taken anew in each round, because a damaged bundle that is still accepted may add
        // records.
        auto before = ours.records();
        if (!import(theirs.folder.write("damaged.vesk", damaged))) {
            ++refused;
            EXPECT_EQ(ours.records(), before);
        }
        must(ours.db.lock()->tracked());
    }
    // Without this lower bound the test would also pass if every damaged bundle got through.
    EXPECT_GT(refused, 10);
    EXPECT_THAT(ours.query("PRAGMA integrity_check"), ElementsAre("ok"));
}

} // namespace
} // namespace vesk_core::transfer
