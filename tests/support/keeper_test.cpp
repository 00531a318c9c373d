#include "harness/expect.hpp"
#include "harness/no_id_maps.hpp"
#include "harness/no_namespaces.hpp"
#include "harness/processes.hpp"
#include "harness/refusing.hpp"
#include "harness/temp_dir.hpp"
#include "harness/unprivileged.hpp"
#include "support/keeper_file.hpp"
#include "support/process.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <set>

namespace vesk_core {
namespace {

using Clock = std::chrono::steady_clock;

Command kept(std::string script, std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"-c", std::move(script)});
    return {.program = "sh", .args = std::move(args), .reach = Reach::all};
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

// The signals that wait for the process, its own and its threads' together.
unsigned long long pending_at(std::int64_t pid) {
    auto status = read_file(fmt::format("/proc/{}/status", pid)).value_or("");
    auto field = [&](std::string_view name) {
        auto at = status.find(name);
        return at == std::string::npos ? 0ULL : std::strtoull(status.c_str() + at + name.size(), nullptr, 16);
    };
    return field("ShdPnd:") | field("SigPnd:");
}

// A keeper holds a few megabytes; a copy of the program's memory would be hundreds. The address sanitizer's
// runtime and shadow memory add some megabytes of their own.
#ifdef __SANITIZE_ADDRESS__
constexpr long long most_keeper_kib = 16 * 1024;
#else
constexpr long long most_keeper_kib = 8 * 1024;
#endif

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
        EXPECT_LT(resident_kib, most_keeper_kib);
    }
    auto fields = stat_of(program);
    EXPECT_EQ(fields.at(2), std::to_string(program)) << "its own group";
    EXPECT_EQ(fields.at(3), std::to_string(program)) << "its own session";

    unsigned long long sent = 0;
    for (int signal : {SIGUSR1, SIGXCPU, SIGINT, SIGHUP, SIGQUIT, SIGTSTP, SIGPIPE, SIGALRM}) {
        ::kill(static_cast<pid_t>(keeper), signal);
        sent |= 1ULL << (signal - 1);
    }
    // Ignored, they are dropped as they are sent: none waits there.
    EXPECT_EQ(pending_at(keeper) & sent, 0U);
    EXPECT_TRUE(is_running(keeper) && !is_stopped(keeper) && is_running(program));

    child.reset();
    EXPECT_FALSE(is_running(program));
}

TEST(Keeper, APartOfTheProgramThatEndsItsOwnGroupEndsNoMore) {
    TempDir folder;
    // A helper in a session of its own, and then a wrapper's `kill -INT 0`.
    auto script = fmt::format(R"(setsid sh -c '{} > "$0/helper"; exec sleep 1000' "$0" &
        until [ -e "$0/go" ]; do sleep 0.01; done; kill -INT 0; sleep 1000)",
                              tell_own_number);
    auto child = must(Child::start(kept(script, {folder.path()})));
    std::int64_t helper = 0;
    ASSERT_TRUE(
        eventually([&] { return (helper = outer_number(read_file(folder / "helper").value_or(""))); }));
    folder.write("go", "");
    EXPECT_EQ(must(child.wait()).text(), "signal: 2 (SIGINT)");
    EXPECT_TRUE(eventually([&] { return !is_running(helper); }));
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

// One reader for all of a pipe's lines: a reader may have taken more than the line that it gives.
std::string next_line(LineReader& lines) {
    auto line = must(lines.next());
    return line ? *line : "";
}

// Each way that the system may let us keep: in a namespace of the keeper's own, with a /proc of its own;
// without one where the namespace's maps are refused; and without one where namespaces are refused.
enum class Path { own_namespace, maps_refused, no_namespaces };

std::string_view name_of(Path path) {
    constexpr std::string_view names[] = {"in a namespace", "with its maps refused", "without namespaces"};
    return names[static_cast<int>(path)];
}

// As a user other than root, where the tests run as root.
template <typename Test>
void on_each_path(Test&& test) {
    auto as_user = [&](Path path) {
        std::optional<AsUser> nobody;
        if (geteuid() == 0)
            nobody.emplace();
        test(path);
    };
    as_user(Path::own_namespace);
    without_id_maps([&] { as_user(Path::maps_refused); });
    without_namespaces([&] { as_user(Path::no_namespaces); });
}

// Inside a namespace, the warden is out of sight.
TEST(Keeper, WhatItKeepsCanNeitherTraceItNorOpenItsMemoryOrReport) {
    on_each_path([](Path path) {
        auto looked = must(run_command({.program = HOSTILE, .args = {"look"}, .reach = Reach::all}, {}));
        EXPECT_THAT(split_lines(looked.output),
                    ElementsAre("trace Operation not permitted", "memory Permission denied",
                                "report Permission denied"))
            << name_of(path);
    });
}

TEST(Keeper, ReportsOnAChannelThatNoneCanOpenThoughTheyMayOpenOurFiles) {
    on_each_path([](Path path) {
        // Outside the namespace's /proc there is nothing to open.
        if (path == Path::own_namespace)
            return;
        // A starter that any process of the user may look into, as we would be without shutting them out: a
        // thread that is the user in all three of its ids, with no way back, and is found as /proc/TID.
        std::thread([&] {
            ASSERT_EQ(syscall(SYS_setresgid, getegid(), getegid(), getegid()), 0);
            ASSERT_EQ(syscall(SYS_setresuid, geteuid(), geteuid(), geteuid()), 0);
            ASSERT_EQ(prctl(PR_SET_DUMPABLE, 1), 0);
            int ends[2];
            ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
            Descriptor ours(ends[0]), its_other_end(ends[1]);
            auto child = must(Child::start({.program = HOSTILE,
                                            .args = {"forge-report", std::to_string(gettid())},
                                            .reach = Reach::all}));
            EXPECT_TRUE(must(child.wait()).success());
            char forged[256] = {};
            EXPECT_GT(read(ours.get(), forged, sizeof forged), 0) << name_of(path) << ": a pipe of ours";
            auto account = child.read_account();
            EXPECT_THAT(account.left, IsEmpty()) << name_of(path);
            EXPECT_FALSE(account.lost_track);
        }).join();
    });
}

TEST(Keeper, WhatItKeepsCannotEndOrStopItNorFillTheUsersQueueOfSignals) {
    on_each_path([](Path path) {
        // Where the keeper leads no namespace, the system lets any process of the user stop or kill it.
        bool leads = path == Path::own_namespace;
        auto script = fmt::format(R"("$0" signal $PPID 32 33 {}; "$0" flood $PPID 40 5000 >&2; {}
            echo sent >&2; exec sleep 1000)",
                                  leads ? "19 9" : "",
                                  // A SIGTERM that is always waiting, and one as if from outside.
                                  leads ? R"("$0" forge 1 >&2; while kill -TERM 1; do :; done &)" : "");
        auto child = must(Child::start(kept(script, {HOSTILE})));
        LineReader errors(child.errors);
        EXPECT_EQ(next_line(errors), "flood done") << name_of(path);
        if (leads) {
            EXPECT_EQ(next_line(errors), "forge done");
        }
        ASSERT_EQ(next_line(errors), "sent");
        for (auto keeper : keepers_of(child)) {
            EXPECT_TRUE(is_running(keeper) && !is_stopped(keeper)) << name_of(path);
            EXPECT_EQ(pending_at(keeper) & ~(1ULL << (SIGCHLD - 1)), 0U) << name_of(path);
        }
        auto program = program_of(child);
        EXPECT_TRUE(is_running(program));
        auto started = Clock::now();
        child.kill();
        EXPECT_EQ(must(child.wait()).text(), "signal: 15 (SIGTERM)") << name_of(path);
        EXPECT_LT(Clock::now() - started, keeper::grace) << name_of(path);
        EXPECT_FALSE(child.read_account().lost_track);
        EXPECT_FALSE(is_running(program));
    });
}

TEST(Keeper, IsToldToHaveLostTrackOnlyWhereWhatItKeptOutlivesIt) {
    on_each_path([](Path path) {
        auto child =
            must(Child::start(kept(fmt::format("sh -c '{} >&2; exec sleep 1000' & wait", tell_own_number))));
        LineReader lines(child.errors);
        auto helper = outer_number(must(lines.next()).value_or(""));
        ASSERT_NE(helper, 0);
        // By something of the user's outside.
        ::kill(static_cast<pid_t>(child.pid()), SIGKILL);
        EXPECT_EQ(must(child.wait()).text(), "signal: 9 (SIGKILL)");
        bool outlives = path != Path::own_namespace;
        EXPECT_EQ(child.read_account().lost_track, outlives) << name_of(path);
        if (outlives) {
            EXPECT_TRUE(is_running(helper)) << name_of(path);
        } else {
            EXPECT_TRUE(eventually([&] { return !is_running(helper); })) << name_of(path);
        }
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
    auto each_way = [&](bool leads) {
        auto child = must(Child::start({.program = "python3", .args = {"-c", bomb}, .reach = Reach::all}));
        auto started = first_line_of(child.errors);
        EXPECT_GT(started, 100) << leads;
        auto desktop = run_command({.program = "true"}, {});
        EXPECT_TRUE(desktop) << leads << ": after " << started << ": " << (desktop ? "" : desktop.error());
        child.kill();
        must(child.wait());
    };
    each_way(true);
    without_namespaces([&] { each_way(false); });
    setrlimit(RLIMIT_NPROC, &before);
}

TEST(Keeper, RunsFromMemoryAndKeepsNothingOfOurs) {
    auto child = must(Child::start({.program = "sleep", .args = {"1000"}, .reach = Reach::all}));
    ASSERT_TRUE(eventually([&] {
        return trim(read_file(fmt::format("/proc/{}/comm", only_child_of(keepers_of(child).back())))
                        .value_or("")) == "sleep";
    }));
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

TEST(Keeper, WhatItKeepsFindsInProcTheNumbersThatItIsKnownBy) {
    auto ours = fs::read_symlink("/proc/self/ns/pid");
    on_each_path([&](Path path) {
        auto script = R"(read -r self rest </proc/self/stat
            sleep 1000 & sleeper=$!
            echo $$ $self $sleeper $(pgrep -P $$ -x sleep) $(cat /proc/$sleeper/comm) $(readlink /proc/$$/ns/pid)
            kill $sleeper; wait $sleeper; echo $?)";
        auto output = must(run_command(kept(script), {})).output;
        auto lines = split_lines(output);
        ASSERT_EQ(lines.size(), 2U) << name_of(path);
        auto numbers = split_words(lines[0]);
        ASSERT_EQ(numbers.size(), 6U) << lines[0];
        EXPECT_EQ(numbers[0], numbers[1]) << name_of(path) << ": $$ and /proc/self";
        EXPECT_EQ(numbers[2], numbers[3]) << name_of(path) << ": $! and pgrep";
        EXPECT_EQ(numbers[4], "sleep") << name_of(path) << ": /proc/$!";
        EXPECT_EQ(lines[1], "143") << name_of(path) << ": kill $!";
        EXPECT_EQ(numbers[5] != ours.native(), path == Path::own_namespace) << name_of(path);
    });
}

TEST(Keeper, WhatItKeepsMayStartSandboxesOfItsOwn) {
    if (!is_file("/usr/bin/bwrap"))
        GTEST_SKIP() << "scripts/setup --tests installs bubblewrap";
    std::optional<AsUser> nobody;
    if (geteuid() == 0)
        nobody.emplace();
    // As both agents' sandboxes start their commands.
    auto script = R"(for i in $(seq 20); do
        bwrap --unshare-user --unshare-pid --die-with-parent --ro-bind / / --dev /dev --proc /proc true || exit $i
    done)";
    auto ran = must(run_command(kept(script), {}));
    EXPECT_EQ(ran.status.text(), "exit status: 0") << ran.errors;
}

// The files that our descriptors lead to.
std::vector<std::pair<dev_t, ino_t>> our_files() {
    std::vector<std::pair<dev_t, ino_t>> files;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        struct stat file {};
        if (stat(entry.path().c_str(), &file) == 0)
            files.emplace_back(file.st_dev, file.st_ino);
    }
    return files;
}

TEST(Keeper, RunsFromAFileOfItsOwnForEachStartThatNobodyCanChangeOrHold) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may look into a keeper";
    constexpr unsigned runnable = 0x10; // MFD_EXEC
    // What the system refuses, and where the keeper then runs from.
    const std::pair<std::optional<Refusal>, std::string_view> cases[] = {
        {std::nullopt, "/memfd:vesk-keeper"},
        // As vm.memfd_noexec=2 does.
        {Refusal{
             .call = SYS_memfd_create, .argument = 1, .value = runnable, .any_bit = true, .error = EACCES},
         "unnamed"},
        // As a container's profile that lacks the call.
        {Refusal{.call = SYS_memfd_create, .error = ENOSYS}, "unnamed"},
    };
    for (const auto& [refusal, from] : cases) {
        auto run = [&] {
            // Both at once, so that the first one's file cannot have been freed for the second to reuse.
            std::vector<Child> children;
            std::set<std::pair<dev_t, ino_t>> run_from;
            for (int start = 0; start < 2; ++start) {
                auto& child = children.emplace_back(
                    must(Child::start({.program = "sleep", .args = {"1000"}, .reach = Reach::all})));
                ASSERT_TRUE(eventually([&] { return program_of(child) != 0; }));
                auto exe = fmt::format("/proc/{}/exe", child.pid());
                auto name = fs::read_symlink(exe).native();
                if (from == "unnamed") {
                    EXPECT_THAT(name, AllOf(Not(StartsWith("/memfd:")), EndsWith(" (deleted)"))) << name;
                } else {
                    EXPECT_THAT(name, StartsWith(from)) << name;
                }
                struct stat file {};
                ASSERT_EQ(stat(exe.c_str(), &file), 0) << exe;
                run_from.emplace(file.st_dev, file.st_ino);
                // Held open for writing, ours would make the next start fail with "Text file busy".
                EXPECT_THAT(our_files(), testing::Each(Not(testing::AnyOfArray(run_from)))) << from;
            }
            EXPECT_EQ(run_from.size(), 2U) << from;
        };
        refusal ? refusing(*refusal, run) : run();
    }
}

// A control group's files are written in place.
void write_in_place(const fs::path& file, const std::string& text) {
    Descriptor written(open(file.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(written) << file;
    ASSERT_EQ(write(written.get(), text.data(), text.size()), static_cast<ssize_t>(text.size())) << file;
}

TEST(Keeper, LeavesTheMachineRoomByWhatTheUserTheSystemAndTheControlGroupLetExist) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can set a user's limits and a control group's";
    auto number_in = [](const char* file) {
        return parse_integer(trim(read_file(file).value_or(""))).value();
    };
    auto system = std::min(number_in("/proc/sys/kernel/pid_max"), number_in("/proc/sys/kernel/threads-max"));
    // The processes that the program may have, as its limits say.
    auto limit_of_program = [](rlim_t users) {
        rlimit before{};
        getrlimit(RLIMIT_NPROC, &before);
        rlimit set{.rlim_cur = users, .rlim_max = std::max(users, before.rlim_max)};
        EXPECT_EQ(setrlimit(RLIMIT_NPROC, &set), 0);
        auto limits = must(run_command(kept(R"(grep "Max processes" /proc/$$/limits)"), {})).output;
        setrlimit(RLIMIT_NPROC, &before);
        return parse_integer(split_words(limits).at(2)).value_or(0);
    };
    on_each_path([&](Path path) {
        EXPECT_EQ(limit_of_program(600), 600 - 256) << name_of(path);
        EXPECT_EQ(limit_of_program(system + 5000), system - 256) << name_of(path);
    });

    fs::path groups = "/sys/fs/cgroup/pids";
    if (!is_file(groups / "tasks"))
        GTEST_SKIP() << "no control groups of the first version with the pids controller to try";
    auto group = groups / fmt::format("vesk-test-{}", getpid());
    // Named so long that the line of our group in /proc/self/cgroup does not fit in a small read.
    auto own = group / std::string(240, 'g');
    fs::create_directories(own);
    std::thread([&] {
        write_in_place(own / "pids.max", "1000");
        write_in_place(own / "tasks", std::to_string(gettid()));
        EXPECT_EQ(limit_of_program(system + 5000), 1000 - 256);
        write_in_place(groups / "tasks", std::to_string(gettid()));
    }).join();
    fs::remove(own);
    fs::remove(group);
}

// What the keeper in a namespace may not end in its time dies with it as it ends, but the warden outside
// learns from it first how the program ended.
TEST(Keeper, SaysHowTheProgramEndedThoughWhatItKeptOutlastedItsTime) {
    fs::path freezers = "/sys/fs/cgroup/freezer";
    if (geteuid() != 0 || !is_file(freezers / "tasks"))
        GTEST_SKIP()
            << "only root can freeze a process, and only a control group of the first version keeps a "
               "frozen one from dying of SIGKILL";
    auto group = freezers / fmt::format("vesk-test-{}", getpid());
    fs::create_directory(group);
    struct Thawed {
        fs::path group;
        ~Thawed() {
            write_in_place(group / "freezer.state", "THAWED");
            eventually([&] { return trim(read_file(group / "tasks").value_or("x")).empty(); });
            fs::remove(group);
        }
    } thawed{group};

    auto child =
        must(Child::start(kept(fmt::format("sh -c '{} >&2; exec sleep 1000' & wait", tell_own_number))));
    LineReader lines(child.errors);
    auto helper = outer_number(must(lines.next()).value_or(""));
    ASSERT_NE(helper, 0);
    auto inner = keepers_of(child).back();
    ASSERT_NE(inner, child.pid()) << "no namespace";
    write_in_place(group / "tasks", std::to_string(helper));
    write_in_place(group / "freezer.state", "FROZEN");
    child.kill();
    // Once the keeper inside has done all that it could, and is ending.
    constexpr unsigned long exiting = 0x4; // PF_EXITING
    EXPECT_TRUE(eventually([&] {
        auto fields = stat_of(inner);
        return fields.size() > 6 && (std::stoul(fields[6]) & exiting) != 0;
    }));
    write_in_place(group / "freezer.state", "THAWED");
    EXPECT_EQ(must(child.wait()).text(), "signal: 15 (SIGTERM)");
}

TEST(Keeper, SaysWhyItCouldNotConfineItself) {
    const Refusal refusals[] = {
        {.call = SYS_prctl, .argument = 0, .value = PR_SET_DUMPABLE, .error = EPERM},
        {.call = SYS_rt_sigaction, .argument = 0, .value = 40, .error = EINVAL},
        {.call = SYS_prlimit64, .argument = 1, .value = RLIMIT_NPROC, .error = EPERM},
    };
    for (const auto& refusal : refusals)
        refusing(refusal, [&] {
            EXPECT_EQ(error_of(run_command(kept("exit 0"), {})),
                      std::generic_category().message(refusal.error))
                << refusal.call;
        });
}

// Its program ends a second after its input does, and leaves what ignores SIGTERM.
TEST(Keeper, GivesWhatItKeepsItsGraceWhileTheProgramParts) {
    on_each_path([](Path path) {
        auto script = fmt::format(R"(sh -c 'trap "" TERM; {} >&2; exec sleep 1000' &
            read -r line; sleep 1; exit 0)",
                                  tell_own_number);
        auto child = must(Child::start(kept(script)));
        LineReader lines(child.errors);
        auto stubborn = outer_number(must(lines.next()).value_or(""));
        ASSERT_NE(stubborn, 0);
        auto started = Clock::now();
        child.input.close();
        child.part();
        EXPECT_TRUE(must(child.wait()).success());
        EXPECT_LT(Clock::now() - started, keeper::grace + keeper::last_try / 2) << name_of(path);
        EXPECT_FALSE(is_running(stubborn));
    });
}

} // namespace
} // namespace vesk_core
