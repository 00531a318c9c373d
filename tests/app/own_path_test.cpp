/*
 * Points own_path at a link inside a temporary folder in place of the program's real one. The link
 * is first absent, then dangling, then has a newer file beside it.
 */
#include "app/own_path.hpp"
#include "harness/expect.hpp"
#include "harness/temp_dir.hpp"

namespace vesk_app_lib {
namespace {

TEST(OwnPath, IsTheNewCopyOfAProgramThatWasReplaced) {
    EXPECT_EQ(must(own_path()).filename(), "app_tests");

    TempDir dir;
    EXPECT_THAT(error_of(own_path(dir / "exe")), StartsWith("can't find the app's own path: "));
    fs::create_symlink(dir / "vesk-app (deleted)", dir / "exe");
    EXPECT_EQ(error_of(own_path(dir / "exe")),
              "this copy of Vesk was removed or replaced while running; restart it to research");
    // The link still names the " (deleted)" target; only a file at the name without that suffix
    // turns the error into a path.
    auto new_copy = dir.write("vesk-app", "");
    EXPECT_EQ(must(own_path(dir / "exe")), new_copy);
}

} // namespace
} // namespace vesk_app_lib
