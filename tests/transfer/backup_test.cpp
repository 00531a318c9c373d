/*
 * Tests scheduled backups from the settings file to the rotation of old copies. set_folder writes
 * the settings, status and run_if_due read them back, and back_up skips both the file and the
 * question of whether a backup is due by passing the fixture's own settings straight to the run.
 * Times are passed in as arguments, so a test moves the clock by adding seconds to today. The last
 * tests need no database: they check how a host name becomes part of a file name, and which cloud
 * folders are suggested.
 */
#include "harness/pipe_file.hpp"
#include "harness/processes.hpp"
#include "transfer/computer.hpp"

namespace vesk_core::backup {
namespace {

// Inherits a whole Computer, so each test has its own temporary folder, paths and database. The
// base is built before the members, which is why settings can already use folder.
class Backups : public testing::Test, public Computer {
protected:
    Result<transfer::Summary> back_up(Seconds now = today) { return backup::run(db, paths, settings, now); }

    // set_folder takes the computer's name from this variable: Laptop.local becomes laptop, the
    // same name that settings holds.
    ScopedVariable name{"COMPUTERNAME", "Laptop.local"};
    Settings settings{folder / "cloud", "laptop"};
};

TEST_F(Backups, AreTurnedOnMovedAndTurnedOff) {
    // Keeps the cloud folders of whoever runs the tests out of the suggestions, which are expected
    // to be empty.
    ScopedVariable home("HOME", folder.path());
    EXPECT_EQ(to_json_text(must(status(paths, today))),
              R"({"settings":null,"missing":false,"backups":[],"due":false,"suggestions":[]})");
    must(set_folder(paths, "/a"));
    EXPECT_EQ(must(read_file(paths.backup_file())),
              "{\n  \"folder\": \"/a\",\n  \"computer\": \"laptop\",\n  \"keep\": 7\n}\n");

    folder.write(paths.backup_file(), R"({"folder": "/a", "computer": "old", "keep": 2, "other": 1})");
    // A new folder replaces just the folder: the name and the count already in the file win over
    // the defaults, and the unknown key is no error.
    EXPECT_EQ(must(set_folder(paths, "/b")), (Settings{"/b", "old", 2}));
    EXPECT_EQ(error_of(set_folder(paths, "/\xff")), "path contains invalid UTF-8 characters");

    // A missing field, a count below zero and broken JSON. Each has to be reported, with the
    // file's path in front, rather than be overwritten by new settings.
    for (const auto* damaged :
         {R"({"folder": "/a"})", R"({"folder": "/a", "computer": "c", "keep": -1})", "{"}) {
        folder.write(paths.backup_file(), damaged);
        EXPECT_THAT(error_of(set_folder(paths, "/b")), StartsWith(paths.backup_file().native() + ": "));
        // The Result itself is tested here, so false means an error. A backup that is merely not
        // due is a success that holds nothing, as in the checks that go through must.
        EXPECT_FALSE(run_if_due(db, paths, today));
    }
    fs::remove(paths.backup_file());
    make_pipe(paths.backup_file());
    // Opening a pipe for reading normally blocks until something opens it for writing, so the kind
    // of file has to be found out without waiting.
    EXPECT_EQ(error_of(read_promptly(paths.backup_file(), [&] { return status(paths, today); })),
              paths.backup_file().native() + ": Not a regular file");
    fs::remove(paths.backup_file());
    folder.write(paths.backup_file(), "");
    // One byte over the limit: 16 << 20 is 16,777,216. Resizing gives the file its length without
    // the test having to write the content.
    fs::resize_file(paths.backup_file(), (16 << 20) + 1);
    EXPECT_EQ(error_of(status(paths, today)),
              paths.backup_file().native() + ": the file is larger than 16 MB");
    // Unlike a link that leads nowhere, a loop of them is a file that cannot be read.
    fs::remove(paths.backup_file());
    fs::create_symlink("backup.json", paths.backup_file());
    EXPECT_EQ(error_of(status(paths, today)),
              paths.backup_file().native() + ": Too many levels of symbolic links");
    EXPECT_FALSE(run_if_due(db, paths, today));
    fs::remove(paths.backup_file());
    fs::create_symlink("nowhere.json", paths.backup_file());
    EXPECT_EQ(must(status(paths, today)).settings, std::nullopt);
    must(set_folder(paths, std::nullopt));
    // Turning off what is already off succeeds as well.
    EXPECT_EQ(must(set_folder(paths, std::nullopt)), std::nullopt);
    EXPECT_EQ(must(run_if_due(db, paths, today)), std::nullopt);
}

TEST(BackupNames, HoldOnlyLettersDigitsAndSingleHyphens) {
    // The .local ending goes, letters become lower case, and a run of other bytes becomes one
    // hyphen, with none left at the ends: the two bytes of ü give the single hyphen in b-ro. When
    // nothing remains, the name is computer.
    for (auto [host, name] : {std::pair("Office's iMac Pro.local", "office-s-imac-pro"),
                              {"DESKTOP-7Q2", "desktop-7q2"},
                              {"Büro", "b-ro"},
                              {"_a__b_", "a-b"},
                              {"  ", "computer"}})
        EXPECT_EQ(clean_name(host), name);
}

TEST_F(Backups, AreMadeWhenTheNewestIs23HoursOld) {
    fill("Oak", 100);
    folder.write(paths.agents_file(), "secret");
    must(set_folder(paths, settings.folder));
    EXPECT_TRUE(must(status(paths, today)).due);

    auto summary = must(run_if_due(db, paths, today)).value();
    EXPECT_EQ(summary.path, settings.folder / "vesk-laptop-2026-01-01.vesk");
    EXPECT_EQ(must(transfer::inspect(summary.path)), summary);
    // An exact match, so it also shows that the agents file written above stays out of the backup.
    EXPECT_THAT(summary.config, ElementsAre("playbooks/Oak.md"));
    EXPECT_THAT(files_below(paths.backups_dir()), IsEmpty());

    auto made = list(settings).at(0).at;
    // 23 hours are 82,800 seconds, counted from the time that list gives for the newest backup.
    // One second earlier nothing is due.
    EXPECT_FALSE(must(status(paths, made + 82'799)).due);
    EXPECT_FALSE(must(run_if_due(db, paths, made + 82'799)));
    EXPECT_TRUE(must(run_if_due(db, paths, made + 82'800)));
}

TEST_F(Backups, RotateOnlyThisComputersFiles) {
    // Near misses that rotation must not touch: another computer, one called laptop-2, an
    // unfinished file, a prefix with the wrong extension, a folder named like a backup, and a
    // month without its zero.
    Lines others = {"vesk-desktop-2020-01-01.vesk",       "vesk-laptop-2-2020-01-01.vesk",
                    "vesk-laptop-2020-01-01.partial",     "vesk-laptop-2020-01-01.quendrix",
                    "vesk-laptop-2020-01-02.vesk/inside", "vesk-laptop-2020-1-01.vesk"};
    for (const auto& other : others)
        folder.write(settings.folder / other, "other");
    for (const auto* own : {"quendrix-laptop-2025-12-31.quendrix", "vesk-laptop-2025-12-30.vesk",
                            "quendrix-laptop-2025-12-29.quendrix"})
        folder.write(settings.folder / own, "own");
    // Checks on each call that all the near misses are still there, then gives the remaining
    // names.
    auto own_files = [&] {
        auto names = files_below(settings.folder);
        EXPECT_EQ(std::erase_if(names, [&](const auto& file) { return is_one_of(file, others); }),
                  others.size());
        return names;
    };

    settings.keep = 2;
    must(back_up());
    // The second run on the same day writes to the same name, so it does not use up another of the
    // 2 places. The files of 12-30 and 12-29 go, and both styles of name count together.
    must(back_up());
    EXPECT_THAT(own_files(),
                ElementsAre("quendrix-laptop-2025-12-31.quendrix", "vesk-laptop-2026-01-01.vesk"));
    // Even with 0 to keep, the backup just made stays.
    settings.keep = 0;
    must(back_up(today + 9 * day));
    EXPECT_THAT(own_files(), ElementsAre("vesk-laptop-2026-01-10.vesk"));
    // The clock was wrong and has been put right.
    must(back_up());
    // Keep is still 0, but a file dated later than the run is not removed.
    EXPECT_THAT(own_files(), ElementsAre("vesk-laptop-2026-01-01.vesk", "vesk-laptop-2026-01-10.vesk"));
}

TEST_F(Backups, NeedTheFolderAboveTheirs) {
    settings = *must(set_folder(paths, folder / "unmounted/backups/"));
    EXPECT_TRUE(must(status(paths, today)).missing);
    EXPECT_THAT(error_of(back_up()),
                StartsWith(settings.folder.native() + " isn't there. If it's a cloud folder"));
    // Just the parent has to exist; the run makes the last folder itself.
    fs::create_directory(folder / "unmounted");
    EXPECT_FALSE(must(status(paths, today)).missing);
    EXPECT_TRUE(back_up());

    // A file in the folder's place is not there, and a run says that it cannot make the folder. Nor is a link
    // that leads nowhere, to a disk that is not mounted, or round in a loop; no run makes a folder for it.
    auto file = folder.write("file", "");
    fs::create_symlink(folder / "disk/backups", folder / "link");
    fs::create_symlink(folder / "loop", folder / "loop");
    for (auto [in_place, error] : {std::pair(file, "could not make " + file.native()),
                                   {folder / "link", (folder / "link").native() + " isn't there."},
                                   {folder / "loop", (folder / "loop").native() + " isn't there."}}) {
        settings = *must(set_folder(paths, in_place));
        EXPECT_TRUE(must(status(paths, today)).missing) << in_place;
        EXPECT_THAT(error_of(back_up()), StartsWith(error));
    }
    // The link leads below this folder, so making folders through it would have created it.
    EXPECT_FALSE(path_exists(folder / "disk"));
}

TEST(CloudFolders, AreSuggestedInOrder) {
    TempDir home;
    for (const auto* synced :
         {"OneDrive-Personal", "GoogleDrive-Work/My Drive", "GoogleDrive-Empty", "Box-Main", "Dropbox"})
        fs::create_directories(home / "Library/CloudStorage" / synced);
    fs::create_directory(home / "Dropbox");
    home.write("OneDrive", "a file");

    auto found = cloud_folders(home.path());
    // Four of the seven entries are suggested. Google Drive needs its My Drive folder inside, Box
    // is not among the suggestions, and a plain file called OneDrive does not count as a folder.
    EXPECT_THAT(each(found, &CloudFolder::name),
                ElementsAre("Dropbox", "Google Drive (Work)", "OneDrive (Personal)", "Dropbox"));
    EXPECT_EQ(found.at(1).folder, home / "Library/CloudStorage/GoogleDrive-Work/My Drive/Vesk Backups");
}

} // namespace
} // namespace vesk_core::backup
