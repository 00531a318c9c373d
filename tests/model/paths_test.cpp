#include "harness/expect.hpp"
#include "harness/processes.hpp"
#include "harness/temp_dir.hpp"
#include "model/paths.hpp"

namespace vesk_core {
namespace {

class UserFolders : public testing::Test {
protected:
    std::vector<std::string> names_in(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& path : must(list_folder(home / folder)))
            names.push_back(path.filename());
        return names;
    }

    TempDir home;
    fs::path former = ".local/share/dev.morvik.quendrix";
    fs::path current = ".local/share/dev.morvik.vesk";
    ScopedVariable variables[4] = {{"HOME", home.path()},
                                   {"VESK_HOME", ""},
                                   {"XDG_CONFIG_HOME", home / "config"},
                                   {"XDG_DATA_HOME", "relative"}};
};

TEST_F(UserFolders, TheFormerFoldersMoveInUnlessVeskHomeIsSet) {
    for (auto name : {"quendrix.sqlite3", "quendrix.sqlite3-wal", "quendrix.sqlite3.bak", "photos/a.jpg"})
        home.write(former / name, name);
    {
        ScopedVariable elsewhere("VESK_HOME", "some/where");
        EXPECT_EQ(must(Paths::standard()).database(), "some/where/vesk.sqlite3");
        EXPECT_TRUE(path_exists(home / former));
    }

    auto paths = must(Paths::standard());

    EXPECT_EQ(paths.config, home / "config/dev.morvik.vesk");
    EXPECT_EQ(paths.data, home / current);
    EXPECT_THAT(names_in(current),
                ElementsAre("photos", "vesk.sqlite3", "vesk.sqlite3-wal", "vesk.sqlite3.bak"));
    EXPECT_FALSE(path_exists(home / former));
}

TEST_F(UserFolders, ALogNeverMovesNextToAnotherDatabase) {
    for (auto name : {"quendrix.sqlite3", "quendrix.sqlite3-wal", "quendrix.sqlite3-shm", "photos/a.jpg"})
        home.write(former / name, name);
    home.write(current / "vesk.sqlite3", "in use");

    must(Paths::standard());

    EXPECT_THAT(names_in(current), ElementsAre("photos", "vesk.sqlite3"));
    EXPECT_THAT(names_in(former),
                ElementsAre("quendrix.sqlite3", "quendrix.sqlite3-shm", "quendrix.sqlite3-wal"));
}

TEST_F(UserFolders, ExpandKnowsTheHomeAndThePluginsAndNothingElse) {
    EXPECT_THAT(error_of(expand("${plugins}/a")), HasSubstr("set VESK_PLUGINS"));
    ScopedVariable plugins("VESK_PLUGINS", "/p");
    EXPECT_EQ(must(expand("${plugins}:${plugins}")), "/p:/p");
    EXPECT_EQ(must(expand("~/bin/a")), home / "bin/a");
    for (auto text : {"~", "~ann/a", "a/~/b", "${HOME}"})
        EXPECT_EQ(must(expand(text)), text);
}

TEST(Paths, AKeysFolderHasOneUnderscorePerOtherCharacter) {
    EXPECT_EQ(safe_key("src:wéb/../7"), "src_w_b____7");
}

} // namespace
} // namespace vesk_core
