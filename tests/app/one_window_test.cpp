/*
 * Checks that one window at a time owns a data folder, and how later starts reach it over a socket
 * in that folder. A claim yields a window when the folder is free; otherwise a plain start asks
 * the existing window to come to the front, and a restart waits for it to end. The tests also play
 * silent callers and check who may connect.
 */
#include "app/one_window.hpp"
#include "harness/expect.hpp"
#include "harness/temp_dir.hpp"
#include "harness/unprivileged.hpp"
#include "support/guarded.hpp"

#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <future>

namespace vesk_app_lib {
namespace {

// How many of this process's descriptors have the file open.
int open_count(const fs::path& file) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        // A descriptor listed by the iterator may be closed by the time its link is read. The
        // error code turns that into an empty path, which doesn't match, instead of an exception.
        std::error_code gone;
        count += fs::read_symlink(entry.path(), gone) == file;
    }
    return count;
}

// A connection to the window that says nothing, as another program of the user's may.
Result<Descriptor> connected(const fs::path& socket) {
    Descriptor made(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
    // The address starts out zeroed and its last byte is left alone, so the path stays terminated.
    socket.native().copy(address.sun_path, sizeof address.sun_path - 1);
    if (connect(made.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return system_failure();
    return made;
}

enum class Heard { nothing, end };

// What the window has said to a caller so far.
Heard heard(const Descriptor& caller) {
    pollfd waiting{caller.get(), POLLIN, 0};
    // A timeout of 0 asks for the state at this instant. A closed connection makes poll report the
    // descriptor just as arriving data would.
    return poll(&waiting, 1, 0) == 1 ? Heard::end : Heard::nothing;
}

struct OneWindowTest : testing::Test {
    OneWindowTest() {
        fs::create_directory(dir / "data");
        // A second name for the same folder, for checking that ownership goes by the folder and
        // not by the path used to reach it.
        fs::create_directory_symlink(dir / "data", dir / "link");
    }

    // The folder must be free, since the claim's result is used as a window straight away. The
    // handler refers to the fixture, so the window has to end before the test does.
    std::optional<OneWindow> serving(const fs::path& data, CallerLimits limits = {}) {
        auto window = must(OneWindow::claim(data, Arrival::started));
        window->serve(
            [this](const std::string& id) {
                // Recorded before the reply is given, so a test can use the list to tell that a
                // caller has got this far.
                asked.lock()->push_back(id);
                return shows.load();
            },
            limits);
        return window;
    }

    TempDir dir;
    Guarded<std::vector<std::string>> asked;
    std::atomic<bool> shows = true;
};

TEST_F(OneWindowTest, ALaterStartOnTheSameFolderAsksItsWindowToTheFront) {
    auto window = serving(dir / "data");
    // The later start passes this variable's value on to the window; once it is unset, the window
    // is given an empty text instead.
    setenv("DESKTOP_STARTUP_ID", "launch_TIME42", 1);
    EXPECT_EQ(must(OneWindow::claim(dir / "link", Arrival::started)), std::nullopt);
    unsetenv("DESKTOP_STARTUP_ID");
    EXPECT_EQ(must(OneWindow::claim(dir / "data", Arrival::started)), std::nullopt);
    EXPECT_THAT(asked.copy(), ElementsAre("launch_TIME42", ""));

    EXPECT_TRUE(must(OneWindow::claim(dir / "other", Arrival::started)));
    window.reset();
    // Ending the window removes its socket and frees the folder, so the next claim succeeds.
    EXPECT_FALSE(fs::exists(dir / "data/vesk.socket"));
    EXPECT_TRUE(serving(dir / "data"));
}

TEST_F(OneWindowTest, ARestartWaitsForTheWindowBeforeIt) {
    auto window = serving(dir / "data");
    auto restarted =
        std::async(std::launch::async, [&] { return OneWindow::claim(dir / "link", Arrival::restarted); });
    // One descriptor belongs to the window and one to the restart. Without this wait the window
    // could end before the claim began, and nothing would have been waited for. Links in /proc
    // hold resolved paths, so the lock opened through "link" is counted too.
    ASSERT_TRUE(eventually([&] { return open_count(dir / "data/vesk.lock") == 2; }));
    window.reset();
    EXPECT_TRUE(must(restarted.get()));
    EXPECT_THAT(asked.copy(), IsEmpty());
}

TEST_F(OneWindowTest, ALaterStartIsAnsweredWhileOthersSayNothing) {
    auto window = serving(dir / "data");
    std::vector<Descriptor> silent;
    for (int count = 0; count < 50; ++count)
        silent.push_back(must(connected(dir / "data/vesk.socket")));
    // One that stops in the middle of its line, too.
    silent.push_back(must(connected(dir / "data/vesk.socket")));
    // There is no line end, so the window can't yet take this as a whole request.
    must(silent.back().write("launch_"));

    EXPECT_EQ(must(OneWindow::claim(dir / "data", Arrival::started)), std::nullopt);
    EXPECT_THAT(asked.copy(), ElementsAre(""));
    for (const auto& caller : silent)
        EXPECT_EQ(heard(caller), Heard::nothing);
}

TEST_F(OneWindowTest, ACallerThatSaysNothingIsLetGo) {
    // An hour rules out the time limit, leaving the count of 3 to decide. The fourth caller pushes
    // out silent[0], the oldest, and the claim, being one more caller, pushes out silent[1]. The
    // last two stay.
    auto window = serving(dir / "data", {.time = std::chrono::hours(1), .count = 3});
    std::vector<Descriptor> silent;
    for (int count = 0; count < 4; ++count)
        silent.push_back(must(connected(dir / "data/vesk.socket")));
    ASSERT_TRUE(eventually([&] { return heard(silent[0]) == Heard::end; }));
    EXPECT_EQ(must(OneWindow::claim(dir / "data", Arrival::started)), std::nullopt);
    EXPECT_EQ(heard(silent[1]), Heard::end);
    for (const auto& caller : {std::ref(silent[2]), std::ref(silent[3])})
        EXPECT_EQ(heard(caller), Heard::nothing);

    // Here a single caller is far from any crowd, so it is the 10 milliseconds that end its
    // connection.
    auto soon = serving(dir / "other", {.time = std::chrono::milliseconds(10)});
    auto caller = must(connected(dir / "other/vesk.socket"));
    EXPECT_TRUE(eventually([&] { return heard(caller) == Heard::end; }));
}

// Such as a window that is starting, or ending: the later start waits for the folder.
TEST_F(OneWindowTest, ALaterStartThatNothingIsShownToStartsItself) {
    shows = false;
    auto window = serving(dir / "data");
    auto later =
        std::async(std::launch::async, [&] { return OneWindow::claim(dir / "link", Arrival::started); });
    // Waits until the later start has been turned down at least once, so that it is the window's
    // end that lets it in.
    ASSERT_TRUE(eventually([&] { return !asked.lock()->empty(); }));
    window.reset();
    EXPECT_TRUE(must(later.get()));
}

TEST_F(OneWindowTest, OnlyItsUserMayReachTheWindow) {
    // So that the socket's own mode is all that stands in the way.
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(dir / "data", fs::perms(0755));
    Unprivileged owner(dir.path());
    // Binding a socket gives it mode 0777 less the umask, so a mask of 000 would leave it open to
    // everyone unless the window narrows it to 0600 itself.
    for (mode_t mask : {022, 000}) {
        auto before = umask(mask);
        auto window = must(OneWindow::claim(dir / "data", Arrival::started));
        // The umask belongs to the whole process, so it is put back as soon as the socket exists.
        umask(before);
        struct stat status {};
        ASSERT_EQ(stat((dir / "data/vesk.socket").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600) << fmt::format("umask {:03o}", mask);

        if (geteuid() != 0)
            continue;
        // Only a privileged process can take on another user's file access. Linux asks for write
        // permission on a socket's file when connecting, which 0600 denies to user 4242. The call
        // returns the former id, needed to switch back.
        auto own = setfsuid(4242);
        EXPECT_EQ(error_of(connected(dir / "data/vesk.socket")), "Permission denied")
            << fmt::format("umask {:03o}", mask);
        setfsuid(own);
    }
}

} // namespace
} // namespace vesk_app_lib
