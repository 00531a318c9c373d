/*
 * Checks how files get into a home's research and out again: attached from bytes or from a path,
 * posted together with a note, or pasted and picked up later. Each way in cleans the name, checks
 * the contents and writes to disk as well as to the database, so most tests look at both sides
 * after a success or a failure. Failures are forced with permissions, size limits, obstacles and
 * leases on files, and must leave neither rows nor stray files. All tests share the key "h" and a
 * temporary home folder.
 */
#include "harness/file_lease.hpp"
#include "harness/file_size_limit.hpp"
#include "harness/test_home.hpp"
#include "harness/unprivileged.hpp"
#include "store/file_checks.hpp"
#include "store/incoming.hpp"
#include "store/pasted.hpp"

#include <fcntl.h>
#include <sys/resource.h>

#include <future>

namespace vesk_core {
namespace {

struct Attachments : testing::Test, TestHome {
    Result<Attachment> attach(std::string_view name, std::string_view bytes) {
        return db.attach_bytes(paths, "h", {}, name, bytes, 1);
    }
    // Returns the name the file was really saved under, which differs from the given one when that
    // had to be cleaned or was taken.
    std::string paste(std::string_view name) {
        return must(files::save_pasted(paths, name, "bytes")).filename();
    }
};

TEST_F(Attachments, OnlyTheSameNameWithTheSameBytesIsTheSameFile) {
    // The spaces around the name are trimmed, so the next call, with the same bytes, gives back
    // this same record.
    auto first = must(attach(" deed.pdf ", "one"));
    EXPECT_EQ(must(attach("deed.pdf", "one")), first);
    auto second = must(attach("deed.pdf", "two"));
    // Files lie in a folder named after their id, here 1, so two called deed.pdf do not overwrite
    // each other.
    EXPECT_EQ(must(read_file(folder / "files/h/1/deed.pdf")), "one");
    EXPECT_EQ(must(read_file(paths.attachment(second))), "two");

    EXPECT_THAT(must(db.remove_file(paths, first.id, 2)).files, ElementsAre(second));
    // The folder goes along with its only file.
    EXPECT_FALSE(path_exists(folder / "files/h/1"));
}

TEST_F(Attachments, RefusesWhatIsNoDocument) {
    // The s suffix matters for the last name: as a plain C string it would end at the zero byte
    // and read as "a".
    for (auto name : {" "s, ".."s, "a/b"s, "a\0b"s})
        EXPECT_THAT(error_of(attach(name, "x")), EndsWith("isn't a usable file name"));
    EXPECT_EQ(error_of(attach("a", "")), "a is empty; nothing was saved");

    // Only bytes equal to the placeholder are refused. The picture checked below has the same
    // length and start and differs in its last character, so it passes.
    auto placeholder = "II*\0a picture"s;
    EXPECT_THAT(error_of(files::check_bytes("a.tif", placeholder, placeholder)),
                StartsWith("This is a \"No Image Available\""));
    EXPECT_TRUE(files::check_bytes("a.tif", "II*\0a pictur!"s, placeholder));

    auto big = folder.write("big", "");
    fs::resize_file(big, files::max_size);
    EXPECT_TRUE(files::check_file(big));
    // The limit itself is allowed and one byte more is not. The message rounds up to 200.1 MB, as
    // 200.0 would seem to be within the limit.
    fs::resize_file(big, files::max_size + 1);
    EXPECT_THAT(error_of(files::check_file(big)),
                EndsWith("is 200.1 MB; files up to 200.0 MB can be attached"));
    EXPECT_THAT(error_of(files::check_file(folder.path())), EndsWith("isn't a file"));
    // A name of one space is empty once trimmed.
    EXPECT_THAT(error_of(files::check_file(folder.write(" ", "x"))), EndsWith("has no file name"));
}

TEST_F(Attachments, NewNamesHoldNoControlCharactersNorBidirectionalControls) {
    const std::pair<std::string, std::string> names[] = {
        {"deed\u202efdp.exe", "deedfdp.exe"},
        {"plan.pdf\n- deed.pdf (2 KB)", "plan.pdf - deed.pdf (2 KB)"},
        {"a\tb\rc\x7f\u0085.txt", "a b c  .txt"},
        {"\u2067x\u2069\u200e\u200f\u061c\u202a\u202b\u202c\u202d\u2066\u2068.png", "x.png"},
        {"\nnotes\n", "notes"},
        {"line\u2028para\u2029.pdf", "line para .pdf"},
    };
    int bytes = 0;
    for (const auto& [given, stored] : names) {
        EXPECT_EQ(must(files::check_file(folder.write(given, "x"))).name, stored);
        // The contents grow by a byte each time, so no file can be taken for one attached before.
        EXPECT_EQ(must(attach(given, std::string(++bytes, 'x'))).name, stored);
    }
    // Nothing is left of this name once its only character is dropped.
    EXPECT_THAT(error_of(files::check_file(folder.write("\u202e", "x"))), EndsWith("has no file name"));
    EXPECT_THAT(error_of(attach("\n\u202e", "x")), EndsWith("isn't a usable file name"));
}

// The window, the tool server and the research browser store a name alike, and refuse only one that would
// lead out of the file's own folder.
TEST_F(Attachments, EveryWayInTakesTheSameNames) {
    int bytes = 0;
    for (const auto& name : std::vector<std::string>{
             "back\\slash.pdf", ".hidden", "...", "- **bold** [open](mailto:x@y.z).pdf",
             R"(<i>"q"<i> 'x' &lt;.pdf)", " spaced  out ", std::string(251, 'n') + ".pdf", "日本.pdf"}) {
        // A picked file and attached bytes must end up with the same stored name. The longest one
        // here has 251 + 4 = 255 bytes, the most that common file systems take.
        auto from_window = must(files::check_file(folder.write(fs::path("picked") / name, "x"))).name;
        EXPECT_EQ(must(attach(name, std::string(++bytes, 'x'))).name, from_window);
    }
    // Each byte that is not UTF-8 becomes three, and the name one that no folder holds.
    auto grown = folder.write(std::string(250, 'n') + "\xff.pdf", "x");
    // On disk the name has 250 + 1 + 4 = 255 bytes and just fits. With the bad byte grown to three
    // it would have 257.
    EXPECT_EQ(error_of(files::check_file(grown)), grown.native() + ": File name too long");
    EXPECT_EQ(error_of(db.attach_file(paths, "h", {}, grown, 1)), grown.native() + ": File name too long");
    EXPECT_EQ(error_of(attach(std::string(256, 'n'), "x")), std::string(256, 'n') + ": File name too long");
}

TEST_F(Attachments, WhatCannotBeStoredLeavesNothingBehind) {
    // Gives the record a known time, so that the comparison at the end also shows that no failed
    // attempt moved updated_at.
    must(db.touch("h", 1));
    auto unreadable = folder.write("private.pdf", "secret");
    fs::permissions(unreadable, fs::perms::none);
    {
        // Permission bits do not stop root, so the refusal can only be relied on while this is in
        // scope.
        Unprivileged user(folder.path());
        EXPECT_THAT(error_of(db.attach_file(paths, "h", {}, unreadable, 2)), EndsWith("Permission denied"));
    }
    EXPECT_THAT(error_of(attach(std::string(300, 'n'), "bytes")), EndsWith("File name too long"));
    auto plan = folder.write("plan.txt", "plan");
    // The readable file comes first, so the post fails when one file could already have been
    // copied.
    auto post = std::vector{plan, unreadable};
    {
        Unprivileged user(folder.path());
        EXPECT_THAT(error_of(db.add_post_with_files(paths, "h", {}, "Look", post, "you", 3)),
                    EndsWith("Permission denied"));
    }
    auto too_big = std::string(2 << 20, 'x');
    auto big = folder.write("big.pdf", too_big);
    {
        // The file has 2 MiB and only 1 MiB may be written, so the write breaks off midway, much
        // as on a full disk.
        FileSizeLimit full_disk(1 << 20);
        EXPECT_THAT(error_of(db.attach_file(paths, "h", {}, big, 4)), EndsWith("File too large"));
        EXPECT_THAT(error_of(attach("big.pdf", too_big)), EndsWith("File too large"));
        // The second round shows that the first failure left nothing that changes the outcome.
        for (int paste = 0; paste < 2; ++paste)
            EXPECT_THAT(error_of(files::save_pasted(paths, "big.png", too_big)), EndsWith("File too large"));
    }
    must(create_folder(folder / "files"));
    // The folder can still be read and entered, but nothing can be created in it.
    fs::permissions(folder / "files", fs::perms::owner_read | fs::perms::owner_exec);
    {
        Unprivileged user(folder.path());
        EXPECT_THAT(error_of(db.attach_file(paths, "h", {}, plan, 5)), EndsWith("Permission denied"));
    }
    // Compares the whole record: no note, file or later time may have come from the attempts
    // above.
    EXPECT_EQ(must(db.research("h")), (Research{.key = "h", .updated_at = 1}));
    EXPECT_FALSE(path_exists(paths.files_dir("h")));
    EXPECT_THAT(must(list_folder(paths.pasted_dir())), IsEmpty());
}

TEST_F(Attachments, APostIsStoredWithAllItsFilesOrNotAtAll) {
    // One pasted file and one picked by the user, because they are treated differently after a
    // success.
    std::vector files{must(files::save_pasted(paths, "a.png", "pasted")),
                      folder.write("picked.txt", "picked")};
    // The second file would get id 2 and so the folder files/h/2. A plain file in that place makes
    // it fail after the first one had its turn.
    auto obstacle = folder.write("files/h/2", "a file where the second one's folder must go");

    EXPECT_THAT(error_of(db.add_post_with_files(paths, "h", {}, "Look", files, "you", 1)),
                StartsWith("could not copy " + files[1].native()));
    EXPECT_EQ(must(db.research("h")), (Research{.key = "h"}));

    fs::remove(obstacle);
    // A blank text is accepted here because the post has files.
    auto post = must(db.add_post_with_files(paths, "h", {}, " ", files, "you", 2));
    auto stored = must(db.research("h")).files;
    EXPECT_THAT(each(stored, &Attachment::note_id), ElementsAre(post.id, post.id));
    EXPECT_EQ(must(read_file(paths.attachment(stored[0]))), "pasted");
    // A pasted file is used up by the post, while a picked one is the user's own and stays where
    // it is.
    EXPECT_FALSE(path_exists(files[0]));
    EXPECT_TRUE(path_exists(files[1]));
}

TEST_F(Attachments, WhatAttachesThatWereCutShortLeftIsClearedAway) {
    auto kept = must(attach("deed.pdf", "deed"));
    // Left by attaches that were killed: a copy never placed, folders whose rows never came, and the piece of
    // a copy that an earlier version made in place.
    auto never_placed = folder.write("files/.incoming/.0123456789abcdef.part", "half");
    auto no_row = folder.write("files/h/7/plan.pdf", "plan");
    // No row knows this home at all, so its whole folder has to go, not just the one numbered 8.
    auto other_home = folder.write("files/other/8/plan.pdf", "plan");
    auto piece = folder.write(paths.attachment(kept).parent_path() / ".0123456789abcdef.part", "half");
    // The folder belongs to a row, but the row names only deed.pdf.
    auto beside = folder.write(paths.attachment(kept).parent_path() / "beside.pdf", "no row names it");
    // Lies directly in the home's folder and not in one named after an id, so clearing must pass
    // it by.
    auto loose = folder.write("files/h/notes.txt", "not ours to judge");
    // The other process's copy, on its way to being placed.
    auto meanwhile = must(files::Incoming::write(paths, "notes.txt", "notes"));

    must(db.clear_left_files(paths));
    for (const auto& path :
         {never_placed, no_row.parent_path(), other_home.parent_path().parent_path(), piece, beside})
        EXPECT_FALSE(has_entry(path)) << path;
    EXPECT_TRUE(must(file_holds(paths.attachment(kept), "deed")));
    EXPECT_TRUE(path_exists(loose));
    // What remains is the copy still in progress; the abandoned one next to it is gone.
    EXPECT_EQ(must(list_folder(folder / "files/.incoming")).size(), 1);

    // Clearing must have left that copy usable. Attaching moves it to its place, which empties the
    // incoming folder.
    auto record = must(db.attach_file(paths, "h", {}, std::move(meanwhile), 2));
    EXPECT_THAT(each(record.files, &Attachment::name), ElementsAre("deed.pdf", "notes.txt"));
    EXPECT_TRUE(must(file_holds(paths.attachment(record.files[1]), "notes")));
    EXPECT_THAT(must(list_folder(folder / "files/.incoming")), IsEmpty());
}

TEST_F(Attachments, PastedFilesGetFreeNamesAndWaitForADay) {
    // The rows build on each other, so their order matters. Slashes of both kinds become "-" and
    // leading dots go: "../x.tar.gz" turns into "..-x.tar.gz" and then "-x.tar.gz". A name already
    // taken gets a number before its last extension, as in "-x.tar 2.gz".
    const std::pair<const char*, const char*> names[] = {
        {"a/b\\c.png", "a-b-c.png"}, {"../x.tar.gz", "-x.tar.gz"}, {"-x.tar.gz", "-x.tar 2.gz"},
        {".notes", "notes"},         {"notes", "notes 2"},         {"notes", "notes 3"}};
    for (auto [given, saved] : names)
        EXPECT_EQ(paste(given), saved);
    // Without its leading dots nothing is left of the name, which is why the message quotes an
    // empty one.
    EXPECT_EQ(error_of(files::save_pasted(paths, "...", "x")), "\"\" isn't a usable file name");
    EXPECT_THAT(error_of(files::save_pasted(paths, "a\0b"s, "x")), EndsWith("isn't a usable file name"));

    // 25 and 23 hours lie on either side of the one day that a pasted file is kept.
    fs::last_write_time(folder / "pasted/notes", fs::file_time_type::clock::now() - 25h);
    fs::last_write_time(folder / "pasted/notes 2", fs::file_time_type::clock::now() - 23h);
    files::clear_old_pasted(paths);
    EXPECT_FALSE(path_exists(folder / "pasted/notes"));
    EXPECT_TRUE(path_exists(folder / "pasted/notes 2"));
}

TEST_F(Attachments, AFileThatChangesWhileItIsCopiedIsNotStored) {
    // The file starts with 100,000 bytes, so one round cuts it short and the other makes it
    // longer.
    for (auto size : {18'000, 150'000}) {
        auto file = folder.write("download.iso", std::string(100'000, 'x'));
        // It is measured by the time its opener waits, and its holder cuts it short, or writes on, before
        // letting go.
        FileLease lease(file, O_RDWR);
        auto attached =
            std::async(std::launch::async, [&] { return db.attach_file(paths, "h", {}, file, 2); });
        // Changing the size before the opener waits could come ahead of its measuring, and the
        // copy would then rightly succeed.
        ASSERT_TRUE(eventually([&] { return lease.is_wanted(); }));
        ASSERT_EQ(ftruncate(lease.get(), size), 0);
        lease.let_go();
        EXPECT_EQ(error_of(attached.get()),
                  "could not copy " + file.native() + ": the file changed while it was being copied");
        EXPECT_THAT(must(db.research("h")).files, IsEmpty());
        // Even the home's folder must not be left over from the attempt.
        EXPECT_FALSE(path_exists(paths.files_dir("h")));
    }
}

// The page shows that a file waits, and the user may stop the wait.
TEST_F(Attachments, AWaitForAFileThatAnotherProgramHoldsIsToldAndCanBeStopped) {
    auto file = folder.write("deed.pdf", "%PDF");
    FileLease lease(file, O_RDWR);
    std::stop_source stop;
    // Atomic because the copying thread raises it while the test reads it.
    std::atomic<int> told = 0;
    auto copied = std::async(std::launch::async, [&] {
        return files::Incoming::copy(paths, file, stop.get_token(), [&] { ++told; });
    });
    // Stopping only after this makes sure that a wait was really under way.
    ASSERT_TRUE(eventually([&] { return told > 0; }));
    stop.request_stop();
    EXPECT_EQ(error_of(copied.get()), "could not copy " + file.native() + ": another program holds the file");
    // The callback runs once for the wait, however long it lasts.
    EXPECT_EQ(told, 1);
    EXPECT_THAT(must(list_folder(folder / "files/.incoming")), IsEmpty());
}

} // namespace
} // namespace vesk_core
