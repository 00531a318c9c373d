/*
 * Checks how the file that lists the sources is created, read, edited and saved. Tests put JSON in
 * a temporary folder, load it with load_or_init, and then compare the sources built from it, the
 * text saved back or the error returned.
 */
#include "fixtures.hpp"
#include "harness/pipe_file.hpp"

namespace vesk_core::sources {
namespace {

constexpr auto owner_only = fs::perms::owner_read | fs::perms::owner_write;

TEST(SourcesFile, StartsWithTheListingSiteInAPrivateFile) {
    TempDir folder;
    auto path = folder / "config/sources.json";
    // Neither the config folder nor the file exists yet, so loading has to create both.
    auto list = build_with(must(SourcesFile::load_or_init(path)), folder.path());

    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].source->id(), "redfin");
    EXPECT_EQ(list[0].source->name(), "Redfin");
    EXPECT_TRUE(list[0].enabled && list[0].has_setup);
    EXPECT_EQ(fs::status(path).permissions(), owner_only);
    // This load reads what the first one wrote, so the defaults must survive being saved and
    // parsed.
    EXPECT_EQ(must(SourcesFile::load_or_init(path)).entries(), SourcesFile().entries());
}

TEST(SourcesFile, SavingKeepsUnknownMembersAndASymbolicLink) {
    TempDir folder;
    auto real = folder.write("dotfiles/sources.json",
                             R"({"note": 1, "sources": [{"id": "a", "backend": "mock", "mine": [2.5]}]})");
    fs::create_symlink(real, folder / "sources.json");

    auto file = must(SourcesFile::load_or_init(folder / "sources.json"));
    // Ids are matched with regard to case, and false means that no entry has the id.
    EXPECT_FALSE(file.set_enabled("A", false));
    EXPECT_TRUE(file.set_enabled("a", false));
    must(file.save(folder / "sources.json"));

    // Replacing the path itself would leave a plain file where the link was, and the real file out
    // of date.
    EXPECT_TRUE(fs::is_symlink(folder / "sources.json"));
    // Parsing the saved text and printing it again makes the comparison independent of its layout.
    // The new member follows those already there.
    EXPECT_EQ(to_json_text(must(parse_json(must(read_file(real))))),
              R"({"note":1,"sources":[{"id":"a","backend":"mock","mine":[2.5],"enabled":false}]})");
    EXPECT_FALSE(build_with(file, folder.path())[0].enabled);
}

TEST(SourcesFile, ABadFileIsNamedAndLeftAloneAndItsSecretsAreNotRepeated) {
    // Each text is paired with how the reason after the path begins. Sources are counted from 1,
    // and the digits 987654 play the secret.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"sources": [{"id": "a", "backend": "mock"}, {"id": "a", "backend": "mock"}]})",
         R"(duplicate source id "a")"},
        {R"([])", "expected an object"},
        {R"({"sources": [{"backend": "mock"}]})", "source 1: missing field `id`"},
        {R"({"sources": [{"id": "a", "backend": "ftp"}]})", "source 1: `backend`"},
        {R"({"sources": [{"id": "a", "backend": "command"}]})", "source 1: a command source needs"},
        {R"({"sources": [{"id": "a", "backend": "http", "headers": {"X-Key": 987654}}]})",
         "source 1: `headers`"},
        {R"({"sources": [{"id": "a", "env": {"KEY": "987654)", "parse error"},
    };
    TempDir folder;
    for (auto [text, reason] : cases) {
        auto path = folder.write("sources.json", text);
        auto error = error_of(SourcesFile::load_or_init(path));
        EXPECT_THAT(error, StartsWith(fmt::format("{}: {}", path.native(), reason)));
        // The path is cut off first, since a temporary folder's name might hold the same digits.
        EXPECT_THAT(error.substr(path.native().size()), Not(HasSubstr("987654")));
        EXPECT_EQ(must(read_file(path)), text);
    }
    // Opening a pipe that has no writer can block for good, so loading has to turn it away
    // promptly.
    auto pipe = make_pipe(folder / "pipe/sources.json");
    EXPECT_EQ(error_of(read_promptly(pipe, [&] { return SourcesFile::load_or_init(pipe); })),
              pipe.native() + ": Not a regular file");
    auto huge = folder.write("huge/sources.json", "");
    // One byte above the limit: 16 << 20 is 16,777,216. Resizing sets the length without the test
    // writing the contents.
    fs::resize_file(huge, (16 << 20) + 1);
    EXPECT_EQ(error_of(SourcesFile::load_or_init(huge)), huge.native() + ": the file is larger than 16 MB");
}

} // namespace
} // namespace vesk_core::sources
