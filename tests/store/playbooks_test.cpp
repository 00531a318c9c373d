/*
 * Covers how playbooks are found in a folder and how their text is parsed. The first test takes
 * one folder through a series of states, removing each bad file before adding the next, because a
 * single unreadable playbook makes the whole load fail.
 */
#include "harness/expect.hpp"
#include "harness/pipe_file.hpp"
#include "harness/temp_dir.hpp"
#include "store/playbooks.hpp"

namespace vesk_core {
namespace {

TEST(Playbooks, TheBuiltInOneComesWithTheFolderOnly) {
    TempDir folder;
    Paths paths{folder.path(), folder.path()};
    auto design = must(playbooks::for_kind(paths, "Design")).value();
    EXPECT_EQ(design.name, "Design");
    EXPECT_THAT(design.body, StartsWith("The buyer"));

    // The extension matches in any case, the missing name comes from the file name, and this file
    // wins over the built-in one of the same kind.
    folder.write("playbooks/Z.MD", "---\nkinds: design\n---\nMine");
    EXPECT_EQ(must(playbooks::for_kind(paths, "design")).value().name, "Z");

    fs::remove(design.path);
    // Once the folder exists, a deleted built-in playbook is not put back.
    EXPECT_EQ(must(playbooks::load(paths)).size(), 1u);

    // The byte 0xFF cannot occur in UTF-8.
    auto broken = folder.write("playbooks/broken.md", "\xFF");
    EXPECT_THAT(error_of(playbooks::load(paths)), StartsWith(broken.native()));
    fs::remove(broken);

    auto pipe = make_pipe(folder / "playbooks/pipe.md");
    EXPECT_EQ(error_of(read_promptly(pipe, [&] { return playbooks::load(paths); })),
              pipe.native() + ": Not a regular file");
    fs::remove(pipe);

    auto huge = folder.write("playbooks/huge.md", "");
    fs::resize_file(huge, (16 << 20) + 1);
    EXPECT_EQ(error_of(playbooks::load(paths)), huge.native() + ": the file is larger than 16 MB");
}

TEST(Playbooks, FrontMatterCountsOnlyWhenItIsClosed) {
    // A byte order mark, CRLF line ends, quotes and a trailing comma are tolerated. An empty name
    // falls back to the file name, and a value runs on past its second colon.
    auto full = playbooks::parse(
        "a.md", "\uFEFF---\r\nname:\r\nkinds: [Roof, \"yard\",]\r\ndescription: a: b\r\n---\r\nBody\n");
    EXPECT_EQ(full.name, "a");
    EXPECT_THAT(full.kinds, ElementsAre("roof", "yard"));
    EXPECT_EQ(full.description, "a: b");
    EXPECT_EQ(full.body, "Body");

    auto open = playbooks::parse("a.md", "---\nkinds: roof\nBody");
    EXPECT_THAT(open.kinds, IsEmpty());
    EXPECT_THAT(open.body, StartsWith("---"));
}

} // namespace
} // namespace vesk_core
