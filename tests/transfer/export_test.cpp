/*
 * Exports a computer's records and files into one SQLite bundle and checks the result from
 * outside: with the sqlite3 tool, the returned summary and a listing of the output folder. The
 * fixture is itself a Computer, so a test lays out its own files and rows and then calls write on
 * them. Some tests run the export on a second thread and change a file once there is a sign of how
 * far it has come. The last test builds small bundles in SQL and checks which of them inspect
 * accepts.
 */
#include "harness/file_lease.hpp"
#include "harness/pipe_file.hpp"
#include "harness/unprivileged.hpp"
#include "transfer/computer.hpp"
#include "transfer/partial_file.hpp"
#include "transfer/stored_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <future>

namespace vesk_core::transfer {
namespace {

class Export : public testing::Test, public Computer {
protected:
    Result<Summary> write(const fs::path& name, Configuration configuration = Configuration::included,
                          const std::stop_token& stop = {}) {
        return transfer::export_all(db, paths, folder / name, configuration, today, stop);
    }
};

TEST_F(Export, WritesABundleThatTheStockToolReads) {
    // Each file holds its own extension as its content, so the dump below shows which file's bytes
    // reached which row.
    for (const auto* carried : {"config/sources.json", "config/agents.json", "config/playbooks/buy.md",
                                "data/photos/b.part.jpg", "data/research/home/notes.md",
                                "data/research/home/sub/deep/x.part", "data/files/key/7/bad\xff.pdf"})
        folder.write(carried, fs::path(carried).extension().native());
    // An attached file is one that its row names: not the piece of a copy that was cut short, nor a file
    // whose row never came.
    run("INSERT INTO files (id, key, name, size, created_at) VALUES (7, 'key', CAST(X'626164ff2e706466' AS "
        "TEXT), "
        "4, 0)");
    // None of these may reach the bundle. `a.jpg.part` ends in `.part`, while `b.part.jpg` above
    // merely contains it and is carried, as is `x.part` in a research folder.
    for (const auto* left : {"config/backup.json", "config/playbooks/sub/a.md", "data/photos/a.jpg.part",
                             "data/photos/sub/c.jpg", "data/research/readme.txt", "data/files/key/loose.txt",
                             "data/files/key/7/sub/x.txt", "data/files/key/7/.0123456789abcdef.part",
                             "data/files/key/8/bad\xff.pdf", "data/pasted/1.png"})
        folder.write(left, "left");
    auto home = paths.research_root() / "home";
    folder.write(home / "empty", "");
    fs::create_symlink(folder.write("elsewhere/far.txt", "far").parent_path(), home / "linked");
    // This link and `up` lead back to folders that contain them, so following them blindly would
    // not end. They, the dangling link and the link to itself add no row and cause no error.
    fs::create_symlink("..", home / "sub/back");
    fs::create_symlink("..", home / "up");
    fs::create_symlink("nowhere", home / "dangling");
    fs::create_symlink("itself", home / "itself");
    // Opening a pipe for reading waits for a writer, and this one has none, so an export that
    // opened it plainly would hang.
    mkfifo((home / "pipe").c_str(), 0600);

    auto summary = must(write("out.vesk"));
    // The journal mode `delete` means that the bundle needs no -wal file beside it. typeof tells
    // the empty file's blob from a NULL, which would print the same.
    EXPECT_EQ(
        sqlite3_tool(summary.path, "PRAGMA integrity_check; PRAGMA journal_mode;"
                                   "SELECT *, typeof(value) FROM bundle_meta;"
                                   "SELECT *, typeof(data) FROM bundle_files ORDER BY path;"),
        "ok\ndelete\nformat|1|text\nexported_at|1767268800|text\napp_version|0.0.1|text\n"
        "config/agents.json|.json|blob\nconfig/sources.json|.json|blob\nfiles/key/7/bad�.pdf|.pdf|blob\n"
        "photos/b.part.jpg|.jpg|blob\nplaybooks/buy.md|.md|blob\nresearch/home/empty||blob\n"
        "research/home/linked/far.txt|far|blob\nresearch/home/notes.md|.md|blob\n"
        "research/home/sub/deep/x.part|.part|blob\n");
    EXPECT_EQ(to_json_text(summary),
              fmt::format(R"({{"path":"{}","bytes":{},"exported_at":1767268800,"tracked":0,"notes":0,)"
                          R"("saved_searches":0,"photos":1,"files":1,"working_files":4,)"
                          R"("config":["agents.json","sources.json","playbooks/buy.md"]}})",
                          summary.path, fs::file_size(summary.path)));
}

TEST_F(Export, KeepsApiKeysFromOtherUsers) {
    folder.write(paths.agents_file(), "secret");
    // Under this mask a file created in the usual way gets mode 0644, so the 0600 below has to
    // come from the export itself.
    auto mask = umask(022);
    auto with = must(write("with.vesk"));
    auto without = must(write("without.vesk", Configuration::left_out));
    umask(mask);
    // Without the settings, it still holds every home's address.
    EXPECT_EQ(fs::status(with.path).permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(without.path).permissions(), fs::perms(0600));
    EXPECT_THAT(without.config, IsEmpty());
}

TEST_F(Export, UsesTheNameAsGivenAndLeavesNothingElse) {
    // In an SQLite URI, `?mode=ro` is a parameter, `#` starts a fragment and `%41` stands for A,
    // so the last name survives if it is treated as a plain path.
    for (const auto* name : {"out/a.vesk", "out/b", "out/c.partial", "out/d?mode=ro#%41.vesk"})
        folder.write(name, "older");
    folder.write("out/a.partial", "left by a killed export");
    auto names = files_below(folder / "out");
    // a.partial is the temporary name for a.vesk: the export has to get past the stale file and
    // leave none behind.
    std::erase(names, "a.partial");
    for (const auto& name : names)
        EXPECT_EQ(must(write("out/" + name)).exported_at, today);
    EXPECT_EQ(files_below(folder / "out"), names);
    // -1 is the last second before 1970. Dividing it by the length of a day with truncation toward
    // zero would give day 0, 1970-01-01.
    EXPECT_EQ(default_file_name(-1), "vesk-1969-12-31.vesk");
}

TEST_F(Export, FailsRatherThanLeaveSomethingOut) {
    auto file = folder.write("data/research/home/sub/notes.md", "notes");
    auto older = folder.write("out/a.partial", "older");
    Unprivileged user(folder.path());
    // A folder without the right to search it can be listed, but its files cannot be looked at.
    for (auto [locked, mode, named] : {std::tuple(file, 0, file),
                                       {file.parent_path(), 0, file.parent_path()},
                                       {file.parent_path(), 0400, file}}) {
        // With mode 0 the folder cannot even be listed, so the error names the folder; with 0400
        // the listing works and the error names the file in it.
        fs::permissions(locked, fs::perms(mode));
        EXPECT_EQ(error_of(write(older)), named.native() + ": Permission denied");
        fs::permissions(locked, fs::perms::owner_all);
    }
    EXPECT_THAT(files_below(folder / "out"), ElementsAre("a.partial"));
    // This file was the target of the three failed exports, so a failure leaves what already has
    // the name as it was.
    EXPECT_EQ(must(read_file(older)), "older");
    EXPECT_THAT(error_of(write("none/a.vesk")),
                StartsWith("could not write " + (folder / "none/a.partial: ").native()));
}

TEST_F(Export, LetsWorkGoOnWhileItAddsTheFiles) {
    auto home = paths.research_dir("home");
    auto vanishing = folder.write(home / "b", "b");
    // The lease holds the export where it opens `a`, and is_wanted reports that it got there, so
    // the changes below fall in the middle of the export whatever the timing.
    FileLease lease(folder.write(home / "a", "a"), O_RDONLY);
    auto exported = std::async(std::launch::async, [&] { return write("out.vesk"); });
    ASSERT_TRUE(eventually([&] { return lease.is_wanted(); }));

    // An export that still held the database lock here would deadlock: this call would wait for
    // it, while it waits for let_go below.
    must(db.lock()->add_post("home", std::nullopt, "Meanwhile", "you", today));
    fs::remove(vanishing);
    lease.let_go();
    auto summary = must(exported.get());
    // `b` was gone when its turn came and is passed over without an error. The new post is missing
    // because the records were taken before the files.
    EXPECT_EQ(summary.working_files, 1);
    EXPECT_EQ(summary.notes, 0);
}

TEST_F(Export, TakesAFileThatShrinksAsItThenIs) {
    auto file = folder.write(paths.research_dir("home") / "a", "head");
    fs::resize_file(file, 50'000'000);
    auto exported = std::async(std::launch::async, [&] { return write("out.vesk"); });
    // Its row is laid out at the full size before the first byte is read.
    ASSERT_TRUE(eventually([&] {
        // On failure file_size returns the largest possible value, which would pass the size
        // check, so the error code has to be tested as well.
        std::error_code not_yet;
        return path_exists(folder / "out.vesk") ||
               (fs::file_size(folder / "out.partial", not_yet) > 1'000'000 && !not_yet);
    }));
    fs::resize_file(file, 2);
    // The export may have read the whole file before it was cut, so both lengths are right. One in
    // between would match no state of the file.
    EXPECT_THAT(sqlite3_tool(must(exported.get()).path, "SELECT length(data) FROM bundle_files"),
                testing::AnyOf("2\n", "50000000\n"));
}

// The files were listed, and then an agent renamed a pipe over one of them.
TEST_F(Export, PassesOverAPipeThatTookTheListedFilesPlace) {
    auto home = paths.research_dir("home");
    folder.write(home / "kept", "kept");
    auto file = folder.write(home / "notes.md", "notes");
    auto listed = must(carried_files(paths, Configuration::left_out));
    fs::rename(make_pipe(folder / "pipe"), file);

    auto copy = folder.write("out.partial", "");
    auto bundle = must(Sql::open(copy, Sql::Access::read_write));
    must(bundle.script("CREATE TABLE bundle_files (path TEXT PRIMARY KEY, data BLOB NOT NULL)"));
    for (const auto& carried : listed)
        must(read_promptly(file,
                           [&] { return StoredFile::add(bundle, copy, carried.name, carried.place, {}); }));
    EXPECT_THAT(must(bundle.all<std::string>("SELECT path FROM bundle_files")),
                ElementsAre("research/home/kept"));

    // Nor does an import wait for a pipe in place of the bundle that it copies.
    PartialFile partial(folder / "import.partial");
    EXPECT_EQ(error_of(read_promptly(file, [&] { return partial.copy_from(file, {}); })),
              "could not read " + file.native() + ": Not a regular file");
}

TEST_F(Export, StopsWhenAsked) {
    fill("Oak", 100);
    // The folder has to exist, or the export would fail for that reason and not for the stop.
    fs::create_directory(folder / "out");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(write("out/a.vesk", Configuration::included, stop.get_token()));
    EXPECT_THAT(files_below(folder / "out"), IsEmpty());
    EXPECT_EQ(must(write("out/a.vesk")).notes, 2);
}

TEST(Inspect, AcceptsOnlyBundlesThatThisVersionCanRead) {
    constexpr auto foreign = " isn't a Vesk export";
    constexpr auto newer = " was exported by a newer version of Vesk; update this one first";
    auto with_format = [](std::string_view format) {
        return fmt::format("UPDATE bundle_meta SET value = '{}'", format);
    };
    // An empty error means that the bundle is accepted. The format has to be text that reads as a
    // whole number: +1 and -5 pass and 2 is newer, while 1.0 and a number of twenty digits, too
    // large for 64 bits, are foreign.
    std::pair<std::string, std::string> cases[] = {
        {with_format("+1"), ""},
        {with_format("-5"), ""},
        {"INSERT INTO bundle_meta VALUES ('exported_at', 'soon')", ""},
        {"PRAGMA journal_mode = WAL", ""},
        {with_format("2"), newer},
        {with_format("1.0"), foreign},
        {with_format("99999999999999999999"), foreign},
        {"UPDATE bundle_meta SET value = 1", foreign},
        {"INSERT INTO bundle_meta VALUES ('exported_at', 1767268800)", foreign},
        {"DELETE FROM bundle_meta", foreign},
        {"DROP TABLE bundle_meta", foreign},
        {"CREATE VIEW notes AS WITH RECURSIVE n AS (SELECT 1 UNION ALL SELECT * FROM n) SELECT * FROM n",
         foreign},
        {"CREATE TRIGGER t AFTER UPDATE ON bundle_meta BEGIN DELETE FROM bundle_files; END", foreign},
        {"CREATE VIRTUAL TABLE notes USING fts5(body)", foreign},
    };
    for (const auto& [change, error] : cases) {
        SCOPED_TRACE(change);
        TempDir folder;
        auto file = folder / "a.vesk";
        // The columns have no declared type, so SQLite keeps the integer 1 of one case above as an
        // integer, and inspect refuses it where it takes the text '1'.
        sqlite3_tool(file, "CREATE TABLE bundle_meta (key, value); CREATE TABLE bundle_files (path, data);"
                           "INSERT INTO bundle_meta VALUES ('format', '1');" +
                               change);
        EXPECT_EQ(error_of(inspect(file)), error.empty() ? "(no error)" : file.native() + error);
        // Opening a database in WAL mode normally creates -wal and -shm files; inspect has to
        // leave none behind.
        EXPECT_THAT(files_below(folder.path()), ElementsAre("a.vesk"));
    }

    Computer computer;
    mkfifo((computer.folder / "pipe").c_str(), 0600);
    for (const auto& file : {computer.paths.database(), computer.folder.write("empty", ""),
                             computer.folder.write("text", noise(4096)), computer.folder / "pipe"})
        EXPECT_EQ(error_of(inspect(file)), file.native() + foreign);
    EXPECT_THAT(error_of(inspect(computer.folder / "none")), EndsWith("none: No such file or directory"));
}

} // namespace
} // namespace vesk_core::transfer
