/*
 * Runs the store, backup and transfer code on real temporary folders and checks what ends up on
 * disk. The permission tests set a process-wide umask, create data through the ordinary calls,
 * then walk the folders and compare each entry's mode as text. One starts from new data under two
 * umasks, the other from modes loosened by hand before a second open. The last test provokes
 * system limits and compares the error text.
 */
#include "harness/file_size_limit.hpp"
#include "harness/unprivileged.hpp"
#include "store/pasted.hpp"
#include "transfer/backup_settings.hpp"
#include "transfer/computer.hpp"

#include <sys/stat.h>

namespace vesk_core {
namespace {

// Sets the process's umask for as long as it lives.
class Umask {
public:
    // umask() sets the new mask and returns the old one, which the destructor puts back.
    explicit Umask(mode_t mask) : before_(umask(mask)) {}
    ~Umask() { umask(before_); }

private:
    mode_t before_;
};

// "0700 data/files" for each folder and file below the folder, itself included.
Lines modes_below(const fs::path& folder) {
    Lines modes;
    auto add = [&](const fs::path& path) {
        // lstat describes a symbolic link itself instead of its target.
        struct stat status {};
        EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
        // The mask 07777 drops the file type and keeps the permission, setuid, setgid and sticky
        // bits, so a directory of mode 040700 prints as "0700".
        modes.push_back(
            fmt::format("{:04o} {}", status.st_mode & 07777, path.lexically_relative(folder).native()));
    };
    add(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        add(entry.path());
    return modes;
}

auto owner_alone() {
    return testing::Each(testing::AnyOf(StartsWith("0700 "), StartsWith("0600 ")));
}

class Privacy : public testing::TestWithParam<mode_t> {};

// Another user of the computer reads nothing of it, whatever the umask.
TEST_P(Privacy, EveryFileIsItsOwnersAlone) {
    TempDir folder;
    Unprivileged user(folder.path());
    // Set before the database and folders below are made, because a umask affects only files
    // created after it.
    Umask mask(GetParam());
    Paths paths{folder / "config", folder / "data"};
    Guarded<Db> db{must(Db::open(paths.database()))};
    auto picked = folder.write("picked/deed.pdf", "deed");
    must(db.lock()->attach_file(paths, "home", {}, picked, 1));
    must(db.lock()->attach_bytes(paths, "home", {}, "plan.pdf", "plan", 2));
    must(files::save_pasted(paths, "Pasted image.png", "pasted"));
    must(create_folder(folder / "out"));
    auto settings = must(backup::set_folder(paths, folder / "cloud"));
    must(backup::run(db, paths, *settings, today));
    auto exported =
        must(transfer::export_all(db, paths, folder / "out/all.vesk", transfer::Configuration::included, 3));
    must(transfer::import_all(db, paths, exported.path, today, {}));

    EXPECT_THAT(modes_below(paths.data), owner_alone());
    EXPECT_THAT(modes_below(paths.config), owner_alone());
    EXPECT_THAT(modes_below(folder / "cloud"), owner_alone());
    EXPECT_THAT(modes_below(folder / "out"), owner_alone());
    // The database is still open here, so its write-ahead log exists and the check on the data
    // folder has covered it.
    EXPECT_THAT(modes_below(paths.data), testing::Contains(EndsWith(" vesk.sqlite3-wal")));
}

// The values print as "022" and "000" in the test names; a umask of 0 removes no permission bits.
INSTANTIATE_TEST_SUITE_P(Umask, Privacy, testing::Values(022, 0),
                         [](const auto& mask) { return fmt::format("{:03o}", mask.param); });

// Made by an earlier version, as the umask allowed.
TEST(PrivacyOfEarlierData, IsTakenBackWhenTheDataIsOpened) {
    TempDir folder;
    auto data = folder / "data";
    {
        Umask mask(022);
        auto db = must(Db::open(data / "vesk.sqlite3"));
        must(db.touch("home", 1));
        // The first connection stays open, since SQLite normally deletes the -wal and -shm files
        // when the last one closes.
        fs::permissions(data, fs::perms(0755));
        for (const auto* name : {"vesk.sqlite3", "vesk.sqlite3-wal", "vesk.sqlite3-shm"})
            fs::permissions(data / name, fs::perms(0644));
        EXPECT_THAT(modes_below(data), testing::Contains("0644 vesk.sqlite3-wal"));
        auto second = must(Db::open(data / "vesk.sqlite3"));
        EXPECT_THAT(modes_below(data),
                    testing::UnorderedElementsAre("0700 .", "0600 vesk.sqlite3", "0600 vesk.sqlite3-shm",
                                                  "0600 vesk.sqlite3-wal"));
        EXPECT_EQ(must(second.research("home")).updated_at, 1);
    }
}

// What a file-size limit or a path too long for SQLite stops says so.
TEST(Messages, SayWhy) {
    Computer computer;
    // Attached before the limit starts; its 3 MiB exceed the 1 MiB allowed below.
    computer.attach("home", "big.bin", noise(3 << 20), 1);
    auto out = computer.folder / "out/a.vesk";
    must(create_folder(out.parent_path()));
    auto settings = must(backup::set_folder(computer.paths, computer.folder / "cloud"));
    {
        FileSizeLimit limit(1 << 20);
        EXPECT_THAT(error_of(transfer::export_all(computer.db, computer.paths, out,
                                                  transfer::Configuration::included, 2)),
                    EndsWith("a.partial: File too large"));
        EXPECT_THAT(error_of(backup::run(computer.db, computer.paths, *settings, today)),
                    EndsWith("automatic.partial: File too large"));
    }
    // Each name has 200 bytes, within the usual 255 for one name, but together they pass 600.
    auto too_long = computer.folder / std::string(200, 'd') / std::string(200, 'e') / std::string(200, 'f');
    EXPECT_EQ(error_of(Db::open(too_long / "vesk.sqlite3")),
              (too_long / "vesk.sqlite3").native() +
                  ": File name too long; SQLite opens a database only at a path of fewer than 512 bytes");
}

} // namespace
} // namespace vesk_core
