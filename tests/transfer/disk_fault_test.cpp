// Exports, backups and imports in a child process that is killed, or whose disk fills up, along the way.
#include "support/process.hpp"
#include "transfer/computer.hpp"

#include <csignal>

namespace vesk_core {
namespace {

using Variables = std::map<std::string, std::string>;

struct Job {
    Paths paths;
    std::string name;
    fs::path path;
    fs::path mount = "/none";
    Seconds now = today;

    Finished run(Variables variables = {}) const {
        variables.insert({{"LD_PRELOAD", FAILING_DISK},
                          {"FAILING_DISK_MOUNT", mount},
                          {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}});
        return must(run_command(
            {TRANSFER_WORKER, {paths.config, paths.data, std::to_string(now), name, path}, variables}, {}));
    }

    // The calls that change the disk when nothing goes wrong.
    Lines calls() const {
        auto finished = run();
        EXPECT_TRUE(finished.status.success()) << finished.errors;
        auto lines = split_lines(finished.output);
        return {lines.begin(), lines.end()};
    }
};

// Whether the calls hold these, in this order.
bool in_order(const Lines& calls, const std::vector<std::pair<std::string, fs::path>>& wanted) {
    auto next = calls.begin();
    return std::ranges::all_of(wanted, [&](const auto& call) {
        next = std::find(next, calls.end(), call.first + ' ' + call.second.native());
        return next != calls.end();
    });
}

// The first and the last of each run of writes to one file once the files are in place: the commit of the
// databases, and what follows it. `call` counts from 1.
bool bounds_a_commit(const Lines& calls, std::size_t call) {
    auto last_rename = std::ranges::find_if(
        calls.rbegin(), calls.rend(), [](const std::string& line) { return line.starts_with("rename"); });
    auto at = call - 1;
    if (at <= static_cast<std::size_t>(calls.rend() - last_rename - 1) || !calls[at].starts_with("write"))
        return false;
    return calls[at - 1] != calls[at] || at + 1 == calls.size() || calls[at + 1] != calls[at];
}

class DiskFault : public testing::TestWithParam<std::string> {
protected:
    DiskFault() { source.fill("Oak", 100); }

    bool kills() const { return GetParam() == "KILL"; }

    // Makes the job go wrong at calls all along its way, and at those that `also` picks; also, each rename
    // fails, or is the last thing done. `check` is told whether the job claimed success.
    void at_many_points(const Job& job, const std::function<void()>& reset,
                        const std::function<void(bool)>& check,
                        const std::function<bool(const Lines&, std::size_t)>& also = nullptr) {
        reset();
        auto calls = job.calls();
        ASSERT_GT(calls.size(), 40);
        for (std::size_t call = 1; call <= calls.size() && !HasFailure(); ++call) {
            bool near_rename = call > 1 && calls[call - (kills() ? 2 : 1)].starts_with("rename");
            if (call % (calls.size() / 10) != 0 && !near_rename && !(also && also(calls, call)))
                continue;
            SCOPED_TRACE(fmt::format("call {}: {}", call, calls[call - 1]));
            reset();
            auto finished = job.run({{"FAILING_DISK_" + GetParam(), std::to_string(call)}});
            if (kills())
                EXPECT_EQ(finished.status.signal, SIGKILL);
            else
                EXPECT_EQ(finished.status.code, finished.errors.empty() ? 0 : 1);
            check(finished.status.success());
            job.calls();
            check(true);
        }
    }

    void expect_whole(const fs::path& bundle) {
        EXPECT_GE(must(transfer::inspect(bundle)).working_files, 2);
        EXPECT_EQ(must(must(Sql::open(bundle)).one<std::string>("PRAGMA integrity_check")), "ok");
    }

    void start_with_only(const fs::path& older) {
        fs::remove_all(out);
        fs::remove_all(source.paths.backups_dir());
        source.folder.write(older, "older");
    }

    Computer source;
    fs::path out = source.folder / "out";
};

TEST_P(DiskFault, AnExportLeavesTheOlderFileOrTheWholeNewOne) {
    Job job{source.paths, "export", out / "a.vesk"};
    at_many_points(
        job, [&] { start_with_only(job.path); },
        [&](bool succeeded) {
            if (succeeded || !must(file_holds(job.path, "older")))
                expect_whole(job.path);
            if (succeeded || !kills()) {
                EXPECT_THAT(files_below(out), ElementsAre("a.vesk"));
            }
        });
    EXPECT_TRUE(in_order(job.calls(), {{"sync", out / "a.partial"}, {"rename", job.path}, {"sync", out}}));
}

TEST_P(DiskFault, AnOlderBackupStandsUntilTheNewOneIsOnTheDisk) {
    Job job{source.paths, "backup", out, out};
    auto older = out / backup::file_name("laptop", today - day);
    auto newer = out / backup::file_name("laptop", today);
    at_many_points(
        job, [&] { start_with_only(older); },
        [&](bool succeeded) {
            if (succeeded || path_exists(newer) || !path_exists(older))
                expect_whole(newer);
            if (succeeded) {
                EXPECT_THAT(files_below(source.paths.backups_dir()), IsEmpty());
            }
        });

    auto on_same_disk = source.paths.backups_dir() / "automatic.partial";
    for (const auto& partial : {fs::path(newer).replace_extension("partial"), on_same_disk}) {
        start_with_only(older);
        job.mount = partial == on_same_disk ? "/none" : out;
        EXPECT_TRUE(
            in_order(job.calls(), {{"sync", partial}, {"rename", newer}, {"sync", out}, {"remove", older}}));
    }
}

TEST_P(DiskFault, AnImportMergesAllOrNothing) {
    Computer untouched, merged, target;
    for (auto* computer : {&untouched, &merged})
        computer->fill("Elm", 200);
    Job job{target.paths, "import", source.export_all(), target.paths.config};
    merged.import_from(job.path);
    auto before = untouched.records(), unchanged = untouched.content(), content = merged.content();

    // The worker has the database to itself, so that opening it again here is the recovery after a crash.
    auto open_database = [&](const fs::path& file) { *target.db.lock() = must(Db::open(file)); };
    auto reset = [&] {
        open_database(":memory:");
        fs::remove_all(target.folder.path());
        fs::copy(untouched.folder.path(), target.folder.path(), fs::copy_options::recursive);
    };
    at_many_points(
        job, reset,
        [&](bool succeeded) {
            open_database(target.paths.database());
            EXPECT_THAT(target.query("PRAGMA integrity_check"), ElementsAre("ok"));
            auto found = target.content();
            std::erase_if(found, [](const std::string& line) { return contains(line, ".part: "); });
            // Told that it failed, the user finds everything as it was, files too.
            if (!succeeded && !kills()) {
                EXPECT_EQ(found, unchanged);
            } else if (succeeded || target.records() != before) {
                EXPECT_EQ(found, content);
            }
            // A killed one's files may have arrived ahead of their project, but only whole.
            for (const auto& line : found)
                EXPECT_TRUE(is_one_of(replace_all(line, "project_2/", "Oak/"), content)) << line;
            if (auto copy = target.paths.backups_dir() / "before-import-1767268800.vesk"; path_exists(copy))
                expect_whole(copy);
            open_database(":memory:");
        },
        bounds_a_commit);

    reset();
    auto attachment = target.paths.files_dir("project:2") / "4/plan.pdf";
    EXPECT_TRUE(in_order(job.calls(), {{"sync", target.paths.data / "import-files.partial/1"},
                                       {"rename", attachment},
                                       {"sync", attachment.parent_path()},
                                       {"write", target.paths.data / "vesk.sqlite3-wal"}}));
}

TEST_P(DiskFault, AnAttachedFileIsWholeWithItsRowOrNotThere) {
    auto bytes = noise(6 << 20);
    Job job{source.paths, "attach", source.folder.write("big.bin", bytes)};
    auto files = source.paths.files_root();
    auto others = files_below(files);
    at_many_points(
        job,
        [&] {
            source.run("DELETE FROM files WHERE key = 'home'");
            fs::remove_all(files / "home");
        },
        [&](bool succeeded) {
            // What the application finds when it starts again.
            auto db = must(Db::open(source.paths.database()));
            must(db.clear_left_files(source.paths));
            auto rows = must(db.sql().all<Attachment>("SELECT * FROM files WHERE key = 'home'"));
            EXPECT_TRUE(!succeeded || !rows.empty());
            auto expected = others;
            for (const auto& row : rows) {
                EXPECT_EQ(row.size, bytes.size());
                EXPECT_TRUE(must(file_holds(source.paths.attachment(row), bytes)));
                expected.push_back(fmt::format("home/{}/big.bin", row.id));
            }
            std::ranges::sort(expected);
            EXPECT_EQ(files_below(files), expected);
            EXPECT_EQ(must(transfer::inspect(source.export_all())).files, expected.size());
        });
}

// Its copy of the data is named by the time, so no later import would make one under the same name.
TEST(KilledImport, LeavesAHalfMadeCopyThatTheNextOneClearsAway) {
    Computer source, counted, target;
    source.fill("Oak", 100);
    Job job{counted.paths, "import", source.export_all()};
    auto calls = job.calls();
    auto copying = std::ranges::find(
        calls, fmt::format("write {}/before-import-{}.partial", counted.paths.backups_dir().native(), today));
    ASSERT_NE(copying, calls.end());

    job.paths = target.paths;
    auto killed = job.run({{"FAILING_DISK_KILL", std::to_string(copying - calls.begin() + 10)}});
    EXPECT_EQ(killed.status.signal, SIGKILL);
    EXPECT_THAT(files_below(target.paths.backups_dir()),
                ElementsAre("before-import-1767268800.partial", "before-import-1767268800.partial-journal"));

    target.folder.write(target.paths.backups_dir() / "before-import-1767000000.vesk", "finished");
    job.now = today + 60;
    job.calls();
    EXPECT_THAT(files_below(target.paths.backups_dir()),
                ElementsAre("before-import-1767000000.vesk", "before-import-1767268860.vesk"));
}

// The call, counted from 1, that writes the file for the last time before it is synced, or for the first
// time.
std::size_t writing_call(const Lines& calls, const fs::path& file, bool last) {
    auto write = "write " + file.native();
    if (!last)
        return std::ranges::find(calls, write) - calls.begin() + 1;
    auto synced = std::ranges::find(calls.rbegin(), calls.rend(), "sync " + file.native());
    return std::find(synced, calls.rend(), write).base() - calls.begin();
}

TEST(FullDisk, NamesTheFileThatCouldNotBeWritten) {
    Computer source, target;
    source.fill("Oak", 100);
    auto out = source.folder / "out";
    fs::create_directories(out);
    auto bundle = source.export_all();
    struct Case {
        Job job;
        fs::path file;
        bool last; // the files are added to a bundle last, and the import's copy of one is written first
    };
    for (const auto& [job, file, last] :
         {Case{{source.paths, "export", out / "a.vesk"}, out / "a.partial", true},
          {{source.paths, "backup", out}, source.paths.backups_dir() / "automatic.partial", true},
          {{target.paths, "import", bundle},
           target.paths.backups_dir() / fmt::format("before-import-{}.partial", today),
           true},
          {{target.paths, "import", bundle}, target.paths.data / "import.partial", false}}) {
        // The first run makes the folders that the later ones find.
        job.calls();
        auto call = writing_call(job.calls(), file, last);
        SCOPED_TRACE(fmt::format("{} at call {}", job.name, call));
        auto finished = job.run({{"FAILING_DISK_FULL", std::to_string(call)}});
        EXPECT_EQ(finished.status.code, 1);
        EXPECT_THAT(finished.errors, HasSubstr("could not write " + file.native() + ": "));
    }
}

INSTANTIATE_TEST_SUITE_P(, DiskFault, testing::Values("KILL", "FULL"),
                         [](const auto& fault) { return fault.param; });

} // namespace
} // namespace vesk_core
