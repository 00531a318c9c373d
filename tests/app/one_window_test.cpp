#include "app/one_window.hpp"
#include "harness/expect.hpp"
#include "harness/temp_dir.hpp"
#include "support/guarded.hpp"

#include <future>

namespace vesk_app_lib {
namespace {

// How many of this process's descriptors have the file open.
int open_count(const fs::path& file) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code gone;
        count += fs::read_symlink(entry.path(), gone) == file;
    }
    return count;
}

struct OneWindowTest : testing::Test {
    OneWindowTest() {
        fs::create_directory(dir / "data");
        fs::create_directory_symlink(dir / "data", dir / "link");
    }

    std::optional<OneWindow> serving(const fs::path& data) {
        auto window = must(OneWindow::claim(data, Arrival::started));
        window->serve([this](const std::string& id) { asked.lock()->push_back(id); });
        return window;
    }

    TempDir dir;
    Guarded<std::vector<std::string>> asked;
};

TEST_F(OneWindowTest, ALaterStartOnTheSameFolderAsksItsWindowToTheFront) {
    auto window = serving(dir / "data");
    setenv("DESKTOP_STARTUP_ID", "launch_TIME42", 1);
    EXPECT_EQ(must(OneWindow::claim(dir / "link", Arrival::started)), std::nullopt);
    unsetenv("DESKTOP_STARTUP_ID");
    EXPECT_EQ(must(OneWindow::claim(dir / "data", Arrival::started)), std::nullopt);
    EXPECT_THAT(asked.copy(), ElementsAre("launch_TIME42", ""));

    EXPECT_TRUE(must(OneWindow::claim(dir / "other", Arrival::started)));
    window.reset();
    EXPECT_FALSE(fs::exists(dir / "data/vesk.socket"));
    EXPECT_TRUE(serving(dir / "data"));
}

TEST_F(OneWindowTest, ARestartWaitsForTheWindowBeforeIt) {
    auto window = serving(dir / "data");
    auto restarted =
        std::async(std::launch::async, [&] { return OneWindow::claim(dir / "link", Arrival::restarted); });
    ASSERT_TRUE(eventually([&] { return open_count(dir / "data/vesk.lock") == 2; }));
    window.reset();
    EXPECT_TRUE(must(restarted.get()));
    EXPECT_THAT(asked.copy(), IsEmpty());
}

} // namespace
} // namespace vesk_app_lib
