/*
 * Opens database files of old and current shape and checks that the upgrade keeps their contents,
 * can be cut off and resumed, and gets along with other processes. Opening makes each test's file
 * in the oldest shape; alter and open_during_write then change it or hold it locked through plain
 * Sql, which does not upgrade, while Db::open does. The last test instead has two real processes
 * create and fill one new file together.
 */
#include "harness/test_home.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <future>

namespace vesk_core {
namespace {

// A file from before topics, to-dos, roles, the watch and projects.
constexpr auto oldest_shape = R"(
    CREATE TABLE saved_searches (id INTEGER PRIMARY KEY, name TEXT, query_json TEXT, created_at INTEGER);
    CREATE TABLE research (key TEXT PRIMARY KEY, stage TEXT, created_at INTEGER, updated_at INTEGER);
    CREATE TABLE notes (id INTEGER PRIMARY KEY, key TEXT, body TEXT, author TEXT, created_at INTEGER);
    CREATE TABLE links (id INTEGER PRIMARY KEY, key TEXT, url TEXT, label TEXT, created_at INTEGER);
    CREATE TABLE files (id INTEGER PRIMARY KEY, key TEXT, name TEXT, size INTEGER, created_at INTEGER);
    CREATE TABLE questions (id INTEGER PRIMARY KEY, key TEXT, text TEXT, who TEXT,
        status TEXT CHECK (status IN ('open', 'answered', 'dropped')), answer TEXT, source TEXT, author TEXT,
        answered_by TEXT, created_at INTEGER, updated_at INTEGER);
    CREATE TABLE runs (id INTEGER PRIMARY KEY, key TEXT, agent TEXT, kind TEXT, ask TEXT, question_id INTEGER,
        started_at INTEGER, finished_at INTEGER, outcome TEXT, error TEXT, note_id INTEGER, links_added INTEGER,
        files_added INTEGER);
    CREATE TABLE findings (id INTEGER PRIMARY KEY, key TEXT, topic TEXT, severity TEXT, summary TEXT, details TEXT,
        sources TEXT, author TEXT, updated_by TEXT, dismissed INTEGER, created_at INTEGER, updated_at INTEGER);

    INSERT INTO saved_searches VALUES (1, 'Lakeside', '{"zip":"55401"}', 5);
    INSERT INTO research VALUES ('h', 'toured', 1, 300), ('bare', NULL, 1, 1);
    INSERT INTO notes VALUES (1, 'h', 'Nice porch', 'you', 50), (2, 'h', 'Report', 'Claude', 200);
    INSERT INTO runs VALUES (1, 'h', 'Claude', 'research', NULL, NULL, 100, 200, 'done', NULL, 2, 1, 1);
    INSERT INTO links VALUES (1, 'h', 'https://during.example', NULL, 100), (2, 'h', 'https://after.example', NULL, 201);
    INSERT INTO files VALUES (1, 'h', 'before.pdf', 3, 99), (2, 'h', 'during.pdf', 3, 200);
    INSERT INTO questions VALUES (4, 'h', 'Roof?', NULL, 'answered', '2010', NULL, 'you', 'you', 60, 70),
                                 (7, 'h', 'Well?', NULL, 'open', NULL, NULL, 'Claude', NULL, 150, 150);
    INSERT INTO findings VALUES (1, 'h', 'hoa', 'low', 'Dues', NULL, 'not json', 'Claude', 'Claude', 0, 150, 150);
)";

struct Opening : testing::Test {
    // The connection is a temporary and closes at the end of the statement, so it holds no lock
    // when a test opens the file.
    Opening() { must(must(Sql::open(file)).script(oldest_shape)); }
    void alter(const std::string& statements) { must(must(Sql::open(file)).script(statements)); }

    // Opens the file while `other` holds a write for longer than SQLite waits, which ends once the open is
    // seen waiting.
    Result<Db> open_during_write(Sql& other) {
        // IMMEDIATE takes the write lock at once, not at the first write.
        must(other.script("BEGIN IMMEDIATE; INSERT INTO notes (key, body, author, created_at) "
                          "VALUES ('h', 'mid-write', 'you', 1)"));
        auto opening = std::async(std::launch::async, [&] { return Db::open(file); });
        // Still waiting two seconds past SQLite's own limit shows that the open tries again by
        // itself. This is no ASSERT, as the rollback below must run in any case: the opening may
        // depend on it, and the future's destructor waits for its thread.
        EXPECT_EQ(opening.wait_for(Sql::busy_timeout + 2s), std::future_status::timeout);
        must(other.script("ROLLBACK"));
        return opening.get();
    }

    TempDir folder;
    // Built from folder, which therefore has to be declared first.
    fs::path file = folder / "vesk.sqlite3";
};

TEST_F(Opening, TheOldestShapeLosesNothing) {
    auto db = must(Db::open(file));

    // The old file knew no projects, so one is made for its search and for the home with a stage.
    // The home "bare" has none and is not counted.
    auto project = must(db.projects()).at(0);
    EXPECT_EQ(std::tuple(project.name, project.homes, project.searches), std::tuple("Home search", 1, 1));
    auto home = must(db.research_for("h", project.id));
    // The first note stands alone and goes to a thread of notes; the second is named by the run as
    // its note and goes to the run's thread.
    Id notes = home.notes.at(0).thread_id.value(), diligence = home.notes.at(1).thread_id.value();
    EXPECT_EQ(home.stage, Stage::toured);
    EXPECT_THAT(home.threads,
                ElementsAre(Thread{notes, "h", "Notes", "notes", 50, 50, 50, project.id},
                            Thread{diligence, "h", "Due diligence", "research", 100, 200, 200}));
    EXPECT_EQ(home.runs.at(0).thread_id, diligence);
    // The run lasted from 100 to 200, both ends included. The link added at 100 belongs to its
    // thread and the one at 201 does not; likewise the file at 200 does and the one at 99 does
    // not.
    EXPECT_THAT(each(home.links, &Link::thread_id), ElementsAre(diligence, std::nullopt));
    EXPECT_THAT(each(home.files, &Attachment::thread_id), ElementsAre(std::nullopt, diligence));
    EXPECT_THAT(each(home.questions, &Question::id), ElementsAre(4, 7));
    EXPECT_THAT(each(home.questions, &Question::project_id), ElementsAre(project.id, std::nullopt));
    EXPECT_EQ(home.questions.at(0).answer, "2010");
    EXPECT_EQ(home.findings.at(0).summary, "Dues");
    // The old table's CHECK allowed only open, answered and dropped. That "done" is accepted shows
    // the constraint was replaced while the rows were kept.
    EXPECT_TRUE(db.set_question_status(must(db.add_todo("h", "Call", {}, "you", 1)).id, "done", 2));
}

TEST_F(Opening, ASecondTimeChangesNotOneByte) {
    must(Db::open(file));
    // The database is closed by now, and closing the last connection brings SQLite's log into the
    // main file, so these bytes are the complete result.
    auto migrated = must(read_file(file));
    must(Db::open(file));
    EXPECT_TRUE(must(file_holds(file, migrated)));
}

TEST_F(Opening, AMigrationThatFailsHalfWayIsMadeWholeByTheNext) {
    // Refusing updates on one table and then on the other cuts the upgrade off at two different
    // places.
    for (auto table : {"links", "saved_searches"}) {
        alter(fmt::format("CREATE TRIGGER t BEFORE UPDATE ON {} BEGIN SELECT RAISE(ABORT, 'cut off'); END",
                          table));
        EXPECT_EQ(error_of(Db::open(file)), "database: cut off");
        // Otherwise the trigger would stop the next attempt too.
        alter("DROP TRIGGER t");
    }
    auto home = must(must(Db::open(file)).research("h"));
    EXPECT_TRUE(home.links.at(0).thread_id);
    // Exactly one: the failed attempts must not have left projects of their own.
    EXPECT_EQ(home.projects.size(), 1u);
}

TEST_F(Opening, ACurrentFileOpensWhileAnotherProcessWritesAndAnOldOneWaitsForIt) {
    must(Db::open(file));
    auto other = must(Sql::open(file));
    // The file is up to date by now, and its log lets others read while this write is open.
    must(other.script("BEGIN IMMEDIATE; INSERT INTO tags VALUES ('h', 'mid-write')"));
    auto started = std::chrono::steady_clock::now();
    auto db = must(Db::open(file));
    // No run is unfinished here, so this must not ask for the write lock that the other holds.
    must(db.close_interrupted_runs());
    // Had either call waited for the lock, it would have taken at least this long.
    EXPECT_LT(std::chrono::steady_clock::now() - started, Sql::busy_timeout);
    // The other's tag is not committed, so it must not be visible.
    EXPECT_THAT(must(db.research("h")).tags, IsEmpty());
    must(other.script("ROLLBACK"));

    // An old file waits for the other's write, for longer than SQLite would, and is then brought up to date.
    alter("DROP TABLE watch_rows; ALTER TABLE saved_searches DROP COLUMN seen_at");
    auto upgraded = must(open_during_write(other));
    EXPECT_TRUE(
        must(upgraded.sql().one<bool>("SELECT count(*) FROM sqlite_master WHERE name = 'watch_rows'")));
}

// The fixture never switched the file to a write-ahead log. Until that is done a writer can hold
// up even the opening, so the wait has to cover the switch as well as the upgrade.
TEST_F(Opening, AFileFromBeforeTheLogOfWritesWaitsForAnotherProcessToo) {
    auto other = must(Sql::open(file));
    auto db = must(open_during_write(other));
    EXPECT_EQ(must(db.sql().one<std::string>("PRAGMA journal_mode")), "wal");
    EXPECT_EQ(must(db.projects()).size(), 1u);
}

TEST_F(Opening, OwnHomesGetTheirOwnProjectAndLooseSearchesTheLatest) {
    // A shape in between: roles exist, but they still belong to the home and not to its place in a
    // project.
    alter("ALTER TABLE research ADD COLUMN role TEXT; INSERT INTO research VALUES ('mine', 'listed', 1, 1, "
          "'selling')");
    auto selling = must(must(Db::open(file)).memberships("mine")).at(0);
    EXPECT_EQ(std::tuple(selling.name, selling.stage, selling.role),
              std::tuple("Selling my home", Stage::listed, Role::selling));

    // The second statement reads as updated_at = (side = 'selling'), which is 1 for the selling
    // project and 0 for others. That makes it the latest, so the search without a project must
    // land there on the next open.
    alter("UPDATE saved_searches SET project_id = NULL; UPDATE projects SET updated_at = side = 'selling'");
    EXPECT_EQ(must(must(Db::open(file)).saved_searches_in(selling.project_id)).size(), 1u);
}

// Reads and then writes in one transaction, as a search does, and writes as the tool server does.
Result<> write_rounds(const fs::path& file, const std::string& who, int rounds) {
    auto db = TRY(Db::open(file));
    for (int round = 0; round < rounds; ++round) {
        TRY(db.observe_one(who, {.id = std::to_string(round), .price = 1}, round));
        TRY(db.add_post("h", {}, "post", who, round));
        // SQLite's waiting is not a queue: a writer that never pauses can keep the other out.
        std::this_thread::sleep_for(2ms);
    }
    return {};
}

TEST(TwoProcesses, OpenANewFileTogetherAndLoseNoRow) {
    TempDir folder;
    // Many short meetings for the opening, and a long one for the writing.
    for (int rounds : {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 400}) {
        auto file = folder / "new/vesk.sqlite3";
        // Removing the folder too makes both processes race to create it, the file and its tables.
        must(remove_path(file.parent_path()));
        pid_t other = fork();
        auto written = write_rounds(file, other ? "application" : "tools", rounds);
        // The child leaves through _exit, inside this branch, because a normal end would run its
        // copies of the test's destructors and delete the folder that the parent still uses. Its
        // exit status tells the parent whether its writes worked.
        if (other == 0)
            _exit(written ? 0 : (warn("{}", written.error()), 1));

        int status = 0;
        // Comes before the parent's own result is checked, so that the child is collected even if
        // that check fails.
        waitpid(other, &status, 0);
        must(written);
        ASSERT_EQ(status, 0);
        auto db = must(Db::open(file));
        // Two processes with one note per round each: 800 after the long meeting of 400 rounds. A
        // smaller number would mean that a write was lost.
        EXPECT_EQ(must(db.research("h")).notes.size(), 2u * rounds);
        EXPECT_EQ(must(db.sql().one<int>("SELECT COUNT(*) FROM observations")), 2 * rounds);
    }
}

} // namespace
} // namespace vesk_core
