#include "harness/expect.hpp"
#include "harness/no_namespaces.hpp"
#include "harness/processes.hpp"
#include "harness/temp_dir.hpp"
#include "harness/unprivileged.hpp"
#include "support/keeper_file.hpp"
#include "support/process.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <map>

namespace vesk_core {
namespace {

using Clock = std::chrono::steady_clock;

Command kept(std::string script, std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"-c", std::move(script)});
    return {.program = "sh", .args = std::move(args), .reach = Reach::all};
}

// The fields of /proc/{pid}/stat after the name: state, parent, group, session, ...
std::vector<std::string> stat_of(std::int64_t pid) {
    auto stat = read_file(fmt::format("/proc/{}/stat", pid)).value_or("");
    auto after_name = stat.substr(stat.rfind(')') + 2);
    std::vector<std::string> fields;
    for (auto field : split(after_name, ' '))
        fields.emplace_back(field);
    return fields;
}

bool is_stopped(std::int64_t pid) {
    return stat_of(pid).at(0) == "T";
}

std::int64_t only_child_of(std::int64_t pid) {
    auto listed = read_file(fmt::format("/proc/{}/task/{}/children", pid, pid)).value_or("");
    return parse_integer(trim(listed)).value_or(0);
}

std::int64_t first_line_of(Descriptor& pipe) {
    LineReader lines(pipe);
    auto line = must(lines.next());
    return line ? parse_integer(*line).value_or(0) : 0;
}

// The keeper that we started and, where it leads a namespace, the one below it.
std::vector<std::int64_t> keepers_of(const Child& child) {
    std::vector<std::int64_t> keepers{child.pid()};
    auto below = only_child_of(child.pid());
    if (trim(read_file(fmt::format("/proc/{}/comm", below)).value_or("")) == keeper::program_name)
        keepers.push_back(below);
    return keepers;
}

// What a kept child runs, below its keepers.
std::int64_t program_of(const Child& child) {
    return only_child_of(keepers_of(child).back());
}

std::size_t files_named(const TempDir& folder, std::string_view start) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        count += entry.path().filename().native().starts_with(start);
    return count;
}

TEST(Keeper, IsASmallProgramOfItsOwnThatOnlyItsStarterEnds) {
    std::optional<Child> child;
    // A thread of a pool, say, that ends long before the child does.
    std::thread([&] {
        child.emplace(must(Child::start({.program = "sleep", .args = {"1000"}, .reach = Reach::all})));
    }).join();
    auto keeper = child->pid();
    auto program = program_of(*child);
    ASSERT_TRUE(is_running(program));

    for (auto each : keepers_of(*child)) {
        EXPECT_EQ(trim(read_file(fmt::format("/proc/{}/comm", each)).value()), keeper::program_name);
        auto status = read_file(fmt::format("/proc/{}/status", each)).value();
        auto resident_kib = std::strtoll(status.c_str() + status.find("VmRSS:") + 6, nullptr, 10);
        EXPECT_LT(resident_kib, 8 * 1024);
    }
    auto fields = stat_of(program);
    EXPECT_EQ(fields.at(2), std::to_string(program)) << "its own group";
    EXPECT_EQ(fields.at(3), std::to_string(program)) << "its own session";

    unsigned long long sent = 0;
    for (int signal : {SIGUSR1, SIGXCPU, SIGINT, SIGHUP, SIGQUIT, SIGTSTP, SIGPIPE, SIGALRM}) {
        ::kill(static_cast<pid_t>(keeper), signal);
        sent |= 1ULL << (signal - 1);
    }
    // Blocked, they wait there unheeded.
    EXPECT_TRUE(eventually([&] {
        auto status = read_file(fmt::format("/proc/{}/status", keeper)).value_or("");
        auto pending = std::strtoull(status.c_str() + status.find("ShdPnd:") + 7, nullptr, 16);
        return (pending & sent) == sent;
    }));
    EXPECT_TRUE(is_running(keeper) && !is_stopped(keeper) && is_running(program));

    child.reset();
    EXPECT_FALSE(is_running(program));
}

TEST(Keeper, APartOfTheProgramThatEndsItsOwnGroupEndsNoMore) {
    TempDir folder;
    // A helper in a session of its own, and then a wrapper's `kill -INT 0`. The helper tells its number as
    // /proc counts, not as the keeper's namespace does.
    auto script =
        R"(setsid sh -c 'read -r pid rest </proc/self/stat; echo $pid > "$0/helper"; exec sleep 1000' "$0" &
        until [ -s "$0/helper" ]; do sleep 0.01; done; kill -INT 0; sleep 1000)";
    EXPECT_EQ(must(run_command(kept(script, {folder.path()}), {})).status.text(), "signal: 2 (SIGINT)");
    EXPECT_FALSE(is_running(parse_integer(trim(read_file(folder / "helper").value())).value()));
}

// Its keeper can be stopped only where it leads no namespace of its own.
TEST(Keeper, EndsWhatItKeepsThoughItsProgramStoppedIt) {
    // What stops, and which process to watch for it.
    const std::pair<std::string_view, std::string_view> stops[] = {
        {"kill -STOP $PPID", "$PPID"},
        {"kill -STOP 0", "$$"},
    };
    without_namespaces([&] {
        for (const auto& [stop, watched] : stops) {
            std::stop_source stopping;
            std::int64_t pid = 0;
            std::jthread stopper;
            auto on_line = [&](std::string_view line) {
                pid = parse_integer(line).value();
                stopper = std::jthread(
                    [&] { eventually([&] { return is_stopped(pid); }) && stopping.request_stop(); });
            };
            auto started = Clock::now();
            auto script = fmt::format("echo {} >&2; {}; exec sleep 1000", watched, stop);
            EXPECT_EQ(error_of(run_command(kept(script), stopping.get_token(), {.on_error_line = on_line})),
                      "stopped");
            EXPECT_LT(Clock::now() - started, keeper::longest_end) << stop;
            EXPECT_TRUE(eventually([&] { return !is_running(pid); })) << stop;
        }
    });
}

TEST(Keeper, GivesUpOnWhatItMayNotEndAndNamesIt) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can start a process that the keeper, run as nobody, may not signal";
    TempDir folder;
    auto setuid = setuid_helper(folder.path());

    std::int64_t helper = 0;
    std::vector<std::string> left;
    auto started = Clock::now();
    // A set-user-ID program gains nothing in a namespace of the user's.
    without_namespaces([&] {
        AsUser nobody;
        auto script = R"("$0" --reuid=1 --regid=1 --clear-groups sleep 30 & echo $! >&2; exec sleep 1000)";
        auto child = must(Child::start(kept(script, {setuid})));
        helper = first_line_of(child.errors);
        ASSERT_TRUE(eventually([&] { return read_file(fmt::format("/proc/{}/comm", helper)) == "sleep\n"; }));
        started = Clock::now();
        child.kill();
        EXPECT_EQ(must(child.wait()).text(), "signal: 15 (SIGTERM)");
        left = child.read_account().left;
    });
    // Not as long as the helper lasts.
    EXPECT_LT(Clock::now() - started, 2 * keeper::longest_end);
    EXPECT_THAT(left, ElementsAre(fmt::format("{} sleep 30", helper)));
    ::kill(static_cast<pid_t>(helper), SIGKILL);
}

TEST(Keeper, GivesEveryOneItKeepsItsChanceToEndCleanly) {
    // A helper that reaps each of its many children as it ends, as libuv does.
    TempDir folder;
    auto script = R"(for i in $(seq 150); do
        sh -c 'trap "echo > \"$0/ended-$$\"; exit" TERM; echo > "$0/ready-$$"; while :; do sleep 1; done' "$0" &
    done
    wait)";
    auto child = must(Child::start(kept(script, {folder.path()})));
    ASSERT_TRUE(eventually([&] { return files_named(folder, "ready-") == 150; }));
    child.kill();
    must(child.wait());
    EXPECT_EQ(files_named(folder, "ended-"), 150);
}

TEST(Keeper, SaysWhyItCouldNotStartTheProgram) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can count on a user whose processes nothing else starts";
    // Root has no limit; nothing else runs as this user.
    AsUser alone(65533);
    rlimit before{};
    getrlimit(RLIMIT_NPROC, &before);
    // The lowest limit that lets us start one process: room for the keeper, and none for its program.
    rlimit room = before;
    std::optional<Result<Finished>> started;
    for (room.rlim_cur = 1; !started && room.rlim_cur < 10'000; ++room.rlim_cur) {
        setrlimit(RLIMIT_NPROC, &room);
        if (run_command({.program = "true"}, {}))
            started = run_command(kept("exit 0"), {});
    }
    setrlimit(RLIMIT_NPROC, &before);
    ASSERT_TRUE(started);
    EXPECT_EQ(error_of(*started), "Resource temporarily unavailable");
}

// Each way that the system may let us keep: in a namespace of the keeper's own, and without one.
template <typename Test>
void both_ways(Test&& test) {
    test(true);
    without_namespaces([&] { test(false); });
}

std::string next_line(Descriptor& pipe) {
    LineReader lines(pipe);
    auto line = must(lines.next());
    return line ? *line : "";
}

TEST(Keeper, WhatItKeepsCanNeitherTraceItNorOpenItsMemoryOrReport) {
    both_ways([](bool leads) {
        std::optional<AsUser> nobody;
        if (geteuid() == 0)
            nobody.emplace();
        auto looked = must(run_command({.program = HOSTILE, .args = {"look"}, .reach = Reach::all}, {}));
        std::vector<std::string> expected{"trace Operation not permitted"};
        for (int keeper = 0; keeper < (leads ? 2 : 1); ++keeper)
            expected.insert(expected.end(), {"memory Permission denied", "report Permission denied"});
        EXPECT_THAT(split_lines(looked.output), testing::ElementsAreArray(expected)) << leads;
    });
}

TEST(Keeper, WhatItKeepsCannotEndOrStopIt) {
    both_ways([](bool leads) {
        // Where the keeper leads no namespace, the system lets any process of the user stop or kill it.
        std::vector<std::string> signals{"32", "33"};
        if (leads)
            signals.insert(signals.end(), {"19", "9"});
        std::optional<AsUser> nobody;
        if (geteuid() == 0)
            nobody.emplace();
        auto script = R"("$0" signal $PPID "$@"; echo sent >&2; exec sleep 1000)";
        signals.insert(signals.begin(), HOSTILE);
        auto child = must(Child::start(kept(script, signals)));
        ASSERT_EQ(next_line(child.errors), "sent");
        for (auto keeper : keepers_of(child))
            EXPECT_TRUE(is_running(keeper) && !is_stopped(keeper)) << leads;
        auto program = program_of(child);
        EXPECT_TRUE(is_running(program));
        child.kill();
        EXPECT_EQ(must(child.wait()).text(), "signal: 15 (SIGTERM)") << leads;
        EXPECT_FALSE(child.read_account().lost_track);
        EXPECT_FALSE(is_running(program));
    });
}

TEST(Keeper, IsToldToHaveLostTrackOnceSomethingKilledIt) {
    without_namespaces([] {
        std::optional<AsUser> nobody;
        if (geteuid() == 0)
            nobody.emplace();
        // Once the keeper has said that it started it.
        auto child = must(Child::start(kept("read -r go; sleep 1000 & echo $! >&2; kill -KILL $PPID; wait")));
        must(child.input.write("go\n"));
        auto helper = first_line_of(child.errors);
        EXPECT_EQ(must(child.wait()).text(), "signal: 9 (SIGKILL)");
        EXPECT_TRUE(child.read_account().lost_track);
        EXPECT_TRUE(is_running(helper)) << "what it kept lives on";
        ::kill(static_cast<pid_t>(helper), SIGKILL);

        auto ended = must(Child::start(kept("exit 0")));
        must(ended.wait());
        EXPECT_FALSE(ended.read_account().lost_track);
    });
}

TEST(Keeper, LeavesTheUserRoomToStartProcessesWhenWhatItKeepsTookAllItMay) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can count on a user whose processes nothing else starts";
    AsUser alone(65533);
    rlimit before{};
    getrlimit(RLIMIT_NPROC, &before);
    rlimit limit = before;
    limit.rlim_cur = 600;
    setrlimit(RLIMIT_NPROC, &limit);
    auto bomb = R"(
import os, sys, time
started = 0
try:
    while True:
        if os.fork() == 0:
            os.execv("/bin/sleep", ["sleep", "1000"])
        started += 1
except BlockingIOError:
    pass
print(started, file=sys.stderr, flush=True)
time.sleep(1000)
)";
    both_ways([&](bool leads) {
        auto child = must(Child::start({.program = "python3", .args = {"-c", bomb}, .reach = Reach::all}));
        auto started = first_line_of(child.errors);
        EXPECT_GT(started, 100) << leads;
        auto desktop = run_command({.program = "true"}, {});
        EXPECT_TRUE(desktop) << leads << ": after " << started << ": " << (desktop ? "" : desktop.error());
        child.kill();
        must(child.wait());
    });
    setrlimit(RLIMIT_NPROC, &before);
}

// The keeper that the build left beside this program, which is the one that it carries.
std::string carried() {
    return must(read_file(fs::read_symlink("/proc/self/exe").parent_path() / keeper::program_name));
}

struct FileState {
    ino_t inode = 0;
    timespec modified{};
    mode_t mode = 0;
};

FileState state_of(const fs::path& file) {
    struct stat found {};
    EXPECT_EQ(lstat(file.c_str(), &found), 0) << file;
    return {found.st_ino, found.st_mtim, found.st_mode & ACCESSPERMS};
}

bool same_file(const FileState& a, const FileState& b) {
    return a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec;
}

struct Before {
    std::string_view name;
    std::optional<std::string> bytes; // none: nothing is there
    fs::perms mode = fs::perms(0700);
};

std::vector<Before> keepers_before() {
    auto ours = carried();
    return {
        {"nothing", std::nullopt},
        {"an older keeper", "#!/bin/sh\nshift; exec \"$@\"\n"},
        {"one of the same size", std::string(ours.size(), 'x')},
        {"this one", ours},
    };
}

// What the descriptor that it gave runs.
std::string run_through(const Descriptor& keeper) {
    auto self = std::to_string(getpid());
    auto file = fmt::format("/proc/{}/fd/{}", getpid(), keeper.get());
    auto through_it = run_command(
        {.program = "sh", .args = {"-c", R"(exec "$0" "$@")", file, self, "sh", "-c", "echo kept"}}, {});
    return through_it ? through_it->output : through_it.error();
}

TEST(Keeper, IsMadeTheOneThatWeCarryInThePrivateFolder) {
    auto ours = carried();
    auto cases = keepers_before();
    cases.push_back({"this one, but open to others", ours, fs::perms(0755)});
    cases.push_back({"a link to another file", "what the link leads to"});
    for (const auto& [name, before, mode] : cases) {
        TempDir folder, elsewhere;
        auto file = folder / keeper::program_name;
        std::optional<FileState> was;
        auto target = elsewhere / "target";
        if (name.starts_with("a link")) {
            elsewhere.write("target", *before);
            fs::create_symlink(target, file);
        } else if (before) {
            folder.write(keeper::program_name, *before);
            fs::permissions(file, mode);
        }
        if (before)
            was = state_of(file);
        auto kept = must(keeper::install(folder.path()));
        EXPECT_TRUE(must(read_file(file)) == ours) << name;
        auto now = state_of(file);
        EXPECT_EQ(now.mode, 0700) << name;
        EXPECT_EQ(was && same_file(*was, now), name == "this one") << name << ": left as it was";
        EXPECT_EQ(files_named(folder, "."), 0) << name << ": no temporary file stays";
        if (name.starts_with("a link")) {
            EXPECT_FALSE(fs::is_symlink(file));
            EXPECT_EQ(read_file(target).value_or(""), *before) << "what the link leads to is left as it was";
        }
        EXPECT_EQ(run_through(kept), "kept\n") << name;
    }
}

TEST(Keeper, IsNeverTakenFromAFolderThatIsNotTheUsersAlone) {
    TempDir folder;
    auto open = folder / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms(0755));
    auto link = folder / "link";
    auto private_one = folder / "private";
    fs::create_directory(private_one);
    fs::permissions(private_one, fs::perms(0700));
    fs::create_symlink(private_one, link);
    EXPECT_EQ(error_of(keeper::install(open)), fmt::format("{} is open to other users", open.native()));
    EXPECT_THAT(error_of(keeper::install(link)), StartsWith(link.native() + ": "));
    EXPECT_FALSE(fs::exists(open / keeper::program_name) || fs::exists(private_one / keeper::program_name));
}

TEST(Keeper, IsMadeWholeThoughManyMakeItAtOnce) {
    TempDir folder;
    std::vector<Result<Descriptor>> made(8);
    {
        std::vector<std::jthread> makers;
        for (auto& result : made)
            makers.emplace_back([&] { result = keeper::install(folder.path()); });
    }
    for (const auto& result : made)
        EXPECT_EQ(result ? run_through(*result) : result.error(), "kept\n");
    EXPECT_TRUE(must(read_file(folder / keeper::program_name)) == carried());
    EXPECT_EQ(files_named(folder, "."), 0);
}

TEST(Keeper, InAFolderThatCannotBeWrittenIsTakenOnlyWhenItIsTheOneThatWeCarry) {
    // What comes after the path: nothing when the keeper there is taken, else the error.
    const std::map<std::string_view, std::string_view> outcomes = {
        {"nothing", " can't be written: Permission denied"},
        {"an older keeper", " can't be written: Permission denied"},
        {"one of the same size", " can't be written: Permission denied"},
        {"this one", ""},
    };
    for (const auto& [name, before, mode] : keepers_before()) {
        TempDir folder;
        auto file = folder / keeper::program_name;
        if (before) {
            folder.write(keeper::program_name, *before);
            fs::permissions(file, mode);
        }
        fs::permissions(folder.path(), fs::perms(0500));
        std::optional<AsUser> nobody;
        if (geteuid() == 0) {
            for (const auto& path : {folder.path(), file})
                lchown(path.c_str(), AsUser::nobody, AsUser::nobody);
            nobody.emplace();
        }
        auto installed = keeper::install(folder.path());
        EXPECT_EQ(installed ? file.native() : error_of(installed),
                  fmt::format("{}{}", file.native(), outcomes.at(name)));
        EXPECT_TRUE(read_file(file).value_or("nothing") == before.value_or("nothing")) << name;
        nobody.reset();
        fs::permissions(folder.path(), fs::perms(0700));
    }
}

TEST(Keeper, RunsFromMemoryAndKeepsNothingOfOurs) {
    auto beside = fs::read_symlink("/proc/self/exe").parent_path() / keeper::program_name;
    auto before = state_of(beside);
    auto child = must(Child::start({.program = "sleep", .args = {"1000"}, .reach = Reach::all}));
    ASSERT_TRUE(eventually([&] {
        return trim(read_file(fmt::format("/proc/{}/comm", only_child_of(keepers_of(child).back())))
                        .value_or("")) == "sleep";
    }));
    EXPECT_TRUE(same_file(state_of(beside), before));
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may look into a keeper";
    for (auto keeper : keepers_of(child)) {
        auto run_from = fs::read_symlink(fmt::format("/proc/{}/exe", keeper));
        EXPECT_THAT(run_from.native(), StartsWith(fmt::format("/memfd:{} ", keeper::program_name)));
        std::vector<std::string> open;
        auto look = [&] {
            open.clear();
            for (const auto& entry : fs::directory_iterator(fmt::format("/proc/{}/fd", keeper)))
                open.push_back(fs::read_symlink(entry.path()));
            return std::ranges::count(open, "/dev/null") == 3;
        };
        // Its standard streams, none of them the program's pipes (which it lets go of as the program
        // starts), and no other.
        EXPECT_TRUE(eventually(look)) << keeper << ": " << join(open, " ");
        EXPECT_THAT(open, testing::Each(Not(StartsWith("/memfd:")))) << keeper;
    }
}

} // namespace
} // namespace vesk_core
