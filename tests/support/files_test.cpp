/*
 * Tests the file helpers: replacing and creating files, reading with limits, comparing paths and
 * reading by lines. Each test that touches the disk works in its own temporary folder. Writes go
 * through a pending file that takes effect only on commit, so the tests check both the content and
 * that nothing extra stays in the folder.
 */
#include "harness/expect.hpp"
#include "harness/pipe_file.hpp"
#include "harness/temp_dir.hpp"
#include "support/files.hpp"

#include <fcntl.h>

namespace vesk_core {
namespace {

TEST(Files, AnUnfinishedWriteLeavesTheOldFileAndNothingElse) {
    TempDir folder;
    auto path = folder.write("a.json", "old");
    {
        // The scope ends without a commit, so destroying the pending file has to remove what it
        // wrote.
        auto pending = must(PendingFile::create(path));
        must(pending.write("half"));
    }
    EXPECT_EQ(must(read_file(path)), "old");
    EXPECT_THAT(must(list_folder(folder.path())), ElementsAre(path));
}

TEST(Files, ANewFileNeverTakesThePlaceOfOneThatAppearedMeanwhile) {
    TempDir folder;
    auto path = folder / "agents.json";
    auto pending = must(PendingFile::create(path));
    must(pending.write("defaults"));
    // The file appears between create and commit. The commit must then leave it alone and still
    // report success, as must write_new_file below.
    folder.write("agents.json", "the user's");
    must(pending.commit(Existing::kept));
    must(write_new_file(path, "defaults again"));
    must(write_new_file(folder / "sources.json", "defaults"));

    EXPECT_EQ(must(read_file(path)), "the user's");
    EXPECT_EQ(must(read_file(folder / "sources.json")), "defaults");
    // The pending object is still alive here, so the commit itself must have cleaned up.
    EXPECT_THAT(must(list_folder(folder.path())), ElementsAre(path, folder / "sources.json"));
}

TEST(Files, ReplacingKeepsASymbolicLinkAndIsPrivate) {
    TempDir folder;
    auto real = folder.write("dotfiles/a.json", "old");
    fs::create_symlink("dotfiles/a.json", folder / "a.json");
    // Renaming a new file over the link would turn it into a plain file, so the write has to go to
    // the link's target.
    must(write_file(folder / "a.json", "new"));
    EXPECT_TRUE(fs::is_symlink(folder / "a.json"));
    EXPECT_EQ(must(read_file(real)), "new");
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Files, APathWithNulNeverStandsForAnother) {
    TempDir folder;
    auto path = folder.write("a", "kept");
    // System calls end a path at the first NUL, so this one would reach "a" unless it is refused
    // first.
    EXPECT_FALSE(write_file(path.native() + "\0b"s, "new"));
    EXPECT_FALSE(remove_path(path.native() + "\0b"s));
    EXPECT_EQ(must(read_file(path)), "kept");
}

TEST(Files, OnlyARegularFileIsRead) {
    TempDir folder;
    auto pipe = make_pipe(folder / "pipe");
    // Opening a pipe normally waits for a writer, so the refusal must come without blocking.
    EXPECT_EQ(error_of(read_promptly(pipe, [&] { return read_file(pipe); })), "Not a regular file");
    EXPECT_EQ(error_of(read_promptly(pipe, [&] { return copy_to_file(pipe, folder / "copy"); })),
              "Not a regular file");
    EXPECT_EQ(error_of(read_file(folder.path())), "Is a directory");
    EXPECT_EQ(must(read_file(folder.write("file", "bytes"))), "bytes");
}

TEST(Files, WhatIsReadWholeAsTextHasALimit) {
    TempDir folder;
    // 16 << 20 is 16,777,216 bytes. Exactly that many are read, and one more is an error, but
    // read_file below takes both.
    constexpr std::uintmax_t limit = 16 << 20;
    auto file = folder.write("big", "");
    fs::resize_file(file, limit);
    EXPECT_EQ(must(read_text_file(file)).size(), limit);
    fs::resize_file(file, limit + 1);
    EXPECT_EQ(error_of(read_text_file(file)), "the file is larger than 16 MB");
    EXPECT_EQ(must(read_file(file)).size(), limit + 1);
}

TEST(Files, InsideGoesByWholeComponents) {
    EXPECT_TRUE(is_inside("/data/pasted/a.png", "/data/pasted"));
    // A comparison of plain text prefixes would accept this one.
    EXPECT_FALSE(is_inside("/data/pasted-too/a.png", "/data/pasted"));
    // The ".." leads to /data/vesk.sqlite3, outside the folder.
    EXPECT_FALSE(is_inside("/data/pasted/../vesk.sqlite3", "/data/pasted"));
}

TEST(LineReader, GoesOnAfterALineThatIsTooLong) {
    TempDir folder;
    auto file =
        must(open_file(folder.write("lines", "one\n" + std::string(200'000, 'x') + "\n\nlast"), O_RDONLY));
    LineReader lines(file, 10);
    EXPECT_EQ(must(lines.next()), "one");
    // The long line gives one error and is skipped to its end, so the next call returns the empty
    // line after it, not the rest of the x's.
    EXPECT_FALSE(lines.next());
    EXPECT_EQ(must(lines.next()), "");
    EXPECT_EQ(must(lines.next()), "last");
    // The end is a success without a value, which keeps it apart from both an empty line and an
    // error.
    EXPECT_EQ(must(lines.next()), std::nullopt);
}

} // namespace
} // namespace vesk_core
